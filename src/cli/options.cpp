/*
 * Turns the arguments after the program name into a CommandLine: a RunJob, a help or version
 * request, or a UsageError. parse_command_line walks the arguments once through OptionReader. An
 * option's value is taken inline, or from the next argument by advancing the same index that the
 * loop reads from. The first plain word is the command, and each later word is an input. The first
 * error ends the parse. Rules that link the inputs, the output and the flags are checked only
 * after the loop, because those options may appear in any order.
 */
#include "cli/options.hpp"

#include <algorithm>
#include <charconv>

#include "cli/i18n.hpp"
#include "lib/version.hpp"

namespace sealdrop::cli {
namespace {

constexpr std::string_view kProgram = "sealdrop-cli: ";

// Puts the program name in front, so main prints the message as it is, followed by the usage.
UsageError usage_error(std::string_view text) {
  return UsageError{std::string(kProgram) + std::string(text)};
}

std::optional<int> descriptor_number(std::string_view text) {
  int fd = -1;
  // The value must be decimal and fill the whole text. "3x", "" and an int overflow fail here;
  // "-1" parses, but fd < 0 rejects it.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc() || end != text.data() + text.size() || fd < 0) return std::nullopt;
  return fd;
}

// Options that would carry the password itself: refused with the reason, not as unknown.
bool names_a_password_argument(std::string_view option) {
  for (std::string_view name : {"--password", "--pass", "--key", "-p", "-k"}) {
    // Long names match exactly or when followed by '='; the two-letter short names match with any
    // suffix. So "-pSECRET" and "--password=x" match, while "--passwordx" does not. Options
    // already recognised above never get this far.
    if (option == name || (option.starts_with(name) && option.size() > name.size() &&
                           (name.size() == 2 || option[name.size()] == '='))) {
      return true;
    }
  }
  return false;
}

// Reads one option, taking its value from "--name=VALUE", "-oVALUE" or the next argument.
class OptionReader {
 public:
  // The reader keeps a span over the caller's array, so those arguments must outlive it.
  OptionReader(std::span<const char* const> args) : args_(args) {}

  bool done() const { return index_ >= args_.size(); }
  // There is no bounds check; callers test done() first.
  std::string_view next() { return args_[index_++]; }

  // The value of `option` whose name `arg` starts with (`name_length` characters), if any.
  std::optional<std::string> value(std::string_view arg, std::size_t name_length) {
    if (arg.size() > name_length) {
      std::string_view rest = arg.substr(name_length);
      // Only a long option loses its '='. "--output=dir" gives "dir" and "-odir" gives "dir", but
      // "-o=dir" gives "=dir". "--output=" gives an empty value, which the callers reject.
      if (rest.front() == '=' && arg.starts_with("--")) rest.remove_prefix(1);
      return std::string(rest);
    }
    if (done()) return std::nullopt;
    // The next argument is taken whatever it looks like, so "-o --json" names a folder "--json".
    return std::string(next());
  }

 private:
  std::span<const char* const> args_;
  std::size_t index_ = 0;
};

// "--name" or "--name=..." (long options), "-o" or "-o..." (short ones).
bool is_option(std::string_view arg, std::string_view name) {
  if (!arg.starts_with(name)) return false;
  if (arg.size() == name.size()) return true;
  // "--outputx" is not --output, while "-oxyz" is -o with the value "xyz".
  return name.size() == 2 ? true : arg[name.size()] == '=';
}

}  // namespace

CommandLine parse_command_line(std::span<const char* const> args) {
  RunJob job;
  std::optional<Direction> direction;
  bool has_password_source = false;
  bool options_ended = false;
  OptionReader reader(args);

  while (!reader.done()) {
    const std::string_view arg = reader.next();
    // A lone "-" is too short to be an option. As the first word it fails the command check; later
    // it is an input, standard input. After "--", every argument is a word.
    const bool option = !options_ended && arg.size() > 1 && arg.front() == '-';
    if (!option) {
      if (!direction) {
        if (arg == "encrypt") {
          direction = Direction::encrypt;
        } else if (arg == "decrypt") {
          direction = Direction::decrypt;
        } else {
          return usage_error(fill(tr("unknown command '{command}': expected encrypt or decrypt"),
                                  {{"command", arg}}));
        }
      } else {
        job.inputs.emplace_back(arg);
      }
      continue;
    }
    // A second "--" reaches the word branch above, because options_ended is already set, and
    // becomes an input.
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "-h") {
      // Returned as soon as it is seen: later arguments go unchecked, while an error in an earlier
      // argument has already returned.
      return ShowHelp{};
    } else if (arg == "--version") {
      return ShowVersion{};
    } else if (arg == "-q" || arg == "--quiet") {
      job.quiet = true;
    } else if (arg == "-r" || arg == "--recursive") {
      job.recursive = true;
    } else if (arg == "--json") {
      job.json = true;
    } else if (arg == "--strong") {
      // Only recorded here; whether it fits the command and -o is checked after the loop.
      job.format = ContainerFormat::strong;
    } else if (arg == "--force" || arg == "--keep-both") {
      const OnExisting chosen = arg == "--force" ? OnExisting::replace : OnExisting::keep_both;
      // ask is the default and means neither flag is given yet. Repeating the same flag is
      // accepted; giving both is refused.
      if (job.on_existing != OnExisting::ask && job.on_existing != chosen) {
        return usage_error(tr("give one of --force and --keep-both"));
      }
      job.on_existing = chosen;
    } else if (is_option(arg, "-o") || is_option(arg, "--output")) {
      // 8 is the length of "--output" and 2 the length of "-o", so value() starts right after the
      // name.
      const std::size_t name_length = arg.starts_with("--") ? 8 : 2;
      auto folder = reader.value(arg, name_length);
      if (!folder)
        return usage_error(fill(tr("option '{option}' needs a folder"), {{"option", arg}}));
      // This catches "--output=" and an empty next argument.
      if (folder->empty()) return usage_error(tr("option '-o' needs a folder, not an empty name"));
      // A second -o is refused even when it names the same folder.
      if (job.output_dir) return usage_error(tr("option '-o' given twice"));
      job.output_dir = std::move(*folder);
    } else if (is_option(arg, "--password-file") || is_option(arg, "--password-fd")) {
      const bool from_file = arg.starts_with("--password-file");
      // 15 is the length of "--password-file" and 13 the length of "--password-fd".
      const std::size_t name_length = from_file ? 15 : 13;
      auto value = reader.value(arg, name_length);
      // The name without any inline "=VALUE", so the message names only the option.
      const std::string name(arg.substr(0, name_length));
      if (!value)
        return usage_error(fill(tr("option '{option}' needs a value"), {{"option", name}}));
      // Two sources are refused even when both are of the same kind.
      if (has_password_source) {
        return usage_error(tr("give one password source: --password-file or --password-fd"));
      }
      has_password_source = true;
      if (from_file) {
        if (value->empty()) return usage_error(tr("option '--password-file' needs a file name"));
        job.password = PasswordFile{std::move(*value)};
      } else {
        const auto fd = descriptor_number(*value);
        if (!fd)
          return usage_error(
              fill(tr("option '--password-fd' needs a descriptor number, not '{value}'"),
                   {{"value", *value}}));
        job.password = PasswordFd{*fd};
      }
    } else if (names_a_password_argument(arg)) {
      return usage_error(
          tr("a password is never taken as an argument, where other users could read it in "
             "the process list: use --password-file FILE, --password-fd N or the terminal"));
    } else {
      return usage_error(fill(tr("unknown option '{option}'"), {{"option", arg}}));
    }
  }

  // Only known once every argument is read, for example when the arguments are all options.
  if (!direction) return usage_error(tr("missing command: encrypt or decrypt"));
  job.direction = *direction;
  if (job.inputs.empty()) return usage_error(tr("no input files"));
  const bool reads_standard_input =
      std::find(job.inputs.begin(), job.inputs.end(), kStandardStream) != job.inputs.end();
  // These are checked in order, so "encrypt - a -o -" is refused for '-' not standing alone before
  // the output checks run.
  if (reads_standard_input && job.inputs.size() > 1) {
    return usage_error(tr("'-' (standard input) must be the only input"));
  }
  if (reads_standard_input && !job.writes_standard_output()) {
    return usage_error(tr("reading standard input ('-') needs '-o -' (standard output)"));
  }
  if (job.writes_standard_output() && job.inputs.size() > 1) {
    return usage_error(tr("'-o -' (standard output) takes one input only"));
  }
  // --strong could not be judged while parsing, because the command and -o may come after it.
  if (job.format == ContainerFormat::strong && job.direction == Direction::decrypt) {
    return usage_error(tr("--strong is for encrypt: decrypt reads both containers"));
  }
  if (job.format == ContainerFormat::strong && job.writes_standard_output()) {
    return usage_error(
        tr("--strong cannot write to standard output: a strong container is written to a folder"));
  }
  // JSON on standard output would mix with the data written there.
  if (job.writes_standard_output() && job.json) {
    return usage_error(tr("--json cannot be used with '-o -': standard output carries the data"));
  }
  return job;
}

// Passed through tr as a whole, so a translation replaces the entire synopsis.
std::string usage_text() {
  return tr(
      "Usage: sealdrop-cli encrypt|decrypt [-o DIR] [-r] [-q] [--json] [--strong]\n"
      "                    [--force | --keep-both]\n"
      "                    [--password-file FILE | --password-fd N] FILE...\n"
      "       sealdrop-cli encrypt|decrypt [OPTION...] -o - FILE|-\n"
      "Try 'sealdrop-cli --help' for more.\n");
}

std::string help_text() {
  return tr(
      "Usage: sealdrop-cli encrypt|decrypt [OPTION...] FILE...\n"
      "Encrypt files with a password into .enc files, or decrypt .enc files.\n"
      "\n"
      "Each output is written beside its input, or into DIR with -o: NAME.enc when\n"
      "encrypting, and when decrypting NAME with the extension of the type found in the\n"
      "restored content. An output whose name another output of the same run took,\n"
      "or that names one of the run's inputs, is called \"NAME (1).ext\"; so is one\n"
      "under the name a strong container kept, when that name is taken. For any\n"
      "other file that was there before, the terminal asks\n"
      "  NAME 已存在，替换吗？[y/N/a=全部替换/k=保留两者]\n"
      "(y: replace it, N or Enter: skip this file, a: replace it and every later one,\n"
      "k: keep both, the output called \"NAME (1).ext\"). Without a terminal that file\n"
      "fails with \"写入文件失败: 文件已存在\" unless --force or --keep-both is given.\n"
      "\n"
      "  -o, --output DIR        write the outputs into DIR (it must exist);\n"
      "                          '-o -' writes the one output to standard output\n"
      "  -r, --recursive         take folders: each FOLDER is mirrored as DIR/FOLDER,\n"
      "                          every regular file in its tree encrypted (or, when\n"
      "                          decrypting, every .enc file restored; the others are\n"
      "                          left alone and counted); symbolic links, devices,\n"
      "                          FIFOs and sockets are skipped, each with its reason\n"
      "      --password-file FILE  the password is the first line of FILE\n"
      "      --password-fd N     the password is the first line read from descriptor N\n"
      "  -q, --quiet             draw no progress line\n"
      "      --json              print the batch's result as one JSON object\n"
      "      --force             replace files that were there before, unasked\n"
      "      --keep-both         keep files that were there before: the output is\n"
      "                          called \"NAME (1).ext\", unasked\n"
      "      --strong            encrypt into the strong container: a slow key\n"
      "                          derivation against password guessing, every chunk\n"
      "                          authenticated, the original name kept; only sealdrop\n"
      "                          opens it, and only to a folder\n"
      "  -h, --help              print this help and exit\n"
      "      --version           print the version and exit\n"
      "  --                      treat every later argument as a file\n"
      "\n"
      "Without a password option the password is asked on the terminal, without echo,\n"
      "and twice when encrypting. It is never taken as an argument. An empty password\n"
      "is refused when encrypting.\n"
      "\n"
      "Streams: '-' as the only input reads standard input and needs '-o -'.\n"
      "Encrypting to standard output writes a normal .enc container. Decrypting to\n"
      "standard output writes the plaintext as it is decrypted: from a pipe, a wrong\n"
      "password or a damaged container is only found at its end, after most of the\n"
      "output has been written; the command then prints the failure and exits 1, and\n"
      "that output must be thrown away. A container file given by name is checked\n"
      "before any plaintext goes out.\n"
      "\n"
      "One line per file goes to standard output: 'ok  INPUT -> OUTPUT',\n"
      "'skip INPUT: 已跳过: 文件已存在' or 'fail INPUT: MESSAGE'. A progress line is\n"
      "drawn on standard error when it is a terminal.\n"
      "\n"
      "Exit status: 0 when no file failed (a skipped file is no failure), 1 when any\n"
      "failed, 2 on a usage or password error, 130 after Ctrl-C (143 after SIGTERM):\n"
      "the file being written is dropped, the earlier outputs are kept.\n");
}

// Not translated: the program name and the version stay as they are.
std::string version_text() {
  return "sealdrop-cli " + std::string(kVersion) + "\n";
}

}  // namespace sealdrop::cli
