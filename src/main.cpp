#include <cstdio>
#include <variant>

#include "lib/command_line.hpp"
#include "lib/run.hpp"
#include "utils/secret_memory.hpp"

namespace {

// Options that answer without a window are handled here, before GTK needs a display.
int answer(const sealdrop::CommandLine& command_line) {
  if (std::holds_alternative<sealdrop::ShowHelp>(command_line)) {
    std::fputs(sealdrop::usage_text().c_str(), stdout);
    return 0;
  }
  if (std::holds_alternative<sealdrop::ShowVersion>(command_line)) {
    std::fputs(sealdrop::version_text().c_str(), stdout);
    return 0;
  }
  const auto& error = std::get<sealdrop::UsageError>(command_line);
  std::fprintf(stderr, "%s\n%s", error.message.c_str(), sealdrop::usage_text().c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sealdrop::refuse_core_dumps();  // the page hands passwords over: no core file holds one
  sealdrop::CommandLine command_line = sealdrop::parse_command_line(argc, argv);
  if (!std::holds_alternative<sealdrop::RunWindow>(command_line)) return answer(command_line);
  sealdrop::run(std::get<sealdrop::RunWindow>(command_line).files);
}
