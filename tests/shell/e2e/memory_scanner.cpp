// Looks for secrets in another process's writable memory: every region of /proc/PID/maps
// that is readable and writable (heap, thread stacks, anonymous maps, libraries' data),
// read through /proc/PID/mem while the process is stopped, every page of it that is in
// memory or in swap.
//
// Usage: sealdrop_memory_scanner PID LABEL:PAD:MASKED...
// PAD and MASKED are hex strings of the same length; the secret is PAD xor MASKED, so the
// process that asks never holds it in the clear. Each secret is looked for as UTF-8 and as
// UTF-16 (little endian; it must be ASCII then). Prints one line per copy found:
//   hit LABEL FORM ADDRESS REGION-START-END PERMS OFFSET PATH | BEFORE <secret> AFTER
// with the bytes around the copy escaped, then "scanned BYTES REGIONS" and exits 0; exits 2
// when the process cannot be stopped or read. Nothing is printed before the process runs
// again: it may be the one reading the output.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Needle {
  std::string label;
  std::string form;
  std::string bytes;
};

std::string from_hex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

std::string escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      text.push_back(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      text += code;
    }
  }
  return text;
}

// Whether a stop has taken every thread: each one's state letter in its stat is 'T'.
bool all_threads_stopped(pid_t pid) {
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'T')
      return false;
  }
  return !error;
}

struct Region {
  std::uintptr_t from = 0, to = 0;
  std::string perms, path;
};

// Looks for the needles in [from, to) of the process's memory, a chunk at a time.
class Searcher {
 public:
  Searcher(int mem, const std::vector<Needle>& needles) : mem_(mem), needles_(needles) {
    for (const Needle& n : needles) overlap_ = std::max(overlap_, n.bytes.size() + kContext);
  }

  void search(const Region& region, std::uintptr_t from, std::uintptr_t to, std::string& report) {
    // Each chunk starts a little before the end of the last one, so no copy is cut in two.
    for (std::uintptr_t at = from; at < to;) {
      const std::uintptr_t start = at - from > overlap_ ? at - overlap_ : from;
      const std::size_t size = std::min<std::uintptr_t>(to - start, kChunk);
      buffer_.resize(size);
      const ssize_t got = ::pread(mem_, buffer_.data(), size, static_cast<off_t>(start));
      if (got <= 0 || start + std::size_t(got) <= at) return;  // memory the kernel keeps back
      scanned += std::uint64_t(got);
      const std::string_view text(buffer_.data(), std::size_t(got));
      for (const Needle& needle : needles_) {
        for (auto hit = text.find(needle.bytes); hit != std::string_view::npos;
             hit = text.find(needle.bytes, hit + 1)) {
          const std::uintptr_t address = start + hit;
          if (address + needle.bytes.size() <= at) continue;  // found in the chunk before
          const std::size_t before = std::min(hit, kContext);
          const std::size_t end = hit + needle.bytes.size();
          const std::size_t after = std::min(text.size() - end, kContext);
          char place[160];
          std::snprintf(place, sizeof place, "0x%lx %lx-%lx %s +0x%lx ", address, region.from,
                        region.to, region.perms.c_str(), address - region.from);
          report += "hit " + needle.label + " " + needle.form + " " + place + region.path + " | " +
                    escaped(text.substr(hit - before, before)) + "<secret>" +
                    escaped(text.substr(end, after)) + "\n";
        }
      }
      at = start + std::size_t(got);
    }
  }

  std::uint64_t scanned = 0;

 private:
  static constexpr std::size_t kContext = 40;
  static constexpr std::size_t kChunk = 4u << 20;
  int mem_;
  const std::vector<Needle>& needles_;
  std::size_t overlap_ = 0;
  std::vector<char> buffer_;
};

// Adds to `report` a line for every copy of a needle in the writable regions of `pid`, then
// the bytes and regions read. Only pages in memory or in swap are read: a page never touched
// holds nothing, and reading it would make the kernel give it memory. False when the
// process's memory cannot be opened.
bool scan(pid_t pid, const std::vector<Needle>& needles, std::string& report) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream maps(proc + "/maps");
  const int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  const int pagemap = ::open((proc + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0 || pagemap < 0 || !maps) {
    report += std::string("cannot read the process: ") + std::strerror(errno) + "\n";
    if (mem >= 0) ::close(mem);
    if (pagemap >= 0) ::close(pagemap);
    return false;
  }
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62;
  constexpr std::size_t kEntries = 1u << 16;
  std::vector<std::uint64_t> entries(kEntries);
  Searcher searcher(mem, needles);
  std::size_t regions = 0;
  for (std::string line; std::getline(maps, line);) {
    Region region;
    char perms[5] = {};
    unsigned long file_offset = 0, inode = 0;
    char device[16] = {};
    int path_at = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx %4s %lx %15s %lu %n", &region.from, &region.to, perms,
                    &file_offset, device, &inode, &path_at) < 6)
      continue;
    if (perms[0] != 'r' || perms[1] != 'w') continue;
    region.perms = perms;
    region.path = path_at > 0 && std::size_t(path_at) < line.size()
                      ? line.substr(std::size_t(path_at))
                      : "[anonymous]";
    ++regions;
    // Runs of pages that hold something, searched as they close.
    std::uintptr_t run_from = 0;
    bool in_run = false;
    for (std::uintptr_t at = region.from; at < region.to;) {
      const std::size_t count = std::min<std::uintptr_t>((region.to - at) / page, kEntries);
      const ssize_t got = ::pread(pagemap, entries.data(), count * sizeof(std::uint64_t),
                                  static_cast<off_t>(at / page * sizeof(std::uint64_t)));
      if (got <= 0) break;
      const std::size_t read = std::size_t(got) / sizeof(std::uint64_t);
      for (std::size_t i = 0; i < read; ++i, at += page) {
        const bool held = (entries[i] & (kPresent | kSwapped)) != 0;
        if (held && !in_run) run_from = at;
        if (!held && in_run) searcher.search(region, run_from, at, report);
        in_run = held;
      }
    }
    if (in_run) searcher.search(region, run_from, region.to, report);
  }
  ::close(pagemap);
  ::close(mem);
  report += "scanned " + std::to_string(searcher.scanned) + " " + std::to_string(regions) + "\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: sealdrop_memory_scanner PID LABEL:PAD:MASKED...\n", stderr);
    return 2;
  }
  const pid_t pid = static_cast<pid_t>(std::stol(argv[1]));
  std::vector<Needle> needles;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto first = arg.find(':'), second = arg.rfind(':');
    if (first == second || second - first - 1 != arg.size() - second - 1) {
      std::fprintf(stderr, "not LABEL:PAD:MASKED: %s\n", argv[i]);
      return 2;
    }
    const std::string pad = from_hex(arg.substr(first + 1, second - first - 1));
    const std::string masked = from_hex(arg.substr(second + 1));
    std::string utf8(pad.size(), '\0'), utf16;
    for (std::size_t k = 0; k < pad.size(); ++k) utf8[k] = static_cast<char>(pad[k] ^ masked[k]);
    for (const char c : utf8) {
      utf16.push_back(c);
      utf16.push_back('\0');
    }
    const std::string label(arg.substr(0, first));
    needles.push_back({label, "utf-8", utf8});
    needles.push_back({label, "utf-16", utf16});
  }

  if (::kill(pid, SIGSTOP) != 0) {
    std::perror("stop");
    return 2;
  }
  std::string report;
  bool scanned = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!all_threads_stopped(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (all_threads_stopped(pid))
    scanned = scan(pid, needles, report);
  else
    report = "the process did not stop\n";
  ::kill(pid, SIGCONT);
  std::fputs(report.c_str(), scanned ? stdout : stderr);
  return scanned ? 0 : 2;
}
