// Hostile outputs and inputs through sealdrop-ipc: links and protected files
// at the output name, NUL bytes, the input as its own output, pipes and
// devices, a long folder path, an input that grows while it is read; a runner
// killed mid-decryption; a second user watching the output folder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>

#include <functional>
#include <iostream>
#include <set>

#include "ipc_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

// The user the tests take for someone else: nobody, when they run as root.
std::optional<passwd> second_user() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* user = ::getpwnam("nobody");
  if (user == nullptr) return std::nullopt;
  return *user;
}

// Permission bits of the entry itself, a link included.
mode_t permissions_of(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// What an answer says: the error, the success text, or the first row's message.
std::string answer_text(const Json& line) {
  if (line.contains("err")) return line["err"];
  const Json& ok = line["ok"];
  if (ok.is_string()) return ok;
  if (ok.contains("results")) return ok["results"][0]["message"];
  return ok["message"];
}

Bytes opened(const std::string& container, std::string_view password) {
  return decrypt_data(read_file(container), normalize_key(password)).value();
}

// A folder other users may enter, with "in" and "out" in it.
class Scene {
 public:
  Scene() {
    fs::permissions(dir_.path(), fs::perms(0755));
    fs::create_directory(dir_ / "in");
    fs::create_directory(dir_ / "out");
    fs::permissions(dir_ / "in", fs::perms(0755));
    fs::permissions(dir_ / "out", fs::perms(0755));
  }
  std::string in(std::string_view name = "") const { return (dir_.path() / "in" / name).string(); }
  std::string out(std::string_view name = "") const {
    return (dir_.path() / "out" / name).string();
  }
  std::string operator/(std::string_view name) const { return dir_ / name; }

 private:
  TempDir dir_;
};

using Names = std::vector<std::string>;

struct Row {
  std::string name;
  // Lays out the files; the call to make.
  std::function<Json(const Scene&)> prepare;
  // What the answer says.
  std::function<std::string(const Scene&)> expected;
  // The files as they must be afterwards.
  std::function<void(const Scene&)> check;
  // Runs the runner as a second user (where the tests run as root), owner of "out".
  bool as_second_user = false;
  // Done while the call runs.
  std::function<void(const Scene&, LiveRunner&)> during = nullptr;
};

std::function<std::string(const Scene&)> says(std::string text) {
  return [text](const Scene&) { return text; };
}

Json batch(std::string command, std::vector<std::string> inputs, std::string folder) {
  return call(1, std::move(command),
              {{"inputPaths", std::move(inputs)}, {"outputDir", std::move(folder)}, {"key", "k"}});
}

Json single(std::string command, std::string input, std::string output) {
  return call(1, std::move(command),
              {{"inputPath", std::move(input)}, {"outputPath", std::move(output)}, {"key", "k"}});
}

std::string nul_argument_error(const std::string& key, const std::string& command,
                               const std::string& value) {
  return "invalid args `" + key + "` for command `" + command + "`: invalid value: string " +
         Json(value).dump() + ", expected a path without NUL characters";
}

const Bytes kSecret = bytes_of("plaintext nobody else may read\n");
const Bytes kEarlier = bytes_of("an earlier file\n");

// A folder path of exactly `length` bytes under `base`, created.
std::string make_long_folder(const std::string& base, std::size_t length) {
  std::string folder = base;
  while (folder.size() < length) {
    const std::size_t left = length - folder.size() - 1;  // after the separator
    const std::size_t piece = left > 250 ? 200 : left;
    folder += "/" + std::string(piece, 'd');
  }
  fs::create_directories(folder);
  return folder;
}

std::vector<Row> hostile_rows() {
  const std::string nul(1, '\0');
  std::vector<Row> rows;

  rows.push_back({"symlink at the output name",
                  [](const Scene& s) {
                    write_file(s.in("a.txt"), kSecret);
                    write_file(s.in("target"), kEarlier);
                    fs::permissions(s.in("target"), fs::perms(0666));
                    fs::create_symlink(s.in("target"), s.out("a.enc"));
                    return batch("batch_encrypt_files", {s.in("a.txt")}, s.out());
                  },
                  says("加密成功"),
                  [](const Scene& s) {
                    // The link is replaced by a new file of the runner's umask (022);
                    // its target keeps its content and mode.
                    EXPECT_TRUE(is_regular_file(s.out("a.enc")));
                    EXPECT_EQ(permissions_of(s.out("a.enc")), 0644u);
                    EXPECT_EQ(opened(s.out("a.enc"), "k"), kSecret);
                    EXPECT_EQ(read_file(s.in("target")), kEarlier);
                    EXPECT_EQ(permissions_of(s.in("target")), 0666u);
                  }});

  rows.push_back({"symlink to a regular file as the input",
                  [](const Scene& s) {
                    write_file(s.in("a.txt"), kSecret);
                    fs::create_symlink(s.in("a.txt"), s.in("link.txt"));
                    return batch("batch_encrypt_files", {s.in("link.txt")}, s.out());
                  },
                  says("加密成功"),
                  [](const Scene& s) { EXPECT_EQ(opened(s.out("link.enc"), "k"), kSecret); }});

  // NUL in each path argument: an input fails its item, an output folder or
  // path is an argument error; the system never sees a path cut short.
  for (const std::string mode : {"encrypt", "decrypt"}) {
    const std::string input_name = mode == "encrypt" ? "a.txt" : "a.enc";
    const auto lay_out = [input_name](const Scene& s) {
      write_file(s.in(input_name), input_name == "a.txt" ? kSecret : container_of(kSecret, "k"));
    };
    const auto nothing_written = [input_name](const Scene& s) {
      EXPECT_EQ(list_dir(s.out()), Names{});
      EXPECT_EQ(list_dir(s.in()), Names{input_name});
    };
    const std::string batch_command = "batch_" + mode + "_files";
    const std::string single_command = mode + "_file";
    rows.push_back({"NUL in inputPaths of " + batch_command,
                    [=](const Scene& s) {
                      lay_out(s);
                      return batch(batch_command, {s.in(input_name) + nul + "/x"}, s.out());
                    },
                    says("打开文件失败: Invalid path"), nothing_written});
    rows.push_back({"NUL in outputDir of " + batch_command,
                    [=](const Scene& s) {
                      lay_out(s);
                      return batch(batch_command, {s.in(input_name)}, s.out("new") + nul + "/sub");
                    },
                    [=](const Scene& s) {
                      return nul_argument_error("outputDir", batch_command,
                                                s.out("new") + nul + "/sub");
                    },
                    nothing_written});
    rows.push_back({"NUL in inputPath of " + single_command,
                    [=](const Scene& s) {
                      lay_out(s);
                      return single(single_command, s.in(input_name) + nul + "/x", s.out("a"));
                    },
                    says("Invalid path"), nothing_written});
    rows.push_back({"NUL in outputPath of " + single_command,
                    [=](const Scene& s) {
                      lay_out(s);
                      return single(single_command, s.in(input_name), s.out("new") + nul + "/a");
                    },
                    [=](const Scene& s) {
                      return nul_argument_error("outputPath", single_command,
                                                s.out("new") + nul + "/a");
                    },
                    nothing_written});
  }

  // Write-protected earlier outputs of the runner's own user: refused as a
  // plain `> file` would be, untouched.
  const auto protect = [](const std::string& path) {
    write_file(path, kEarlier);
    fs::permissions(path, fs::perms(0444));
    if (const auto user = second_user()) {
      EXPECT_EQ(::chown(path.c_str(), user->pw_uid, user->pw_gid), 0);
      EXPECT_EQ(::chown(fs::path(path).parent_path().c_str(), user->pw_uid, user->pw_gid), 0);
    }
  };
  const auto still_protected = [](const std::string& path) {
    EXPECT_EQ(read_file(path), kEarlier);
    EXPECT_EQ(permissions_of(path), 0444u);
    EXPECT_EQ(list_dir(fs::path(path).parent_path()), Names{fs::path(path).filename().string()});
  };
  rows.push_back({"write-protected earlier output of a batch",
                  [=](const Scene& s) {
                    write_file(s.in("a.txt"), kSecret);
                    protect(s.out("a.enc"));
                    return batch("batch_encrypt_files", {s.in("a.txt")}, s.out());
                  },
                  says("写入文件失败: Permission denied (os error 13)"),
                  [=](const Scene& s) { still_protected(s.out("a.enc")); }, true});
  rows.push_back({"write-protected earlier output of decrypt_file",
                  [=](const Scene& s) {
                    write_file(s.in("a.enc"), container_of(kSecret, "k"));  // sniffs as txt
                    protect(s.out("a.txt"));
                    return single("decrypt_file", s.in("a.enc"), s.out("a"));
                  },
                  says("Permission denied (os error 13)"),
                  [=](const Scene& s) { still_protected(s.out("a.txt")); }, true});

  // A decryption whose output would be its input: x.bin holds a container
  // whose plaintext sniffs as "bin".
  const Bytes binary_container = container_of(Bytes(1000, 0x80), "k");
  const auto input_kept = [binary_container](const Scene& s) {
    EXPECT_EQ(read_file(s.in("x.bin")), binary_container);
    EXPECT_EQ(list_dir(s.in()), Names{"x.bin"});
  };
  rows.push_back({"output equal to the input, decrypt_file",
                  [=](const Scene& s) {
                    write_file(s.in("x.bin"), binary_container);
                    return single("decrypt_file", s.in("x.bin"), s.in("x.bin"));
                  },
                  says("输出文件与输入文件相同"), input_kept});
  // A batch never replaces its own input: the output takes the next free number.
  rows.push_back({"output named as the input, batch_decrypt_files",
                  [=](const Scene& s) {
                    write_file(s.in("x.bin"), binary_container);
                    return batch("batch_decrypt_files", {s.in("x.bin")}, s.in());
                  },
                  says("解密成功 (bin 文件)"),
                  [=](const Scene& s) {
                    EXPECT_EQ(read_file(s.in("x.bin")), binary_container);
                    EXPECT_EQ(read_file(s.in("x (1).bin")), Bytes(1000, 0x80));
                    EXPECT_EQ(list_dir(s.in()), (Names{"x (1).bin", "x.bin"}));
                  }});

  // Inputs that never end or never start: refused at once, nothing written.
  const auto out_empty = [](const Scene& s) { EXPECT_EQ(list_dir(s.out()), Names{}); };
  rows.push_back({"a FIFO without a writer",
                  [](const Scene& s) {
                    EXPECT_EQ(::mkfifo(s.in("pipe.enc").c_str(), 0644), 0);
                    return batch("batch_decrypt_files", {s.in("pipe.enc")}, s.out());
                  },
                  says("打开文件失败: Not a regular file"), out_empty});
  rows.push_back({"a FIFO as the input of encrypt_file",
                  [](const Scene& s) {
                    EXPECT_EQ(::mkfifo(s.in("pipe").c_str(), 0644), 0);
                    return single("encrypt_file", s.in("pipe"), s.out("pipe.enc"));
                  },
                  says("Not a regular file"), out_empty});
  rows.push_back(
      {"/dev/zero",
       [](const Scene& s) { return batch("batch_encrypt_files", {"/dev/zero"}, s.out()); },
       says("打开文件失败: Not a regular file"), out_empty});

  // An output path of 4,076 bytes, short of PATH_MAX by less than a
  // temporary name.
  const std::string long_stem(71, 's');
  rows.push_back({"a 4,000-byte folder path",
                  [=](const Scene& s) {
                    write_file(s.in(long_stem + ".txt"), kSecret);
                    const std::string folder = make_long_folder(s.out(), 4000);
                    EXPECT_EQ(folder.size(), 4000u);
                    return batch("batch_encrypt_files", {s.in(long_stem + ".txt")}, folder);
                  },
                  says("加密成功"),
                  [=](const Scene& s) {
                    const std::string folder = make_long_folder(s.out(), 4000);
                    const std::string output = folder + "/" + long_stem + ".enc";
                    EXPECT_EQ(output.size(), 4076u);
                    EXPECT_EQ(list_dir(folder), Names{long_stem + ".enc"});
                    EXPECT_EQ(opened(output, "k"), kSecret);
                  }});

  // Bytes appended while the runner is stopped mid-read.
  constexpr std::uint64_t kGrowing = std::uint64_t{64} << 20;
  rows.push_back({"an input grown during encryption",
                  [](const Scene& s) {
                    write_random_file(s.in("grow.bin"), kGrowing, 11);
                    write_file(s.out("grow.enc"), kEarlier);
                    return batch("batch_encrypt_files", {s.in("grow.bin")}, s.out());
                  },
                  says("读取文件失败: 文件在处理过程中被修改"),
                  [](const Scene& s) {
                    EXPECT_EQ(list_dir(s.out()), Names{"grow.enc"});
                    EXPECT_EQ(read_file(s.out("grow.enc")), kEarlier);
                  },
                  false,
                  [](const Scene& s, LiveRunner& runner) {
                    ASSERT_TRUE(runner.stop_while_reading(s.in("grow.bin"), 1, kGrowing))
                        << "never caught the runner reading the input";
                    std::ofstream(s.in("grow.bin"), std::ios::app) << std::string(4096, 'g');
                    runner.resume();
                  }});
  return rows;
}

TEST(HostileFiles, EachFailsWithItsMessageAndLeavesTheFilesAsStated) {
  const auto user = second_user();
  for (const Row& row : hostile_rows()) {
    SCOPED_TRACE(row.name);
    if (row.as_second_user && ::geteuid() == 0 && !user) {
      std::cout << "[  SKIPPED ] " << row.name << ": root passes, and there is no user nobody\n";
      continue;
    }
    Scene scene;
    const Json request = row.prepare(scene);
    RunAs as;
    as.umask = 022;
    if (row.as_second_user && user) {
      as.uid = user->pw_uid;
      as.gid = user->pw_gid;
    }
    LiveRunner runner(as);
    runner.send(request);
    if (row.during) row.during(scene, runner);
    const auto answered = runner.wait_for_answer(1, std::chrono::seconds(120));
    ASSERT_TRUE(answered) << "no answer";
    EXPECT_EQ(answer_text(runner.lines()[*answered]), row.expected(scene));
    EXPECT_EQ(runner.wait_exit(), 0);
    row.check(scene);
  }
}

// One large container, decrypted again by each test.
class LargeDecryption : public testing::Test {
 protected:
  static constexpr std::uint64_t kSize = std::uint64_t{128} << 20;

  static void SetUpTestSuite() {
    store_ = new TempDir;
    fs::permissions(store_->path(), fs::perms(0755));
    write_random_file(plain(), kSize, 5);
    const auto sealed = run_ipc(*store_, {single("encrypt_file", plain(), container())});
    ASSERT_TRUE(sealed.answer(1).contains("ok")) << sealed.answer(1).dump();
  }
  static void TearDownTestSuite() {
    delete store_;
    store_ = nullptr;
  }
  void SetUp() override {
    if (store_ == nullptr || !fs::exists(container())) GTEST_SKIP() << "no container";
  }

  static std::string plain() { return *store_ / "plain.bin"; }
  static std::string container() { return *store_ / "big.enc"; }

  static TempDir* store_;
};

TempDir* LargeDecryption::store_ = nullptr;

// kill -9 at several points of a batch whose second file is large: the folder
// holds the finished first output and the earlier files, the earlier file of
// the large one's name either as it was or replaced whole, and nothing else.
TEST_F(LargeDecryption, KillLeavesOnlyFinishedOutputsAndEarlierFiles) {
  struct Point {
    std::string name;
    std::uint64_t from, to;  // the runner's read position in the container
  };
  const Point points[] = {
      {"just opened", 0, std::uint64_t{8} << 20},
      {"a quarter read", kSize / 4, kSize},
      {"three quarters read", 3 * kSize / 4, kSize},
      {"read whole, flushing or committing", kSize, kSize + 1},
  };
  for (const Point& point : points) {
    SCOPED_TRACE(point.name);
    Scene scene;
    write_file(scene.in("small.enc"), container_of(kSecret, "k"));
    write_file(scene.out("big.bin"), kEarlier);
    write_file(scene.out("notes.txt"), kEarlier);

    LiveRunner runner;
    runner.send(batch("batch_decrypt_files", {scene.in("small.enc"), container()}, scene.out()));
    const bool caught = runner.stop_while_reading(container(), point.from, point.to);
    // The last point may pass too quickly to catch; the kill then comes after the end.
    if (point.to <= kSize) {
      ASSERT_TRUE(caught) << "never caught the runner there";
    }
    runner.kill_now();
    runner.wait_exit();

    EXPECT_EQ(list_dir(scene.out()), (Names{"big.bin", "notes.txt", "small.txt"}));
    EXPECT_EQ(read_file(scene.out("small.txt")), kSecret);
    EXPECT_EQ(read_file(scene.out("notes.txt")), kEarlier);
    if (point.to <= kSize) {
      EXPECT_EQ(read_file(scene.out("big.bin")), kEarlier);
    } else {
      EXPECT_TRUE(read_file(scene.out("big.bin")) == kEarlier ||
                  same_content(scene.out("big.bin"), plain()));
    }
  }
}

// Watches a folder as another user: every file it can open there, and every
// descriptor of the runner it can open, until told the job is over; then one
// last look.
class Spy {
 public:
  struct Report {
    long rounds = 0;               // looks taken while the job ran
    std::set<std::string> opened;  // "name size" for files, "fd n" for descriptors
  };

  Spy(const passwd& user, const std::string& folder) {
    int control[2], report[2];
    if (::pipe2(control, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(control[1]);
      ::close(report[0]);
      ::_exit(watch(user, folder, control[0], report[1]));
    }
    ::close(control[0]);
    ::close(report[1]);
    control_ = control[1];
    report_ = report[0];
  }
  Spy(const Spy&) = delete;
  ~Spy() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void start(pid_t runner) { (void)!::write(control_, &runner, sizeof runner); }

  Report finish() {
    (void)!::write(control_, "e", 1);
    ::close(control_);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(report_);
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    Report report;
    std::istringstream lines(text);
    lines >> report.rounds;
    lines.ignore();
    for (std::string line; std::getline(lines, line);) report.opened.insert(line);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report.rounds = -1;
    return report;
  }

 private:
  static void look(const std::string& folder, pid_t runner, std::set<std::string>& opened) {
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat info {};
        ::fstat(fd, &info);
        opened.insert(name + " " + std::to_string(info.st_size));
        ::close(fd);
      }
      ::closedir(dir);
    }
    const std::string fds = "/proc/" + std::to_string(runner) + "/fd";
    if (DIR* dir = ::opendir(fds.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const int fd = ::open((fds + "/" + name).c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) continue;
        opened.insert("fd " + name);
        ::close(fd);
      }
      ::closedir(dir);
    }
  }

  static int watch(const passwd& user, const std::string& folder, int control, int report) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.pw_gid) != 0 || ::setuid(user.pw_uid) != 0) {
      return 2;
    }
    pid_t runner = 0;
    if (::read(control, &runner, sizeof runner) != sizeof runner) return 3;
    std::set<std::string> opened;
    long rounds = 0;
    for (;;) {
      pollfd told{control, POLLIN, 0};
      const bool over = ::poll(&told, 1, 0) > 0;
      look(folder, runner, opened);
      if (over) break;
      ++rounds;
    }
    std::string text = std::to_string(rounds) + "\n";
    for (const std::string& line : opened) text += line + "\n";
    return ::write(report, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 4;
  }

  pid_t pid_ = -1;
  int control_ = -1;
  int report_ = -1;
};

TEST_F(LargeDecryption, SecondUserNeverReadsADecryptionInProgress) {
  const auto user = second_user();
  if (!user) GTEST_SKIP() << "needs root, to watch the output folder as the user nobody";
  Scene scene;
  Spy spy(*user, scene.out());
  // With umask 0 a plain create is open to all: only the staging keeps the
  // plaintext private until the file is whole.
  RunAs open_to_all;
  open_to_all.umask = 0;
  LiveRunner runner(open_to_all);
  spy.start(runner.pid());
  runner.send(batch("batch_decrypt_files", {container()}, scene.out()));
  const auto answered = runner.wait_for_answer(1, std::chrono::seconds(300));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer_text(runner.lines()[*answered]), "解密成功 (bin 文件)");
  const Spy::Report report = spy.finish();

  EXPECT_GT(report.rounds, 0) << "the second user never looked while the job ran";
  // It could open the finished file, whole, and nothing before.
  EXPECT_EQ(report.opened, std::set<std::string>{"big.bin " + std::to_string(kSize)});
  EXPECT_TRUE(same_content(scene.out("big.bin"), plain()));
  EXPECT_EQ(runner.wait_exit(), 0);
}

}  // namespace
}  // namespace sealdrop
