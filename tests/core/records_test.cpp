/*
 * Pins down exact user-visible text, checked against literal expected strings. It covers the JSON
 * dumps of progress, per-file, batch and decrypt records: key order, escaping, counts, and the
 * same text whether a record is copied or moved in. It also covers the wording behind every
 * catalog code and the step prefixes batch messages add. Further cases cover rows that fail after
 * being counted as success or skip, and helpers that name, re-extend and number paths or word
 * system errors.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

#include "services/io_error.hpp"
#include "services/paths.hpp"
#include "services/records.hpp"
#include "utils/catalog.hpp"

namespace sealdrop {
namespace {

TEST(RecordJson, ProgressPayloadKeysInOrderAndChineseAsIs) {
  const Json json = ProgressPayload{0, 3, "准备中...", "starting"};
  EXPECT_EQ(json.dump(), R"({"current":0,"total":3,"file_name":"准备中...","status":"starting"})");
}

TEST(RecordJson, FileResultDoublesBackslashesAndEscapesControls) {
  const Json json = FileResult{"C:\\a\\b.txt", "E:\\out\\\"q\".enc", true, "加密成功\n\t\x01"};
  EXPECT_EQ(json.dump(), R"({"input_path":"C:\\a\\b.txt","output_path":"E:\\out\\\"q\".enc",)"
                         R"("success":true,"message":"加密成功\n\t\u0001","skipped":false})");
}

// Each added row lands in exactly one count. success true goes to success_count, the skipped flag
// goes to skip_count even though success is false, and anything else goes to fail_count.
// left_alone_count stays 0 here.
TEST(RecordJson, BatchResultKeepsCountsAndOrder) {
  BatchResult batch;
  batch.add({"a", "o/a.enc", true, "加密成功"});
  batch.add({"b", "", false, "打开文件失败: x"});
  batch.add({"c", "o/c.enc", false, "已跳过: 文件已存在", true});
  EXPECT_EQ(Json(batch).dump(),
            R"({"success_count":1,"fail_count":1,"skip_count":1,"left_alone_count":0,"results":[)"
            R"({"input_path":"a","output_path":"o/a.enc","success":true,"message":"加密成功",)"
            R"("skipped":false},)"
            R"({"input_path":"b","output_path":"","success":false,"message":"打开文件失败: x",)"
            R"("skipped":false},)"
            R"({"input_path":"c","output_path":"o/c.enc","success":false,)"
            R"("message":"已跳过: 文件已存在","skipped":true}]})");
  // A row's relative path comes last, after its code, once it has one.
  FileResult row = FileResult::passed_over("/p/照片/link", Code::skipped_link);
  // A row from passed_over carries a null step, its code name and empty params. relative_path is
  // appended after them only once it is set.
  row.relative_path = "照片/link";
  EXPECT_EQ(Json(row).dump(),
            R"({"input_path":"/p/照片/link","output_path":"","success":false,)"
            R"("message":"已跳过: 符号链接","skipped":true,"step":null,"code":"skipped_link",)"
            R"("params":{},"relative_path":"照片/link"})");
  // A batch's answer moves its rows into the JSON: the same text.
  batch.add(std::move(row));
  // Serializing a copy first gives the reference text for the moved serialization on the next
  // line.
  const std::string copied = Json(batch).dump();
  EXPECT_EQ(Json(std::move(batch)).dump(), copied);
  // An empty batch still dumps all four counts as 0 and an empty results array.
  EXPECT_EQ(
      Json(BatchResult{}).dump(),
      R"({"success_count":0,"fail_count":0,"skip_count":0,"left_alone_count":0,"results":[]})");
}

TEST(RecordJson, DecryptResultKeysInOrder) {
  // Only two keys, message then file_type, and backslashes in the message are doubled as in any
  // string.
  const Json json = DecryptResult{"解密成功: D:\\out\\cat.jpg", "jpg"};
  EXPECT_EQ(json.dump(), R"({"message":"解密成功: D:\\out\\cat.jpg","file_type":"jpg"})");
}

// Every code's words, exactly as the program has always said them.
TEST(CatalogText, EveryCodeSaysTheTextUsersKnow) {
  // Each case pairs a Coded value with its exact text. Bare Codes, io_fault, os_fault, with_text
  // and explicit param maps all convert to Coded.
  struct Case {
    Coded coded;
    std::string text;
  };
  // The catalog's text for out_of_memory, checked as one of the cases below.
  const Coded oom(Code::out_of_memory);
  // OS faults read "<system text> (os error N)". Param-driven codes fill in key, command, found
  // and expected. A list-valued "expected" is joined as `a`, `b`, `c` or `d`.
  const Case cases[] = {
      {io_fault(ENOENT), "No such file or directory (os error 2)"},
      {os_fault(28, "No space left on device"), "No space left on device (os error 28)"},
      {oom, "out of memory"},
      {Code::invalid_path, "Invalid path"},
      {Code::not_regular_file, "Not a regular file"},
      {Code::same_as_input, "输出文件与输入文件相同"},
      {Code::changed_while_read, "文件在处理过程中被修改"},
      {Code::name_taken, "文件已存在"},
      {Code::data_too_short, "Data too short"},
      {Code::invalid_length, "Invalid ciphertext length"},
      {Code::empty_data, "解密失败: 数据为空"},
      {Code::wrong_key, "解密失败: 密钥错误或数据损坏"},
      {Coded{Code::random_unavailable,
             {{"errno", std::int64_t{38}}, {"os_text", "Function not implemented"}}},
       "无法获取系统随机数: Function not implemented (os error 38)"},
      {Code::header_rejected, "解密失败: 密码错误或文件头已损坏"},
      {Code::params_above_ceiling, "解密失败: 参数超出允许范围"},
      {Code::corrupt, "解密失败: 文件已损坏"},
      {Code::truncated, "解密失败: 文件不完整"},
      {Code::trailing_data, "解密失败: 文件末尾有多余数据"},
      {Code::unstorable_name, "原文件名无法保存 (为空、含路径分隔符或不是有效的 UTF-8)"},
      {Code::bad_kdf_params, "密钥派生参数无效"},
      {Code::too_large, "文件过大"},
      {with_text(Code::kdf_failed, "Memory allocation error"),
       "密钥派生失败: Memory allocation error"},
      {with_text(Code::kdf_failed_reading, "Memory allocation error"),
       "解密失败: 密钥派生失败: Memory allocation error"},
      {Code::strong_not_streamed, "强加密的文件只能解密到文件夹"},
      {Code::stopped, "stopped"},
      {with_text(Code::internal, "HKDF failed"), "HKDF failed"},
      {Code::encrypted, "加密成功"},
      {with_text(Code::decrypted, "jpg"), "解密成功 (jpg 文件)"},
      {Code::decrypted_stream, "解密成功"},
      {Code::skipped_exists, "已跳过: 文件已存在"},
      {Code::cancelled, "已取消"},
      {with_text(Code::encrypted_to, "D:\\out\\cat.enc"), "加密成功: D:\\out\\cat.enc"},
      {with_text(Code::decrypted_to, "/o/猫.jpg"), "解密成功: /o/猫.jpg"},
      {Code::preparing, "准备中..."},
      {Code::complete, "完成"},
      {Coded{Code::args_bytes_payload, {{"key", "data"}, {"command", "aes_encrypt"}}},
       "invalid args `data` for command `aes_encrypt`: command aes_encrypt expected a value for "
       "key data but the IPC call used a bytes payload"},
      {Coded{Code::args_missing_key, {{"key", "outputDir"}, {"command", "batch_encrypt_files"}}},
       "invalid args `outputDir` for command `batch_encrypt_files`: command batch_encrypt_files "
       "missing required key outputDir"},
      {Coded{Code::args_invalid_type,
             {{"key", "key"},
              {"command", "aes_decrypt"},
              {"found", "boolean `true`"},
              {"expected", "a string"}}},
       "invalid args `key` for command `aes_decrypt`: invalid type: boolean `true`, expected a "
       "string"},
      {Coded{Code::args_invalid_value,
             {{"key", "data"},
              {"command", "aes_encrypt"},
              {"found", "integer `256`"},
              {"expected", "u8"}}},
       "invalid args `data` for command `aes_encrypt`: invalid value: integer `256`, expected u8"},
      {Coded{Code::args_unknown_variant,
             {{"key", "conflicts"},
              {"command", "batch_encrypt_files"},
              {"value", "merge"},
              {"expected", std::vector<std::string>{"replace", "ask", "keepBoth", "skip"}}}},
       "invalid args `conflicts` for command `batch_encrypt_files`: unknown variant `merge`, "
       "expected `replace`, `ask`, `keepBoth` or `skip`"},
      {Coded{Code::no_waiting_question, {{"id", std::int64_t{7}}}},
       "no question 7 about an existing file is waiting for an answer"},
  };
  // Every case is checked even after a mismatch, since EXPECT_EQ does not stop the loop.
  for (const Case& c : cases) {
    // code_name in the failure message tells which case broke, because texts alone can repeat
    // across codes.
    EXPECT_EQ(text(c.coded), c.text) << code_name(c.coded.code);
  }
}

// The step's prefix goes in front once: the cipher's own texts carry it already.
TEST(CatalogText, StepPrefixIsAddedOnce) {
  // Each case gives a failing step plus cause, the job's direction, and the batch row message
  // expected.
  struct Case {
    StepError error;
    Direction direction;
    std::string message;
  };
  // The step's prefix is added unless the cause text already starts with it. Decrypt-side cipher
  // texts such as wrong_key carry "解密失败: ", so only data_too_short gains it. Under encrypt the
  // prefix "加密失败: " is added even before a decrypt text. A cancelled step adds nothing.
  const Case cases[] = {
      {{Step::open, io_fault(ENOENT)},
       Direction::encrypt,
       "打开文件失败: No such file or directory (os error 2)"},
      {{Step::read, Code::changed_while_read},
       Direction::encrypt,
       "读取文件失败: 文件在处理过程中被修改"},
      {{Step::cipher, Code::unstorable_name},
       Direction::encrypt,
       "加密失败: 原文件名无法保存 (为空、含路径分隔符或不是有效的 UTF-8)"},
      {{Step::cipher, Code::wrong_key}, Direction::decrypt, "解密失败: 密钥错误或数据损坏"},
      {{Step::cipher, Code::data_too_short}, Direction::decrypt, "解密失败: Data too short"},
      {{Step::cipher, Code::wrong_key},
       Direction::encrypt,
       "加密失败: 解密失败: 密钥错误或数据损坏"},
      {{Step::write, Code::name_taken}, Direction::decrypt, "写入文件失败: 文件已存在"},
      {{Step::cancelled, Code::cancelled}, Direction::decrypt, "已取消"},
  };
  for (const Case& c : cases) {
    // The cause is streamed into the failure message so a failing case can be identified.
    EXPECT_EQ(batch_message(c.error, c.direction), c.message) << c.error.cause;
  }
}

TEST(RecordJson, RowsOfTheJobsCarryStepCodeAndParamsAfterTheOldKeys) {
  struct Case {
    FileResult row;
    std::string json;
  };
  // Rows from these factories add step, code and params after the five older keys. The cipher step
  // is named "decrypt" under Direction::decrypt, and a cancelled step dumps as null. os_error
  // params hold errno and os_text. with_text on decrypted becomes params.type.
  const Case cases[] = {
      {FileResult::failed("a", "o/a.enc", {Step::open, io_fault(ENOENT)}, Direction::encrypt),
       R"j({"input_path":"a","output_path":"o/a.enc","success":false,)j"
       R"j("message":"打开文件失败: No such file or directory (os error 2)","skipped":false,)j"
       R"j("step":"open","code":"os_error",)j"
       R"j("params":{"errno":2,"os_text":"No such file or directory"}})j"},
      {FileResult::failed("b.enc", "", {Step::cipher, Code::wrong_key}, Direction::decrypt),
       R"j({"input_path":"b.enc","output_path":"","success":false,)j"
       R"j("message":"解密失败: 密钥错误或数据损坏","skipped":false,)j"
       R"j("step":"decrypt","code":"wrong_key","params":{}})j"},
      {FileResult::failed("c", "o/c.enc", {Step::cancelled, Code::cancelled}, Direction::encrypt),
       R"j({"input_path":"c","output_path":"o/c.enc","success":false,"message":"已取消",)j"
       R"j("skipped":false,"step":null,"code":"cancelled","params":{}})j"},
      {FileResult::succeeded("d.enc", "o/d.jpg", with_text(Code::decrypted, "jpg")),
       R"j({"input_path":"d.enc","output_path":"o/d.jpg","success":true,)j"
       R"j("message":"解密成功 (jpg 文件)","skipped":false,"step":null,"code":"decrypted",)j"
       R"j("params":{"type":"jpg"}})j"},
      {FileResult::skipped_as_taken("e", "o/e.enc"),
       R"j({"input_path":"e","output_path":"o/e.enc","success":false,)j"
       R"j("message":"已跳过: 文件已存在","skipped":true,"step":null,"code":"skipped_exists",)j"
       R"j("params":{}})j"},
  };
  // A copy-serialized row and a move-serialized row must dump the same text.
  for (const Case& c : cases) {
    EXPECT_EQ(Json(c.row).dump(), c.json);
    // Each row is copied out of the const array so it can be moved without touching the case.
    FileResult moved = c.row;  // a batch's answer moves its rows into the JSON
    EXPECT_EQ(Json(std::move(moved)).dump(), c.json);
  }
}

// A late failure (the folder flush) replaces the row's step and code with its own.
TEST(RecordJson, FailingASuccessRetellsTheRow) {
  // Row 0 starts as a success and row 1 as a skip, so each fail() must move one row out of its old
  // count.
  BatchResult batch;
  batch.add(FileResult::succeeded("a", "o/a.enc", Code::encrypted));
  batch.add(FileResult::skipped_as_taken("b", "o/b.enc"));
  // fail takes the row index, a new output path, the error and the direction, and rewrites that
  // row's message, step, code and params.
  batch.fail(0, "o/a.enc", {Step::write, io_fault(EIO)}, Direction::encrypt);
  batch.fail(1, "", {Step::write, io_fault(ENOSPC)}, Direction::decrypt);
  // After both failures the earlier success and skip are no longer counted, and the fail count
  // absorbs both.
  EXPECT_EQ(batch.success_count, 0u);
  EXPECT_EQ(batch.skip_count, 0u);
  EXPECT_EQ(batch.fail_count, 2u);
  // Reads results through a serialized copy, so the assertions check the JSON rather than the
  // struct.
  const Json rows = Json(batch)["results"];
  EXPECT_EQ(rows[0]["message"], "写入文件失败: Input/output error (os error 5)");
  EXPECT_EQ(rows[0]["step"], "write");
  EXPECT_EQ(rows[0]["params"]["errno"], 5);
  // The input path is kept while the output path takes the "" passed to fail and the skipped flag
  // is cleared.
  EXPECT_EQ(rows[1]["input_path"], "b");
  EXPECT_EQ(rows[1]["output_path"], "");
  EXPECT_EQ(rows[1]["skipped"], false);
  EXPECT_EQ(rows[1]["code"], "os_error");
  // 28 is ENOSPC's errno in the expected text elsewhere in these tests.
  EXPECT_EQ(rows[1]["params"]["errno"], 28);
}

TEST(PathNames, NameAndStemOfInputPaths) {
  struct Case {
    std::string path;
    std::string name;
    std::string stem;
  };
  // Both separators count on every platform, and trailing separators and "." parts are dropped.
  // Anything ending at a root, drive, share or ".." falls back to "未知文件"/"unknown". Only the last
  // extension leaves the stem, a leading-dot name keeps its dot, and "report." loses the trailing
  // dot.
  const Case cases[] = {Case{"D:\\photos\\cat.jpg", "cat.jpg", "cat"},
                        Case{"D:/photos/cat.jpg", "cat.jpg", "cat"},
                        Case{"/home/u/cat.jpg", "cat.jpg", "cat"},
                        Case{"D:\\photos\\", "photos", "photos"},
                        Case{"D:\\photos\\\\.\\", "photos", "photos"},
                        Case{"D:\\", "未知文件", "unknown"},
                        Case{"D:", "未知文件", "unknown"},
                        Case{"", "未知文件", "unknown"},
                        Case{"/", "未知文件", "unknown"},
                        Case{"a\\..", "未知文件", "unknown"},
                        Case{"\\\\server\\share", "未知文件", "unknown"},
                        Case{"\\\\server\\share\\doc.txt", "doc.txt", "doc"},
                        Case{"C:cat.jpg", "cat.jpg", "cat"},
                        Case{"archive.tar.gz", "archive.tar.gz", "archive.tar"},
                        Case{"notes", "notes", "notes"},
                        Case{"x/.profile", ".profile", ".profile"},
                        Case{"report.", "report.", "report"},
                        Case{"cat.jpg.enc", "cat.jpg.enc", "cat.jpg"},
                        Case{"E:\\enc\\.enc", ".enc", ".enc"},
                        Case{"照片/猫.jpg", "猫.jpg", "猫"}};
  for (const Case& c : cases) {
    EXPECT_EQ(path_file_name(c.path), c.name) << c.path;
    EXPECT_EQ(path_file_stem(c.path), c.stem) << c.path;
  }
}

TEST(PathTypeExtension, ReplacesOnlyTheFileNamesExtension) {
  // Only the last component's extension is replaced, or appended when missing. A dot in a folder
  // name such as my.docs is left alone.
  const std::pair<std::string, std::string> cases[] = {
      {"D:\\out\\cat.enc", "D:\\out\\cat.jpg"},
      {"D:\\out\\cat", "D:\\out\\cat.jpg"},
      {"D:\\out\\archive.tar.enc", "D:\\out\\archive.tar.jpg"},
      {"D:\\my.docs\\cat", "D:\\my.docs\\cat.jpg"},
      {"/tmp/my.docs/cat", "/tmp/my.docs/cat.jpg"},
      {"cat.enc", "cat.jpg"},
  };
  for (const auto& [requested, expected] : cases) {
    EXPECT_EQ(with_type_extension(requested, "jpg"), expected) << requested;
  }
}

// The number goes before the last extension only; a dotfile or extensionless name takes it at the
// end.
TEST(PathNumbered, InsertsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_path("/o/cat.enc", 1), "/o/cat (1).enc");
  EXPECT_EQ(numbered_path("/o/cat.jpg.enc", 2), "/o/cat.jpg (2).enc");
  EXPECT_EQ(numbered_path("/o/.profile", 1), "/o/.profile (1)");
  EXPECT_EQ(numbered_path("/my.docs/README", 3), "/my.docs/README (3)");
}

// The system's message for the errno comes first, followed by "(os error N)" with the raw number.
TEST(IoErrorText, SystemMessageThenCode) {
  EXPECT_EQ(io_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(io_error_text(EISDIR), "Is a directory (os error 21)");
  EXPECT_EQ(io_error_text(ENOSPC), "No space left on device (os error 28)");
}

}  // namespace
}  // namespace sealdrop
