// The parent of a process, read from /proc: the benches find the web engine's processes by it.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace sealdrop::bench {

// -1 when the process is gone. The command name in /proc/PID/stat may hold spaces and
// parentheses, so the fields are read from after its last ')'.
inline long parent_of(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  char state;
  long ppid = -1;
  rest >> state >> ppid;
  return ppid;
}

}  // namespace sealdrop::bench
