// Reads a command's arguments object. Every failure comes back as the full
// argument-error text the caller sees:
//   invalid args `{key}` for command `{command}`: {reason}
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invocation.hpp"
#include "utils/aes_core.hpp"

namespace sealdrop {

// A password as a command holds it: wiped when dropped.
class Password {
 public:
  explicit Password(std::string_view text) : text_(text) {}
  // Copies, then wipes the source: a moved-from short string keeps its bytes.
  Password(Password&& other) : text_(other.text_) { secure_wipe(other.text_); }
  Password& operator=(Password&&) = delete;
  ~Password() { secure_wipe(text_); }

  std::string_view view() const { return text_; }

 private:
  std::string text_;
};

class Args {
 public:
  // `args` is the call's payload; anything but an object is a raw-bytes payload.
  Args(Json& args, std::string_view command) : args_(args), command_(command) {}

  std::expected<std::string, std::string> string(std::string_view key) const;
  // A string the system can take as a path: without NUL, where it would end.
  std::expected<std::string, std::string> path(std::string_view key) const;
  std::expected<std::vector<std::string>, std::string> string_list(std::string_view key) const;
  // An array of integers 0 to 255.
  std::expected<Bytes, std::string> bytes(std::string_view key) const;
  // A string, wiped from the payload once copied.
  std::expected<Password, std::string> password(std::string_view key);
  // A whole number from 0 up.
  std::expected<std::uint64_t, std::string> unsigned_integer(std::string_view key) const;
  // true or false; an absent key or null gives `otherwise`.
  std::expected<bool, std::string> boolean(std::string_view key, bool otherwise) const;
  // One of `choices` (its index); an absent key or null gives the first.
  std::expected<std::size_t, std::string> choice(std::string_view key,
                                                 std::span<const std::string_view> choices) const;

 private:
  std::expected<Json*, std::string> find(std::string_view key) const;
  std::string error(std::string_view key, std::string_view reason) const;

  Json& args_;
  std::string_view command_;
};

}  // namespace sealdrop
