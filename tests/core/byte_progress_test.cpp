// The byte count events of a batch: their spacing on a clock the test drives,
// and the total taken from the inputs at the start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/batch_events.hpp"
#include "services/byte_progress.hpp"
#include "test_support.hpp"

namespace sealdrop {
namespace {

using namespace test;
using std::chrono::milliseconds;

// Stands in for the real clock: time moves only when the test advances it or when the code under
// test asks to sleep.
class FakeTicker final : public Ticker {
 public:
  Clock::time_point now() override { return now_; }
  // Sleeping jumps the clock forward at once and never moves it back, so a wait inside
  // ByteProgress shows up as a later time on the next event rather than blocking the test.
  void sleep_until(Clock::time_point when) override { now_ = std::max(now_, when); }
  void advance(milliseconds by) { now_ += by; }
  long long elapsed_ms() const {
    return std::chrono::duration_cast<milliseconds>(now_ - Clock::time_point{}).count();
  }

 private:
  Clock::time_point now_{};
};

// Records each event with the fake time it was sent at.
class TimedWindow final : public EventSink {
 public:
  explicit TimedWindow(FakeTicker& ticker) : ticker_(ticker) {}
  // Every event reaching this window must carry a numeric done_bytes, or the get call throws.
  void emit(std::string_view event, const Json& payload) override {
    names.emplace_back(event);
    sent.push_back({ticker_.elapsed_ms(), payload["done_bytes"].get<std::uint64_t>()});
    texts.push_back(payload.dump());
  }

  struct Sent {
    long long at_ms;
    std::uint64_t done;
    bool operator==(const Sent&) const = default;
  };
  std::vector<std::string> names;
  std::vector<Sent> sent;
  std::vector<std::string> texts;

 private:
  FakeTicker& ticker_;
};

TEST(ByteProgress, SpacingFirstAndLastEvents) {
  struct Step {
    int after_ms;
    std::uint64_t bytes;
  };
  struct Case {
    std::string name;
    std::uint64_t total;
    std::vector<Step> steps;
    int finish_after_ms;
    std::vector<TimedWindow::Sent> expected;
  };
  // Trace: one byte every 30 ms reaches 4 at 120 ms, 100 after the start event, then 8 at 240 ms;
  // 10 arrives at 300 ms, too soon, so finish waits to 340 ms.
  std::vector<Step> ten_chunks(10, Step{30, 1});
  // In the grown-file case, 13 bytes read are held at the total of 5, and the later 4 add nothing,
  // so finish has no new count to send.
  const Case cases[] = {
      {"a short batch: the final count waits out the spacing",
       100,
       {{5, 60}, {5, 40}},
       0,
       {{0, 0}, {100, 100}}},
      {"chunks every 30 ms: one event per 100 ms at most",
       10,
       ten_chunks,
       0,
       {{0, 0}, {120, 4}, {240, 8}, {340, 10}}},
      {"a file that grew: the count stops at the total",
       5,
       {{150, 3}, {150, 10}, {10, 4}},
       0,
       {{0, 0}, {150, 3}, {300, 5}}},
      {"nothing read: the first event is the last", 7, {}, 50, {{0, 0}}},
      {"an empty batch", 0, {{10, 3}}, 0, {{0, 0}}},
      {"the final count already sent: nothing more", 4, {{200, 4}}, 300, {{0, 0}, {200, 4}}},
      {"a long pause before the end: no wait",
       4,
       {{150, 2}, {50, 2}},
       200,
       {{0, 0}, {150, 2}, {400, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTicker ticker;
    TimedWindow window(ticker);
    WindowBatchEvents events(Direction::decrypt, &window);
    ByteProgress progress(&events, c.total, ticker);
    // Each case expects start to send a zero count at time zero, before any bytes.
    progress.start();
    std::uint64_t read = 0;
    for (const Step& step : c.steps) {
      ticker.advance(milliseconds(step.after_ms));
      progress.add(step.bytes);
      read += step.bytes;
    }
    // The pause before finish decides whether finish must wait: after 200 ms at 4 bytes, 250 ms
    // have passed since the last event, so it sends at once.
    ticker.advance(milliseconds(c.finish_after_ms));
    progress.finish();

    EXPECT_EQ(window.sent, c.expected);
    // The count never passes the total, however many bytes were added.
    EXPECT_EQ(progress.done(), std::min(read, c.total));
    for (const std::string& name : window.names) EXPECT_EQ(name, "decrypt-bytes");
    // Between any two events: at least 100 ms apart, and a count strictly larger, so no count
    // repeats.
    for (std::size_t i = 1; i < window.sent.size(); ++i) {
      EXPECT_GE(window.sent[i].at_ms - window.sent[i - 1].at_ms, 100) << i;
      EXPECT_GT(window.sent[i].done, window.sent[i - 1].done) << i;
    }
    ASSERT_FALSE(window.sent.empty());
    EXPECT_EQ(window.sent.back().done, progress.done());
    // The last event's text is exactly these two keys in this order.
    EXPECT_EQ(window.texts.back(), R"({"done_bytes":)" + std::to_string(progress.done()) +
                                       R"(,"total_bytes":)" + std::to_string(c.total) + "}");
  }
}

// With no window the events go nowhere, yet done still counts what was added.
TEST(ByteProgress, NoWindowSendsNothingAndCountsAnyway) {
  FakeTicker ticker;
  ByteProgress progress(nullptr, 10, ticker);
  progress.start();
  progress.add(4);
  progress.finish();
  EXPECT_EQ(progress.done(), 4u);
}

// A link counts as the file it points to; missing paths, folders, pipes and the empty path count
// zero.
TEST(TotalInputBytes, CountsReadableRegularFilesOnly) {
  TempDir dir;
  write_file(dir / "ten", bytes_of("0123456789"));
  write_file(dir / "empty", {});
  write_file(dir / "locked", bytes_of("abc"));
  ::chmod((dir / "locked").c_str(), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "ten", dir / "link");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const std::uint64_t locked = ::geteuid() == 0 ? 3 : 0;  // root reads it all the same

  const std::pair<std::string, std::uint64_t> cases[] = {
      {dir / "ten", 10},  {dir / "empty", 0}, {dir / "missing", 0},     {dir / "folder", 0},
      {dir / "link", 10}, {dir / "pipe", 0},  {dir / "locked", locked}, {"", 0},
  };
  std::vector<std::string> all;
  std::uint64_t sum = 0;
  for (const auto& [path, size] : cases) {
    EXPECT_EQ(total_input_bytes(std::vector{path}), size) << path;
    all.push_back(path);
    sum += size;
  }
  // Counting all paths at once gives the sum of counting each alone, and an empty list gives zero.
  EXPECT_EQ(total_input_bytes(all), sum);
  EXPECT_EQ(total_input_bytes({}), 0u);
}

}  // namespace
}  // namespace sealdrop
