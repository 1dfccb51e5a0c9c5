// Closing the window while a batch runs. The app ends its process without
// unwinding; it must first stop the batch and let it drop its staged output,
// or a ".sealdrop-*.tmp" stays in the user's output folder.
//
// The app runs in a child process (its exit is the very thing under test), on a
// folder where every output is staged under a temporary name: the batch workers
// are refused unnamed files, as on a file system that has none. With unnamed
// files an interrupted output leaves nothing, so the case could not fail there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include <cerrno>
#include <cstddef>
#include <thread>

#include "e2e/files.hpp"
#include "e2e/harness.hpp"
#include "lib/task_pool.hpp"
#include "shell/gtk/native.hpp"

namespace sealdrop::e2e {
namespace {

namespace fs = std::filesystem;

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;
#endif

// Makes opening an unnamed file fail with EOPNOTSUPP, as a file system without
// them answers, for the calling thread and the threads it starts from now on.
bool refuse_unnamed_files() {
  constexpr std::uint32_t kUnnamed = O_TMPFILE & ~O_DIRECTORY;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // flags, low half
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kUnnamed),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kUnnamed, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return kAuditArch != 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

bool is_staged_name(const std::string& name) {
  return name.starts_with(".sealdrop-") && name.ends_with(".tmp");
}

bool holds_staged_file(const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (is_staged_name(entry.path().filename().string())) return true;
  }
  return false;
}

// Exit codes of the child before the app's own exit.
constexpr int kNoFilter = 10;
constexpr int kNoHarness = 11;
constexpr int kBatchNotStarted = 12;
constexpr int kNeverStaged = 13;

// The child: the app with its page, a batch started from the page, the window
// closed while the batch writes its staged output, then the app's own exit.
[[noreturn]] void close_during_batch(const fs::path& input, const fs::path& out) {
  ::setpgid(0, 0);  // the parent ends Xvfb and the web processes with the group
  // The pool's workers are made by a thread that refuses unnamed files, and
  // inherit that; the display and the page are left alone.
  bool filtered = false;
  std::thread([&] {
    filtered = refuse_unnamed_files();
    if (filtered) shared_task_pool();
  }).join();
  if (!filtered) ::_exit(kNoFilter);
  try {
    Harness harness;
    const Json args{{"inputPaths", {input.string()}}, {"outputDir", out.string()}, {"key", "k"}};
    const JsResult started = harness.eval_js("window.__SEALDROP__.invoke('batch_encrypt_files', " +
                                             args.dump() + ").catch(() => {}); return true;");
    if (!started.ok) ::_exit(kBatchNotStarted);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!holds_staged_file(out)) {
      if (std::chrono::steady_clock::now() > deadline) ::_exit(kNeverStaged);
      harness.pump(std::chrono::milliseconds(5));
    }
    // As the window manager's close button does.
    gtk_window_close(shell::gtk::gtk_window(harness.app(), "main"));
    harness.app().run();
  } catch (...) {
  }
  ::_exit(kNoHarness);
}

TEST(QuitDuringBatch, LeavesNoTemporaryFileInTheOutputFolder) {
  TempDir dir;
  const fs::path input = dir / "big.bin";
  const fs::path out = dir / "out";
  fs::create_directory(out);
  // Sparse: read at memory speed, and long enough that the batch is still
  // writing when the window closes.
  write_file(input, {});
  fs::resize_file(input, std::uintmax_t{2} << 30);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) close_during_batch(input, out);

  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  pid_t ended = 0;
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(-child, SIGKILL);  // Xvfb, the web processes, or the app itself when it hung
  if (ended == 0) ::waitpid(child, &status, 0);
  ASSERT_NE(ended, 0) << "the app did not end after its window closed";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  const auto why = [](int code) -> std::string {
    switch (code) {
      case kNoFilter: return "no seccomp filter could be installed to refuse unnamed files";
      case kNoHarness: return "the app could not be built or did not end through its own exit";
      case kBatchNotStarted: return "the page did not start the batch";
      case kNeverStaged: return "no staged file appeared in the output folder";
      default: return "exit code " + std::to_string(code);
    }
  };
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the scenario stopped early: " << why(WEXITSTATUS(status));

  // The batch was stopped: no output, and nothing staged left behind.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(out)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

}  // namespace
}  // namespace sealdrop::e2e
