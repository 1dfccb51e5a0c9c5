// Random batches against the rules that keep a user's files: every input is
// read as it was, no file from before the batch is replaced unless the rules
// and the conflict policy allow it, and every success names a file that holds
// what the row claims.
//
// Each round is built from its own seed; a failure names the seed, and
// SEALDROP_BATCH_SEED=<seed> runs that round alone.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "services/batch_engine.hpp"
#include "services/conflicts.hpp"
#include "services/output_folder.hpp"
#include "test_support.hpp"
#include "utils/strong_container.hpp"

namespace sealdrop {
namespace {

using namespace test;
namespace st = strong;

constexpr std::string_view kPassword = "batch password";
// Containers the test makes carry cheap parameters; the engine's own take the default.
constexpr st::KdfParams kCheapKdf{32, 1, 1};

constexpr std::string_view kStems[] = {"a", "b", "data", "photo (1)", "photo"};
constexpr std::string_view kExtensions[] = {".enc", ".txt", ".jpg", ".bin", ".sh", ""};

// Answers each question at random, and notes what it was asked.
class RandomResolver final : public ConflictResolver {
 public:
  explicit RandomResolver(std::uint32_t seed) : random_(seed) {}
  std::optional<ConflictAnswer> resolve(const std::string& path, const BatchWatch&) override {
    asked.push_back(path);
    const ConflictChoice choices[] = {ConflictChoice::replace, ConflictChoice::keep_both,
                                      ConflictChoice::skip};
    return ConflictAnswer{choices[random_() % 3], random_() % 4 == 0};
  }
  std::vector<std::string> asked;

 private:
  std::mt19937 random_;
};

// One input as the test made it.
struct Input {
  std::string path;
  Bytes content;        // what the file holds before the batch
  Bytes plaintext;      // what its output must hold
  bool valid = true;    // an input the batch can carry through
  bool strong = false;  // a strong container to decrypt: its output is a new file
};

// A file from before the batch.
struct Earlier {
  Bytes content;
  mode_t mode = 0;
};

class Round {
 public:
  explicit Round(std::uint32_t seed) : random_(seed), resolver_(seed) {
    fs::create_directories(dir_.path() / "in" / "sub");
    fs::create_directories(dir_.path() / "out");
  }

  void run() {
    direction_ = pick(2) == 0 ? Direction::encrypt : Direction::decrypt;
    // Strong encryption derives a full-cost key per file: a rare batch of one.
    format_ = direction_ == Direction::encrypt && pick(16) == 0 ? ContainerFormat::strong
                                                                : ContainerFormat::compatible;
    const ConflictPolicy policies[] = {ConflictPolicy::replace, ConflictPolicy::keep_both,
                                       ConflictPolicy::skip, ConflictPolicy::ask};
    policy_ = any(policies);
    const std::size_t folder_choice = pick(3);
    output_dir_ = folder_choice == 0 ? dir_ / "out" : folder_choice == 1 ? dir_ / "in" : "";
    place_earlier_files();
    make_inputs(format_ == ContainerFormat::strong ? 1 : 1 + pick(6));
    const std::map<std::string, Earlier> before = snapshot();

    BatchReporter reporter(nullptr);
    std::vector<std::string> paths;
    for (const Input& input : inputs_) paths.push_back(input.path);
    const BatchResult batch = run_batch(direction_, paths, output_dir_, kPassword, reporter,
                                        format_, 1 + pick(3), {policy_, &resolver_});
    check(batch, before);
  }

  std::string describe() const {
    std::string text = direction_ == Direction::encrypt ? "encrypt" : "decrypt";
    if (format_ == ContainerFormat::strong) text += " (strong)";
    const char* policies[] = {"replace", "keepBoth", "skip", "ask"};
    text += " into '" + output_dir_ + "', " + policies[static_cast<int>(policy_)] + ":";
    for (const Input& input : inputs_) {
      text += "\n  " + input.path;
      if (input.strong) text += " (strong)";
      if (!input.valid) text += " (invalid)";
    }
    return text;
  }

 private:
  std::size_t pick(std::size_t choices) {
    return std::uniform_int_distribution<std::size_t>(0, choices - 1)(random_);
  }
  template <typename T, std::size_t N>
  const T& any(const T (&choices)[N]) {
    return choices[pick(N)];
  }
  std::string any_name() { return std::string(any(kStems)) + std::string(any(kExtensions)); }
  // A folder inputs and earlier files go in: the output folder often.
  std::string any_folder() {
    const std::string folders[] = {dir_ / "in", dir_ / "in/sub", dir_ / "out"};
    return any(folders);
  }

  Bytes any_plaintext() {
    switch (pick(4)) {
      case 0: return jpeg_content(pick(3000));
      case 1: return bytes_of("plain text " + std::to_string(pick(1000)) + "\n");
      case 2: {
        Bytes bytes(pick(100));
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(pick(256));
        return bytes;
      }
      default:  // past the reading chunk, so that files overlap in a parallel batch
        return pick(4) == 0 ? jpeg_content((1u << 20) + pick(5000)) : Bytes{};
    }
  }

  void place_earlier_files() {
    for (std::size_t count = pick(6); count > 0; --count) {
      const std::string path = join(any_folder(), any_name());
      write_file(path, bytes_of("earlier " + path));
      if (path.ends_with(".sh")) fs::permissions(path, fs::perms(0755));
    }
  }

  // A name other than the input's own, for a strong container to keep: an
  // earlier file's, another input's, or a fresh one.
  std::string stored_name() {
    std::vector<std::string> names;
    for (const auto& [path, earlier] : snapshot()) names.push_back(fs::path(path).filename());
    for (const Input& input : inputs_) names.push_back(fs::path(input.path).filename());
    if (names.empty() || pick(4) == 0) return any_name();
    return names[pick(names.size())];
  }

  void make_inputs(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!inputs_.empty() && pick(6) == 0) {  // the same file twice
        inputs_.push_back(inputs_[pick(inputs_.size())]);
        continue;
      }
      Input input;
      input.path = join(any_folder(), any_name());
      if (std::ranges::any_of(inputs_,
                              [&](const Input& other) { return other.path == input.path; }))
        continue;
      input.plaintext = any_plaintext();
      if (direction_ == Direction::encrypt) {
        input.content = input.plaintext;
      } else {
        switch (pick(5)) {
          case 0:
          case 1: input.content = container_of(input.plaintext, kPassword); break;
          case 2:
          case 3:
            input.strong = true;
            input.content =
                st::encrypt_strong(input.plaintext, kPassword, stored_name(), kCheapKdf).value();
            break;
          default: input.valid = false; input.content = bytes_of("not a container");
        }
      }
      write_file(input.path, input.content);
      inputs_.push_back(std::move(input));
    }
  }

  // Every file in the test's folders, by path.
  std::map<std::string, Earlier> snapshot() const {
    std::map<std::string, Earlier> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (!entry.is_regular_file()) continue;
      struct stat info {};
      ::stat(entry.path().c_str(), &info);
      files[entry.path().string()] = {read_file(entry.path()),
                                      static_cast<mode_t>(info.st_mode & 0777)};
    }
    return files;
  }

  Bytes plaintext_in(const std::string& output) const {
    const Bytes content = read_file(output);
    if (direction_ == Direction::decrypt) return content;
    if (format_ == ContainerFormat::strong) {
      auto opened = st::decrypt_strong(content, kPassword);
      return opened ? opened->plaintext : bytes_of("<not a strong container>");
    }
    return decrypt_data(content, normalize_key(kPassword)).value_or(bytes_of("<not a container>"));
  }

  void check(const BatchResult& batch, const std::map<std::string, Earlier>& before) const {
    ASSERT_EQ(batch.results.size(), inputs_.size());
    std::set<std::string> outputs;
    std::map<std::string, std::size_t> row_of_output;
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      const Input& input = inputs_[i];
      const FileResult& row = batch.results[i];
      SCOPED_TRACE(input.path + ": " + row.message);
      if (row.skipped) {
        // Only where the policy or the answer said so, for a name taken before the batch.
        EXPECT_TRUE(policy_ == ConflictPolicy::skip || policy_ == ConflictPolicy::ask);
        EXPECT_TRUE(input.valid);
        EXPECT_FALSE(row.success);
        EXPECT_EQ(row.message, kSkippedMessage);
        if (direction_ == Direction::encrypt) {
          EXPECT_TRUE(before.contains(row.output_path)) << row.output_path << " was not taken";
        }
        continue;
      }
      // Every valid input is carried through, whatever stands at its output's name.
      EXPECT_EQ(row.success, input.valid);
      if (!row.success) continue;
      EXPECT_TRUE(outputs.insert(row.output_path).second) << "two rows name " << row.output_path;
      row_of_output[row.output_path] = i;
      ASSERT_TRUE(fs::is_regular_file(row.output_path));
      EXPECT_TRUE(plaintext_in(row.output_path) == input.plaintext)
          << row.output_path << " does not hold what " << input.path << " held";
      const auto earlier = before.find(row.output_path);
      if (input.strong) {
        // The sender's name never replaces a file: the output is a new one.
        EXPECT_EQ(earlier, before.end()) << row.output_path << " was there before";
        struct stat info {};
        ::stat(row.output_path.c_str(), &info);
        EXPECT_EQ(info.st_mode & 0777, plain_create_mode()) << row.output_path;
      }
    }
    const std::map<std::string, Earlier> after = snapshot();
    for (const auto& [path, earlier] : before) {
      SCOPED_TRACE("from before the batch: " + path);
      const auto now = after.find(path);
      ASSERT_NE(now, after.end()) << "removed";
      const bool is_input =
          std::ranges::any_of(inputs_, [&](const Input& input) { return input.path == path; });
      if (is_input) {
        EXPECT_TRUE(now->second.content == earlier.content) << "an input was replaced";
        continue;
      }
      if (now->second.content == earlier.content) continue;
      // Replaced: only as the output of a row whose name a user chose, under
      // "replace" or by an answer.
      const auto row = row_of_output.find(path);
      ASSERT_NE(row, row_of_output.end()) << "replaced, yet no row names it";
      EXPECT_FALSE(inputs_[row->second].strong) << "replaced under a stored name";
      EXPECT_TRUE(policy_ == ConflictPolicy::replace || policy_ == ConflictPolicy::ask);
    }
    // Each question was about a file from before the batch, none an input.
    for (const std::string& asked : resolver_.asked) {
      EXPECT_TRUE(before.contains(asked)) << "asked about " << asked;
      EXPECT_FALSE(std::ranges::any_of(inputs_, [&](const Input& i) { return i.path == asked; }))
          << "asked about the input " << asked;
    }
    for (const auto& [path, file] : after) {
      EXPECT_TRUE(before.contains(path) || outputs.contains(path)) << "stray file " << path;
    }
  }

  static std::string join(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
  }

  std::mt19937 random_;
  TempDir dir_;
  Direction direction_ = Direction::encrypt;
  ContainerFormat format_ = ContainerFormat::compatible;
  std::string output_dir_;
  ConflictPolicy policy_ = ConflictPolicy::replace;
  RandomResolver resolver_;
  std::vector<Input> inputs_;
};

TEST(BatchProperty, RandomBatchesKeepEveryFileTheRulesProtect) {
  std::uint32_t first = 20261216;
  std::size_t rounds = 80;
  if (const char* chosen = std::getenv("SEALDROP_BATCH_SEED")) {
    first = static_cast<std::uint32_t>(std::strtoul(chosen, nullptr, 10));
    rounds = 1;
  }
  for (std::uint32_t seed = first; seed < first + rounds; ++seed) {
    Round round(seed);
    round.run();
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed << " (SEALDROP_BATCH_SEED=" << seed
                    << " repeats it): " << round.describe();
      return;
    }
  }
}

}  // namespace
}  // namespace sealdrop
