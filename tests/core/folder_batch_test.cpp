// Folders through the batch engine: trees walked, mirrored into the output
// folder and restored back, byte for byte; what the walk does not follow, in
// its rows; the bridge's side of it (recursive batches, the scan stage,
// folder_summary).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <optional>
#include <set>

#include "services/batch_engine.hpp"
#include "services/folder_scan.hpp"
#include "test_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

// One password serves both directions, in run_tree and batch_args alike, so every decryption here
// opens what the encryption before it sealed.
constexpr std::string_view kPassword = "folder pw";

// One thing in a source tree, made under the tree's root.
struct Node {
  // Each kind is built by its own case in make; a locked_folder is made with one file inside it
  // and then given mode 0, so the walk meets contents it cannot list.
  enum Kind { file, folder, link, fifo, locked_folder } kind;
  std::string path;
  std::string content = {};  // a file's text; a link's target
};

// Parent folders are created first, so a case may name a node at any depth without listing its
// folders; a failed ASSERT here ends only this call, and the test goes on with the tree as far as
// it got.
void make(const fs::path& root, const Node& node) {
  const fs::path path = root / node.path;
  fs::create_directories(path.parent_path());
  switch (node.kind) {
    case Node::file: write_file(path, bytes_of(node.content)); break;
    case Node::folder: fs::create_directories(path); break;
    case Node::link: fs::create_symlink(node.content, path); break;
    case Node::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Node::locked_folder:
      // The secret file goes in before the chmod, since a folder of mode 0 can no longer be
      // written into.
      fs::create_directories(path);
      write_file(path / "secret.txt", bytes_of("never read"));
      ASSERT_EQ(::chmod(path.c_str(), 0), 0);
      break;
  }
}

// Every folder (ending in "/") and file under `root`, links not followed; a
// folder that cannot be opened is listed without its contents.
std::set<std::string> tree_of(const fs::path& root) {
  std::set<std::string> found;
  // skip_permission_denied keeps the iterator from throwing at a locked folder: the folder itself
  // is listed, its contents are not.
  for (auto it =
           fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied);
       it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = it->path().lexically_relative(root).string();
    // is_directory follows links, so without the is_symlink test a link to a folder such as
    // "照片/folder-link" would be listed with a trailing "/" as if it were a real folder.
    found.insert(it->is_directory() && !it->is_symlink() ? relative + "/" : relative);
  }
  return found;
}

// A row as the table spells it: its relative path and its code.
using Row = std::pair<std::string, std::string>;

std::vector<Row> rows_of(const BatchResult& batch) {
  std::vector<Row> rows;
  for (const FileResult& row : batch.results) {
    // A row that carries no outcome is spelled "none", so it shows up as a mismatch in the
    // comparison instead of being dereferenced.
    rows.emplace_back(row.relative_path, row.outcome ? std::string(code_name(row.outcome->code))
                                                     : std::string("none"));
  }
  return rows;
}

BatchResult run_tree(Direction direction, const std::vector<std::string>& inputs,
                     const std::string& output, BatchObserver* observer = nullptr,
                     const std::atomic<bool>* stop = nullptr) {
  // Keeps the test going when the batch is refused: the EXPECT records the error text and an empty
  // BatchResult comes back, so the later checks fail on counts instead of crashing.
  BatchReporter reporter(observer, stop);
  auto result = run_folder_batch(direction, inputs, output, kPassword, reporter);
  EXPECT_TRUE(result.has_value()) << (result ? "" : text(result.error()));
  return result ? std::move(*result) : BatchResult{};
}

struct TreeCase {
  std::string name;
  std::vector<Node> tree;
  std::vector<std::string> selected;  // under the tree's root
  std::vector<Row> rows;              // of the encryption, in order
  // What the output mirrors, each file named as its source (plain text
  // restores under its own ".txt" name); folders end in "/".
  std::set<std::string> mirrored;
  bool needs_unreadable = false;  // a folder the process cannot open
};

std::string as_container(const std::string& path) {
  // Folders keep their names, and a file's last extension becomes ".enc": "照片/a/b/c.txt" gives
  // "照片/a/b/c.enc", and ".secret.txt" gives ".secret.enc".
  if (path.ends_with("/")) return path;
  return path.substr(0, path.rfind('.')) + ".enc";
}

TEST(FolderBatch, TreesAreMirroredAndRestoredByteForByte) {
  // 0xff is never valid in UTF-8; the expected row spells this name with that byte replaced by the
  // UTF-8 bytes of U+FFFD, while the file on disk keeps its real name.
  const std::string bad_name = "bad\xff.txt";
  const std::vector<TreeCase> cases = {
      {"nested folders, empty ones too",
       {{Node::file, "照片/a/b/c.txt", "deep text"},
        {Node::file, "照片/top.txt", "top text"},
        {Node::folder, "照片/empty"},
        {Node::folder, "照片/a/empty2"}},
       {"照片"},
       {{"照片/a/b/c.txt", "encrypted"}, {"照片/top.txt", "encrypted"}},
       {"照片/", "照片/a/", "照片/a/b/", "照片/a/b/c.txt", "照片/a/empty2/", "照片/empty/",
        "照片/top.txt"}},
      {"links to a file and to a folder, and one back up the tree, are not followed",
       {{Node::file, "照片/top.txt", "top text"},
        {Node::file, "照片/a/x.txt", "x text"},
        {Node::link, "照片/file-link", "top.txt"},
        {Node::link, "照片/folder-link", "a"},
        {Node::link, "照片/a/up", ".."}},
       {"照片"},
       {{"照片/a/up", "skipped_link"},
        {"照片/a/x.txt", "encrypted"},
        {"照片/file-link", "skipped_link"},
        {"照片/folder-link", "skipped_link"},
        {"照片/top.txt", "encrypted"}},
       {"照片/", "照片/a/", "照片/a/x.txt", "照片/top.txt"}},
      {"a FIFO is not read",
       {{Node::fifo, "照片/pipe"}, {Node::file, "照片/z.txt", "zed text"}},
       {"照片"},
       {{"照片/pipe", "skipped_not_regular"}, {"照片/z.txt", "encrypted"}},
       {"照片/", "照片/z.txt"}},
      {"an unreadable subfolder fails, the rest goes on",
       {{Node::locked_folder, "照片/locked"}, {Node::file, "照片/ok.txt", "ok text"}},
       {"照片"},
       {{"照片/locked", "os_error"}, {"照片/ok.txt", "encrypted"}},
       {"照片/", "照片/ok.txt"},
       true},
      {"hidden files, spaces and Chinese names",
       {{Node::file, "照片/.git/config.txt", "config text"},
        {Node::file, "照片/.secret.txt", "secret text"},
        {Node::file, "照片/my docs/新 年.txt", "新年快乐 text"}},
       {"照片"},
       {{"照片/.git/config.txt", "encrypted"},
        {"照片/.secret.txt", "encrypted"},
        {"照片/my docs/新 年.txt", "encrypted"}},
       {"照片/", "照片/.git/", "照片/.git/config.txt", "照片/.secret.txt", "照片/my docs/",
        "照片/my docs/新 年.txt"}},
      {"a name that is not UTF-8 is a failed row, the file untouched",
       {{Node::file, "照片/" + bad_name, "bad text"}, {Node::file, "照片/good.txt", "good text"}},
       {"照片"},
       {{"照片/bad\xEF\xBF\xBD.txt", "name_not_utf8"}, {"照片/good.txt", "encrypted"}},
       {"照片/", "照片/good.txt"}},
      {"a folder selected twice, and one inside it, are walked once",
       {{Node::file, "照片/a/x.txt", "x text"}, {Node::file, "照片/y.txt", "y text"}},
       {"照片/a", "照片", "照片/", "照片/a/x.txt"},
       {{"照片/a/x.txt", "encrypted"}, {"照片/y.txt", "encrypted"}},
       {"照片/", "照片/a/", "照片/a/x.txt", "照片/y.txt"}},
      {"a file beside a folder goes into the output folder itself",
       {{Node::file, "照片/in.txt", "in text"}, {Node::file, "loose.txt", "loose text"}},
       {"loose.txt", "照片"},
       {{"loose.txt", "encrypted"}, {"照片/in.txt", "encrypted"}},
       {"loose.txt", "照片/", "照片/in.txt"}},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the skip, root would read the locked folder and the expected os_error row could not
    // appear.
    if (c.needs_unreadable && ::geteuid() == 0) {
      // Root opens a folder whatever its mode: the case cannot be made.
      std::cout << "not run as root, which opens any folder: " << c.name << "\n";
      continue;
    }
    TempDir dir;
    const fs::path source = dir.path() / "src";
    const fs::path sealed = dir.path() / "enc";
    const fs::path restored = dir.path() / "dec";
    // Both output folders exist before either batch, so each run writes into a folder that is
    // already there.
    for (const Node& node : c.tree) make(source, node);
    fs::create_directories(sealed);
    fs::create_directories(restored);
    // Taken before encryption, so the last check catches any change the walk makes to the sources,
    // link targets and the FIFO included.
    const std::set<std::string> source_before = tree_of(source);
    std::vector<std::string> inputs;
    // The dedupe case passes "照片" and "照片/" as separate inputs, so the engine has to treat a
    // trailing slash as the same folder.
    for (const std::string& selected : c.selected) inputs.push_back((source / selected).string());

    const BatchResult encrypted = run_tree(Direction::encrypt, inputs, sealed.string());
    EXPECT_EQ(rows_of(encrypted), c.rows);
    std::set<std::string> containers;
    // The sealed tree must hold exactly the mirrored folders, the empty ones too, and one
    // container for each mirrored file.
    for (const std::string& path : c.mirrored) containers.insert(as_container(path));
    EXPECT_EQ(tree_of(sealed), containers);

    // Decrypt what the output holds, folders and loose containers alike.
    std::vector<std::string> sealed_inputs;
    // The top-level entries of the sealed folder become the inputs, so a loose "loose.enc" and a
    // mirrored folder "照片" go in side by side and restore under the same relative paths.
    for (const std::string& name : list_dir(sealed))
      sealed_inputs.push_back((sealed / name).string());
    const BatchResult decrypted = run_tree(Direction::decrypt, sealed_inputs, restored.string());
    EXPECT_EQ(decrypted.fail_count, 0u);
    // Skipped rows leave nothing in the sealed folder, so every container there comes from a
    // success and must decrypt once.
    EXPECT_EQ(decrypted.success_count, encrypted.success_count);
    EXPECT_EQ(tree_of(restored), c.mirrored);
    for (const std::string& path : c.mirrored) {
      if (path.ends_with("/")) continue;
      // Restored and source files can be compared path for path only because each restored file
      // takes its source's name.
      EXPECT_EQ(read_file(restored / path), read_file(source / path)) << path;
    }
    // The sources are as they were, the ones not followed included.
    EXPECT_EQ(tree_of(source), source_before);
    // Gives the locked folder back a mode that lets it be read and emptied once the case is over.
    if (c.needs_unreadable) ::chmod((source / "照片/locked").c_str(), 0700);
  }
}

TEST(FolderBatch, DecryptionLeavesOtherFilesAloneAndCountsThem) {
  TempDir dir;
  const fs::path source = dir.path() / "src";
  make(source, {Node::file, "照片/a.txt", "a text"});
  fs::create_directories(dir.path() / "enc");
  fs::create_directories(dir.path() / "dec");
  ASSERT_EQ(run_tree(Direction::encrypt, {(source / "照片").string()}, dir / "enc").success_count,
            1u);
  // Upper-case ".ENC" is a container too; the rest is not touched.
  fs::copy_file(dir.path() / "enc/照片/a.enc", dir.path() / "enc/照片/COPY.ENC");
  // Neither this file nor the link below is a container; the checks that follow expect no row for
  // either, only a count of 2 in left_alone_count.
  write_file(dir.path() / "enc/照片/notes.md", bytes_of("not a container"));
  make(dir.path() / "enc", {Node::link, "照片/link.txt", "notes.md"});

  // The ".ENC" copy restores as "COPY.txt", because the name of a restored file comes from its
  // sniffed plaintext, not from its container's extension.
  const BatchResult batch = run_tree(Direction::decrypt, {dir / "enc/照片"}, dir / "dec");
  EXPECT_EQ(rows_of(batch),
            (std::vector<Row>{{"照片/COPY.ENC", "decrypted"}, {"照片/a.enc", "decrypted"}}));
  EXPECT_EQ(batch.left_alone_count, 2u);
  EXPECT_EQ(tree_of(dir.path() / "dec"),
            (std::set<std::string>{"照片/", "照片/COPY.txt", "照片/a.txt"}));
}

TEST(FolderBatch, OutputsClashingInAMirroredFolderAreNumbered) {
  TempDir dir;
  make(dir.path(), {Node::file, "one/照片/cat.txt", "first cat"});
  // This content opens with the PNG signature, so cat.png and cat.txt differ in content but share
  // the stem "cat", and both aim at "cat.enc".
  make(dir.path(), {Node::file, "one/照片/cat.png", "\x89PNG\r\n\x1a\n second"});
  make(dir.path(), {Node::file, "two/照片/cat.txt", "third cat"});
  fs::create_directories(dir.path() / "out");
  const BatchResult batch =
      run_tree(Direction::encrypt, {dir / "one/照片", dir / "two/照片"}, dir / "out");
  EXPECT_EQ(batch.success_count, 3u);
  // Two selected folders of one name mirror side by side; two stems in one folder are numbered.
  EXPECT_EQ(tree_of(dir.path() / "out"),
            (std::set<std::string>{"照片/", "照片/cat.enc", "照片/cat (1).enc", "照片 (1)/",
                                   "照片 (1)/cat.enc"}));
}

// Stops the batch at the scan's first count.
class StopAtScan final : public BatchObserver {
 public:
  explicit StopAtScan(std::atomic<bool>& stop) : stop_(stop) {}
  void scanning(std::uint64_t files) override {
    counts.push_back(files);
    stop_ = true;
  }
  void processing(std::uint64_t, std::uint64_t, std::string_view) override { ++processed; }
  std::vector<std::uint64_t> counts;
  int processed = 0;

 private:
  std::atomic<bool>& stop_;
};

TEST(FolderBatch, CancelDuringTheScanWritesNothing) {
  TempDir dir;
  // Four-digit numbers, 1000 to 1499, keep the names equal in length; 500 files give the scan room
  // to report before it reaches the end.
  for (int i = 0; i < 500; ++i) {
    make(dir.path(), {Node::file, "big/f" + std::to_string(1000 + i) + ".txt", "some text"});
  }
  fs::create_directories(dir.path() / "out");
  std::atomic<bool> stop = false;
  StopAtScan observer(stop);
  const BatchResult batch =
      run_tree(Direction::encrypt, {dir / "big"}, dir / "out", &observer, &stop);

  ASSERT_FALSE(observer.counts.empty());
  EXPECT_LT(observer.counts.front(), 500u) << "told while the walk was under way";
  EXPECT_LT(batch.results.size(), 500u) << "the walk ended where it was";
  // Every row that exists at all is a failure carrying the cancel message; nothing was mirrored,
  // so the output folder stays empty.
  EXPECT_EQ(batch.fail_count, batch.results.size());
  for (const FileResult& row : batch.results) EXPECT_EQ(row.message, "已取消") << row.input_path;
  EXPECT_TRUE(list_dir(dir.path() / "out").empty()) << "no mirrored folder, no output";
}

TEST(FolderBatch, OutputFolderInsideASelectedFolderIsRefusedBeforeAnyWork) {
  TempDir dir;
  make(dir.path(), {Node::file, "照片/a.txt", "a text"});
  make(dir.path(), {Node::folder, "照片/out"});
  make(dir.path(), {Node::link, "elsewhere", "照片/out"});
  const std::vector<std::string> selected = {dir / "照片"};
  // Three outputs: the selected folder itself, a folder inside it, and a link outside that leads
  // into it; the third is refused too, so the check looks past links.
  for (const std::string& output : {dir / "照片", dir / "照片/out", dir / "elsewhere"}) {
    SCOPED_TRACE(output);
    BatchReporter reporter(nullptr);
    const auto refused =
        run_folder_batch(Direction::encrypt, selected, output, kPassword, reporter);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "输出文件夹不能位于所选文件夹之内");
  }
  // "out/" is still there and still empty: the refusal comes before any folder is mirrored.
  EXPECT_EQ(tree_of(dir.path() / "照片"), (std::set<std::string>{"a.txt", "out/"}));
}

// Keys as the bridge reads them; recursive decides whether a selected folder is walked or opened
// as a single file.
Json batch_args(const std::vector<std::string>& inputs, const std::string& output, bool recursive) {
  return Json{
      {"inputPaths", inputs}, {"outputDir", output}, {"key", kPassword}, {"recursive", recursive}};
}

TEST(FolderCommands, RecursiveBatchTellsTheScanThenRunsOverTheTree) {
  TempDir dir;
  make(dir.path(), {Node::file, "照片/a/b.txt", "b text"});
  make(dir.path(), {Node::link, "照片/link", "a"});
  fs::create_directories(dir.path() / "out");
  auto window = std::make_shared<RecordingWindow>();
  Call call("batch_encrypt_files", batch_args({dir / "照片"}, dir / "out", true), window);
  const Answer answer = route(call);
  ASSERT_TRUE(answer.ok) << answer.value;
  // The link is reported as a skipped row rather than counted as left alone.
  EXPECT_EQ(answer.value["left_alone_count"], 0);
  const Json& rows = answer.value["results"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["relative_path"], "照片/a/b.txt");
  EXPECT_EQ(rows[0]["output_path"], dir / "out/照片/a/b.enc");
  EXPECT_EQ(rows[1]["relative_path"], "照片/link");
  EXPECT_EQ(rows[1]["skipped"], true);
  EXPECT_EQ(rows[1]["success"], false);
  EXPECT_EQ(rows[1]["code"], "skipped_link");
  EXPECT_EQ(rows[1]["message"], "已跳过: 符号链接");

  // The scan's last count (the whole one) comes before the first file.
  std::optional<Json> last_scan;
  for (const Event& event : window->events()) {
    if (event.name == "encrypt-stage" && event.payload["stage"] == "scan")
      last_scan = event.payload;
    // Keeps only the last scan event before the first processing event; the break ignores anything
    // sent after that.
    if (event.name == "encrypt-progress" && event.payload["status"] == "processing") break;
  }
  ASSERT_TRUE(last_scan.has_value());
  // files is 1: b.txt is counted and the link is not.
  EXPECT_EQ(*last_scan, (Json{{"stage", "scan"}, {"files", 1}}));
}

TEST(FolderCommands, WithoutRecursiveAFolderStaysAnItemError) {
  TempDir dir;
  make(dir.path(), {Node::file, "照片/a.txt", "a text"});
  fs::create_directories(dir.path() / "out");
  Call call("batch_encrypt_files", batch_args({dir / "照片"}, dir / "out", false));
  const Answer answer = route(call);
  ASSERT_TRUE(answer.ok);
  EXPECT_EQ(answer.value["fail_count"], 1);
  // With no walk, the folder is opened like a file and fails with EISDIR, errno 21.
  EXPECT_EQ(answer.value["results"][0]["message"], "打开文件失败: Is a directory (os error 21)");
  EXPECT_TRUE(list_dir(dir.path() / "out").empty());
}

TEST(FolderCommands, RefusalIsACodedRejection) {
  TempDir dir;
  make(dir.path(), {Node::file, "照片/a.txt", "a text"});
  // Here the output is the selected folder itself, which the bridge turns into a rejection with a
  // code rather than an answer.
  Call call("batch_decrypt_files", batch_args({dir / "照片"}, dir / "照片", true));
  const Answer answer = route(call);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "输出文件夹不能位于所选文件夹之内");
  EXPECT_EQ(answer.error["code"], "output_inside_selection");
}

TEST(FolderCommands, FolderSummaryCountsTheWalksFiles) {
  TempDir dir;
  make(dir.path(), {Node::file, "照片/a.txt", "12345"});
  make(dir.path(), {Node::file, "照片/sub/.b", "123"});
  make(dir.path(), {Node::folder, "照片/sub/empty"});
  make(dir.path(), {Node::link, "照片/link", "a.txt"});
  make(dir.path(), {Node::fifo, "照片/pipe"});
  Call summary("folder_summary", Json{{"path", dir / "照片"}});
  const Answer answer = route(summary);
  ASSERT_TRUE(answer.ok) << answer.value;
  // Files count a.txt (5 bytes) and the hidden .b (3 bytes), 8 bytes in all; folders count sub and
  // sub/empty but not the root; the link and the FIFO are not counted.
  EXPECT_EQ(answer.value, (Json{{"files", 2}, {"bytes", 8}, {"folders", 2}}));

  // A path that does not exist and a path that is a regular file are both refused with os_error.
  for (const std::string& path : {dir / "missing", dir / "照片/a.txt"}) {
    Call refused("folder_summary", Json{{"path", path}});
    const Answer no = route(refused);
    EXPECT_FALSE(no.ok) << path;
    EXPECT_EQ(no.error["code"], "os_error") << path;
  }
}

}  // namespace
}  // namespace sealdrop
