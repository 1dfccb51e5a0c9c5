// sealdrop-ipc end to end: JSON lines in, JSON lines out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "test_support.hpp"

namespace sealdrop {
namespace {

using namespace test;

struct RunnerOutput {
  int exit_code = -1;
  std::vector<Json> lines;

  Json answer(int id) const {
    for (const Json& line : lines) {
      if (line.contains("id") && line["id"] == id) return line;
    }
    return nullptr;
  }
  std::vector<Json> events() const {
    std::vector<Json> found;
    for (const Json& line : lines) {
      if (line.contains("event")) found.push_back(line);
    }
    return found;
  }
};

RunnerOutput run_ipc(const TempDir& dir, const std::vector<Json>& calls) {
  std::string input;
  for (const Json& call : calls) input += call.dump() + "\n";
  const std::string in_path = dir / "calls.jsonl";
  const std::string out_path = dir / "answers.jsonl";
  write_file(in_path, bytes_of(input));
  const std::string command =
      std::string("'") + SEALDROP_IPC_PATH + "' < '" + in_path + "' > '" + out_path + "'";
  RunnerOutput output;
  const int status = std::system(command.c_str());
  output.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream text(std::string(reinterpret_cast<const char*>(read_file(out_path).data()),
                                      read_file(out_path).size()));
  for (std::string line; std::getline(text, line);) {
    output.lines.push_back(Json::parse(line));  // every line is one whole JSON value
  }
  return output;
}

Json call(int id, std::string command, Json args) {
  return Json{{"id", id}, {"cmd", std::move(command)}, {"args", std::move(args)}};
}

TEST(IpcRunner, UnknownCommandIsNotFound) {
  TempDir dir;
  const auto output = run_ipc(dir, {call(1, "Aes_Encrypt", Json::object())});
  EXPECT_EQ(output.exit_code, 0);
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_EQ(output.lines[0].dump(), R"({"id":1,"err":"Command Aes_Encrypt not found"})");
}

TEST(IpcRunner, EveryCommandRoundTrips) {
  TempDir dir;
  fs::create_directory(dir / "enc");
  fs::create_directory(dir / "dec");
  write_file(dir / "cat.jpg", jpeg_content(5000));
  write_file(dir / "note.txt", bytes_of("some notes\n"));
  const Json plain = Json::array({104, 105, 0, 255});

  const auto sealed = run_ipc(
      dir,
      {call(1, "batch_encrypt_files",
            {{"inputPaths", {dir / "cat.jpg", dir / "note.txt"}},
             {"outputDir", dir / "enc"},
             {"key", "口令"}}),
       call(2, "encrypt_file",
            {{"inputPath", dir / "cat.jpg"}, {"outputPath", dir / "single.enc"}, {"key", "口令"}}),
       call(3, "aes_encrypt", {{"data", plain}, {"key", "口令"}})});
  EXPECT_EQ(sealed.exit_code, 0);
  ASSERT_EQ(sealed.lines.size(), 3u + 4u);  // three answers, four events
  EXPECT_EQ(sealed.answer(1)["ok"]["success_count"], 2);
  EXPECT_EQ(sealed.answer(2)["ok"], "加密成功: " + (dir / "single.enc"));
  ASSERT_TRUE(sealed.answer(3).contains("ok"));
  const auto events = sealed.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events.front()["payload"]["status"], "starting");
  EXPECT_EQ(events.back()["payload"]["status"], "complete");

  const auto opened = run_ipc(
      dir, {call(4, "batch_decrypt_files",
                 {{"inputPaths", {dir / "enc/cat.enc", dir / "enc/note.enc"}},
                  {"outputDir", dir / "dec"},
                  {"key", "口令"}}),
            call(5, "decrypt_file",
                 {{"inputPath", dir / "single.enc"},
                  {"outputPath", dir / "dec/single"},
                  {"key", "口令"}}),
            call(6, "aes_decrypt", {{"encryptedData", sealed.answer(3)["ok"]}, {"key", "口令"}})});
  EXPECT_EQ(opened.exit_code, 0);
  EXPECT_EQ(opened.answer(4)["ok"]["results"][0]["message"], "解密成功 (jpg 文件)");
  EXPECT_EQ(opened.answer(4)["ok"]["results"][1]["output_path"], dir / "dec/note.txt");
  EXPECT_EQ(read_file(dir / "dec/cat.jpg"), jpeg_content(5000));
  EXPECT_EQ(read_file(dir / "dec/note.txt"), bytes_of("some notes\n"));
  EXPECT_EQ(opened.answer(5)["ok"]["file_type"], "jpg");
  EXPECT_EQ(read_file(dir / "dec/single.jpg"), jpeg_content(5000));
  EXPECT_EQ(opened.answer(6)["ok"], plain);
  EXPECT_EQ(opened.events().front()["event"], "decrypt-progress");
}

TEST(IpcRunner, ArgumentErrorsComeBackAsErr) {
  TempDir dir;
  const auto output =
      run_ipc(dir, {call(7, "batch_encrypt_files", {{"inputPaths", Json::array()}})});
  EXPECT_EQ(output.exit_code, 0);
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_EQ(output.lines[0]["err"],
            "invalid args `outputDir` for command `batch_encrypt_files`: command "
            "batch_encrypt_files missing required key outputDir");
}

}  // namespace
}  // namespace sealdrop
