// A batch whose files run side by side. The first file is held in the middle
// (its window holds its reader inside the count of its first chunk) while the
// small files after it are read to their end; they must still end as a run
// file by file would: rows, names and events in input order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "commands/batch_events.hpp"
#include "holding_window.hpp"
#include "services/batch_engine.hpp"
#include "services/batch_reporter.hpp"
#include "services/byte_stream.hpp"
#include "test_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

constexpr std::string_view kPassword = "parallel";
constexpr std::size_t kWorkers = 4;
const std::size_t kBigSize = StreamBuffers::kChunkSize * 3 / 2;

// Time that stands still but for one jump past the spacing after the batch's
// first count: the first chunk counted after "starting" is due, no later one
// until the batch finishes.
class OneJumpTicker final : public Ticker {
 public:
  Clock::time_point now() override {
    return calls_.fetch_add(1) == 0 ? base_ : base_ + std::chrono::seconds(1);
  }
  void sleep_until(Clock::time_point) override {}
  int calls() const { return calls_.load(); }

 private:
  const Clock::time_point base_ = Clock::now();
  std::atomic<int> calls_{0};
};

bool any_open(const std::vector<std::string>& paths) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (error) continue;
    for (const std::string& path : paths) {
      if (target == fs::weakly_canonical(path)) return true;
    }
  }
  return false;
}

// The names in `folder` a user sees (a folder without unnamed files shows
// the staged ones under hidden temporary names).
std::vector<std::string> visible_names(const std::string& folder) {
  std::vector<std::string> names = list_dir(folder);
  std::erase_if(names, [](const std::string& name) { return name.starts_with(".sealdrop-"); });
  return names;
}

struct Input {
  std::string path;    // relative to the test's folder
  Bytes plaintext;     // what it holds (decrypting: inside a container)
  std::string output;  // the name it is expected to get in out/
};

// Runs a batch of `inputs` on a thread of its own with kWorkers workers. The
// first input must be kBigSize bytes, the others small.
class HeldBatch {
 public:
  HeldBatch(const TempDir& dir, Direction direction, const std::vector<Input>& inputs)
      : direction_(direction),
        window_({[](std::string_view event, const Json& payload) {
          return event.ends_with("-bytes") && payload["done_bytes"].get<std::uint64_t>() > 0;
        }}),
        events_(direction, &window_),
        reporter_(&events_, &stop_, ticker_) {
    fs::create_directory(dir / "out");
    for (const Input& input : inputs) {
      fs::create_directories(fs::path(dir / input.path).parent_path());
      const bool encrypting = direction == Direction::encrypt;
      write_file(dir / input.path,
                 encrypting ? input.plaintext : container_of(input.plaintext, kPassword));
      paths_.push_back(dir / input.path);
    }
    out_ = dir / "out";
    result_ = std::async(std::launch::async, [this] {
      return run_batch(direction_, paths_, out_, kPassword, reporter_, ContainerFormat::compatible,
                       kWorkers);
    });
  }
  ~HeldBatch() {
    window_.release();
    if (result_.valid()) result_.wait();
  }

  // Waits until the first file is held mid-file and the files up to `last`
  // (an index) have been read to their end and closed.
  void hold_first_while_the_rest_are_read(std::size_t last) {
    ASSERT_TRUE(window_.wait_until_held(1));
    const std::vector<std::string> rest(paths_.begin() + 1, paths_.begin() + last + 1);
    // A count for "starting", the held one, then one per small file read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ticker_.calls() < static_cast<int>(2 + rest.size()) || any_open(rest)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the small files were not read";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void stop() { stop_.store(true); }
  BatchResult finish() {
    window_.release();
    return result_.get();
  }

  const std::vector<std::string>& paths() const { return paths_; }
  const HoldingWindow& window() const { return window_; }

 private:
  Direction direction_;
  std::atomic<bool> stop_{false};
  OneJumpTicker ticker_;
  HoldingWindow window_;
  WindowBatchEvents events_;
  BatchReporter reporter_;
  std::vector<std::string> paths_;
  std::string out_;
  std::future<BatchResult> result_;
};

// "starting", a "processing" per input in order, "complete"; the byte counts
// never going down, the last one before "complete" with `final_count`.
void expect_events_in_order(const HoldingWindow& window, std::size_t inputs,
                            std::uint64_t final_count) {
  const auto progress = window.progress_events();
  ASSERT_EQ(progress.size(), inputs + 2);
  EXPECT_EQ(progress.front().payload["status"], "starting");
  for (std::size_t i = 1; i <= inputs; ++i) {
    EXPECT_EQ(progress[i].payload["status"], "processing");
    EXPECT_EQ(progress[i].payload["current"], i);
  }
  EXPECT_EQ(progress.back().payload["status"], "complete");
  std::uint64_t last = 0;
  const auto events = window.events();
  EXPECT_EQ(events.back().name, progress.back().name);
  for (const Event& event : events) {
    if (!event.name.ends_with("-bytes")) continue;
    const auto done = event.payload["done_bytes"].get<std::uint64_t>();
    EXPECT_GE(done, last);
    last = done;
  }
  EXPECT_EQ(last, final_count);
}

Bytes plaintext_of(Direction direction, const std::string& output) {
  if (direction == Direction::decrypt) return read_file(output);
  return decrypt_data(read_file(output), normalize_key(kPassword)).value();
}

struct Mode {
  Direction direction;
  std::vector<Input> inputs;
};

std::vector<Mode> modes() {
  const Bytes big = jpeg_content(kBigSize);
  const Bytes small_jpeg = jpeg_content(300);
  const Bytes text = bytes_of("a few words\n");
  const Bytes more_text = bytes_of("a few more words\n");
  return {
      {Direction::encrypt,
       {{"in/cat.jpg", big, "cat.enc"},
        {"in/cat.png", small_jpeg, "cat (1).enc"},
        {"in/cat.txt", text, "cat (2).enc"},
        {"in/dog.txt", more_text, "dog.enc"},
        {"in/eel.txt", text, "eel.enc"}}},
      {Direction::decrypt,
       {{"a/cat.enc", big, "cat.jpg"},
        {"b/cat.enc", small_jpeg, "cat (1).jpg"},
        {"c/cat.enc", text, "cat.txt"},
        {"d/dog.enc", more_text, "dog.txt"},
        {"e/eel.enc", text, "eel.txt"}}},
  };
}

TEST(ParallelBatch, FilesThatFinishOutOfOrderEndInInputOrder) {
  for (Mode mode : modes()) {
    SCOPED_TRACE(mode.direction == Direction::encrypt ? "encrypt" : "decrypt");
    mode.inputs.pop_back();  // four files: one per worker
    TempDir dir;
    HeldBatch batch(dir, mode.direction, mode.inputs);
    batch.hold_first_while_the_rest_are_read(3);
    // Read whole, yet waiting for the first file: no name is taken before its.
    EXPECT_EQ(visible_names(dir / "out"), std::vector<std::string>{});
    const BatchResult result = batch.finish();

    ASSERT_EQ(result.results.size(), mode.inputs.size());
    EXPECT_EQ(result.success_count, mode.inputs.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < mode.inputs.size(); ++i) {
      const FileResult& row = result.results[i];
      SCOPED_TRACE(mode.inputs[i].path);
      EXPECT_EQ(row.input_path, batch.paths()[i]);
      EXPECT_EQ(row.output_path, dir / ("out/" + mode.inputs[i].output));
      EXPECT_TRUE(row.success) << row.message;
      EXPECT_EQ(plaintext_of(mode.direction, row.output_path), mode.inputs[i].plaintext);
      total += fs::file_size(batch.paths()[i]);
    }
    expect_events_in_order(batch.window(), mode.inputs.size(), total);
  }
}

// Stopped while the first file is mid-file and the next three, read whole, wait
// for it: the first is dropped, the three are kept, the fifth (no worker was
// free for it) never starts.
TEST(ParallelBatch, AStopDropsTheFileMidReadKeepsTheFilesReadWholeAndStartsNoMore) {
  for (const Mode& mode : modes()) {
    const bool encrypting = mode.direction == Direction::encrypt;
    SCOPED_TRACE(encrypting ? "encrypt" : "decrypt");
    TempDir dir;
    HeldBatch batch(dir, mode.direction, mode.inputs);
    batch.hold_first_while_the_rest_are_read(3);
    batch.stop();
    const BatchResult result = batch.finish();

    ASSERT_EQ(result.results.size(), 5u);
    EXPECT_EQ(result.success_count, 3u);
    const auto& rows = result.results;
    EXPECT_EQ(rows[0].message, "已取消");
    EXPECT_EQ(rows[0].output_path, encrypting ? dir / "out/cat.enc" : "");
    EXPECT_EQ(rows[4].message, "已取消");
    EXPECT_EQ(rows[4].output_path, encrypting ? dir / "out/eel.enc" : "");
    // With the first file gone, the names are those of a run in which it failed.
    const std::vector<std::string> kept =
        encrypting ? std::vector<std::string>{"cat.enc", "cat (1).enc", "dog.enc"}
                   : std::vector<std::string>{"cat.jpg", "cat.txt", "dog.txt"};
    std::uint64_t read = StreamBuffers::kChunkSize;
    for (std::size_t i = 1; i <= 3; ++i) {
      SCOPED_TRACE(mode.inputs[i].path);
      EXPECT_TRUE(rows[i].success) << rows[i].message;
      EXPECT_EQ(rows[i].output_path, dir / ("out/" + kept[i - 1]));
      EXPECT_EQ(plaintext_of(mode.direction, rows[i].output_path), mode.inputs[i].plaintext);
      read += fs::file_size(batch.paths()[i]);
    }
    std::vector<std::string> names = kept;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(list_dir(dir / "out"), names);
    expect_events_in_order(batch.window(), 5, read);
  }
}

}  // namespace
}  // namespace sealdrop
