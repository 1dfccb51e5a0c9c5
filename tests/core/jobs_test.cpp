// The encryption and decryption jobs on real files in temporary folders. What
// holds for every container format is one table run in each; what only one
// format does is in its own test (strong_jobs_test.cpp for the strong one).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <span>

#include "commands/batch_events.hpp"
#include "services/batch_engine.hpp"
#include "services/single_file.hpp"
#include "test_support.hpp"
#include "utils/container_format.hpp"
#include "utils/file_type.hpp"
#include "utils/strong_container.hpp"
#include "utils/strong_header.hpp"

namespace sealdrop {
namespace {

using namespace test;

constexpr ContainerFormat kFormats[] = {ContainerFormat::compatible, ContainerFormat::strong};

std::string format_name(ContainerFormat format) {
  return format == ContainerFormat::strong ? "strong" : "compatible";
}

// Every format when encrypting; decryption takes none (the inputs here are
// compatible containers).
std::span<const ContainerFormat> formats_of(Direction direction) {
  if (direction == Direction::encrypt) return kFormats;
  return std::span(kFormats).first(1);
}

// The size of the container of a plaintext of `size` bytes, first kept as `name`.
std::uint64_t container_size(ContainerFormat format, std::size_t size, std::string_view name) {
  if (format == ContainerFormat::strong) return strong::container_size(name.size(), size);
  return 32 + 16 * (size / 16);
}

// A strong container as a test makes it: cheap key-derivation parameters (they
// travel in its header), where the jobs' own encryption always takes the default.
Bytes cheap_strong_container(ByteView plaintext, std::string_view password) {
  return strong::encrypt_strong(plaintext, password, "photo.jpg", strong::KdfParams{32, 1, 1})
      .value();
}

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

  // Plaintext of a container of either format, as its cipher reads it whole.
  static Bytes opened(const std::string& path, std::string_view password) {
    const Bytes container = read_file(path);
    if (identify_container(container).format == ContainerFormat::strong) {
      return strong::decrypt_strong(container, password).value().plaintext;
    }
    return decrypt_data(container, normalize_key(password)).value();
  }
  static ContainerFormat format_of(const std::string& path) {
    return identify_container(read_file(path)).format;
  }

  BatchResult batch(Direction direction, std::vector<std::string> inputs, const std::string& folder,
                    std::string_view password = "pw",
                    ContainerFormat format = ContainerFormat::compatible) {
    WindowBatchEvents events(direction, &window_);
    BatchReporter reporter(&events);
    return run_batch(direction, inputs, folder, password, reporter, format);
  }
  BatchResult encrypt(std::vector<std::string> inputs, const std::string& folder,
                      ContainerFormat format = ContainerFormat::compatible) {
    return batch(Direction::encrypt, std::move(inputs), folder, "pw", format);
  }
  // Both folders empty again, for the next format or case.
  void empty_folders() {
    for (const std::string& folder : {in_dir(), out_dir()}) {
      fs::remove_all(folder);
      fs::create_directory(folder);
    }
  }
  BatchResult decrypt(std::vector<std::string> inputs, const std::string& folder,
                      std::string_view password = "pw") {
    return batch(Direction::decrypt, std::move(inputs), folder, password);
  }
  // What an input holds for `direction` when its plaintext is `content`.
  static Bytes input_for(Direction direction, ByteView content) {
    return direction == Direction::encrypt ? Bytes(content.begin(), content.end())
                                           : container_of(content, "pw");
  }
  // The plaintext an output of `direction` carries; an encrypted one must be in `format`.
  static Bytes plaintext_of(Direction direction, const std::string& output,
                            ContainerFormat format = ContainerFormat::compatible) {
    if (direction == Direction::decrypt) return read_file(output);
    EXPECT_EQ(format_of(output), format) << output;
    return opened(output, "pw");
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
  // Sizes around the block, the strong container's 64 KiB chunk and the 1 MiB reading chunk.
  const std::size_t sizes[] = {
      0, 15, 16, 17, (64u << 10) - 1, (64u << 10), (1u << 20) - 1, (1u << 20), (3u << 20) + 5};
  std::vector<std::string> inputs;
  for (std::size_t size : sizes) {
    inputs.push_back(in("f" + std::to_string(size) + ".bin"));
    write_file(inputs.back(), jpeg_content(size));
  }
  for (const ContainerFormat format : kFormats) {
    SCOPED_TRACE(format_name(format));
    fs::remove_all(out_dir());
    fs::create_directory(out_dir());
    window_.clear();
    const BatchResult batch = encrypt(inputs, out_dir(), format);
    ASSERT_EQ(batch.success_count, std::size(sizes));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      const FileResult& result = batch.results[i];
      const std::string name = "f" + std::to_string(sizes[i]) + ".bin";
      EXPECT_EQ(result.output_path, out("f" + std::to_string(sizes[i]) + ".enc"));
      EXPECT_EQ(result.message, "加密成功");
      EXPECT_EQ(format_of(result.output_path), format);
      EXPECT_EQ(fs::file_size(result.output_path), container_size(format, sizes[i], name));
      EXPECT_EQ(opened(result.output_path, "pw"), jpeg_content(sizes[i])) << sizes[i];
    }
    const auto events = processing_events();
    ASSERT_EQ(events.size(), std::size(sizes));
    EXPECT_EQ(events[1].payload.dump(),
              R"({"current":2,"total":9,"file_name":"f15.bin","status":"processing"})");
    EXPECT_EQ(list_dir(out_dir()).size(), std::size(sizes));  // no temporary file left
  }
}

// A failing file is recorded and the batch goes on; an encrypted row keeps
// the output path it would have had, a decrypted one has none.
TEST_F(Jobs, BatchFailuresCarryTheirMessageAndOutputPath) {
  struct Case {
    Direction direction;
    std::string input;
    std::optional<Bytes> content;  // written to `input` first, when there is one
    std::string folder;
    std::string output;
    std::string message;
    std::string file_name;  // in the input's "processing" event
  };
  const std::string missing_folder = dir_ / "absent";
  write_file(in("ok.txt"), bytes_of("hello"));
  const Case cases[] = {
      {Direction::encrypt, in("missing.txt"), std::nullopt, out_dir(), out("missing.enc"),
       "打开文件失败: No such file or directory (os error 2)", "missing.txt"},
      {Direction::encrypt, in_dir(), std::nullopt, out_dir(), out("in.enc"),
       "打开文件失败: Is a directory (os error 21)", "in"},
      {Direction::encrypt, "D:\\", std::nullopt, out_dir(), out("unknown.enc"),
       "打开文件失败: No such file or directory (os error 2)", "未知文件"},
      {Direction::encrypt, in("ok.txt"), std::nullopt, missing_folder, missing_folder + "/ok.enc",
       "写入文件失败: No such file or directory (os error 2)", "ok.txt"},
      {Direction::decrypt, in("short.enc"), Bytes(10), out_dir(), "", "解密失败: Data too short",
       "short.enc"},
      {Direction::decrypt, in("empty-file.enc"), Bytes{}, out_dir(), "", "解密失败: Data too short",
       "empty-file.enc"},
      {Direction::decrypt, in("odd.enc"), Bytes(17), out_dir(), "",
       "解密失败: Invalid ciphertext length", "odd.enc"},
      {Direction::decrypt, in("iv-only.enc"), Bytes(16), out_dir(), "", "解密失败: 数据为空",
       "iv-only.enc"},
      {Direction::decrypt, in("wrong.enc"), wrong_password_container(jpeg_content(3 << 20), "pw"),
       out_dir(), "", "解密失败: 密钥错误或数据损坏", "wrong.enc"},
      {Direction::decrypt, in("missing.enc"), std::nullopt, out_dir(), "",
       "打开文件失败: No such file or directory (os error 2)", "missing.enc"},
      {Direction::decrypt, in_dir(), std::nullopt, out_dir(), "",
       "打开文件失败: Is a directory (os error 21)", "in"},
  };
  for (const Case& c : cases) {
    if (c.content) write_file(c.input, *c.content);
  }
  for (const Case& c : cases) {
    for (const ContainerFormat format : formats_of(c.direction)) {
      SCOPED_TRACE(c.input + " " + format_name(format));
      const BatchResult result = batch(c.direction, {c.input}, c.folder, "wrong", format);
      ASSERT_EQ(result.fail_count, 1u);
      EXPECT_EQ(result.results[0].input_path, c.input);
      EXPECT_EQ(result.results[0].output_path, c.output);
      EXPECT_EQ(result.results[0].message, c.message);
      EXPECT_EQ(processing_events().back().payload["file_name"], c.file_name);
    }
  }
  EXPECT_TRUE(list_dir(out_dir()).empty());
}

// Encrypted outputs are named by the input's stem; decrypted ones by the stem
// and the type sniffed from the content.
TEST_F(Jobs, BatchNamesOutputs) {
  struct Case {
    Direction direction;
    std::string input;
    Bytes content;  // the plaintext
    std::string output;
    std::string message;
  };
  const Bytes jpeg = jpeg_content((2 << 20) + 3);
  const Bytes text = bytes_of("plain ascii text\n");
  // Its root element lies far past the first bytes, yet within the sniffing's window.
  const Bytes drawing = bytes_of("<!--" + std::string(60 << 10, ' ') + "--><svg/>");
  const Case cases[] = {
      {Direction::encrypt, "README", bytes_of("README"), "README.enc", "加密成功"},
      {Direction::encrypt, ".profile", bytes_of(".profile"), ".profile.enc", "加密成功"},
      {Direction::encrypt, "archive.tar.gz", bytes_of("gz"), "archive.tar.enc", "加密成功"},
      {Direction::decrypt, "cat.enc", jpeg, "cat.jpg", "解密成功 (jpg 文件)"},
      {Direction::decrypt, "cat.jpg.enc", jpeg, "cat.jpg.jpg", "解密成功 (jpg 文件)"},
      {Direction::decrypt, ".enc", jpeg, ".enc.jpg", "解密成功 (jpg 文件)"},
      {Direction::decrypt, "note.enc", text, "note.txt", "解密成功 (txt 文件)"},
      {Direction::decrypt, "drawing.enc", drawing, "drawing.svg", "解密成功 (svg 文件)"},
      {Direction::decrypt, "empty.enc", Bytes{}, "empty.bin", "解密成功 (bin 文件)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    write_file(in(c.input), input_for(c.direction, c.content));
    const BatchResult result = batch(c.direction, {in(c.input)}, out_dir());
    ASSERT_EQ(result.success_count, 1u) << result.results[0].message;
    EXPECT_EQ(result.results[0].output_path, out(c.output));
    EXPECT_EQ(result.results[0].message, c.message);
    EXPECT_EQ(plaintext_of(c.direction, out(c.output)), c.content);
  }
  EXPECT_EQ(list_dir(out_dir()).size(), std::size(cases));  // no temporary file left
}

// Two inputs that would give one name: the batch's own outputs are never
// replaced; earlier files of the name are, under the default policy.
TEST_F(Jobs, SameNameTwiceInABatchGetsANumberedName) {
  struct Case {
    Direction direction;
    std::vector<std::pair<std::string, Bytes>> inputs;   // name in "in", plaintext
    std::vector<std::pair<std::string, Bytes>> earlier;  // in "out", from before the batch
    std::vector<std::string> outputs;
    std::vector<std::string> kept;  // earlier files left as they were
  };
  const Case cases[] = {
      {Direction::encrypt,
       {{"cat.jpg", bytes_of("jpeg")}, {"cat.png", bytes_of("png")}, {"cat.jpg", bytes_of("jpeg")}},
       {{"cat.enc", bytes_of("from before the batch")}, {"cat (1).enc", bytes_of("also")}},
       {"cat.enc", "cat (2).enc", "cat (3).enc"},
       {"cat (1).enc"}},
      {Direction::decrypt,
       {{"a/x.enc", jpeg_content(100)}, {"b/x.enc", jpeg_content(200)}},
       {{"x.jpg", bytes_of("from before the batch")}},
       {"x.jpg", "x (1).jpg"},
       {}},
  };
  for (const Case& c : cases) {
    for (const ContainerFormat format : formats_of(c.direction)) {
      SCOPED_TRACE(c.outputs[0] + " " + format_name(format));
      empty_folders();
      std::vector<std::string> inputs;
      for (const auto& [name, plaintext] : c.inputs) {
        inputs.push_back(in(name));
        fs::create_directories(fs::path(inputs.back()).parent_path());
        write_file(inputs.back(), input_for(c.direction, plaintext));
      }
      for (const auto& [name, content] : c.earlier) write_file(out(name), content);

      const BatchResult result = batch(c.direction, inputs, out_dir(), "pw", format);
      ASSERT_EQ(result.success_count, inputs.size());
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(result.results[i].output_path, out(c.outputs[i]));
        EXPECT_EQ(plaintext_of(c.direction, out(c.outputs[i]), format), c.inputs[i].second);
      }
      for (const auto& [name, content] : c.earlier) {
        if (std::ranges::find(c.kept, name) != c.kept.end()) {
          EXPECT_EQ(read_file(out(name)), content) << name;
        }
      }
    }
  }
}

// Without an output folder each output lands beside its own input, under the
// same rules.
TEST_F(Jobs, WithoutAFolderOutputsGoBesideTheirInputs) {
  struct Case {
    Direction direction;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
  };
  const Case cases[] = {
      {Direction::encrypt,
       {"a/x.txt", "b/x.txt", "b/x.jpg"},
       {"a/x.enc", "b/x.enc", "b/x (1).enc"}},
      {Direction::decrypt,
       {"a/x.enc", "b/x.enc", "b/x.dat"},
       {"a/x.txt", "b/x.txt", "b/x (1).txt"}},
  };
  for (const Case& c : cases) {
    for (const ContainerFormat format : formats_of(c.direction)) {
      SCOPED_TRACE(c.outputs[0] + " " + format_name(format));
      TempDir dir;
      fs::create_directory(dir / "a");
      fs::create_directory(dir / "b");
      std::vector<std::string> inputs;
      for (const std::string& name : c.inputs) {
        inputs.push_back(dir / name);
        write_file(inputs.back(), input_for(c.direction, bytes_of(name)));
      }
      const BatchResult result = batch(c.direction, inputs, "", "pw", format);
      ASSERT_EQ(result.success_count, inputs.size()) << result.results[0].message;
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(result.results[i].output_path, dir / c.outputs[i]);
        EXPECT_EQ(plaintext_of(c.direction, dir / c.outputs[i], format), bytes_of(c.inputs[i]));
      }
    }
  }
}

// An output never replaces an input of its batch, read or not, in either
// direction: it takes the next free number. The earlier file stays as it was.
TEST_F(Jobs, OutputsNeverReplaceTheBatchsOwnInputs) {
  struct Case {
    Direction direction;
    std::vector<std::pair<std::string, Bytes>> inputs;  // name in "in", plaintext
    std::vector<std::string> outputs;                   // in "in"
  };
  const Bytes big = jpeg_content((3 << 20) + 5);
  const Case cases[] = {
      // data.* as a shell expands it, with an older backup among the inputs.
      {Direction::encrypt,
       {{"data.csv", bytes_of("a,b\n")}, {"data.db", big}, {"data.enc", bytes_of("old backup")}},
       {"data (1).enc", "data (2).enc", "data (3).enc"}},
      {Direction::encrypt,
       {{"a.txt", bytes_of("a")}, {"big.txt", big}, {"a.enc", bytes_of("old a")}},
       {"a (1).enc", "big.enc", "a (2).enc"}},
      {Direction::encrypt, {{"cat.jpg.enc", big}}, {"cat.jpg (1).enc"}},
      {Direction::decrypt,
       {{"x.enc", bytes_of("text of x\n")},
        {"x.txt", bytes_of("text in a container named x.txt\n")}},
       {"x (1).txt", "x (2).txt"}},
      {Direction::decrypt, {{"note.txt", bytes_of("its own name\n")}}, {"note (1).txt"}},
  };
  for (const Case& c : cases) {
    for (const ContainerFormat format : formats_of(c.direction)) {
      SCOPED_TRACE(c.outputs[0] + " " + format_name(format));
      empty_folders();
      std::vector<std::string> inputs;
      std::vector<Bytes> contents;
      for (const auto& [name, plaintext] : c.inputs) {
        inputs.push_back(in(name));
        contents.push_back(input_for(c.direction, plaintext));
        write_file(inputs.back(), contents.back());
      }
      const BatchResult result = batch(c.direction, inputs, in_dir(), "pw", format);
      ASSERT_EQ(result.success_count, inputs.size()) << result.results[0].message;
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(result.results[i].output_path, in(c.outputs[i]));
        EXPECT_EQ(plaintext_of(c.direction, in(c.outputs[i]), format), c.inputs[i].second) << i;
        EXPECT_EQ(read_file(inputs[i]), contents[i]) << "input " << i << " was replaced";
      }
      EXPECT_EQ(list_dir(in_dir()).size(), 2 * inputs.size());
    }
  }
}

// Under "skip", or with no one to ask, a file whose name was taken before the
// batch is settled in its turn before a byte of it is read.
TEST_F(Jobs, ATakenNameSettlesALargeFileUnread) {
  const Bytes big = jpeg_content(3 << 20);
  write_file(in("big.txt"), big);
  write_file(in("small.txt"), bytes_of("small"));
  const std::vector<std::string> inputs{in("big.txt"), in("small.txt")};
  struct Case {
    ConflictPolicy policy;
    std::string message;
    bool skipped;
  };
  const Case cases[] = {{ConflictPolicy::skip, "已跳过: 文件已存在", true},
                        {ConflictPolicy::refuse, "写入文件失败: 文件已存在", false}};
  for (const ContainerFormat format : kFormats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message + " " + format_name(format));
      fs::remove_all(out_dir());
      fs::create_directory(out_dir());
      write_file(out("big.enc"), bytes_of("earlier"));
      RecordingWindow window;
      WindowBatchEvents events(Direction::encrypt, &window);
      BatchReporter reporter(&events);
      const BatchResult result =
          run_batch(Direction::encrypt, inputs, out_dir(), "pw", reporter, format, 0, {c.policy});
      EXPECT_FALSE(result.results[0].success);
      EXPECT_EQ(result.results[0].skipped, c.skipped);
      EXPECT_EQ(result.results[0].message, c.message);
      EXPECT_EQ(result.results[0].output_path, out("big.enc"));
      EXPECT_TRUE(result.results[1].success) << result.results[1].message;
      EXPECT_EQ(format_of(out("small.enc")), format);
      EXPECT_EQ(read_file(out("big.enc")), bytes_of("earlier"));
      EXPECT_EQ(list_dir(out_dir()), (std::vector<std::string>{"big.enc", "small.enc"}));
      Json last_count;
      for (const Event& event : window.events()) {
        if (event.name == "encrypt-bytes") last_count = event.payload;
      }
      EXPECT_EQ(last_count["done_bytes"], 5) << "the large file was read";
      EXPECT_EQ(last_count["total_bytes"], big.size() + 5);
    }
  }
}

TEST_F(Jobs, OutputsGetThePermissionsOfAPlainCreate) {
  for (const ContainerFormat format : kFormats) {
    SCOPED_TRACE(format_name(format));
    empty_folders();
    write_file(in("a.txt"), bytes_of("a"));
    write_file(out("b.enc"), bytes_of("old"));
    fs::permissions(out("b.enc"), fs::perms::owner_read | fs::perms::owner_write);
    write_file(in("b.txt"), bytes_of("b"));

    write_file(out("c.enc"), bytes_of("old"));
    fs::permissions(out("c.enc"), fs::perms::owner_read);
    write_file(in("c.txt"), bytes_of("c"));

    const mode_t previous = ::umask(027);
    const BatchResult batch = encrypt({in("a.txt"), in("b.txt"), in("c.txt")}, out_dir(), format);
    ::umask(previous);
    ASSERT_TRUE(batch.results[0].success && batch.results[1].success);
    EXPECT_EQ(format_of(out("a.enc")), format);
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
}

TEST_F(Jobs, EncryptOneFileUsesThePathAsGiven) {
  write_file(in("cat.jpg"), jpeg_content());
  for (const ContainerFormat format : kFormats) {
    SCOPED_TRACE(format_name(format));
    EXPECT_EQ(encrypt_one_file(in("cat.jpg"), out("cat"), "pw", format), "加密成功: " + out("cat"));
    EXPECT_EQ(format_of(out("cat")), format);
    EXPECT_EQ(opened(out("cat"), "pw"), jpeg_content());

    const auto missing = encrypt_one_file(in("none"), out("x"), "pw", format);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
    const auto no_folder = encrypt_one_file(in("cat.jpg"), dir_ / "absent/x", "pw", format);
    EXPECT_EQ(no_folder.error(), "No such file or directory (os error 2)");
  }
}

// Either container shows a wrong password before its output is staged, each
// with its own text.
TEST_F(Jobs, WrongPasswordFailsBeforeTheOutputFolderIsTouched) {
  struct Case {
    ContainerFormat format;
    Bytes wrong;  // opens under "right" only
    Bytes right;  // opens under "wrong"
    std::string message;
  };
  const Case cases[] = {
      {ContainerFormat::compatible, wrong_password_container(jpeg_content()),
       container_of(jpeg_content(), "wrong"), "解密失败: 密钥错误或数据损坏"},
      {ContainerFormat::strong, cheap_strong_container(jpeg_content(), "right"),
       cheap_strong_container(jpeg_content(), "wrong"), "解密失败: 密码错误或文件头已损坏"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(format_name(c.format));
    write_file(in("wrong.enc"), c.wrong);
    write_file(in("right.enc"), c.right);
    const BatchResult batch = decrypt({in("wrong.enc"), in("right.enc")}, dir_ / "absent", "wrong");
    EXPECT_EQ(batch.results[0].message, c.message);
    EXPECT_EQ(batch.results[1].message, "写入文件失败: No such file or directory (os error 2)");
    EXPECT_EQ(batch.results[1].output_path, "");
  }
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
