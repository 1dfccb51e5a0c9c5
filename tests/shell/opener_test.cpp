// The opener's reveal operation, run through the real service with no session bus.
#include <gtest/gtest.h>

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "shell/app.hpp"
#include "support/files.hpp"

namespace sealdrop::shell {
namespace {

namespace fs = std::filesystem;

// A window labelled "main" whose native window is null, so the opener has no toplevel to attach
// anything to.
class NoWindow final : public Window {
 public:
  std::string_view label() const override { return "main"; }
  void* native_window() const override { return nullptr; }
};

struct Answer {
  bool ok = false;
  Json value;
};

// Calls the opener and runs the main loop until it answers (or 10 s pass).
std::optional<Answer> call_opener(const std::string& operation, Json args) {
  auto opener = make_opener_service();
  NoWindow window;
  std::optional<Answer> answer;
  int answers = 0;
  // The responder counts its calls, so an opener that answered twice fails the check below instead
  // of just overwriting the answer.
  ServiceCall call{operation, std::move(args), window, {}, Responder([&](bool ok, Json value) {
                     ++answers;
                     answer = Answer{ok, std::move(value)};
                   })};
  EXPECT_TRUE(opener->call(call));
  // Polls the default main context without blocking until an answer arrives; after 10 s it gives
  // up and returns nullopt, which callers treat as "never answered".
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!answer && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_LE(answers, 1);
  return answer;
}

class Reveal : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "xdg");
    fs::create_directories(root_ / "out");
    std::ofstream(root_ / "out" / "cat.jpg.enc") << "sealed";
    // No session bus, and no application that opens folders: the reveal has nothing to use.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
    // Each XDG data and config variable points at the same empty folder, so no desktop file is
    // found there.
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
      setenv(name, (root_ / "xdg").c_str(), 1);
  }
  test::TempDir temp_;
  // Declared after temp_, so temp_ is built before this reference binds to its path.
  const fs::path& root_ = temp_.path();
};

TEST_F(Reveal, WithoutSessionBusFailsQuietlyAndTouchesNothing) {
  const fs::path file = root_ / "out" / "cat.jpg.enc";
  const auto answer = call_opener("reveal_item_in_dir", {{"paths", {file.string()}}});
  ASSERT_TRUE(answer) << "the reveal never answered";
  EXPECT_FALSE(answer->ok) << answer->value;
  // The folder holds what it held, and the file is as it was.
  std::size_t entries = 0;
  // Exactly one entry must remain: the reveal created nothing beside the sealed file.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_ / "out")) ++entries;
  EXPECT_EQ(entries, 1u);
  std::ifstream in(file);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "sealed");
}

// An absent, empty or non-string paths list all give "missing paths"; a path that does not exist
// is echoed back in the error as it was given.
TEST_F(Reveal, RejectsPathsItCannotShow) {
  const struct {
    Json args;
    std::string error;
  } cases[] = {
      {Json::object(), "missing paths"},
      {{{"paths", Json::array()}}, "missing paths"},
      {{{"paths", {42}}}, "missing paths"},
      {{{"paths", {"out/cat.jpg.enc"}}}, "path does not exist: out/cat.jpg.enc"},
      {{{"paths", {(root_ / "gone.enc").string()}}},
       "path does not exist: " + (root_ / "gone.enc").string()},
  };
  for (const auto& c : cases) {
    const auto answer = call_opener("reveal_item_in_dir", c.args);
    ASSERT_TRUE(answer) << c.args;
    EXPECT_FALSE(answer->ok) << c.args;
    EXPECT_EQ(answer->value, c.error) << c.args;
  }
}

}  // namespace
}  // namespace sealdrop::shell
