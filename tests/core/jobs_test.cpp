// The encryption and decryption jobs on real files in temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/batch_engine.hpp"
#include "services/single_file.hpp"
#include "test_support.hpp"
#include "utils/file_type.hpp"

namespace sealdrop {
namespace {

using namespace test;

class Jobs : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(in_dir());
    fs::create_directory(out_dir());
  }
  std::string in(std::string_view name) const { return (dir_.path() / "in" / name).string(); }
  std::string out(std::string_view name) const { return (dir_.path() / "out" / name).string(); }
  std::string in_dir() const { return dir_ / "in"; }
  std::string out_dir() const { return dir_ / "out"; }

  // Plaintext of a container, as the cipher reads it whole.
  static Bytes opened(const std::string& path, std::string_view password) {
    return decrypt_data(read_file(path), normalize_key(password)).value();
  }

  // A container that the wrong password does not open by chance (valid
  // padding after a wrong key happens once in 256).
  static Bytes wrong_password_container(ByteView plaintext) {
    for (;;) {
      Bytes container = container_of(plaintext, "right");
      if (!decrypt_data(container, normalize_key("wrong"))) return container;
    }
  }

  BatchResult encrypt(std::vector<std::string> inputs, const std::string& folder) {
    BatchReporter reporter(Direction::encrypt, &window_);
    return run_batch(Direction::encrypt, inputs, folder, "pw", reporter);
  }
  BatchResult decrypt(std::vector<std::string> inputs, const std::string& folder,
                      std::string_view password = "pw") {
    BatchReporter reporter(Direction::decrypt, &window_);
    return run_batch(Direction::decrypt, inputs, folder, password, reporter);
  }

  // The per-input events, without "starting", "complete" and the byte counts.
  std::vector<Event> processing_events() const {
    std::vector<Event> found;
    for (Event& event : window_.progress_events()) {
      if (event.payload["status"] == "processing") found.push_back(std::move(event));
    }
    return found;
  }

  TempDir dir_;
  RecordingWindow window_;
};

TEST_F(Jobs, EncryptBatchWritesContainersAcrossChunkBoundaries) {
  // Sizes around the block and around the 1 MiB reading chunk.
  const std::size_t sizes[] = {0, 15, 16, 17, (1u << 20) - 1, (1u << 20), (3u << 20) + 5};
  std::vector<std::string> inputs;
  for (std::size_t size : sizes) {
    inputs.push_back(in("f" + std::to_string(size) + ".bin"));
    write_file(inputs.back(), jpeg_content(size));
  }
  const BatchResult batch = encrypt(inputs, out_dir());
  ASSERT_EQ(batch.success_count, std::size(sizes));
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const FileResult& result = batch.results[i];
    EXPECT_EQ(result.output_path, out("f" + std::to_string(sizes[i]) + ".enc"));
    EXPECT_EQ(result.message, "加密成功");
    EXPECT_EQ(fs::file_size(result.output_path), 32 + 16 * (sizes[i] / 16));
    EXPECT_EQ(opened(result.output_path, "pw"), jpeg_content(sizes[i])) << sizes[i];
  }
  const auto events = processing_events();
  ASSERT_EQ(events.size(), std::size(sizes));
  EXPECT_EQ(events[1].payload.dump(),
            R"({"current":2,"total":7,"file_name":"f15.bin","status":"processing"})");
  EXPECT_EQ(list_dir(out_dir()).size(), std::size(sizes));  // no temporary file left
}

TEST_F(Jobs, EncryptBatchFailuresKeepTheirOutputPath) {
  struct Case {
    std::string input;
    std::string folder;
    std::string output;
    std::string message;
  };
  const std::string missing_folder = dir_ / "absent";
  write_file(in("ok.txt"), bytes_of("hello"));
  const Case cases[] = {
      {in("missing.txt"), out_dir(), out("missing.enc"),
       "打开文件失败: No such file or directory (os error 2)"},
      {in_dir(), out_dir(), out("in.enc"), "打开文件失败: Is a directory (os error 21)"},
      {"D:\\", out_dir(), out("unknown.enc"),
       "打开文件失败: No such file or directory (os error 2)"},
      {in("ok.txt"), missing_folder, missing_folder + "/ok.enc",
       "写入文件失败: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    const BatchResult batch = encrypt({c.input}, c.folder);
    ASSERT_EQ(batch.fail_count, 1u) << c.input;
    EXPECT_EQ(batch.results[0].input_path, c.input);
    EXPECT_EQ(batch.results[0].output_path, c.output);
    EXPECT_EQ(batch.results[0].message, c.message);
  }
  EXPECT_TRUE(list_dir(out_dir()).empty());
  EXPECT_EQ(processing_events().back().payload["file_name"], "ok.txt");
  EXPECT_EQ(processing_events()[2].payload["file_name"], "未知文件");
}

TEST_F(Jobs, EncryptBatchNamesOutputsByStem) {
  const std::pair<std::string, std::string> cases[] = {{"README", "README.enc"},
                                                       {".profile", ".profile.enc"},
                                                       {"archive.tar.gz", "archive.tar.enc"}};
  for (const auto& [name, output] : cases) {
    write_file(in(name), bytes_of(name));
    const BatchResult batch = encrypt({in(name)}, out_dir());
    EXPECT_EQ(batch.results[0].output_path, out(output));
    EXPECT_EQ(opened(out(output), "pw"), bytes_of(name));
  }
}

TEST_F(Jobs, SameStemTwiceInABatchGetsANumberedName) {
  write_file(in("cat.jpg"), bytes_of("jpeg"));
  write_file(in("cat.png"), bytes_of("png"));
  write_file(out("cat.enc"), bytes_of("from before the batch"));
  write_file(out("cat (1).enc"), bytes_of("also from before"));

  const BatchResult batch = encrypt({in("cat.jpg"), in("cat.png"), in("cat.jpg")}, out_dir());
  ASSERT_EQ(batch.success_count, 3u);
  // An earlier file of the name is replaced; the batch's own outputs are not.
  EXPECT_EQ(batch.results[0].output_path, out("cat.enc"));
  EXPECT_EQ(batch.results[1].output_path, out("cat (2).enc"));
  EXPECT_EQ(batch.results[2].output_path, out("cat (3).enc"));
  EXPECT_EQ(opened(out("cat.enc"), "pw"), bytes_of("jpeg"));
  EXPECT_EQ(opened(out("cat (2).enc"), "pw"), bytes_of("png"));
  EXPECT_EQ(read_file(out("cat (1).enc")), bytes_of("also from before"));
}

TEST_F(Jobs, InputThatNamesItsOwnOutputIsReplacedByItsContainer) {
  const Bytes content = jpeg_content(3 << 20);
  write_file(in("cat.jpg.enc"), content);
  const BatchResult batch = encrypt({in("cat.jpg.enc")}, in_dir());
  ASSERT_EQ(batch.success_count, 1u) << batch.results[0].message;
  EXPECT_EQ(batch.results[0].output_path, in("cat.jpg.enc"));
  EXPECT_EQ(opened(in("cat.jpg.enc"), "pw"), content);
  EXPECT_EQ(list_dir(in_dir()), std::vector<std::string>{"cat.jpg.enc"});
}

TEST_F(Jobs, OutputsGetThePermissionsOfAPlainCreate) {
  write_file(in("a.txt"), bytes_of("a"));
  write_file(out("b.enc"), bytes_of("old"));
  fs::permissions(out("b.enc"), fs::perms::owner_read | fs::perms::owner_write);
  write_file(in("b.txt"), bytes_of("b"));

  write_file(out("c.enc"), bytes_of("old"));
  fs::permissions(out("c.enc"), fs::perms::owner_read);
  write_file(in("c.txt"), bytes_of("c"));

  const mode_t previous = ::umask(027);
  const BatchResult batch = encrypt({in("a.txt"), in("b.txt"), in("c.txt")}, out_dir());
  ::umask(previous);
  ASSERT_TRUE(batch.results[0].success && batch.results[1].success);
  struct stat info {};
  ASSERT_EQ(::stat(out("a.enc").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // new: 0666 less the umask
  ASSERT_EQ(::stat(out("b.enc").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);  // replaced: keeps its own
  // Read-only: replaced only by a caller a plain write would let through (root).
  ASSERT_EQ(::stat(out("c.enc").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0400u);
  if (::geteuid() == 0) {
    EXPECT_EQ(batch.results[2].message, "加密成功");
    EXPECT_EQ(opened(out("c.enc"), "pw"), bytes_of("c"));
  } else {
    EXPECT_EQ(batch.results[2].message, "写入文件失败: Permission denied (os error 13)");
    EXPECT_EQ(read_file(out("c.enc")), bytes_of("old"));
  }
}

TEST_F(Jobs, EncryptOneFileUsesThePathAsGiven) {
  write_file(in("cat.jpg"), jpeg_content());
  EXPECT_EQ(encrypt_one_file(in("cat.jpg"), out("cat"), "pw"), "加密成功: " + out("cat"));
  EXPECT_EQ(opened(out("cat"), "pw"), jpeg_content());

  const auto missing = encrypt_one_file(in("none"), out("x"), "pw");
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  const auto no_folder = encrypt_one_file(in("cat.jpg"), dir_ / "absent/x", "pw");
  EXPECT_EQ(no_folder.error(), "No such file or directory (os error 2)");
}

TEST_F(Jobs, DecryptBatchNamesOutputsByContentType) {
  const Bytes jpeg = jpeg_content((2 << 20) + 3);
  const Bytes text = bytes_of("plain ascii text\n");
  const std::pair<std::string, Bytes> inputs[] = {{"cat.enc", jpeg},
                                                  {"cat.jpg.enc", jpeg},
                                                  {".enc", jpeg},
                                                  {"note.enc", text},
                                                  {"empty.enc", {}}};
  std::vector<std::string> paths;
  for (const auto& [name, content] : inputs) {
    paths.push_back(in(name));
    write_file(paths.back(), container_of(content, "pw"));
  }
  const BatchResult batch = decrypt(paths, out_dir());
  ASSERT_EQ(batch.success_count, std::size(inputs));
  const std::pair<std::string, std::string> expected[] = {{"cat.jpg", "解密成功 (jpg 文件)"},
                                                          {"cat.jpg.jpg", "解密成功 (jpg 文件)"},
                                                          {".enc.jpg", "解密成功 (jpg 文件)"},
                                                          {"note.txt", "解密成功 (txt 文件)"},
                                                          {"empty.bin", "解密成功 (bin 文件)"}};
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    EXPECT_EQ(batch.results[i].output_path, out(expected[i].first));
    EXPECT_EQ(batch.results[i].message, expected[i].second);
    EXPECT_EQ(read_file(out(expected[i].first)), inputs[i].second);
  }
  EXPECT_EQ(list_dir(out_dir()).size(), std::size(inputs));
}

TEST_F(Jobs, DecryptBatchFailuresHaveNoOutputPath) {
  struct Case {
    std::string name;
    Bytes content;
    std::string message;
  };
  const Case cases[] = {
      {"short.enc", Bytes(10), "解密失败: Data too short"},
      {"empty-file.enc", Bytes{}, "解密失败: Data too short"},
      {"odd.enc", Bytes(17), "解密失败: Invalid ciphertext length"},
      {"iv-only.enc", Bytes(16), "解密失败: 数据为空"},
      {"wrong.enc", wrong_password_container(jpeg_content(3 << 20)),
       "解密失败: 密钥错误或数据损坏"},
  };
  for (const Case& c : cases) write_file(in(c.name), c.content);
  for (const Case& c : cases) {
    const BatchResult batch = decrypt({in(c.name)}, out_dir(), "wrong");
    ASSERT_EQ(batch.fail_count, 1u);
    EXPECT_EQ(batch.results[0].output_path, "");
    EXPECT_EQ(batch.results[0].message, c.message) << c.name;
  }
  const std::pair<std::string, std::string> io_cases[] = {
      {in("missing.enc"), "打开文件失败: No such file or directory (os error 2)"},
      {in_dir(), "打开文件失败: Is a directory (os error 21)"}};
  for (const auto& [path, message] : io_cases) {
    EXPECT_EQ(decrypt({path}, out_dir()).results[0].message, message);
  }
  EXPECT_TRUE(list_dir(out_dir()).empty());
}

TEST_F(Jobs, WrongPasswordFailsBeforeTheOutputFolderIsTouched) {
  write_file(in("wrong.enc"), wrong_password_container(jpeg_content()));
  write_file(in("right.enc"), container_of(jpeg_content(), "wrong"));
  const BatchResult batch = decrypt({in("wrong.enc"), in("right.enc")}, dir_ / "absent", "wrong");
  EXPECT_EQ(batch.results[0].message, "解密失败: 密钥错误或数据损坏");
  EXPECT_EQ(batch.results[1].message, "写入文件失败: No such file or directory (os error 2)");
  EXPECT_EQ(batch.results[1].output_path, "");
}

TEST_F(Jobs, DecryptBatchSameStemTwiceGetsANumberedName) {
  fs::create_directory(in("a"));
  fs::create_directory(in("b"));
  write_file(in("a/x.enc"), container_of(jpeg_content(100), "pw"));
  write_file(in("b/x.enc"), container_of(jpeg_content(200), "pw"));
  const BatchResult batch = decrypt({in("a/x.enc"), in("b/x.enc")}, out_dir());
  ASSERT_EQ(batch.success_count, 2u);
  EXPECT_EQ(batch.results[1].output_path, out("x (1).jpg"));
  EXPECT_EQ(read_file(out("x.jpg")), jpeg_content(100));
  EXPECT_EQ(read_file(out("x (1).jpg")), jpeg_content(200));
}

TEST_F(Jobs, DecryptOneFileReplacesTheExtensionOfTheRequestedName) {
  write_file(in("cat.enc"), container_of(jpeg_content(), "pw"));
  fs::create_directory(out("my.docs"));
  const std::pair<std::string, std::string> cases[] = {
      {out("cat.enc"), out("cat.jpg")},
      {out("cat2"), out("cat2.jpg")},
      {out("archive.tar.enc"), out("archive.tar.jpg")},
      {out("my.docs/cat"), out("my.docs/cat.jpg")}};
  for (const auto& [requested, written] : cases) {
    const auto result = decrypt_one_file(in("cat.enc"), requested, "pw");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(Json(*result).dump(), Json(DecryptResult{"解密成功: " + written, "jpg"}).dump());
    EXPECT_EQ(read_file(written), jpeg_content());
  }
  write_file(in("wrong.enc"), wrong_password_container(jpeg_content()));
  EXPECT_EQ(decrypt_one_file(in("wrong.enc"), out("w.enc"), "wrong").error(),
            "解密失败: 密钥错误或数据损坏");
  EXPECT_EQ(decrypt_one_file(in("nothing.enc"), out("w.enc"), "pw").error(),
            "No such file or directory (os error 2)");
  write_file(in("short.enc"), Bytes(10));
  EXPECT_EQ(decrypt_one_file(in("short.enc"), out("w.enc"), "pw").error(), "Data too short");
  EXPECT_FALSE(fs::exists(out("w.jpg")) || fs::exists(out("w.bin")));
}

}  // namespace
}  // namespace sealdrop
