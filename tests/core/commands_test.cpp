// The six commands through CommandRouter, as the shell hands them over.
#include <gtest/gtest.h>

#include <thread>

#include "lib/command_router.hpp"
#include "test_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

// Builds the payload a progress event is expected to carry by parsing JSON text, so tests compare
// Json values rather than strings; name and status go through Json(...).dump() so quotes and the
// Chinese labels are escaped as JSON strings. For example, progress(1, 3, "a.txt", "processing")
// yields {"current":1,"total":3,"file_name":"a.txt","status":"processing"}.
Json progress(std::uint64_t current, std::uint64_t total, std::string name, std::string status) {
  return Json::parse(R"({"current":)" + std::to_string(current) + R"(,"total":)" +
                     std::to_string(total) + R"(,"file_name":)" + Json(name).dump() +
                     R"(,"status":)" + Json(status).dump() + "}");
}

// Each case sends one malformed argument object; the expected rejection names the offending key
// and the command, then a reason. The cases cover a missing key, wrong types, bytes out of the u8
// range (256 and -1), a fractional byte, format names that do not match exactly ("Strong" is
// refused like "fast"), and a non-object payload, which is reported as a bytes payload.
TEST(ArgumentErrors, RejectWithTheBridgeFrameAndEmitNothing) {
  struct Case {
    std::string command;
    std::string args;  // JSON text
    std::string rejection;
  };
  // In the first case an empty inputPaths is accepted and only the absent outputDir is reported.
  // In the "abc" case both data and key are bad, yet only data is named, so that case fixes the
  // order in which the two keys are checked.
  const Case cases[] = {
      Case{"batch_encrypt_files", R"({"inputPaths":[],"key":"k"})",
           "invalid args `outputDir` for command `batch_encrypt_files`: command "
           "batch_encrypt_files missing required key outputDir"},
      Case{"batch_decrypt_files", R"({"inputPaths":"a.enc","outputDir":"o","key":"k"})",
           "invalid args `inputPaths` for command `batch_decrypt_files`: invalid type: "
           "string \"a.enc\", expected a sequence"},
      Case{"batch_encrypt_files", R"({"inputPaths":["a",7],"outputDir":"o","key":"k"})",
           "invalid args `inputPaths` for command `batch_encrypt_files`: invalid type: "
           "integer `7`, expected a string"},
      Case{"batch_encrypt_files", R"({"inputPaths":[],"outputDir":"o","key":null})",
           "invalid args `key` for command `batch_encrypt_files`: invalid type: null, "
           "expected a string"},
      Case{"batch_decrypt_files", R"(["a"])",
           "invalid args `inputPaths` for command `batch_decrypt_files`: command "
           "batch_decrypt_files expected a value for key inputPaths but the IPC call "
           "used a bytes payload"},
      Case{"encrypt_file", R"({"inputPath":"a","key":"k"})",
           "invalid args `outputPath` for command `encrypt_file`: command encrypt_file "
           "missing required key outputPath"},
      Case{"decrypt_file", R"({"inputPath":1,"outputPath":2})",
           "invalid args `inputPath` for command `decrypt_file`: invalid type: integer "
           "`1`, expected a string"},
      Case{"aes_encrypt", R"({})",
           "invalid args `data` for command `aes_encrypt`: command aes_encrypt missing "
           "required key data"},
      Case{"aes_encrypt", R"({"data":[1,256],"key":"k"})",
           "invalid args `data` for command `aes_encrypt`: invalid value: integer `256`, "
           "expected u8"},
      Case{"aes_encrypt", R"({"data":[-1],"key":"k"})",
           "invalid args `data` for command `aes_encrypt`: invalid value: integer `-1`, "
           "expected u8"},
      Case{"aes_encrypt", R"({"data":[1.5],"key":"k"})",
           "invalid args `data` for command `aes_encrypt`: invalid type: floating point "
           "`1.5`, expected u8"},
      Case{"aes_encrypt", R"({"data":"abc","key":5})",
           "invalid args `data` for command `aes_encrypt`: invalid type: string \"abc\", "
           "expected a sequence"},
      Case{"aes_decrypt", R"({"encryptedData":[],"key":true})",
           "invalid args `key` for command `aes_decrypt`: invalid type: boolean `true`, "
           "expected a string"},
      Case{"batch_encrypt_files", R"({"inputPaths":[],"outputDir":"o","key":"k","format":"fast"})",
           "invalid args `format` for command `batch_encrypt_files`: unknown variant `fast`, "
           "expected `compatible` or `strong`"},
      Case{"batch_encrypt_files",
           R"({"inputPaths":[],"outputDir":"o","key":"k","format":"Strong"})",
           "invalid args `format` for command `batch_encrypt_files`: unknown variant `Strong`, "
           "expected `compatible` or `strong`"},
      Case{"encrypt_file", R"({"inputPath":"a","outputPath":"o","key":"k","format":2})",
           "invalid args `format` for command `encrypt_file`: invalid type: integer `2`, "
           "expected a string"},
      Case{"aes_decrypt", R"("bytes")",
           "invalid args `encryptedData` for command `aes_decrypt`: command aes_decrypt "
           "expected a value for key encryptedData but the IPC call used a bytes "
           "payload"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args);
    // A fresh window per case, so the empty-events check at the end sees only this case's emits.
    auto window = std::make_shared<RecordingWindow>();
    Call call(c.command, Json::parse(c.args), window);
    const Answer answer = route(call);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, Json(c.rejection));
    // No events at all: a rejected argument must stop the command before it emits even its
    // "starting" progress.
    EXPECT_TRUE(window->events().empty());
  }
}

// Names that differ only by case, by a trailing space, are empty, or are a prefix or near-miss of
// a real command must all be declined. handle returns false and leaves the invocation as it was,
// so the caller can still answer it.
TEST(Router, OtherNamesAreNotHandledAndLeftUntouched) {
  for (const std::string name : {"AES_ENCRYPT", "aes_encrypt ", "", "encrypt_files", "aes"}) {
    Call call(name, Json::object());
    CommandRouter router;
    EXPECT_FALSE(router.handle(call.invocation)) << name;
    EXPECT_EQ(call.invocation.command, name);
    // The router declined, so the responder is still unanswered; rejecting it here is what lets
    // wait() return instead of blocking.
    call.invocation.responder.reject("Command " + name + " not found");
    EXPECT_EQ(call.wait().value, "Command " + name + " not found");
  }
}

TEST(ByteArrayCommands, RoundTripAndCipherErrors) {
  // Empty data with an empty key still encrypts, and the unknown "extra" key is ignored rather
  // than rejected.
  Call encrypt("aes_encrypt", Json::parse(R"({"data":[],"key":"","extra":1})"));
  const Answer sealed = route(encrypt);
  ASSERT_TRUE(sealed.ok);
  // The sealed result is a JSON array of 32 elements, even though the plaintext was empty.
  EXPECT_EQ(sealed.value.size(), 32u);
  EXPECT_EQ(sealed.value.dump().find(' '), std::string::npos);

  // The array returned by aes_encrypt is passed straight back as encryptedData, as the page would
  // pass it.
  Call decrypt("aes_decrypt", Json{{"encryptedData", sealed.value}, {"key", ""}});
  const Answer opened = route(decrypt);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(opened.value.dump(), "[]");

  // A non-ASCII key and the edge byte values 0 and 255 must survive a round trip unchanged.
  Call roundtrip_in("aes_encrypt", Json::parse(R"({"data":[0,255,16],"key":"密码"})"));
  Call roundtrip_out("aes_decrypt",
                     Json{{"encryptedData", route(roundtrip_in).value}, {"key", "密码"}});
  EXPECT_EQ(route(roundtrip_out).value.dump(), "[0,255,16]");

  // Lengths just below, at and just above 16 each give their own text: 15 is "too short", 16 is
  // reported as empty data, and 17 as an invalid length.
  const std::pair<std::size_t, std::string> lengths[] = {
      {15, "Data too short"}, {16, "解密失败: 数据为空"}, {17, "Invalid ciphertext length"}};
  for (const auto& [length, text] : lengths) {
    Call call("aes_decrypt",
              Json{{"encryptedData", Json(std::vector<int>(length, 1))}, {"key", "k"}});
    const Answer answer = route(call);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, text);
  }
}

TEST(ByteArrayCommands, WrongPasswordIsRejected) {
  // wrong_password_container is test support that seals "secret" so that the key "wrong" does not
  // open it; the expected text is the key-or-corruption message.
  const Bytes container = wrong_password_container(bytes_of("secret"));
  Call call("aes_decrypt", Json{{"encryptedData", container}, {"key", "wrong"}});
  const Answer answer = route(call);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "解密失败: 密钥错误或数据损坏");
}

// Each test gets its own temporary directory and a recording window that the batch commands emit
// their progress to.
class FileCommands : public testing::Test {
 protected:
  TempDir dir_;
  std::shared_ptr<RecordingWindow> window_ = std::make_shared<RecordingWindow>();
};

// With no inputs the batch still emits "starting" and "complete", both at 0 of 0. Comparing the
// whole dump also fixes the key order of the summary object.
TEST_F(FileCommands, BatchOfNoFilesEmitsStartingAndComplete) {
  Call call("batch_encrypt_files",
            Json{{"inputPaths", Json::array()}, {"outputDir", dir_.path().string()}, {"key", ""}},
            window_);
  const Answer answer = route(call);
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(
      answer.value.dump(),
      R"({"success_count":0,"fail_count":0,"skip_count":0,"left_alone_count":0,"results":[]})");
  const auto events = window_->progress_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "encrypt-progress");
  EXPECT_EQ(events[0].payload, progress(0, 0, "准备中...", "starting"));
  EXPECT_EQ(events[1].payload, progress(0, 0, "完成", "complete"));
}

// current counts the file being worked on, from 1, so three files give starting 0/3, then 1/3, 2/3
// and 3/3 named by base name, then complete 3/3: five events. total is known before the first
// file.
TEST_F(FileCommands, BatchOfThreeEmitsFiveEventsInOrder) {
  std::vector<std::string> inputs;
  for (const char* name : {"a.txt", "b.jpg", "c"}) {
    // dir_ / name yields a string path, which is what inputPaths takes.
    inputs.push_back(dir_ / name);
    write_file(inputs.back(), bytes_of(name));
  }
  Call call("batch_encrypt_files",
            Json{{"inputPaths", inputs}, {"outputDir", dir_.path().string()}, {"key", "k"}},
            window_);
  const Answer answer = route(call);
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value["success_count"], 3);
  const std::vector<Json> expected{
      progress(0, 3, "准备中...", "starting"), progress(1, 3, "a.txt", "processing"),
      progress(2, 3, "b.jpg", "processing"), progress(3, 3, "c", "processing"),
      progress(3, 3, "完成", "complete")};
  const auto events = window_->progress_events();
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events[i].name, "encrypt-progress");
    EXPECT_EQ(events[i].payload, expected[i]) << i;
  }
}

// None of the three inputs exists, so every row fails, yet the command still resolves ok with the
// counts. The event stream keeps the same five-event shape under the "decrypt-progress" name.
TEST_F(FileCommands, BatchWhereEveryFileFailsStillResolves) {
  const std::vector<std::string> inputs{dir_ / "x.enc", dir_ / "y.enc", dir_ / "z.enc"};
  Call call("batch_decrypt_files",
            Json{{"inputPaths", inputs}, {"outputDir", dir_.path().string()}, {"key", "k"}},
            window_);
  const Answer answer = route(call);
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value["fail_count"], 3);
  EXPECT_EQ(answer.value["success_count"], 0);
  const auto events = window_->progress_events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].name, "decrypt-progress");
  EXPECT_EQ(events[4].payload, progress(3, 3, "完成", "complete"));
}

TEST_F(FileCommands, SingleFileCommandsAnswerTextAndRecord) {
  write_file(dir_ / "cat.jpg", jpeg_content());
  // The output name "cat" has no extension, and the success text repeats that path.
  Call encrypt("encrypt_file",
               Json{{"inputPath", dir_ / "cat.jpg"}, {"outputPath", dir_ / "cat"}, {"key", "k"}});
  const Answer sealed = route(encrypt);
  EXPECT_TRUE(sealed.ok);
  EXPECT_EQ(sealed.value, "加密成功: " + (dir_ / "cat"));

  // decrypt_file is asked for restored.enc, but the message, the file_type and the file on disk
  // all use restored.jpg. The extension comes from the detected content, jpg here, in place of the
  // requested one.
  Call decrypt(
      "decrypt_file",
      Json{{"inputPath", dir_ / "cat"}, {"outputPath", dir_ / "restored.enc"}, {"key", "k"}});
  const Answer opened = route(decrypt);
  ASSERT_TRUE(opened.ok);
  const Json expected{{"message", "解密成功: " + (dir_ / "restored.jpg")}, {"file_type", "jpg"}};
  // Dumps are compared, so key order matters: message first, then file_type.
  EXPECT_EQ(opened.value.dump(), expected.dump());
  EXPECT_EQ(read_file(dir_ / "restored.jpg"), jpeg_content());

  // A missing input rejects the single-file command with the OS error text, including errno 2.
  Call missing("encrypt_file",
               Json{{"inputPath", dir_ / "none"}, {"outputPath", dir_ / "o"}, {"key", "k"}});
  const Answer failed = route(missing);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, "No such file or directory (os error 2)");
}

// A rejection the commands make carries its code beside the text; one made
// elsewhere carries none.
TEST(CodedRejections, CarryTheCodeAndParametersBesideTheText) {
  struct Case {
    std::string command;
    std::string args;   // JSON text
    std::string error;  // JSON text
  };
  // Argument errors carry a null step, an args_* code and params naming the key and the command,
  // plus found or expected details where they apply. A 3-byte ciphertext gives data_too_short with
  // empty params; an unknown question id gives no_waiting_question; a missing path gives os_error
  // with errno and os_text.
  const Case cases[] = {
      Case{"batch_encrypt_files", R"({"inputPaths":[],"key":"k"})",
           R"({"step":null,"code":"args_missing_key",)"
           R"("params":{"key":"outputDir","command":"batch_encrypt_files"}})"},
      Case{
          "batch_encrypt_files", R"({"inputPaths":[],"outputDir":"o","key":"k","format":"fast"})",
          R"({"step":null,"code":"args_unknown_variant","params":{"key":"format",)"
          R"("command":"batch_encrypt_files","value":"fast","expected":["compatible","strong"]}})"},
      Case{"aes_encrypt", R"({"data":[1,256],"key":"k"})",
           R"({"step":null,"code":"args_invalid_value","params":{"key":"data",)"
           R"("command":"aes_encrypt","found":"integer `256`","expected":"u8"}})"},
      Case{"aes_decrypt", R"({"encryptedData":[1,2,3],"key":"k"})",
           R"({"step":null,"code":"data_too_short","params":{}})"},
      Case{"resolve_conflict", R"({"id":41,"choice":"skip"})",
           R"({"step":null,"code":"no_waiting_question","params":{"id":41}})"},
      Case{"encrypt_file",
           R"({"inputPath":"/nonexistent/a","outputPath":"/nonexistent/b","key":"k"})",
           R"({"step":null,"code":"os_error",)"
           R"("params":{"errno":2,"os_text":"No such file or directory"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args);
    // No window is passed; none of these cases is expected to emit.
    Call call(c.command, Json::parse(c.args));
    const Answer answer = route(call);
    EXPECT_FALSE(answer.ok);
    // The comparison is on the dump, so it also fixes the key order: step, code, params.
    EXPECT_EQ(answer.error.dump(), c.error);
    // The text is the one the code stands for.
    ASSERT_TRUE(answer.value.is_string());
    EXPECT_FALSE(answer.value.get<std::string>().empty());
  }

  // A rejection made straight through the responder, outside any command, has a null error.
  Call plain("aes", Json::object());
  plain.invocation.responder.reject("Command aes not found");
  EXPECT_TRUE(plain.wait().error.is_null());
}

TEST_F(FileCommands, BatchRowsCarryTheirCodes) {
  write_file(dir_ / "cat.jpg", jpeg_content());
  const std::vector<std::string> inputs{dir_ / "cat.jpg", dir_ / "missing.jpg"};
  // One real input and one missing input: a batch does not stop at the failure, and each file gets
  // its own row.
  Call encrypt("batch_encrypt_files",
               Json{{"inputPaths", inputs}, {"outputDir", dir_.path().string()}, {"key", "k"}},
               window_);
  const Answer sealed = route(encrypt);
  ASSERT_TRUE(sealed.ok);
  const Json& rows = sealed.value["results"];
  // A successful row has the code "encrypted" and a null step.
  EXPECT_EQ(rows[0]["code"], "encrypted");
  EXPECT_TRUE(rows[0]["step"].is_null());
  // A failed row gets a message prefixed with the step's text, the step "open", the code os_error
  // and the same params a single-file rejection carries.
  EXPECT_EQ(rows[1]["message"], "打开文件失败: No such file or directory (os error 2)");
  EXPECT_EQ(rows[1]["step"], "open");
  EXPECT_EQ(rows[1]["code"], "os_error");
  EXPECT_EQ(rows[1]["params"], Json::parse(R"({"errno":2,"os_text":"No such file or directory"})"));

  // cat.enc is the container the batch above wrote into dir_, named by the input's stem plus .enc.
  Call wrong("batch_decrypt_files",
             Json{{"inputPaths", std::vector<std::string>{dir_ / "cat.enc"}},
                  {"outputDir", dir_.path().string()},
                  {"key", "not k"}},
             window_);
  // A wrong key does not fail the command: it resolves ok, and the row carries step "decrypt" and
  // code wrong_key.
  const Answer refused = route(wrong);
  ASSERT_TRUE(refused.ok);
  const Json& row = refused.value["results"][0];
  EXPECT_EQ(row["message"], "解密失败: 密钥错误或数据损坏");
  EXPECT_EQ(row["step"], "decrypt");
  EXPECT_EQ(row["code"], "wrong_key");

  // Decrypting into out/ keeps the restored cat.jpg apart from the original input in dir_.
  std::filesystem::create_directory(dir_ / "out");
  Call right("batch_decrypt_files",
             Json{{"inputPaths", std::vector<std::string>{dir_ / "cat.enc"}},
                  {"outputDir", (dir_ / "out")},
                  {"key", "k"}},
             window_);
  const Answer opened = route(right);
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(opened.value["results"][0]["message"], "解密成功 (jpg 文件)");
  // A successful decrypt row carries the detected type as a parameter as well as in its text.
  EXPECT_EQ(opened.value["results"][0]["params"], Json::parse(R"({"type":"jpg"})"));
}

// Holds every batch at its "starting" event until two batches have reached it:
// both finish only if the router returned at once and they ran side by side.
class MeetingWindow : public RecordingWindow {
 public:
  // Only "starting" events of any *-progress stream block. Each arrival bumps the count and wakes
  // the other waiters, then waits up to 20 s for the count to reach 2. met_ keeps the result of
  // the latest wait.
  void emit(std::string_view event, const Json& payload) override {
    if (event.ends_with("-progress") && payload["status"] == "starting") {
      std::unique_lock lock(mutex_);
      ++arrived_;
      all_here_.notify_all();
      met_ = all_here_.wait_for(lock, std::chrono::seconds(20), [this] { return arrived_ >= 2; });
    }
    // The event is recorded after the wait, so the recorded order reflects when each batch was
    // released.
    RecordingWindow::emit(event, payload);
  }
  bool met() {
    std::lock_guard lock(mutex_);
    return met_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_here_;
  int arrived_ = 0;
  bool met_ = false;
};

TEST_F(FileCommands, TwoBatchesRunAtTheSameTime) {
  // The test needs two threads working at once; on a single-core machine it is skipped, not
  // failed.
  if (std::thread::hardware_concurrency() < 2)
    GTEST_SKIP() << "one worker per core: needs two cores";
  write_file(dir_ / "a.txt", bytes_of("a"));
  auto window = std::make_shared<MeetingWindow>();
  // Both batches take the same one-file arguments and share one window, so the window sees both
  // batches' "starting" events.
  const Json args{
      {"inputPaths", {dir_ / "a.txt"}}, {"outputDir", dir_.path().string()}, {"key", "k"}};
  Call first("batch_encrypt_files", args, window);
  Call second("batch_encrypt_files", args, window);
  // A single router handles both calls; each handle must return before its batch finishes, or the
  // second call would only start after the first one's 20 s wait.
  CommandRouter router;
  ASSERT_TRUE(router.handle(first.invocation));
  ASSERT_TRUE(router.handle(second.invocation));
  EXPECT_TRUE(first.wait().ok);
  EXPECT_TRUE(second.wait().ok);
  EXPECT_TRUE(window->met()) << "the second batch did not start while the first was running";
  // Six events: one file per batch gives starting, one processing and complete, three per batch.
  EXPECT_EQ(window->progress_events().size(), 6u);
}

}  // namespace
}  // namespace sealdrop
