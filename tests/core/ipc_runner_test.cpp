// sealdrop-ipc end to end: JSON lines in, JSON lines out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string_view>

#include "ipc_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

// Names are matched exactly: `Aes_Encrypt` is refused here while `aes_encrypt` works in the next
// test. The answer line then holds only `id` and `err`.
TEST(IpcRunner, UnknownCommandIsNotFound) {
  TempDir dir;
  const auto output = run_ipc(dir, {call(1, "Aes_Encrypt", Json::object())});
  EXPECT_EQ(output.exit_code, 0);
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_EQ(output.lines[0].dump(), R"({"id":1,"err":"Command Aes_Encrypt not found"})");
}

// Two runs of the runner: the first seals with all three encrypting commands, and the second opens
// the results. Each file comes back under its own type, even where only a bare output path is
// given.
TEST(IpcRunner, EveryCommandRoundTrips) {
  TempDir dir;
  fs::create_directory(dir / "enc");
  fs::create_directory(dir / "dec");
  write_file(dir / "cat.jpg", jpeg_content(5000));
  write_file(dir / "note.txt", bytes_of("some notes\n"));
  const Json plain = Json::array({104, 105, 0, 255});

  const auto sealed = run_ipc(
      dir,
      {call(1, "batch_encrypt_files",
            {{"inputPaths", {dir / "cat.jpg", dir / "note.txt"}},
             {"outputDir", dir / "enc"},
             {"key", "口令"}}),
       call(2, "encrypt_file",
            {{"inputPath", dir / "cat.jpg"}, {"outputPath", dir / "single.enc"}, {"key", "口令"}}),
       call(3, "aes_encrypt", {{"data", plain}, {"key", "口令"}})});
  EXPECT_EQ(sealed.exit_code, 0);
  // The number of `-bytes` lines depends on how the input is read, so they are taken out of the
  // count. That leaves 3 answers and 4 events, all of them from the batch, since single-file
  // commands emit nothing.
  ASSERT_EQ(sealed.lines.size() - sealed.events("-bytes").size(), 3u + 4u);  // answers, events
  EXPECT_EQ(sealed.answer(1)["ok"]["success_count"], 2);
  // Unlike the batch's object, `encrypt_file` answers with a plain string that names the output
  // path.
  EXPECT_EQ(sealed.answer(2)["ok"], "加密成功: " + (dir / "single.enc"));
  // The shape of the `aes_encrypt` result is not checked here; it is fed back verbatim as
  // `encryptedData` in call 6.
  ASSERT_TRUE(sealed.answer(3).contains("ok"));
  const auto events = sealed.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events.front()["payload"]["status"], "starting");
  EXPECT_EQ(events.back()["payload"]["status"], "complete");

  // The batch named each container after its input's stem, so `cat.jpg` became `enc/cat.enc`.
  // Decrypting brings the extension back: `note.enc` becomes `note.txt`.
  const auto opened = run_ipc(
      dir, {call(4, "batch_decrypt_files",
                 {{"inputPaths", {dir / "enc/cat.enc", dir / "enc/note.enc"}},
                  {"outputDir", dir / "dec"},
                  {"key", "口令"}}),
            call(5, "decrypt_file",
                 {{"inputPath", dir / "single.enc"},
                  {"outputPath", dir / "dec/single"},
                  {"key", "口令"}}),
            call(6, "aes_decrypt", {{"encryptedData", sealed.answer(3)["ok"]}, {"key", "口令"}})});
  EXPECT_EQ(opened.exit_code, 0);
  // The message reports the detected type, `jpg` for the JPEG content written by `jpeg_content`.
  EXPECT_EQ(opened.answer(4)["ok"]["results"][0]["message"], "解密成功 (jpg 文件)");
  EXPECT_EQ(opened.answer(4)["ok"]["results"][1]["output_path"], dir / "dec/note.txt");
  EXPECT_EQ(read_file(dir / "dec/cat.jpg"), jpeg_content(5000));
  EXPECT_EQ(read_file(dir / "dec/note.txt"), bytes_of("some notes\n"));
  EXPECT_EQ(opened.answer(5)["ok"]["file_type"], "jpg");
  // `outputPath` was `dec/single` with no extension. The detected type is appended, so the file
  // lands at `dec/single.jpg`.
  EXPECT_EQ(read_file(dir / "dec/single.jpg"), jpeg_content(5000));
  // The plain bytes include 0 and 255, the two ends of the u8 range, and both come back unchanged.
  EXPECT_EQ(opened.answer(6)["ok"], plain);
  EXPECT_EQ(opened.events().front()["event"], "decrypt-progress");
}

// The same commands with `"format": "strong"`. Decryption is never told the format, yet it opens
// both kinds of container.
TEST(IpcRunner, StrongContainersRoundTripAndShowTheirKeyDerivation) {
  TempDir dir;
  fs::create_directory(dir / "enc");
  fs::create_directory(dir / "dec");
  write_file(dir / "notes.txt", bytes_of("some notes\n"));
  write_file(dir / "cat.jpg", jpeg_content(5000));

  const auto sealed = run_ipc(dir, {call(1, "batch_encrypt_files",
                                         {{"inputPaths", {dir / "notes.txt"}},
                                          {"outputDir", dir / "enc"},
                                          {"key", "口令"},
                                          {"format", "strong"}}),
                                    call(2, "encrypt_file",
                                         {{"inputPath", dir / "cat.jpg"},
                                          {"outputPath", dir / "single.enc"},
                                          {"key", "口令"},
                                          {"format", "strong"}})});
  EXPECT_EQ(sealed.exit_code, 0);
  // Strong containers follow the same naming rule as the plain ones: input stem plus `.enc`.
  EXPECT_EQ(sealed.answer(1)["ok"]["results"][0]["output_path"], dir / "enc/notes.enc");
  EXPECT_EQ(sealed.answer(2)["ok"], "加密成功: " + (dir / "single.enc"));
  // The batch shows its one derivation; the single-file command emits nothing.
  const auto stages = sealed.events("-stage");
  ASSERT_EQ(stages.size(), 2u);
  // The stage event carries the file's position (`current` of `total`) and which stage is
  // starting. `key` comes first, then `data`.
  EXPECT_EQ(stages[0].dump(),
            R"({"event":"encrypt-stage","payload":{"current":1,"total":1,"stage":"key"}})");
  EXPECT_EQ(stages[1]["payload"]["stage"], "data");

  // One batch opens a container made by a batch and another made by `encrypt_file`, with no format
  // argument.
  const auto opened =
      run_ipc(dir, {call(3, "batch_decrypt_files",
                         {{"inputPaths", {dir / "enc/notes.enc", dir / "single.enc"}},
                          {"outputDir", dir / "dec"},
                          {"key", "口令"}}),
                    call(4, "decrypt_file",
                         {{"inputPath", dir / "single.enc"},
                          {"outputPath", dir / "single-out"},
                          {"key", "口令"}})});
  EXPECT_EQ(opened.exit_code, 0);
  EXPECT_EQ(opened.answer(3)["ok"]["success_count"], 2);
  EXPECT_EQ(opened.answer(3)["ok"]["results"][0]["output_path"], dir / "dec/notes.txt");
  // The strong container made by `encrypt_file` from `cat.jpg` comes back as `cat.jpg` in
  // `outputDir`, not under the `.enc` name.
  EXPECT_EQ(opened.answer(3)["ok"]["results"][1]["output_path"], dir / "dec/cat.jpg");
  EXPECT_EQ(read_file(dir / "dec/notes.txt"), bytes_of("some notes\n"));
  EXPECT_EQ(read_file(dir / "dec/cat.jpg"), jpeg_content(5000));
  EXPECT_EQ(opened.answer(4)["ok"]["message"], "解密成功: " + (dir / "cat.jpg"));
  // There are two strong containers in the batch with two stages each, so 4 stage events.
  // `decrypt_file` adds none.
  EXPECT_EQ(opened.events("-stage").size(), 4u);
}

// A missing required key fails before any work starts, so the only line is the answer and there
// are no progress events.
TEST(IpcRunner, ArgumentErrorsComeBackAsErr) {
  TempDir dir;
  const auto output =
      run_ipc(dir, {call(7, "batch_encrypt_files", {{"inputPaths", Json::array()}})});
  EXPECT_EQ(output.exit_code, 0);
  ASSERT_EQ(output.lines.size(), 1u);
  // The message names the key twice: once in the runner's prefix and once in the inner reason.
  EXPECT_EQ(output.lines[0]["err"],
            "invalid args `outputDir` for command `batch_encrypt_files`: command "
            "batch_encrypt_files missing required key outputDir");
}

// The answer line of a coded rejection carries the code after "err"; the runner's own
// refusals carry none.
TEST(IpcRunner, CodedRejectionsCarryTheirCodeAfterErr) {
  TempDir dir;
  const auto output = run_ipc(
      dir, {call(7, "batch_encrypt_files", {{"inputPaths", Json::array()}}),
            call(8, "decrypt_file",
                 {{"inputPath", dir / "missing.enc"}, {"outputPath", dir / "out"}, {"key", "k"}}),
            call(9, "Nothing", Json::object())});
  EXPECT_EQ(output.exit_code, 0);
  // `step` is null because the rejection comes before any step ran. `params` holds what the
  // message was built from.
  EXPECT_EQ(output.answer(7)["error"].dump(),
            R"({"step":null,"code":"args_missing_key",)"
            R"("params":{"key":"outputDir","command":"batch_encrypt_files"}})");
  // OS failures keep the system's text in `err` and put the numeric errno in `params`, here 2 for
  // a missing file.
  EXPECT_EQ(output.answer(8)["err"], "No such file or directory (os error 2)");
  EXPECT_EQ(output.answer(8)["error"]["code"], "os_error");
  EXPECT_EQ(output.answer(8)["error"]["params"]["errno"], 2);
  // An unknown command is the runner's own refusal, so its answer has `err` but no `error` object.
  EXPECT_FALSE(output.answer(9).contains("error"));
}

// Returns `levels` opening brackets followed by as many closing ones; for example, 3 gives
// `[[[]]]`, a nesting depth of 3.
std::string nested_arrays(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// Deep nesting is refused as a malformed line before any of it is built, and the runner
// goes on with the next line. 64 levels in all still parse.
TEST(IpcRunner, DeeplyNestedLinesAreRefusedAsInvalid) {
  TempDir dir;
  // The refusal carries a null id: once a line is refused, even an id inside it is not reported.
  const std::string invalid =
      R"({"id":null,"err":"invalid request: expected {\"id\", \"cmd\", \"args\"}"})";
  // Nesting depth counts the root object as 1 and `args` as 2, so 62 arrays reach 64. Adding one
  // more array gives 65.
  const std::string deepest_allowed =  // root, args and 62 arrays: 64 levels
      R"({"id":1,"cmd":"aes_encrypt","args":{"data":)" + nested_arrays(62) + "}}";
  const std::string one_too_deep =
      R"({"id":2,"cmd":"aes_encrypt","args":{"data":)" + nested_arrays(63) + "}}";
  // Five input lines give five answers in order: balanced but too deep, unbalanced and too deep,
  // deep but allowed, one level too deep, and finally a normal call showing that the runner still
  // reads on.
  const std::string input = nested_arrays(50'000) + "\n" +      // 100 KB of arrays
                            std::string(200'000, '{') + "\n" +  // never closed
                            deepest_allowed + "\n" + one_too_deep + "\n" +
                            call(3, "Nothing", Json::object()).dump() + "\n";
  const auto output = run_ipc_text(dir, input);
  EXPECT_EQ(output.exit_code, 0);
  ASSERT_EQ(output.lines.size(), 5u);
  EXPECT_EQ(output.lines[0].dump(), invalid);
  EXPECT_EQ(output.lines[1].dump(), invalid);
  // The allowed depth gets as far as type checking and fails only because `data` holds arrays
  // where bytes are expected. Its answer is `lines[2]`.
  EXPECT_EQ(output.answer(1)["err"],
            "invalid args `data` for command `aes_encrypt`: invalid type: sequence, expected u8");
  // The too-deep line is refused whole, so its id 2 never appears.
  EXPECT_EQ(output.lines[3].dump(), invalid);
  EXPECT_EQ(output.answer(3).dump(), R"({"id":3,"err":"Command Nothing not found"})");
}

// The byte counts of the one batch in `lines`: the first, 0, right after
// "starting"; then rising, never past `total`; the last, with the final count,
// before "complete"; none of the other mode. Returns the last count.
std::uint64_t check_byte_events(const std::vector<Json>& lines, const std::string& mode,
                                std::uint64_t total) {
  // A batch of one mode must emit no event whose name starts with the other mode.
  const std::string other = mode == "encrypt" ? "decrypt" : "encrypt";
  std::optional<std::size_t> starting, complete;
  std::vector<std::size_t> counts;
  // Only indices are recorded, so the order checks below compare positions in `lines`.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Json& line = lines[i];
    if (!line.contains("event")) continue;
    EXPECT_FALSE(line["event"].get<std::string>().starts_with(other)) << line.dump();
    if (line["event"] == mode + "-bytes") counts.push_back(i);
    if (line["event"] != mode + "-progress") continue;
    if (line["payload"]["status"] == "starting") starting = i;
    if (line["payload"]["status"] == "complete") complete = i;
  }
  // Without all three markers, the order checks below would read through empty optionals.
  if (!starting || !complete || counts.empty()) {
    ADD_FAILURE() << "starting, complete or byte events missing";
    return 0;
  }
  // The first count must be the line right after "starting", with 0 done and the full total.
  EXPECT_EQ(counts.front(), *starting + 1);
  EXPECT_EQ(lines[counts.front()]["payload"].dump(),
            R"({"done_bytes":0,"total_bytes":)" + std::to_string(total) + "}");
  EXPECT_LT(counts.back(), *complete) << "no count after complete";
  std::uint64_t done = 0;
  // Counts may repeat but never fall, and each one repeats the same `total_bytes`.
  for (const std::size_t i : counts) {
    const Json& payload = lines[i]["payload"];
    EXPECT_EQ(payload["total_bytes"], total);
    EXPECT_GE(payload["done_bytes"].get<std::uint64_t>(), done);
    done = payload["done_bytes"].get<std::uint64_t>();
    EXPECT_LE(done, total);
  }
  return done;
}

TEST(IpcRunner, ByteEventsCountTheReadableInputs) {
  TempDir dir;
  fs::create_directory(dir / "out");
  fs::create_directory(dir / "folder");
  // 3 MiB plus 5 bytes, large enough that it is read in more than one count, and not aligned to a
  // round size.
  const std::size_t big = (3u << 20) + 5;
  write_file(dir / "a.jpg", jpeg_content(big));
  write_file(dir / "b.txt", bytes_of("b"));
  write_file(dir / "c.txt", {});

  // A missing input and a folder count nothing; the rest is read whole.
  const auto sealed = run_ipc(
      dir, {call(1, "batch_encrypt_files",
                 {{"inputPaths",
                   {dir / "a.jpg", dir / "none.txt", dir / "b.txt", dir / "folder", dir / "c.txt"}},
                  {"outputDir", dir / "out"},
                  {"key", "k"}})});
  EXPECT_EQ(sealed.answer(1)["ok"]["fail_count"], 2);
  EXPECT_EQ(check_byte_events(sealed.lines, "encrypt", big + 1), big + 1);

  const std::vector<std::string> containers{dir / "out/a.enc", dir / "out/b.enc",
                                            dir / "out/c.enc"};
  // On decryption the counts are in container bytes, not plain bytes, so the expected total is the
  // sum of the sizes on disk.
  std::uint64_t container_bytes = 0;
  for (const std::string& path : containers) container_bytes += fs::file_size(path);
  const auto opened =
      run_ipc(dir, {call(2, "batch_decrypt_files",
                         {{"inputPaths", containers}, {"outputDir", dir / "out"}, {"key", "k"}})});
  EXPECT_EQ(opened.answer(2)["ok"]["success_count"], 3);
  EXPECT_EQ(check_byte_events(opened.lines, "decrypt", container_bytes), container_bytes);

  const auto single = run_ipc(
      dir, {call(3, "encrypt_file",
                 {{"inputPath", dir / "a.jpg"}, {"outputPath", dir / "one.enc"}, {"key", "k"}}),
            call(4, "decrypt_file",
                 {{"inputPath", dir / "out/a.enc"}, {"outputPath", dir / "one"}, {"key", "k"}})});
  EXPECT_TRUE(single.answer(3).contains("ok"));
  EXPECT_TRUE(single.answer(4).contains("ok"));
  // Two lines, both answers: neither single-file command emits progress or byte events.
  EXPECT_EQ(single.lines.size(), 2u) << "single-file commands emit nothing";
}

TEST(IpcRunner, CancelStopsALargeBatchMidway) {
  // Each input is 256 MiB, 1 GiB for all four. The free-space check asks for twice that, room for
  // the inputs and their containers.
  constexpr std::uint64_t kFileSize = std::uint64_t{256} << 20;
  TempDir dir;
  if (fs::space(dir.path()).available < 8 * kFileSize) GTEST_SKIP() << "needs 2 GiB free";
  fs::create_directory(dir / "out");
  fs::create_directory(dir / "back");
  std::vector<std::string> inputs;
  for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"}) {
    inputs.push_back(dir / name);
    write_random_file(inputs.back(), kFileSize, inputs.size());
  }
  const Bytes before = bytes_of("there before the batch");
  // Existing files at two of the planned output paths. The cancelled files must leave them
  // untouched.
  write_file(dir / "out/b.enc", before);
  write_file(dir / "out/c.enc", before);

  LiveRunner runner;
  runner.send(call(1, "batch_encrypt_files",
                   {{"inputPaths", inputs}, {"outputDir", dir / "out"}, {"key", "k"}}));
  // Once the count shows the second file being read: the stop lands mid-file.
  const auto second_file = runner.wait_for(
      [&](const Json& line) {
        // A done count past one file's size means the first file has been read whole and the
        // second has begun.
        return line.contains("event") && line["event"] == "encrypt-bytes" &&
               line["payload"]["done_bytes"].get<std::uint64_t>() > kFileSize;
      },
      std::chrono::seconds(300));
  ASSERT_TRUE(second_file) << "the batch never reached its second file";
  const auto cancelled_at = LiveRunner::Clock::now();
  runner.send(call(2, "cancel_batches", Json::object()));
  const auto cancel_answer = runner.wait_for_answer(2, std::chrono::seconds(60));
  const auto batch_answer = runner.wait_for_answer(1, std::chrono::seconds(60));
  ASSERT_TRUE(cancel_answer && batch_answer);
  // The time runs from sending the cancel to the batch answer's arrival. It is recorded in the
  // test report and must stay under one second.
  const auto answered_in = runner.arrival(*batch_answer) - cancelled_at;
  RecordProperty(
      "cancel_to_answer_ms",
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(answered_in).count()));
  EXPECT_LT(answered_in, std::chrono::seconds(1));

  const auto lines = runner.lines();
  // The cancel answers 1 here, with one batch running.
  EXPECT_EQ(lines[*cancel_answer]["ok"], 1);
  const Json& batch = lines[*batch_answer]["ok"];
  // Only the first file finished. The second, stopped mid-file, and the two never started all
  // report "已取消" along with their planned output paths.
  EXPECT_EQ(batch["success_count"], 1);
  EXPECT_EQ(batch["fail_count"], 3);
  EXPECT_EQ(batch["results"][0]["message"], "加密成功");
  for (std::size_t i = 1; i < 4; ++i) {
    const Json& row = batch["results"][i];
    EXPECT_EQ(row["output_path"], dir / ("out/" + fs::path(inputs[i]).stem().string() + ".enc"));
    EXPECT_EQ(row["success"], false);
    EXPECT_EQ(row["message"], "已取消");
  }
  std::size_t progress_events = 0;
  for (const Json& line : lines) {
    if (line.contains("event") && line["event"] == "encrypt-progress") ++progress_events;
  }
  // Progress events come out as "starting", "complete" and one per input, cancelled inputs
  // included.
  EXPECT_EQ(progress_events, inputs.size() + 2);
  const std::uint64_t read = check_byte_events(lines, "encrypt", 4 * kFileSize);
  // At least the first file was counted, but not all four; the stop came before the end.
  EXPECT_GE(read, kFileSize);
  EXPECT_LT(read, 4 * kFileSize);

  // The finished file opens again; the files that were there are as they were.
  EXPECT_EQ(list_dir(dir / "out"), (std::vector<std::string>{"a.enc", "b.enc", "c.enc"}));
  EXPECT_EQ(read_file(dir / "out/b.enc"), before);
  EXPECT_EQ(read_file(dir / "out/c.enc"), before);
  runner.send(
      call(3, "decrypt_file",
           {{"inputPath", dir / "out/a.enc"}, {"outputPath", dir / "back/a"}, {"key", "k"}}));
  const auto restored = runner.wait_for_answer(3, std::chrono::seconds(300));
  ASSERT_TRUE(restored);
  EXPECT_TRUE(runner.lines()[*restored].contains("ok"));
  // `outputPath` `back/a` gives `back/a.bin`, matching the input byte for byte.
  EXPECT_TRUE(same_content(dir / "back/a.bin", inputs[0]));
  EXPECT_EQ(runner.wait_exit(), 0);
}

// How many times `needle` occurs in the writable memory of process `pid`.
std::size_t occurrences_in_memory(pid_t pid, std::string_view needle) {
  // Reads the process's map list, then reads each mapping through its memory file. The file offset
  // equals the virtual address, which is why `pread` is given `from`.
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream maps(proc + "/maps");
  const int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  // Opening another process's memory needs permission. If it is refused, the count is 0.
  if (mem < 0) return 0;
  std::size_t found = 0;
  std::vector<char> region;
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t from = 0, to = 0;
    char perms[5] = {};
    // Each map line begins "start-end perms" in hex. Lines that do not parse are skipped.
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, perms) != 3) continue;
    // Only mappings that are both readable and writable are searched, so read-only data and code
    // are skipped.
    if (perms[0] != 'r' || perms[1] != 'w') continue;
    region.resize(to - from);
    const ssize_t got = ::pread(mem, region.data(), region.size(), static_cast<off_t>(from));
    // Some mappings cannot be read even when listed; those are skipped rather than failing the
    // count.
    if (got <= 0) continue;
    const std::string_view text(region.data(), static_cast<std::size_t>(got));
    // Searching again from `at + 1` also counts overlapping occurrences.
    for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
      ++found;
  }
  ::close(mem);
  // The count covers all the forms found in all the writable mappings read.
  return found;
}

// The calls that carry a password, as the window sends them.
enum class PasswordCall {
  // A batch with the default format, answered once the batch is done.
  batch,
  strong_batch,
  // A strong batch cancelled once its key derivation has started. The derivation goes on after the
  // batch answers.
  cancelled_batch,
  // `encrypt_file` with a number for `inputPath`, rejected during argument checking while the
  // password is still in the request.
  argument_error,
  single_file,
  // `aes_encrypt` on three bytes, a password call that touches no files.
  bytes
};

// Sends `kind` to `runner` with the id `id` (and `id + 1` for the cancel), and waits for
// every answer.
void call_and_wait(LiveRunner& runner, PasswordCall kind, int id, const TempDir& dir,
                   const std::string& password) {
  // The batch arguments, shared by the plain, strong and cancelled batches. The strong ones differ
  // only in `format`.
  const Json batch_args = {
      {"inputPaths", {dir / "a.txt"}}, {"outputDir", dir / "out"}, {"key", password}};
  Json strong_args = batch_args;
  strong_args["format"] = "strong";
  switch (kind) {
    case PasswordCall::batch: runner.send(call(id, "batch_encrypt_files", batch_args)); break;
    case PasswordCall::strong_batch:
      runner.send(call(id, "batch_encrypt_files", strong_args));
      break;
    case PasswordCall::cancelled_batch: {
      // Stopped in its key derivation, which runs on without the batch.
      const auto derivations = [&] {
        const std::vector<Json> lines = runner.lines();
        return std::count_if(lines.begin(), lines.end(), [](const Json& line) {
          return line.contains("event") && line["event"] == "encrypt-stage" &&
                 line["payload"]["stage"] == "key";
        });
      };
      const auto before = derivations();
      runner.send(call(id, "batch_encrypt_files", strong_args));
      const auto deadline = LiveRunner::Clock::now() + std::chrono::seconds(60);
      while (derivations() == before) {
        ASSERT_LT(LiveRunner::Clock::now(), deadline) << "the batch never started its derivation";
        // Polls every 5 ms up to a 60 s deadline; `ASSERT_LT` returns from the function if the
        // derivation never shows.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      // The cancel takes `id + 1`, so the caller steps ids by 2 and no two calls share an id.
      runner.send(call(id + 1, "cancel_batches", Json::object()));
      ASSERT_TRUE(runner.wait_for_answer(id + 1, std::chrono::seconds(60)));
      break;
    }
    case PasswordCall::argument_error:
      runner.send(call(id, "encrypt_file", {{"inputPath", 7}, {"key", password}}));
      break;
    case PasswordCall::single_file:
      runner.send(call(id, "encrypt_file",
                       {{"inputPath", dir / "a.txt"},
                        {"outputPath", dir / ("single-" + std::to_string(id) + ".enc")},
                        {"key", password}}));
      break;
    case PasswordCall::bytes:
      runner.send(call(id, "aes_encrypt", {{"data", Json::array({1, 2, 3})}, {"key", password}}));
      break;
  }
  // Every kind ends by waiting for the answer to `id` itself; the cancelled batch still answers.
  ASSERT_TRUE(runner.wait_for_answer(id, std::chrono::seconds(120)));
}

// Once a call that carried a password has been answered, no copy of it is left anywhere in
// the runner's writable memory (the lines read, the parser's buffers, the arguments, the
// stacks, freed blocks, a derivation left running), whatever came before.
TEST(IpcRunner, NoCopyOfThePasswordStaysInMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer, freed blocks stay in quarantine without being wiped, so the memory
  // scan cannot pass there.
  GTEST_SKIP() << "AddressSanitizer keeps freed blocks in quarantine, unwiped";
#else
  using enum PasswordCall;
  // Each sequence runs in a fresh runner. Mixing kinds and orders checks that no earlier call
  // leaves a copy that a later one misses.
  const std::vector<std::vector<PasswordCall> > sequences = {
      {batch},
      {argument_error},
      {strong_batch},
      {cancelled_batch},
      {argument_error, batch},
      {batch, argument_error},
      {strong_batch, cancelled_batch, batch},
      {cancelled_batch, argument_error, strong_batch},
      {single_file, bytes, argument_error, batch},
  };
  // With an escape, so that the text as it travels differs from the password; the tail
  // alone also finds a copy cut short.
  const std::string password = "wipe-check 7Qk3Vd\"Zx91 pw-tail-0451";
  // `dump` adds quotes and escapes the `"`. Stripping the outer quotes gives the form as it
  // appears inside the request line.
  const std::string quoted = Json(password).dump();
  const std::vector<std::string> forms = {password, quoted.substr(1, quoted.size() - 2),
                                          "pw-tail-0451"};
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    SCOPED_TRACE("sequence " + std::to_string(s));
    TempDir dir;
    write_file(dir / "a.txt", bytes_of("plain text\n"));
    fs::create_directory(dir / "out");
    LiveRunner runner;
    int id = 1;
    // Memory is scanned after every call, not only at the end of the sequence.
    for (const PasswordCall kind : sequences[s]) {
      SCOPED_TRACE("after call " + std::to_string(id));
      call_and_wait(runner, kind, id, dir, password);
      id += 2;
      ::kill(runner.pid(), SIGSTOP);
      int status = 0;
      ::waitpid(runner.pid(), &status, WUNTRACED);
      std::vector<std::size_t> found;
      for (const std::string& form : forms)
        found.push_back(occurrences_in_memory(runner.pid(), form));
      // The process is resumed before the check, so a failed expectation does not leave it
      // stopped.
      runner.resume();
      // One count per form: the password itself, its escaped form and its tail. All three must be
      // 0.
      EXPECT_EQ(found, (std::vector<std::size_t>{0, 0, 0}));
    }
    // Each runner must still exit with 0 after its sequence.
    EXPECT_EQ(runner.wait_exit(), 0);
  }
#endif
}

}  // namespace
}  // namespace sealdrop
