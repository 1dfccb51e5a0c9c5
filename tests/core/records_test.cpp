#include <gtest/gtest.h>

#include <cerrno>

#include "services/io_error.hpp"
#include "services/paths.hpp"
#include "services/records.hpp"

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

TEST(RecordJson, BatchResultKeepsCountsAndOrder) {
  BatchResult batch;
  batch.add({"a", "o/a.enc", true, "加密成功"});
  batch.add({"b", "", false, "打开文件失败: x"});
  batch.add({"c", "o/c.enc", false, "已跳过: 文件已存在", true});
  EXPECT_EQ(Json(batch).dump(),
            R"({"success_count":1,"fail_count":1,"skip_count":1,"results":[)"
            R"({"input_path":"a","output_path":"o/a.enc","success":true,"message":"加密成功",)"
            R"("skipped":false},)"
            R"({"input_path":"b","output_path":"","success":false,"message":"打开文件失败: x",)"
            R"("skipped":false},)"
            R"({"input_path":"c","output_path":"o/c.enc","success":false,)"
            R"("message":"已跳过: 文件已存在","skipped":true}]})");
  EXPECT_EQ(Json(BatchResult{}).dump(),
            R"({"success_count":0,"fail_count":0,"skip_count":0,"results":[]})");
}

TEST(RecordJson, DecryptResultKeysInOrder) {
  const Json json = DecryptResult{"解密成功: D:\\out\\cat.jpg", "jpg"};
  EXPECT_EQ(json.dump(), R"({"message":"解密成功: D:\\out\\cat.jpg","file_type":"jpg"})");
}

TEST(PathNames, NameAndStemOfInputPaths) {
  struct Case {
    std::string path;
    std::string name;
    std::string stem;
  };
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

TEST(PathNumbered, InsertsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_path("/o/cat.enc", 1), "/o/cat (1).enc");
  EXPECT_EQ(numbered_path("/o/cat.jpg.enc", 2), "/o/cat.jpg (2).enc");
  EXPECT_EQ(numbered_path("/o/.profile", 1), "/o/.profile (1)");
  EXPECT_EQ(numbered_path("/my.docs/README", 3), "/my.docs/README (3)");
}

TEST(IoErrorText, SystemMessageThenCode) {
  EXPECT_EQ(io_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(io_error_text(EISDIR), "Is a directory (os error 21)");
  EXPECT_EQ(io_error_text(ENOSPC), "No space left on device (os error 28)");
}

}  // namespace
}  // namespace sealdrop
