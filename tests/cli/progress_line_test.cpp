// The progress line's figures must read as the window's do, and its drawing must stay on
// one terminal line at no more than ten redraws a second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/byte_figures.hpp"
#include "cli/progress_line.hpp"

namespace sealdrop::cli {
namespace {

constexpr double KB = 1024;
constexpr double MB = 1024 * KB;
constexpr double GB = 1024 * MB;
constexpr double TB = 1024 * GB;

using Clock = ByteTrack::Clock;
using std::chrono::milliseconds;

TEST(ByteFigures, BytesAsTheWindowWritesThem) {
  const struct {
    double bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1, "1 B"},
      {1023, "1023 B"},
      {1023.6, "1.0 KB"},  // a fractional rate that rounds to 1024 B
      {1024, "1.0 KB"},
      {1280, "1.3 KB"},  // 1.25: a half goes up, where printf would give 1.2
      {1536, "1.5 KB"},
      {MB - 1, "1.0 MB"},  // 1023.999 KB must not print as "1024.0 KB"
      {1.2 * GB, "1.2 GB"},
      {4 * GB, "4.0 GB"},
      {350 * MB, "350.0 MB"},
      {2 * TB, "2.0 TB"},
      {5000 * TB, "5000.0 TB"},  // no unit above TB
      {-5, "0 B"},
      {std::numeric_limits<double>::quiet_NaN(), "0 B"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_bytes(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(format_speed(350 * MB), "350.0 MB/s");
  EXPECT_EQ(format_speed(0), "0 B/s");
}

TEST(ByteFigures, TimeLeftRoundedUp) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "剩余 0 秒"},           {0.2, "剩余 1 秒"},      {8, "剩余 8 秒"},
      {59.5, "剩余 1 分"},        {60, "剩余 1 分"},       {200, "剩余 3 分 20 秒"},
      {3599, "剩余 59 分 59 秒"}, {3600, "剩余 1 小时"},   {3900, "剩余 1 小时 5 分"},
      {3959, "剩余 1 小时 5 分"}, {90000, "剩余 25 小时"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_time_left(c.seconds), c.text) << c.seconds;
}

// A track of a batch started at 0 ms, fed with (ms, done bytes) samples in order.
ByteTrack track_of(double total, const std::vector<std::pair<int, double>>& samples) {
  const Clock::time_point start{};
  ByteTrack track(start);
  for (const auto& [at, done] : samples) {
    track.add(start + milliseconds(at), static_cast<std::uint64_t>(done),
              static_cast<std::uint64_t>(total));
  }
  return track;
}

TEST(ByteFigures, SpeedOverTheLastThreeSeconds) {
  EXPECT_FALSE(track_of(GB, {{100, 0}}).speed());
  EXPECT_FALSE(track_of(GB, {{100, 0}, {100, MB}}).speed());
  // 1 MB/s for 5 s, then 10 MB/s for 3 s: only the fast part counts.
  std::vector<std::pair<int, double>> samples;
  for (int s = 0; s <= 5; ++s) samples.emplace_back(s * 1000, s * MB);
  for (int s = 1; s <= 3; ++s) samples.emplace_back(5000 + s * 1000, 5 * MB + s * 10 * MB);
  EXPECT_NEAR(*track_of(GB, samples).speed(), 10 * MB, 1);
  // The newest sample before the window stays, so sparse counts still give a speed.
  EXPECT_NEAR(*track_of(GB, {{0, 0}, {5000, 50 * MB}}).speed(), 10 * MB, 1);
  EXPECT_EQ(*track_of(GB, {{0, MB}, {1000, 0}}).speed(), 0);
}

TEST(ByteFigures, LineAsTheWindowShowsIt) {
  const struct {
    const char* name;
    double total;
    std::vector<std::pair<int, double>> samples;
    std::optional<std::string> line;
  } cases[] = {
      {"nothing before the first sample", 4 * GB, {}, std::nullopt},
      {"only the amount from one sample", 4 * GB, {{50, 0}}, "0 B / 4.0 GB"},
      {"speed but no time left in the first second",
       4 * GB,
       {{50, 0}, {900, 100 * MB}},
       "100.0 MB / 4.0 GB · 117.6 MB/s"},
      {"amount, speed and time left after it",
       4 * GB,
       {{1000, 1.2 * GB - 700 * MB}, {3000, 1.2 * GB}},
       "1.2 GB / 4.0 GB · 350.0 MB/s · 剩余 9 秒"},
      {"minutes and seconds",
       GB,
       {{1000, 0}, {2000, MB}},
       "1.0 MB / 1.0 GB · 1.0 MB/s · 剩余 17 分 3 秒"},
      {"no time left once all bytes are done",
       MB,
       {{0, 0}, {1500, MB}},
       "1.0 MB / 1.0 MB · 682.7 KB/s"},
      {"no time left while stalled", MB, {{0, KB}, {1500, KB}}, "1.0 KB / 1.0 MB · 0 B/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(track_of(c.total, c.samples).line(), c.line) << c.name;
}

TEST(DisplayWidth, WideCharactersTakeTwoColumns) {
  EXPECT_EQ(display_width("cat.jpg"), 7u);
  EXPECT_EQ(display_width("剩余 8 秒"), 9u);
  EXPECT_EQ(display_width("照片.jpg"), 8u);
  EXPECT_EQ(fit_width("照片照片.jpg", 6), "照片…");  // a wide character is never split
  EXPECT_EQ(fit_width("照片照片.jpg", 7), "照片照…");
  EXPECT_EQ(fit_width("short", 10), "short");
}

// A terminal whose clock the test moves; records every write.
struct FakeTerminal {
  Clock::time_point now{};
  std::size_t columns = 80;
  std::vector<std::string> writes;

  ProgressLine::Terminal hooks() {
    return {[this](std::string_view text) { writes.emplace_back(text); },
            [this] { return columns; }, [this] { return now; }};
  }
};

TEST(ProgressLine, RedrawsAtMostTenTimesASecond) {
  FakeTerminal terminal;
  ProgressLine line(terminal.hooks());
  // 200 small files in one second: an event every 5 ms.
  for (int i = 1; i <= 200; ++i) {
    terminal.now += milliseconds(5);
    line.processing(static_cast<std::uint64_t>(i), 200, "in/f" + std::to_string(i));
    line.bytes(static_cast<std::uint64_t>(i) * 4096, 200 * 4096);
  }
  EXPECT_GE(terminal.writes.size(), 9u);
  EXPECT_LE(terminal.writes.size(), 11u);
  for (const std::string& text : terminal.writes) {
    EXPECT_EQ(text.front(), '\r');  // drawn over itself, never on a new line
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
}

TEST(ProgressLine, ShowsFileCountNameAndFigures) {
  FakeTerminal terminal;
  ProgressLine line(terminal.hooks());
  line.processing(2, 5, "/home/someone/backups/cat.enc");  // the file's name, not its path
  terminal.now += milliseconds(1500);
  line.bytes(static_cast<std::uint64_t>(150 * MB), static_cast<std::uint64_t>(1 * GB));
  terminal.now += milliseconds(1000);
  line.bytes(static_cast<std::uint64_t>(250 * MB), static_cast<std::uint64_t>(1 * GB));
  ASSERT_FALSE(terminal.writes.empty());
  EXPECT_EQ(terminal.writes.back(),
            "\r[2/5] cat.enc  250.0 MB / 1.0 GB · 100.0 MB/s · 剩余 8 秒\x1b[K");
  line.clear();
  EXPECT_EQ(terminal.writes.back(), "\r\x1b[K");
}

TEST(ProgressLine, FitsANarrowTerminalAndHidesControlCharacters) {
  FakeTerminal terminal;
  terminal.columns = 40;
  ProgressLine line(terminal.hooks());
  line.processing(1, 1, "in/a very long name\nwith a line break 照片.jpg");
  terminal.now += milliseconds(100);
  line.bytes(0, static_cast<std::uint64_t>(GB));
  ASSERT_FALSE(terminal.writes.empty());
  std::string drawn = terminal.writes.back();
  ASSERT_TRUE(drawn.starts_with("\r") && drawn.ends_with("\x1b[K"));
  drawn = drawn.substr(1, drawn.size() - 4);
  EXPECT_LE(display_width(drawn), 39u) << drawn;
  EXPECT_EQ(drawn.find('\n'), std::string::npos);
  EXPECT_TRUE(drawn.ends_with("0 B / 1.0 GB")) << drawn;  // the name gives way, not the figures
}

TEST(ProgressLine, StandardInputHasNoFiguresAndOtherEventsDrawNothing) {
  FakeTerminal terminal;
  ProgressLine line(terminal.hooks());
  line.starting(1);
  line.key_stage(1, 1, KeyStage::deriving);
  line.key_stage(1, 1, KeyStage::derived);
  line.complete(1);
  EXPECT_TRUE(terminal.writes.empty());
  line.processing(1, 1, "-");
  terminal.now += milliseconds(500);
  line.bytes(5 << 20, 0);  // a pipe: no size to count against
  ASSERT_EQ(terminal.writes.size(), 2u);
  EXPECT_EQ(terminal.writes.back(), "\r[1/1] -\x1b[K");
}

}  // namespace
}  // namespace sealdrop::cli
