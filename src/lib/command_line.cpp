/*
 * Parses the program's arguments into one of four outcomes, returning at the first option it
 * recognizes or rejects. It also supplies the texts printed for help and version.
 */
#include "lib/command_line.hpp"

#include <string_view>

#include "lib/version.hpp"

namespace sealdrop {

CommandLine parse_command_line(int argc, const char* const* argv) {
  RunWindow run;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" has size 1 and is kept as a file name; after "--", an argument such as "-x" is a
    // file too.
    if (!options_ended && arg.size() > 1 && arg.front() == '-') {
      if (arg == "--") {
        options_ended = true;
        continue;
      }
      // File names seen earlier are dropped, so "a.txt --help" shows the help.
      if (arg == "--help" || arg == "-h") return ShowHelp{};
      if (arg == "--version") return ShowVersion{};
      return UsageError{"sealdrop: unknown option '" + std::string(arg) + "'"};
    }
    run.files.emplace_back(arg);
  }
  return run;
}

std::string usage_text() {
  return "Usage: sealdrop [OPTION...] [FILE...]\n"
         "Encrypt and decrypt files with a password.\n"
         "\n"
         "The window opens with the given files and folders selected: in decryption mode\n"
         "when every file among them ends in .enc, otherwise in encryption mode.\n"
         "\n"
         "  -h, --help     print this help and exit\n"
         "      --version  print the version and exit\n"
         "  --             treat every later argument as a file\n";
}

std::string version_text() {
  // The program name, the version and a newline.
  return std::string("sealdrop ") + std::string(kVersion) + "\n";
}

}  // namespace sealdrop
