// sealdrop-ipc driven from a test: a whole run from a file of calls, or a
// runner kept open while calls go in and lines come out.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>

#include "test_support.hpp"

namespace sealdrop::test {

struct RunnerOutput {
  int exit_code = -1;
  std::vector<Json> lines;

  Json answer(int id) const {
    for (const Json& line : lines) {
      if (line.contains("id") && line["id"] == id) return line;
    }
    return nullptr;
  }
  // The event lines whose name ends with `suffix`, in order.
  std::vector<Json> events(std::string_view suffix = "-progress") const {
    std::vector<Json> found;
    for (const Json& line : lines) {
      if (line.contains("event") && line["event"].get<std::string>().ends_with(suffix)) {
        found.push_back(line);
      }
    }
    return found;
  }
};

// Runs the runner over `input`, the text of its standard input.
inline RunnerOutput run_ipc_text(const TempDir& dir, const std::string& input) {
  const std::string in_path = dir / "calls.jsonl";
  const std::string out_path = dir / "answers.jsonl";
  write_file(in_path, bytes_of(input));
  const std::string command =
      std::string("'") + SEALDROP_IPC_PATH + "' < '" + in_path + "' > '" + out_path + "'";
  RunnerOutput output;
  const int status = std::system(command.c_str());
  output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream text(std::string(reinterpret_cast<const char*>(read_file(out_path).data()),
                                      read_file(out_path).size()));
  for (std::string line; std::getline(text, line);) {
    output.lines.push_back(Json::parse(line));  // every line is one whole JSON value
  }
  return output;
}

inline RunnerOutput run_ipc(const TempDir& dir, const std::vector<Json>& calls) {
  std::string input;
  for (const Json& call : calls) input += call.dump() + "\n";
  return run_ipc_text(dir, input);
}

inline Json call(int id, std::string command, Json args) {
  return Json{{"id", id}, {"cmd", std::move(command)}, {"args", std::move(args)}};
}

// Who the runner runs as, and with which umask; unset parts are inherited.
struct RunAs {
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
  std::optional<mode_t> umask;
};

// A runner kept open: calls go in while earlier ones run, and each output line
// is kept with the time it arrived.
class LiveRunner {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LiveRunner(RunAs as = {}) {
    ::signal(SIGPIPE, SIG_IGN);  // a runner that died fails the test, not the process
    int to_child[2], from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], STDIN_FILENO);
      ::dup2(from_child[1], STDOUT_FILENO);
      if (as.umask) ::umask(*as.umask);
      if (as.gid && (::setgroups(0, nullptr) != 0 || ::setgid(*as.gid) != 0)) ::_exit(126);
      if (as.uid && ::setuid(*as.uid) != 0) ::_exit(126);
      ::execl(SEALDROP_IPC_PATH, "sealdrop-ipc", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    to_ = to_child[1];
    from_ = from_child[0];
    reader_ = std::thread([this] { read_lines(); });
  }
  LiveRunner(const LiveRunner&) = delete;
  ~LiveRunner() { wait_exit(); }

  pid_t pid() const { return pid_; }

  void send(const Json& line) {
    const std::string text = line.dump() + "\n";
    ASSERT_EQ(::write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The index of the first line that `match` accepts, once it has arrived.
  template <typename Match>
  std::optional<std::size_t> wait_for(Match match, std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    std::optional<std::size_t> found;
    arrived_.wait_for(lock, timeout, [&] {
      for (std::size_t i = 0; i < lines_.size() && !found; ++i) {
        if (match(lines_[i])) found = i;
      }
      return found || ended_;
    });
    return found;
  }
  std::optional<std::size_t> wait_for_answer(int id, std::chrono::seconds timeout) {
    return wait_for([id](const Json& line) { return line.contains("id") && line["id"] == id; },
                    timeout);
  }

  std::vector<Json> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  Clock::time_point arrival(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return arrivals_.at(index);
  }

  // The runner's read position in `file` while it has the file open.
  std::optional<std::uint64_t> position_in(const fs::path& file) const {
    const std::string proc = "/proc/" + std::to_string(pid_);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(proc + "/fd", error)) {
      std::error_code link_error;
      if (fs::read_symlink(entry.path(), link_error) != file) continue;
      std::ifstream info(proc + "/fdinfo/" + entry.path().filename().string());
      for (std::string key; info >> key;) {
        std::uint64_t position = 0;
        if (key == "pos:" && info >> position) return position;
      }
    }
    return std::nullopt;
  }

  // Stops the runner (SIGSTOP) at a moment its read position in `file` is in
  // [from, to): true then; false when no such moment came (the runner goes on).
  bool stop_while_reading(const std::string& file, std::uint64_t from, std::uint64_t to) {
    const fs::path target = fs::canonical(file);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    bool seen_open = false;
    while (pid_ > 0 && Clock::now() < deadline) {
      ::kill(pid_, SIGSTOP);
      int status = 0;
      ::waitpid(pid_, &status, WUNTRACED);
      if (!WIFSTOPPED(status)) {  // it ended meanwhile
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return false;
      }
      const auto position = position_in(target);
      if (position && *position >= from && *position < to) return true;
      ::kill(pid_, SIGCONT);
      if (seen_open && !position) return false;  // closed: read to its end, or failed
      seen_open = seen_open || position.has_value();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
  }
  void resume() { ::kill(pid_, SIGCONT); }
  void kill_now() { ::kill(pid_, SIGKILL); }

  // Ends the input and waits for the runner; its exit code.
  int wait_exit() {
    if (to_ >= 0) ::close(std::exchange(to_, -1));
    if (reader_.joinable()) reader_.join();
    if (from_ >= 0) ::close(std::exchange(from_, -1));
    if (pid_ <= 0) return exit_code_;
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_code_;
  }

 private:
  void read_lines() {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(from_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        Json line = Json::parse(pending.substr(0, end), nullptr, false);
        pending.erase(0, end + 1);
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
        arrivals_.push_back(Clock::now());
        arrived_.notify_all();
      }
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    arrived_.notify_all();
  }

  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  int exit_code_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Json> lines_;
  std::vector<Clock::time_point> arrivals_;
  bool ended_ = false;
};

// `size` bytes of a fast pseudo-random stream (splitmix64): incompressible
// enough for a cipher test, far quicker than /dev/urandom.
inline void write_random_file(const std::string& path, std::uint64_t size, std::uint64_t seed) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<std::uint64_t> chunk((std::size_t{1} << 20) / sizeof(std::uint64_t));
  for (std::uint64_t written = 0; written < size; written += chunk.size() * 8) {
    for (std::uint64_t& word : chunk) {
      std::uint64_t z = (seed += 0x9E3779B97F4A7C15ULL);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      word = z ^ (z >> 31);
    }
    const std::uint64_t piece = std::min<std::uint64_t>(chunk.size() * 8, size - written);
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(piece));
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline bool same_content(const std::string& a, const std::string& b) {
  std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
  std::vector<char> x(1 << 20), y(1 << 20);
  while (left && right) {
    left.read(x.data(), static_cast<std::streamsize>(x.size()));
    right.read(y.data(), static_cast<std::streamsize>(y.size()));
    if (left.gcount() != right.gcount() ||
        !std::equal(x.begin(), x.begin() + left.gcount(), y.begin())) {
      return false;
    }
  }
  return left.eof() && right.eof();
}

}  // namespace sealdrop::test
