// The desktop program's own arguments: `sealdrop [FILE...]` (folders too), `--help`,
// `--version`.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace sealdrop {

struct RunWindow {
  std::vector<std::string> files;  // files and folders as given; made absolute and checked later
};
struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
  std::string message;  // one line, without the usage
};

using CommandLine = std::variant<RunWindow, ShowHelp, ShowVersion, UsageError>;

// Reads argv[1..]. "--" ends the options, so a file named like an option can still be given.
CommandLine parse_command_line(int argc, const char* const* argv);

// What --help prints; also printed to standard error after a usage error.
std::string usage_text();

// What --version prints: "sealdrop X.Y.Z".
std::string version_text();

}  // namespace sealdrop
