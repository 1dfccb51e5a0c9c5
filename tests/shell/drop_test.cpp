// Dropped and opened files: decoding the platform's URI list, sorting what the paths name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "shell/drop.hpp"
#include "shell/gtk/drop_target.hpp"
#include "shell/opened_files.hpp"
#include "support/files.hpp"

namespace sealdrop::shell {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TEST(UriList, KeepsLocalFilesOnly) {
  struct Case {
    const char* list;
    Paths paths;
  };
  const std::string host = std::string("file://") + g_get_host_name() + "/srv/x";
  const Case cases[] = {
      {"file:///tmp/a.png\r\nfile:///tmp/b.enc\r\n", {"/tmp/a.png", "/tmp/b.enc"}},
      {"file:///tmp/a.png\nfile:///tmp/b.enc", {"/tmp/a.png", "/tmp/b.enc"}},  // bare LF, no end
      {"file:///tmp/a%20b%23c.png", {"/tmp/a b#c.png"}},
      {"file:///tmp/%E7%8C%AB.jpg", {"/tmp/猫.jpg"}},
      {"FILE:///tmp/a.png", {"/tmp/a.png"}},
      {"file://localhost/tmp/a.png", {"/tmp/a.png"}},
      {host.c_str(), {"/srv/x"}},
      {"# a comment\r\nfile:///tmp/a.png\r\n", {"/tmp/a.png"}},
      {"file://elsewhere.example/tmp/a.png", {}},  // another machine's file
      {"https://example.com/a.png\r\nsmb://server/share/a.png\r\n", {}},
      {"file:relative.png\r\nfile:///tmp/%ZZ\r\n", {}},  // malformed
      {"file:///tmp/%FF%FE.png", {}},                    // a name that is not UTF-8
      {"file:///tmp/a%00b", {}},                         // an embedded NUL
      {"", {}},
      {"/tmp/a.png", {}},  // a bare path is not a URI
  };
  for (const Case& c : cases) EXPECT_EQ(gtk::local_paths_from_uri_list(c.list), c.paths) << c.list;
}

class SortDropped : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir / "a.png") << "x";
    std::ofstream(dir / "b.enc") << "y";
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "a.png", dir / "link-to-file");
    fs::create_symlink(dir / "folder", dir / "link-to-folder");
    fs::create_symlink(dir / "gone", dir / "dangling");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  }
  std::string at(const char* name) const { return (dir / name).string(); }

  test::TempDir temp_;
  const fs::path& dir = temp_.path();
};

TEST_F(SortDropped, FilesAndFoldersApartInOrder) {
  const Paths dropped = {at("b.enc"),        at("folder"),   at("missing"),
                         at("a.png"),        at("dangling"), at("link-to-folder"),
                         at("link-to-file"), at("pipe"),     "/dev/null"};
  const DroppedPaths sorted = sort_dropped_paths(dropped);
  EXPECT_EQ(sorted.files, (Paths{at("b.enc"), at("a.png"), at("link-to-file")}));
  EXPECT_EQ(sorted.folders, (Paths{at("folder"), at("link-to-folder")}));
  EXPECT_EQ(drop_payload(sorted).dump(),
            Json({{"paths", sorted.files}, {"folders", sorted.folders}}).dump());
  EXPECT_EQ(drop_payload({}).dump(), R"({"paths":[],"folders":[]})");
}

// A launch's names: the same sorting, and a count of the ones that name nothing (a pipe or
// a device is left out without counting).
TEST_F(SortDropped, OpenedFilesCountTheMissing) {
  const Paths opened = {at("missing"), at("a.png"),       at("dangling"), at("folder"),
                        at("pipe"),    at("a.png/under"), "/dev/null"};
  EXPECT_EQ(opened_files_payload(opened).dump(),
            Json({{"paths", {at("a.png")}}, {"folders", {at("folder")}}, {"missing", 3}}).dump());
  EXPECT_EQ(opened_files_payload({}).dump(), R"({"paths":[],"folders":[],"missing":0})");
}

}  // namespace
}  // namespace sealdrop::shell
