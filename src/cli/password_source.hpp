// Where the command line's password comes from: the terminal, a file or a descriptor.
#pragma once

#include <atomic>
#include <expected>
#include <string>

#include "cli/options.hpp"
#include "commands/args.hpp"

namespace sealdrop::cli {

enum class PasswordFailure {
  refused,      // no source, unreadable, empty or not confirmed: exit 2
  interrupted,  // Ctrl-C at the prompt
};

struct PasswordError {
  PasswordFailure failure;
  std::string message;  // one line, without the program's name
};

// The password from `source`. A file or descriptor gives its first line, without the
// line end ("\n" or "\r\n"). The terminal (/dev/tty) is asked without echo, twice when
// encrypting. An empty password is refused with the form's own words when encrypting, and
// taken when decrypting (a container another writer made under it). `stop` is the
// interrupt flag: once set, a prompt gives up and restores the terminal.
std::expected<Password, PasswordError> read_password(const PasswordSource& source,
                                                     Direction direction,
                                                     const std::atomic<bool>& stop);

}  // namespace sealdrop::cli
