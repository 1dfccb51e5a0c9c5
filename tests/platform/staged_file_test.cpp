// The staged file's promise: nothing at the final name until commit(), a
// no-replace commit that leaves an earlier file alone, and nothing left
// behind by a staged file dropped unnamed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "platform/folder.hpp"
#include "platform/staged_file.hpp"
#include "support/files.hpp"

namespace sealdrop::platform {
namespace {

using test::bytes_of;
using test::list_dir;
using test::read_file;
using test::TempDir;
using test::write_file;

// Opens dir as a Folder, creates a staged file in it and writes content, reporting each failure
// through EXPECT; the file it returns is written but not committed, so no name in dir refers to it
// yet.
StagedFile staged_in(const TempDir& dir, std::string_view content) {
  auto folder = Folder::open(dir.path().string());
  EXPECT_TRUE(folder) << folder.error();
  auto staged = StagedFile::create(std::move(*folder));
  EXPECT_TRUE(staged) << staged.error();
  EXPECT_TRUE(staged->write(bytes_of(content)));
  return std::move(*staged);
}

// Keeps the permission bits only: masking st_mode with 0777 drops the file type and the setuid,
// setgid and sticky bits, so a regular file created as 0640 gives 0640.
FileMode mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

// One row of the commit table; name becomes the test's suffix through the lambda passed to
// INSTANTIATE_TEST_SUITE_P.
struct CommitCase {
  const char* name;
  bool earlier_file;  // "out" holds "old" before the commit
  bool may_replace;
  int error;                  // what commit() fails with; 0 for success
  const char* content_after;  // of "out"
};

class StagedFileCommit : public testing::TestWithParam<CommitCase> {};

TEST_P(StagedFileCommit, PutsTheFileInPlaceOrTouchesNothing) {
  const CommitCase& c = GetParam();
  const TempDir dir;
  if (c.earlier_file) write_file(dir / "out", bytes_of("old"));

  StagedFile staged = staged_in(dir, "new");
  // Written but not committed: the name shows nothing new yet.
  EXPECT_EQ(list_dir(dir.path()),
            c.earlier_file ? std::vector<std::string>{"out"} : std::vector<std::string>{})
      << "an unnamed file is invisible";
  // 0640 is the mode the committed file must carry, and may_replace decides whether an existing
  // "out" may be overwritten.
  const auto committed = staged.commit("out", 0640, c.may_replace);

  if (c.error == 0) {
    ASSERT_TRUE(committed) << committed.error();
    EXPECT_EQ(mode_of(dir / "out"), 0640u);
  } else {
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error(), c.error);
  }
  EXPECT_EQ(read_file(dir / "out"), bytes_of(c.content_after));
  // Whether commit succeeded or failed with EEXIST, the directory holds exactly "out", so the
  // staged data never remained under some other name.
  EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"out"}) << "no temporary name left";
}

// KeepsEarlier is the only failing row: an earlier "out" with may_replace false makes commit fail
// with EEXIST, and "out" still reads "old".
INSTANTIATE_TEST_SUITE_P(Cases, StagedFileCommit,
                         testing::Values(CommitCase{"FreeName", false, true, 0, "new"},
                                         CommitCase{"FreeNameNoReplace", false, false, 0, "new"},
                                         CommitCase{"ReplacesEarlier", true, true, 0, "new"},
                                         CommitCase{"KeepsEarlier", true, false, EEXIST, "old"}),
                         [](const testing::TestParamInfo<CommitCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(StagedFile, DroppedWithoutCommitLeavesNothing) {
  const TempDir dir;
  { StagedFile staged = staged_in(dir, "half of a file"); }
  // The staged file was written but never committed, so dropping it at the end of its block must
  // leave the directory empty.
  EXPECT_TRUE(list_dir(dir.path()).empty());
}

TEST(StagedFile, MovedFileCommitsOnceAndKeepsItsIdentity) {
  const TempDir dir;
  StagedFile first = staged_in(dir, "moved");
  // Taken before the move and compared with status_of the committed file afterwards, so the moved
  // object must commit the very file first created.
  const FileIdentity identity = first.identity();
  StagedFile second = std::move(first);
  ASSERT_TRUE(second.commit("out", 0600, false));
  const auto status = status_of(dir / "out");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->identity, identity);
  EXPECT_EQ(read_file(dir / "out"), bytes_of("moved"));
}

// earlier_file gives a nested result: the outer one says whether the lookup failed, the inner one
// whether a regular file of that name exists.
TEST(Folder, EarlierFileIsARegularFileOnly) {
  const TempDir dir;
  write_file(dir / "file", bytes_of("x"));
  ::chmod((dir / "file").c_str(), 0604);
  std::filesystem::create_directory(dir.path() / "folder");
  std::filesystem::create_symlink(dir / "file", dir.path() / "link");
  auto folder = Folder::open(dir.path().string());
  ASSERT_TRUE(folder);

  const auto file = folder->earlier_file("file");
  ASSERT_TRUE(file && *file);
  EXPECT_EQ((*file)->identity, status_of(dir / "file")->identity);
  EXPECT_EQ((*file)->mode, 0604u);
  EXPECT_EQ((*file)->write_error, 0);
  // A directory, a symbolic link (even one pointing at a regular file) and a missing name must all
  // give an empty inner result, not an error.
  for (const char* name : {"folder", "link", "missing"}) {
    const auto none = folder->earlier_file(name);
    ASSERT_TRUE(none) << name;
    EXPECT_FALSE(*none) << name;
  }
}

}  // namespace
}  // namespace sealdrop::platform
