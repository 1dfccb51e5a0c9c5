// The strong container through the file jobs: batches and single files in
// both formats, restored names, damaged containers, and the compatible
// container beside it.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "commands/batch_events.hpp"
#include "services/batch_engine.hpp"
#include "services/output_folder.hpp"
#include "services/paths.hpp"
#include "services/single_file.hpp"
#include "support/bytes_util.hpp"
#include "test_support.hpp"
#include "utils/container_format.hpp"
#include "utils/strong_container.hpp"
#include "utils/strong_gcm.hpp"
#include "utils/strong_header.hpp"
#include "utils/strong_keys.hpp"

namespace sealdrop {
namespace {

using namespace test;
namespace st = strong;

constexpr std::string_view kPassword = "口令 strong";
// Containers made by the tests themselves take cheap parameters (they travel
// in the header); the jobs' own encryption always takes the default.
constexpr st::KdfParams kCheapKdf{32, 1, 1};

Bytes strong_container(ByteView plaintext, std::string_view name,
                       std::string_view password = kPassword) {
  return st::encrypt_strong(plaintext, password, name, kCheapKdf).value();
}

bool starts_with_magic(ByteView bytes) {
  return identify_container(bytes).strong_magic;
}

// Byte i is i mod 251: no two chunks alike.
Bytes pattern(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i % 251);
  return out;
}

class StrongJobs : public testing::Test {
 protected:
  StrongJobs() {
    fs::create_directory(dir_ / "in");
    fs::create_directory(dir_ / "out");
  }
  std::string in(std::string_view name) const { return dir_ / ("in/" + std::string(name)); }
  std::string out(std::string_view name) const { return dir_ / ("out/" + std::string(name)); }
  std::string out_dir() const { return dir_ / "out"; }

  BatchResult encrypt(std::vector<std::string> inputs, ContainerFormat format) {
    WindowBatchEvents events(Direction::encrypt, &window_);
    BatchReporter reporter(&events);
    return run_batch(Direction::encrypt, inputs, out_dir(), kPassword, reporter, format);
  }
  BatchResult decrypt(std::vector<std::string> inputs, std::string_view password = kPassword) {
    WindowBatchEvents events(Direction::decrypt, &window_);
    BatchReporter reporter(&events);
    return run_batch(Direction::decrypt, inputs, out_dir(), password, reporter);
  }

  // The events of one kind, as "name current status-or-stage".
  std::vector<std::string> sequence() const {
    std::vector<std::string> seen;
    for (const Event& event : window_.events()) {
      if (event.name.ends_with("-bytes")) continue;
      const Json& p = event.payload;
      const std::string what = p.contains("stage") ? p["stage"] : p["status"];
      seen.push_back(event.name + " " + std::to_string(p["current"].get<int>()) + " " + what);
    }
    return seen;
  }

  TempDir dir_;
  RecordingWindow window_;
};

TEST_F(StrongJobs, BatchesRoundTripAndRestoreTheStoredNames) {
  const Bytes text = bytes_of("plain text that sniffs as txt, named .md\n");
  const Bytes clip = pattern(3 * st::kChunkSize + 17);  // several chunks, a short last one
  write_file(in("notes.md"), text);
  write_file(in("clip.mp4"), clip);

  const BatchResult sealed = encrypt({in("notes.md"), in("clip.mp4")}, ContainerFormat::strong);
  ASSERT_EQ(sealed.success_count, 2u) << sealed.results[0].message;
  EXPECT_EQ(sealed.results[0].output_path, out("notes.enc"));
  EXPECT_EQ(sealed.results[1].output_path, out("clip.enc"));
  EXPECT_EQ(sealed.results[1].message, "加密成功");
  for (const char* name : {"notes.enc", "clip.enc"}) {
    const Bytes container = read_file(out(name));
    EXPECT_TRUE(starts_with_magic(container)) << name;
    // The container the jobs wrote names the default cost in its header.
    auto layout = st::read_header_layout(container, st::kKdfCeiling);
    ASSERT_TRUE(layout) << name;
    EXPECT_EQ(layout->fields.kdf, st::kDefaultKdf);
  }
  // Each file's key derivation is shown between its "processing" and the next file.
  EXPECT_EQ(sequence(),
            (std::vector<std::string>{
                "encrypt-progress 0 starting", "encrypt-progress 1 processing",
                "encrypt-stage 1 key", "encrypt-stage 1 data", "encrypt-progress 2 processing",
                "encrypt-stage 2 key", "encrypt-stage 2 data", "encrypt-progress 2 complete"}));

  // Moved away, so that the decryption cannot mistake an input for an output.
  fs::rename(out("notes.enc"), in("notes.enc"));
  fs::rename(out("clip.enc"), in("clip.enc"));
  write_file(in("old.enc"), container_of(jpeg_content(), kPassword));
  const BatchResult opened = decrypt({in("notes.enc"), in("old.enc"), in("clip.enc")});
  ASSERT_EQ(opened.success_count, 3u) << opened.results[0].message;
  EXPECT_EQ(opened.results[0].output_path, out("notes.md"));
  EXPECT_EQ(opened.results[0].message, "解密成功 (txt 文件)");
  EXPECT_EQ(opened.results[1].output_path, out("old.jpg"));  // compatible: the sniffed type
  EXPECT_EQ(opened.results[2].output_path, out("clip.mp4"));
  EXPECT_EQ(read_file(out("notes.md")), text);
  EXPECT_EQ(read_file(out("old.jpg")), jpeg_content());
  EXPECT_EQ(read_file(out("clip.mp4")), clip);
  EXPECT_EQ(list_dir(out_dir()), (std::vector<std::string>{"clip.mp4", "notes.md", "old.jpg"}));
}

TEST_F(StrongJobs, CompatibleBatchesDeriveNoKeyAndDecryptAsBefore) {
  write_file(in("cat.jpg"), jpeg_content());
  const BatchResult sealed = encrypt({in("cat.jpg")}, ContainerFormat::compatible);
  ASSERT_EQ(sealed.success_count, 1u);
  const Bytes container = read_file(out("cat.enc"));
  EXPECT_EQ(decrypt_data(container, normalize_key(kPassword)).value(), jpeg_content());
  for (const std::string& line : sequence()) EXPECT_EQ(line.find("stage"), std::string::npos);
}

TEST_F(StrongJobs, RestoredNamesWithinABatchAreNumbered) {
  // Three containers that all kept "photo.jpg", and one that kept "photo (1).jpg".
  write_file(in("a.enc"), strong_container(bytes_of("first"), "photo.jpg"));
  write_file(in("b.enc"), strong_container(bytes_of("second"), "photo.jpg"));
  write_file(in("c.enc"), strong_container(bytes_of("third"), "photo (1).jpg"));
  write_file(in("d.enc"), strong_container(bytes_of("fourth"), "photo.jpg"));
  // From before the batch: a kept name never replaces it.
  write_file(out("photo.jpg"), bytes_of("earlier"));

  const BatchResult batch = decrypt({in("a.enc"), in("b.enc"), in("c.enc"), in("d.enc")});
  ASSERT_EQ(batch.success_count, 4u) << batch.results[0].message;
  const std::pair<std::string, std::string> expected[] = {{"photo (1).jpg", "first"},
                                                          {"photo (2).jpg", "second"},
                                                          {"photo (1) (1).jpg", "third"},
                                                          {"photo (3).jpg", "fourth"}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(batch.results[i].output_path, out(expected[i].first)) << i;
    EXPECT_EQ(read_file(out(expected[i].first)), bytes_of(expected[i].second)) << i;
  }
  EXPECT_EQ(read_file(out("photo.jpg")), bytes_of("earlier"));
  EXPECT_EQ(list_dir(out_dir()).size(), 5u);
}

// The sender chooses a strong container's name, not the user: whatever that
// name meets in the output folder (an unrelated file, another backup, a
// script, an input not read yet), it is left alone, and the output is a new
// file under the next free number.
TEST_F(StrongJobs, AKeptNameNeverReplacesAFile) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> inputs;  // in "out": name, name kept
    std::vector<std::pair<std::string, mode_t>> earlier;      // in "out", before the batch
    std::vector<std::string> outputs;
  };
  const Case cases[] = {
      {{{"holiday.enc", "thesis.docx"}}, {{"thesis.docx", 0644}}, {"thesis (1).docx"}},
      {{{"gift.enc", "backup.enc"}}, {{"backup.enc", 0600}}, {"backup (1).enc"}},
      {{{"patch.enc", "build.sh"}}, {{"build.sh", 0755}}, {"build (1).sh"}},
      {{{"0first.enc", "b.enc"}, {"a.enc", "a.txt"}, {"b.enc", "b.txt"}},
       {},
       {"b (1).enc", "a.txt", "b.txt"}},
  };
  const mode_t new_file_mode = plain_create_mode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outputs[0]);
    fs::remove_all(out_dir());
    fs::create_directory(out_dir());
    std::map<std::string, Bytes> before;
    for (const auto& [name, mode] : c.earlier) {
      write_file(out(name), bytes_of("the user's " + name));
      fs::permissions(out(name), fs::perms(mode));
    }
    std::vector<std::string> inputs;
    for (const auto& [name, kept] : c.inputs) {
      inputs.push_back(out(name));
      write_file(inputs.back(), strong_container(bytes_of("sent as " + kept), kept));
    }
    for (const auto& entry : fs::directory_iterator(out_dir())) {
      before[entry.path().string()] = read_file(entry.path());
    }

    const BatchResult batch = decrypt(inputs);
    ASSERT_EQ(batch.success_count, inputs.size()) << batch.results[0].message;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(batch.results[i].output_path, out(c.outputs[i]));
      EXPECT_EQ(read_file(out(c.outputs[i])), bytes_of("sent as " + c.inputs[i].second));
      EXPECT_EQ(fs::status(out(c.outputs[i])).permissions(), fs::perms(new_file_mode))
          << c.outputs[i];
    }
    for (const auto& [path, content] : before) EXPECT_EQ(read_file(path), content) << path;
    for (const auto& [name, mode] : c.earlier) {
      EXPECT_EQ(fs::status(out(name)).permissions(), fs::perms(mode)) << name;
    }
  }
}

// A container that keeps `name`, sealed with the right keys: what a writer that
// skips the name rule would make.
Bytes with_stored_name(std::string_view name) {
  st::HeaderFields fields;
  fields.kdf = kCheapKdf;
  fields.plaintext_size = 4;
  fields.name = name;
  auto keys = st::derive_file_keys(kPassword, kCheapKdf, fields.salt, fields.seed).value();
  Bytes container = st::seal_header(fields, keys);
  const Bytes body = bytes_of("evil");  // the one chunk, and the last
  const std::size_t at = container.size();
  container.resize(at + body.size() + st::kTagSize);
  st::Gcm(keys.payload, st::Gcm::Direction::kSeal)
      .seal(st::chunk_nonce(0, true), body, container.data() + at,
            container.data() + at + body.size());
  return container;
}

TEST_F(StrongJobs, StoredNamesThatLeaveTheFolderAreRefusedAsDamaged) {
  // A control with an ordinary name opens, so the crafting itself is sound.
  write_file(in("fine.enc"), with_stored_name("fine.txt"));
  ASSERT_EQ(decrypt({in("fine.enc")}).results[0].output_path, out("fine.txt"));
  EXPECT_EQ(read_file(out("fine.txt")), bytes_of("evil"));
  fs::remove(out("fine.txt"));

  for (const std::string name : {"../x", "/etc/x", "a/b", "..", "a\\b"}) {
    SCOPED_TRACE(name);
    write_file(in("evil.enc"), with_stored_name(name));
    const BatchResult batch = decrypt({in("evil.enc")});
    EXPECT_EQ(batch.results[0].message, "解密失败: 文件已损坏");
    EXPECT_EQ(batch.results[0].output_path, "");
    const auto single = decrypt_one_file(in("evil.enc"), out("evil"), kPassword);
    EXPECT_EQ(single.error(), "解密失败: 文件已损坏");
    EXPECT_TRUE(list_dir(out_dir()).empty());
    EXPECT_FALSE(fs::exists(dir_ / "x"));
    EXPECT_FALSE(fs::exists(out("a")));
  }
}

// ---------------------------------------------------------------- damage

// Three chunks (two full, a short last one), kept as "clip.mp4".
const Bytes& fixture_plaintext() {
  static const Bytes plaintext = pattern(2 * st::kChunkSize + 100);
  return plaintext;
}
const Bytes& fixture() {
  static const Bytes container = strong_container(fixture_plaintext(), "clip.mp4");
  return container;
}
std::size_t fixture_header() {
  return st::header_size(8, fixture_plaintext().size());
}
std::size_t chunk_at(std::size_t i) {
  return fixture_header() + i * (st::kChunkSize + st::kTagSize);
}

struct Damage {
  std::string name;
  Mutation mutate;
  std::string message;  // the batch row's, and the single-file command's answer
  std::string_view password = kPassword;
  std::string single_message = "";  // when the single-file answer differs
};

TEST_F(StrongJobs, DamagedContainersGiveTheirTextAndLeaveNoOutput) {
  const std::string header = "解密失败: 密码错误或文件头已损坏";
  const std::string corrupt = "解密失败: 文件已损坏";
  const std::string truncated = "解密失败: 文件不完整";
  const std::string trailing = "解密失败: 文件末尾有多余数据";
  const std::string params = "解密失败: 参数超出允许范围";
  const std::size_t last = chunk_at(2);
  const Damage cases[] = {
      // Without its magic the file is read as a compatible container, whose length is wrong.
      {"magic", flip(0), "解密失败: Invalid ciphertext length", kPassword,
       "Invalid ciphertext length"},
      {"version", flip(8), header},
      {"memory_above_ceiling", flip(9, 7), params},
      {"passes", flip(16, 0), header},
      {"lanes", flip(20, 1), header},
      {"salt", flip(21 + 5), header},
      {"seed", flip(37 + 31), header},
      {"plaintext_size", flip(76, 1), header},
      {"name_size", flip(78, 1), header},
      {"pad", flip(79, 1), header},
      {"name", flip(fixture_header() - 32 - 16 - 3), header},
      {"name_tag", flip(fixture_header() - 32 - 1), header},
      {"mac", flip(fixture_header() - 1, 7), header},
      {"wrong_password", [](Bytes&) {}, header, "口令 stron"},
      {"first_chunk", flip(chunk_at(0) + 10), corrupt},
      {"middle_chunk", flip(chunk_at(1) + 40000, 3), corrupt},
      {"last_chunk", flip(last + 99), corrupt},
      {"tag", flip(chunk_at(1) + st::kChunkSize + 15), corrupt},
      {"swapped_chunks",
       [](Bytes& c) {
         std::swap_ranges(c.begin() + static_cast<std::ptrdiff_t>(chunk_at(0)),
                          c.begin() + static_cast<std::ptrdiff_t>(chunk_at(1)),
                          c.begin() + static_cast<std::ptrdiff_t>(chunk_at(1)));
       },
       corrupt},
      {"cut_at_chunk_boundary", cut_to(last), truncated},
      {"cut_inside_chunk", cut_to(chunk_at(1) + 500), truncated},
      {"header_only", cut_to(fixture_header()), truncated},
      {"cut_inside_header", cut_to(fixture_header() - 1), truncated},
      {"byte_appended", [](Bytes& c) { c.push_back(0); }, trailing},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes container = fixture();
    c.mutate(container);
    write_file(in("clip.enc"), container);
    const BatchResult batch = decrypt({in("clip.enc")}, c.password);
    EXPECT_EQ(batch.fail_count, 1u);
    EXPECT_EQ(batch.results[0].message, c.message);
    EXPECT_EQ(batch.results[0].output_path, "");
    EXPECT_EQ(list_dir(out_dir()), std::vector<std::string>{});

    const auto single = decrypt_one_file(in("clip.enc"), out("clip"), c.password);
    ASSERT_FALSE(single);
    EXPECT_EQ(single.error(), c.single_message.empty() ? c.message : c.single_message);
    EXPECT_EQ(list_dir(out_dir()), std::vector<std::string>{});
  }
  // Undamaged, the same fixture opens on both paths.
  write_file(in("clip.enc"), fixture());
  EXPECT_EQ(decrypt({in("clip.enc")}).results[0].output_path, out("clip.mp4"));
  EXPECT_EQ(read_file(out("clip.mp4")), fixture_plaintext());
}

// A strong container (name "clip.mp4") whose header, cut after the bytes
// returned, reads as a compatible container under the same password: the
// padding of its last block passes by chance. Found by trying salts.
std::pair<Bytes, std::size_t> header_a_compatible_reading_takes_when_cut() {
  const Bytes plaintext = pattern(1000);
  const Key key = normalize_key(kPassword);
  std::array<std::uint8_t, st::kSaltSize> salt{};
  std::array<std::uint8_t, st::kSeedSize> seed{};
  for (std::uint32_t attempt = 0; attempt < 100000; ++attempt) {
    std::memcpy(salt.data(), &attempt, sizeof attempt);
    auto encryptor = st::StrongEncryptor::with_salt_and_seed(
        kPassword, "clip.mp4", plaintext.size(), kCheapKdf, salt, seed);
    Bytes container;
    if (!encryptor || !encryptor->update(plaintext, container) || !encryptor->finish(container))
      break;
    const std::size_t header = st::header_size(8, plaintext.size());
    for (std::size_t cut = 2 * kBlockSize; cut < header; cut += kBlockSize)
      if (decrypt_data(ByteView(container).first(cut), key)) return {container, cut};
  }
  ADD_FAILURE() << "no salt gave a header that reads as a compatible container";
  return {};
}

TEST_F(StrongJobs, AContainerCutAnywhereIsIncompleteAndNeverGarbage) {
  const auto [lucky, lucky_cut] = header_a_compatible_reading_takes_when_cut();
  ASSERT_FALSE(lucky.empty());
  struct Cut {
    const Bytes* container;
    std::size_t size;
  };
  std::vector<Cut> cuts;
  const std::size_t header = fixture_header();
  for (std::size_t size = 1; size < header; ++size) cuts.push_back({&fixture(), size});
  // Past the header: the chunks start, one is cut, only its tag is missing.
  for (const std::size_t size : {header, header + 1, chunk_at(1) + 7, fixture().size() - 1})
    cuts.push_back({&fixture(), size});
  cuts.push_back({&lucky, lucky_cut});

  // All at once: each row answers for its own file.
  std::vector<std::string> inputs;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    inputs.push_back(in("cut" + std::to_string(i) + ".enc"));
    write_file(inputs.back(), ByteView(*cuts[i].container).first(cuts[i].size));
  }
  const BatchResult batch = decrypt(inputs);
  EXPECT_EQ(batch.fail_count, cuts.size());
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    SCOPED_TRACE("cut after " + std::to_string(cuts[i].size) + " bytes" +
                 (cuts[i].container == &lucky ? ", a compatible reading takes it" : ""));
    EXPECT_EQ(batch.results[i].message, "解密失败: 文件不完整");
    EXPECT_EQ(batch.results[i].output_path, "");
  }
  EXPECT_EQ(list_dir(out_dir()), std::vector<std::string>{});
}

// ---------------------------------------------------------------- stored names

TEST_F(StrongJobs, AStoredNameTooLongForTheFolderIsShortenedBeforeDecrypting) {
  std::string han;  // 86 Chinese characters: 258 bytes, more than ext4 takes
  for (int i = 0; i < 86; ++i) han += "档";
  const struct {
    std::string stored;
    std::string restored;
  } cases[] = {
      {han, han.substr(0, 255)},
      {han + ".txt", han.substr(0, 249) + ".txt"},
  };
  ASSERT_EQ(::pathconf(out_dir().c_str(), _PC_NAME_MAX), 255) << "a test for a 255-byte limit";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.restored);
    const Bytes content = pattern(3 * st::kChunkSize);
    write_file(in("long.enc"), strong_container(content, c.stored));
    const BatchResult batch = decrypt({in("long.enc")});
    ASSERT_EQ(batch.success_count, 1u) << batch.results[0].message;
    EXPECT_EQ(batch.results[0].output_path, out(c.restored));
    EXPECT_EQ(read_file(out(c.restored)), content);
    EXPECT_EQ(list_dir(out_dir()), std::vector<std::string>{c.restored});
    fs::remove(out(c.restored));
  }
}

TEST_F(StrongJobs, ControlCharactersOfAStoredNameAreRestoredAsUnderscores) {
  const std::pair<std::string, std::string> cases[] = {
      {"\nfail taxes.enc: 解密失败", "_fail taxes.enc: 解密失败"},
      {"\x1b[2J.txt", "_[2J.txt"},
      {"c1\xc2\x9b[31m\x7f.txt", "c1_[31m_.txt"},  // CSI as C1, then DEL
  };
  for (const auto& [stored, restored] : cases) {
    SCOPED_TRACE(restored);
    write_file(in("named.enc"), with_stored_name(stored));
    const BatchResult batch = decrypt({in("named.enc")});
    ASSERT_EQ(batch.success_count, 1u) << batch.results[0].message;
    EXPECT_EQ(batch.results[0].output_path, out(restored));
    EXPECT_EQ(read_file(out(restored)), bytes_of("evil"));
    EXPECT_EQ(list_dir(out_dir()), std::vector<std::string>{restored});
    fs::remove(out(restored));
  }
}

// ---------------------------------------------------------------- a file that changes

// Changes the input once its key has been derived, before a byte of it is read.
class ChangesTheInput final : public EventSink {
 public:
  ChangesTheInput(std::string path, std::function<void(const std::string&)> change)
      : path_(std::move(path)), change_(std::move(change)) {}
  void emit(std::string_view event, const Json& payload) override {
    if (event.ends_with("-stage") && payload.value("stage", "") == "data") change_(path_);
  }

 private:
  std::string path_;
  std::function<void(const std::string&)> change_;
};

TEST_F(StrongJobs, AFileThatChangesWhileReadIsToldAsTheCompatiblePathTellsIt) {
  const std::pair<std::string, std::function<void(const std::string&)>> changes[] = {
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }},
      {"shrunk", [](const std::string& path) { fs::resize_file(path, 1000); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    write_file(in("moving.bin"), pattern(2 * st::kChunkSize));
    ChangesTheInput sink(in("moving.bin"), change);
    WindowBatchEvents events(Direction::encrypt, &sink);
    BatchReporter reporter(&events);
    const std::vector<std::string> inputs{in("moving.bin")};
    const BatchResult batch = run_batch(Direction::encrypt, inputs, out_dir(), kPassword, reporter,
                                        ContainerFormat::strong);
    EXPECT_EQ(batch.results[0].message, "读取文件失败: 文件在处理过程中被修改");
    EXPECT_FALSE(batch.results[0].success);
    EXPECT_EQ(list_dir(out_dir()), std::vector<std::string>{});
  }
}

// ---------------------------------------------------------------- the compatible container

TEST_F(StrongJobs, ACompatibleContainerThatStartsWithTheMagicAndAnotherVersionStillDecrypts) {
  const Key key = normalize_key("compatible");
  // IVs that are the magic and a version byte that is not the strong one.
  std::vector<Bytes> ivs;
  for (const int version : {0, 1, 3}) {
    Bytes iv(st::kMagic.begin(), st::kMagic.end());
    iv.push_back(static_cast<std::uint8_t>(version));
    iv.resize(kIvSize, 0x5a);
    ivs.push_back(iv);
  }
  for (const Bytes& prefix : ivs) {
    const auto [container, plaintext] =
        compatible_starting_with(prefix, key, bytes_of(" and some text after it"));
    ASSERT_TRUE(starts_with_magic(container));
    write_file(in("lucky.enc"), container);
    const BatchResult batch = decrypt({in("lucky.enc")}, "compatible");
    ASSERT_EQ(batch.success_count, 1u) << batch.results[0].message;
    EXPECT_EQ(read_file(batch.results[0].output_path), plaintext);
    EXPECT_EQ(path_file_stem(batch.results[0].output_path), "lucky");
    const auto single = decrypt_one_file(in("lucky.enc"), out("single"), "compatible");
    ASSERT_TRUE(single) << single.error();
    fs::remove_all(out_dir());
    fs::create_directory(out_dir());
  }
  // With the strong version after the magic, the file is a strong container
  // only: one chance in 2^72 of a compatible container is given up. Here a
  // whole well-formed strong header (another password) starts it.
  const Bytes other = strong_container(pattern(40), "n.txt", "another password");
  const Bytes whole_header(other.begin(), other.begin() + 11 * kBlockSize);
  const auto [given_up, unused] = compatible_starting_with(whole_header, key, bytes_of("text"));
  write_file(in("given_up.enc"), given_up);
  const BatchResult batch = decrypt({in("given_up.enc")}, "compatible");
  EXPECT_EQ(batch.results[0].message, "解密失败: 密码错误或文件头已损坏");
  EXPECT_EQ(list_dir(out_dir()), std::vector<std::string>{});
}

// ---------------------------------------------------------------- single files and refusals

TEST_F(StrongJobs, SingleFilesUseThePathGivenAndTheStoredName) {
  write_file(in("报告.docx"), bytes_of("PK\x03\x04 a document"));
  EXPECT_EQ(encrypt_one_file(in("报告.docx"), out("sealed"), kPassword, ContainerFormat::strong),
            "加密成功: " + out("sealed"));
  ASSERT_TRUE(starts_with_magic(read_file(out("sealed"))));

  // The stored name lands in the folder of the path asked for; its own name is not used.
  fs::create_directory(out("restored"));
  const auto restored = decrypt_one_file(out("sealed"), out("restored/whatever.bin"), kPassword);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(restored->message, "解密成功: " + out("restored/报告.docx"));
  EXPECT_EQ(restored->file_type, "zip");
  EXPECT_EQ(read_file(out("restored/报告.docx")), bytes_of("PK\x03\x04 a document"));
}

TEST_F(StrongJobs, AnInputWhoseNameCannotBeKeptIsRefusedBeforeAnyWork) {
  const std::string names[] = {"bad\xff.jpg",    "back\\slash.jpg", "line\nbreak.jpg",
                               "esc\x1b[2J.jpg", "c1\xc2\x85.jpg",  "del\x7f.jpg"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    write_file(in(name), jpeg_content());
    const BatchResult batch = encrypt({in(name)}, ContainerFormat::strong);
    EXPECT_EQ(batch.results[0].message,
              "加密失败: 原文件名无法保存 (为空、含路径分隔符或不是有效的 UTF-8)");
    EXPECT_TRUE(list_dir(out_dir()).empty());
    // The compatible container keeps no name, and takes it.
    EXPECT_TRUE(encrypt({in(name)}, ContainerFormat::compatible).results[0].success);
    fs::remove_all(out_dir());
    fs::create_directory(out_dir());
  }
  // No derivation was announced for a name refused up front.
  for (const std::string& line : sequence()) EXPECT_EQ(line.find("stage"), std::string::npos);
}

}  // namespace
}  // namespace sealdrop
