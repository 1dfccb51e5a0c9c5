// The command line's arguments:
//   sealdrop-cli encrypt|decrypt [-o DIR] [-r] [-q] [--json] [--strong]
//                [--force | --keep-both] [--password-file FILE | --password-fd N] FILE...
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/direction.hpp"
#include "utils/container_format.hpp"

namespace sealdrop::cli {

// As an input: standard input; as the output folder: standard output.
inline constexpr std::string_view kStandardStream = "-";

struct AskTerminal {};
struct PasswordFile {
  std::string path;
};
struct PasswordFd {
  int fd;
};
// Never the password itself: an argument shows in the process list.
using PasswordSource = std::variant<AskTerminal, PasswordFile, PasswordFd>;

// What a run does with a file that was at an output's name before it.
enum class OnExisting {
  ask,        // asked on the terminal; without one the file fails
  replace,    // --force
  keep_both,  // --keep-both: the output takes "NAME (n).ext"
};

struct RunJob {
  Direction direction = Direction::encrypt;
  std::vector<std::string> inputs;
  // No value: each output beside its input. "-": standard output.
  std::optional<std::string> output_dir;
  bool quiet = false;      // no progress line
  bool recursive = false;  // folders among the inputs are walked, their trees mirrored
  bool json = false;       // the batch's result as JSON instead of result lines
  ContainerFormat format = ContainerFormat::compatible;  // of the containers written
  OnExisting on_existing = OnExisting::ask;
  PasswordSource password;

  bool writes_standard_output() const { return output_dir == kStandardStream; }
};
struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string message;  // one line, without the usage
};

using CommandLine = std::variant<RunJob, ShowHelp, ShowVersion, UsageError>;

// Reads the arguments after the program's name. Options may stand before or after the
// files; "--" ends them, so a file named like an option can still be given.
CommandLine parse_command_line(std::span<const char* const> args);

// The synopsis, printed to standard error after a usage error.
std::string usage_text();
// What --help prints: the synopsis, the options and how streams behave.
std::string help_text();
// "sealdrop-cli X.Y.Z".
std::string version_text();

}  // namespace sealdrop::cli
