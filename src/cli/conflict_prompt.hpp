// The question a run asks on the terminal when a file was at an output's name
// before it:  photo.enc 已存在，替换吗？[y/N/a=全部替换/k=保留两者]
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/progress_line.hpp"
#include "platform/unique_fd.hpp"
#include "services/conflicts.hpp"

namespace sealdrop::cli {

// The answer a line typed at the question gives: "y" replace, "" or "n" skip,
// "a" replace this and the rest, "k" keep both (either letter case, blanks
// around ignored); nullopt for anything else, which is asked again.
std::optional<ConflictAnswer> parse_conflict_answer(std::string_view line);

class TerminalQuestion final : public ConflictResolver {
 public:
  // Asks on the controlling terminal (/dev/tty); none when there is no terminal.
  // `progress`, when drawn, is held off the terminal while a question waits.
  static std::unique_ptr<TerminalQuestion> open(ProgressLine* progress);
  TerminalQuestion(const TerminalQuestion&) = delete;
  TerminalQuestion& operator=(const TerminalQuestion&) = delete;

  // `path` as the row names its output. Nullopt once `watch` asks to stop
  // (Ctrl-C); the end of the terminal's input counts as "skip".
  std::optional<ConflictAnswer> resolve(const std::string& path, const BatchWatch& watch) override;

 private:
  TerminalQuestion(platform::UniqueFd tty, ProgressLine* progress)
      : tty_(std::move(tty)), progress_(progress) {}
  platform::UniqueFd tty_;
  ProgressLine* progress_;
};

}  // namespace sealdrop::cli
