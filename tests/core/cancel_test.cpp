// cancel_batches through CommandRouter. A window that holds the batch's thread
// inside one of its events lets the cancel land at a known point of a file,
// without large files or timing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "holding_window.hpp"
#include "lib/command_router.hpp"
#include "services/byte_progress.hpp"
#include "services/file_io.hpp"
#include "test_support.hpp"
#include "utils/strong_header.hpp"
#include "utils/strong_keys.hpp"

namespace sealdrop {
namespace {

using namespace test;

// Holds a batch twice in its second input: at its "processing" event, long
// enough for the byte count to be due again, then at the count its first
// chunk sends. The second hold is mid-file.
std::vector<HoldingWindow::Match> in_second_input(std::uint64_t first_size) {
  return {[](std::string_view event, const Json& payload) {
            return event.ends_with("-progress") && payload["current"] == 2;
          },
          [first_size](std::string_view event, const Json& payload) {
            return event.ends_with("-bytes") &&
                   payload["done_bytes"].get<std::uint64_t>() > first_size;
          }};
}

void hold_mid_file(HoldingWindow& window) {
  ASSERT_TRUE(window.wait_until_held(1));
  std::this_thread::sleep_for(ByteProgress::kSpacing + std::chrono::milliseconds(20));
  window.release();
  ASSERT_TRUE(window.wait_until_held(2));
}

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
  std::vector<std::string> inputs;    // the second is stopped mid-file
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
  const Bytes long_content = jpeg_content(3 << 20);  // three chunks
  const Mode modes[] = {
      {"batch_encrypt_files",
       {"a.txt", "held.txt", "c.txt"},
       {"held.enc", "c.enc"},
       "a.enc",
       {"held.enc", "c.enc"}},
      {"batch_decrypt_files",
       {"a.enc", "held.enc", "c.enc"},
       {"held.jpg", "c.txt"},
       "a.txt",
       {"", ""}},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.command);
    TempDir dir;
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "b-out");
    const bool encrypting = mode.command == "batch_encrypt_files";
    const auto input_content = [&](const Bytes& plain) {
      return encrypting ? plain : container_of(plain, "k");
    };
    write_file(dir / mode.inputs[0], input_content(content));
    write_file(dir / mode.inputs[1], input_content(long_content));
    write_file(dir / mode.inputs[2], input_content(content));
    for (const std::string& name : mode.existing) write_file(dir / ("out/" + name), content);
    write_file(dir / "b1.txt", content);
    write_file(dir / "b2.txt", long_content);

    std::vector<std::string> inputs;
    for (const std::string& name : mode.inputs) inputs.push_back(dir / name);
    auto window_a = std::make_shared<HoldingWindow>(in_second_input(fs::file_size(inputs[0])));
    auto window_b = std::make_shared<HoldingWindow>(in_second_input(content.size()));
    Call a(mode.command, Json{{"inputPaths", inputs}, {"outputDir", dir / "out"}, {"key", "k"}},
           window_a);
    Call b("batch_encrypt_files",
           Json{{"inputPaths", {dir / "b1.txt", dir / "b2.txt"}},
                {"outputDir", dir / "b-out"},
                {"key", "k"}},
           window_b);
    CommandRouter router;
    ASSERT_TRUE(router.handle(a.invocation));
    ASSERT_TRUE(router.handle(b.invocation));
    hold_mid_file(*window_a);
    hold_mid_file(*window_b);

    EXPECT_EQ(cancel(window_a).value, 1);
    EXPECT_EQ(cancel(window_a).value, 0) << "a batch is stopped once";
    window_a->release();
    const Answer stopped = a.wait();
    EXPECT_EQ(cancel(window_a).value, 0);

    window_b->release();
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
    // counts in between, the last with all that was read (the first file and
    // one chunk of the second), none after.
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
    std::uint64_t total = 0;
    for (const std::string& input : inputs) total += fs::file_size(input);
    EXPECT_EQ(last_count->payload["total_bytes"], total);
    EXPECT_EQ(last_count->payload["done_bytes"],
              fs::file_size(inputs[0]) + StreamBuffers::kChunkSize);

    ASSERT_TRUE(went_on.ok);
    EXPECT_EQ(went_on.value["success_count"], 2);
    EXPECT_EQ(decrypt_data(read_file(dir / "b-out/b2.enc"), normalize_key("k")).value(),
              long_content);
  }
}

// A strong container's header that asks for `kdf`: its fields are read before any key, so
// the derivation runs whatever the password; only then does the header fail to authenticate.
Bytes header_asking_for(const strong::KdfParams& kdf) {
  strong::HeaderFields fields;
  fields.kdf = kdf;
  fields.plaintext_size = 4;
  fields.name = "a.txt";
  // Sealed under another password's keys, derived cheaply.
  const auto keys = strong::derive_file_keys("other", {32, 1, 1}, fields.salt, fields.seed);
  Bytes container = strong::seal_header(fields, keys.value());
  container.resize(container.size() + 4 + strong::kTagSize);  // the one chunk, never reached
  return container;
}

std::uint64_t resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6));
  }
  throw std::runtime_error("no VmRSS in /proc/self/status");
}

// Waits until `done` holds, for at most `timeout`.
template <typename Condition>
bool eventually(Condition done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A crafted header's key derivation (hundreds of MiB, seconds of work) does not hold a
// cancel: the batch answers while the derivation still runs, and the derivation frees its
// memory once it ends on its own.
TEST(CancelBatches, DoNotWaitForAKeyDerivationUnderWay) {
  TempDir dir;
  fs::create_directory(dir / "out");
  write_file(dir / "crafted.enc", header_asking_for({256 * 1024, 8, 1}));
  const std::uint64_t resident_before = resident_kib();
  ASSERT_EQ(strong::derivation_threads_running(), 0u);

  auto window = std::make_shared<RecordingWindow>();
  Call batch("batch_decrypt_files",
             Json{{"inputPaths", {dir / "crafted.enc"}}, {"outputDir", dir / "out"}, {"key", "k"}},
             window);
  CommandRouter router;
  ASSERT_TRUE(router.handle(batch.invocation));
  ASSERT_TRUE(eventually([] { return strong::derivation_threads_running() == 1; },
                         std::chrono::seconds(60)))
      << "the derivation never started";
  EXPECT_EQ(cancel(window).value, 1);
  const Answer stopped = batch.wait();
  EXPECT_EQ(strong::derivation_threads_running(), 1u)
      << "the batch waited for the derivation to end";

  ASSERT_TRUE(stopped.ok);
  EXPECT_EQ(stopped.value["fail_count"], 1);
  const Json& row = stopped.value["results"][0];
  EXPECT_EQ(row["message"], "已取消");
  EXPECT_EQ(row["output_path"], "");
  std::vector<std::string> stages;
  for (const Event& event : window->events()) {
    if (event.name == "decrypt-stage") stages.push_back(event.payload["stage"]);
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"key", "data"}));
  EXPECT_TRUE(list_dir(dir / "out").empty());

  ASSERT_TRUE(eventually([] { return strong::derivation_threads_running() == 0; },
                         std::chrono::seconds(600)))
      << "the derivation left behind never ended";
  EXPECT_LT(resident_kib(), resident_before + 64 * 1024) << "its memory was not freed";
}

}  // namespace
}  // namespace sealdrop
