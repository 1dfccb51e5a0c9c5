// cancel_batches through CommandRouter. A named pipe as an input holds a batch
// in the middle of that file for as long as the test keeps the pipe open, so
// the cancel lands at a known point without large files or timing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "lib/command_router.hpp"
#include "test_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

// The writing end of a named pipe that a batch reads as one of its inputs.
class HeldInput {
 public:
  explicit HeldInput(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  }
  HeldInput(const HeldInput&) = delete;
  ~HeldInput() { release(); }

  // Returns once the batch has opened the pipe, i.e. made it its current item.
  bool wait_until_read() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO: no reader yet
      if (fd_ >= 0) return ::fcntl(fd_, F_SETFL, 0) == 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void write(ByteView bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The end of the file, as the batch reads it.
  void release() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

Answer cancel(const std::shared_ptr<EventSink>& window, Json payload = Json::object()) {
  Call call("cancel_batches", std::move(payload), window);
  CommandRouter router;
  EXPECT_TRUE(router.handle(call.invocation));
  // Answered inside the router call.
  EXPECT_EQ(call.answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  return call.wait();
}

TEST(CancelBatches, NothingRunningAnswersZeroForAnyPayload) {
  TempDir dir;
  write_file(dir / "a.txt", bytes_of("a"));
  auto window = std::make_shared<RecordingWindow>();
  Call finished(
      "batch_encrypt_files",
      Json{{"inputPaths", {dir / "a.txt"}}, {"outputDir", dir.path().string()}, {"key", "k"}},
      window);
  ASSERT_TRUE(route(finished).ok);

  for (const char* payload : {"{}", "null", "[1,2]", "\"x\"", R"({"extra":1})"}) {
    const Answer answer = cancel(window, Json::parse(payload));
    EXPECT_TRUE(answer.ok) << payload;
    EXPECT_EQ(answer.value.dump(), "0") << payload;
  }
}

struct Mode {
  std::string command;
  std::vector<std::string> inputs;    // the second is the held pipe
  std::vector<std::string> existing;  // outputs the cancelled items would have written
  std::string first_output;
  std::vector<std::string> cancelled_outputs;  // as the rows carry them
};

// Window A's batch stops while reading its second input; window B's batch,
// held the same way at the same time, goes on to succeed.
TEST(CancelBatches, StopsTheCallingWindowsBatchesOnly) {
  if (std::thread::hardware_concurrency() < 2)
    GTEST_SKIP() << "one worker per core: two batches at once need two cores";
  const Bytes content = bytes_of("the first file, read whole before the cancel\n");
  const Mode modes[] = {
      {"batch_encrypt_files",
       {"a.txt", "held.txt", "c.txt"},
       {"held.enc", "c.enc"},
       "a.enc",
       {"held.enc", "c.enc"}},
      {"batch_decrypt_files",
       {"a.enc", "held.enc", "c.enc"},
       {"held.txt", "c.txt"},
       "a.txt",
       {"", ""}},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.command);
    TempDir dir;
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "b-out");
    const bool encrypting = mode.command == "batch_encrypt_files";
    write_file(dir / mode.inputs[0], encrypting ? content : container_of(content, "k"));
    write_file(dir / mode.inputs[2], encrypting ? content : container_of(content, "k"));
    HeldInput held(dir / mode.inputs[1]);
    for (const std::string& name : mode.existing) write_file(dir / ("out/" + name), content);
    write_file(dir / "b1.txt", content);
    HeldInput held_b(dir / "b2.txt");

    auto window_a = std::make_shared<RecordingWindow>();
    auto window_b = std::make_shared<RecordingWindow>();
    std::vector<std::string> inputs;
    for (const std::string& name : mode.inputs) inputs.push_back(dir / name);
    Call a(mode.command, Json{{"inputPaths", inputs}, {"outputDir", dir / "out"}, {"key", "k"}},
           window_a);
    Call b("batch_encrypt_files",
           Json{{"inputPaths", {dir / "b1.txt", held_b.path()}},
                {"outputDir", dir / "b-out"},
                {"key", "k"}},
           window_b);
    CommandRouter router;
    ASSERT_TRUE(router.handle(a.invocation));
    ASSERT_TRUE(router.handle(b.invocation));
    ASSERT_TRUE(held.wait_until_read());
    ASSERT_TRUE(held_b.wait_until_read());
    held.write(bytes_of("part of the second file"));  // 23 bytes

    EXPECT_EQ(cancel(window_a).value, 1);
    EXPECT_EQ(cancel(window_a).value, 0) << "a batch is stopped once";
    held.release();
    const Answer stopped = a.wait();
    EXPECT_EQ(cancel(window_a).value, 0);

    held_b.write(content);
    held_b.release();
    const Answer went_on = b.wait();

    ASSERT_TRUE(stopped.ok);
    const Json& rows = stopped.value["results"];
    EXPECT_EQ(stopped.value["success_count"], 1);
    EXPECT_EQ(stopped.value["fail_count"], 2);
    EXPECT_EQ(rows[0]["success"], true);
    EXPECT_EQ(rows[0]["output_path"], dir / ("out/" + mode.first_output));
    for (std::size_t i = 1; i < 3; ++i) {
      EXPECT_EQ(rows[i]["input_path"], inputs[i]);
      const std::string& name = mode.cancelled_outputs[i - 1];
      EXPECT_EQ(rows[i]["output_path"], name.empty() ? "" : dir / ("out/" + name));
      EXPECT_EQ(rows[i]["success"], false);
      EXPECT_EQ(rows[i]["message"], "已取消");
    }
    // The first output is whole, earlier files untouched, no temporary file left.
    const std::string first = dir / ("out/" + mode.first_output);
    EXPECT_EQ(
        encrypting ? decrypt_data(read_file(first), normalize_key("k")).value() : read_file(first),
        content);
    for (const std::string& name : mode.existing) {
      EXPECT_EQ(read_file(dir / ("out/" + name)), content) << name;
    }
    std::vector<std::string> expected_names = mode.existing;
    expected_names.push_back(mode.first_output);
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(list_dir(dir / "out"), expected_names);

    // "starting", a "processing" for each input in order, "complete"; the byte
    // counts in between, the last with all that was read (the pipe counts in
    // the total as 0), none after.
    const auto progress = window_a->progress_events();
    ASSERT_EQ(progress.size(), 5u);
    for (std::uint64_t i = 1; i <= 3; ++i) EXPECT_EQ(progress[i].payload["current"], i);
    EXPECT_EQ(progress[4].payload["status"], "complete");
    const auto events = window_a->events();
    EXPECT_EQ(events.back().name, progress[4].name);
    const auto last_count = std::find_if(events.rbegin(), events.rend(), [](const Event& event) {
      return event.name.ends_with("-bytes");
    });
    ASSERT_NE(last_count, events.rend());
    const std::uint64_t total = fs::file_size(inputs[0]) + fs::file_size(inputs[2]);
    EXPECT_EQ(last_count->payload["total_bytes"], total);
    EXPECT_EQ(last_count->payload["done_bytes"],
              std::min<std::uint64_t>(total, fs::file_size(inputs[0]) + 23));

    ASSERT_TRUE(went_on.ok);
    EXPECT_EQ(went_on.value["success_count"], 2);
    EXPECT_EQ(decrypt_data(read_file(dir / "b-out/b2.enc"), normalize_key("k")).value(), content);
  }
}

}  // namespace
}  // namespace sealdrop
