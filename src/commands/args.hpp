// Reads a command's arguments object. Every failure comes back as a code
// (args_missing_key ...) with the key and the command among its parameters;
// its text is the one the caller sees:
//   invalid args `{key}` for command `{command}`: {reason}
#pragma once

#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/invocation.hpp"
#include "utils/bytes.hpp"
#include "utils/codes.hpp"
#include "utils/secret_memory.hpp"

namespace sealdrop {

// A password as a command holds it: on pages of its own that stay out of swap and core
// dumps (LockedBytes), wiped when dropped.
class Password {
 public:
  explicit Password(std::string_view text) : bytes_(text.size()), size_(text.size()) {
    if (size_ > 0) std::memcpy(bytes_.data(), text.data(), size_);
  }
  // The pages change hands: nothing is copied.
  Password(Password&& other) noexcept
      : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}
  Password& operator=(Password&&) = delete;

  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  LockedBytes bytes_;
  std::size_t size_;
};

class Args {
 public:
  // `args` is the call's payload; anything but an object is a raw-bytes payload.
  Args(Json& args, std::string_view command) : args_(args), command_(command) {}

  std::expected<std::string, Coded> string(std::string_view key) const;
  // A string the system can take as a path: without NUL, where it would end.
  std::expected<std::string, Coded> path(std::string_view key) const;
  std::expected<std::vector<std::string>, Coded> string_list(std::string_view key) const;
  // An array of integers 0 to 255.
  std::expected<Bytes, Coded> bytes(std::string_view key) const;
  // A string, wiped from the payload once copied.
  std::expected<Password, Coded> password(std::string_view key);
  // A whole number from 0 up.
  std::expected<std::uint64_t, Coded> unsigned_integer(std::string_view key) const;
  // true or false; an absent key or null gives `otherwise`.
  std::expected<bool, Coded> boolean(std::string_view key, bool otherwise) const;
  // One of `choices` (its index); an absent key or null gives the first.
  std::expected<std::size_t, Coded> choice(std::string_view key,
                                           std::span<const std::string_view> choices) const;

 private:
  std::expected<Json*, Coded> find(std::string_view key) const;
  // `code` for `key`, then `more` parameters.
  Coded error(Code code, std::string_view key, std::vector<Param> more = {}) const;
  Coded invalid_type(std::string_view key, const Json& value, std::string_view expected) const;

  Json& args_;
  std::string_view command_;
};

}  // namespace sealdrop
