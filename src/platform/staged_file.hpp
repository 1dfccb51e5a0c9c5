// A new file in a folder, unnamed where the file system allows it (else under
// a hidden temporary name), open to its owner only. commit() flushes it to
// disk and puts it under its final name; until then no file of that name is
// touched, and a staged file dropped without commit() leaves nothing behind.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/folder.hpp"

namespace sealdrop::platform {

class StagedFile {
 public:
  static Result<StagedFile> create(Folder folder);

  StagedFile(StagedFile&&) noexcept;
  StagedFile& operator=(StagedFile&&) noexcept;
  ~StagedFile();

  Result<void> write(std::span<const std::uint8_t> bytes);
  // Flushes what was written to disk.
  Result<void> sync();
  // Flushes what sync() has not, then puts the file at `name` (relative to the
  // folder) with `mode`. With `may_replace` false, fails with EEXIST where
  // anything stands at `name`, touching nothing.
  Result<void> commit(const std::string& name, FileMode mode, bool may_replace);

  const Folder& folder() const;
  Folder take_folder() &&;
  FileIdentity identity() const;

 private:
  struct State;
  explicit StagedFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace sealdrop::platform
