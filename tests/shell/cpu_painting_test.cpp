// The environment set before the toolkit starts: GL stays off unless the user asked for it.
#include <gtest/gtest.h>

#include <glib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/cpu_painting.hpp"

namespace sealdrop::shell::gtk {
namespace {

constexpr const char* kVariables[] = {"GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER"};

std::optional<std::string> env(const char* name) {
  const char* value = g_getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Puts the variables back as the test run found them.
class CpuPainting : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) saved_.emplace_back(name, env(name));
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        g_setenv(name.c_str(), value->c_str(), TRUE);
      else
        g_unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(CpuPainting, SetsWhatTheUserLeftUnsetAndKeepsWhatTheySet) {
  struct Case {
    std::optional<std::string> gdk_gl, dmabuf;     // before
    std::string expected_gdk_gl, expected_dmabuf;  // after
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "disable", "1"},
      {"gles", std::nullopt, "gles", "1"},
      {std::nullopt, "0", "disable", "0"},
      {"always", "0", "always", "0"},
      {"", std::nullopt, "", "1"},  // set, even if empty, is the user's choice
  };
  for (const Case& c : cases) {
    const std::optional<std::string> before[] = {c.gdk_gl, c.dmabuf};
    for (int i = 0; i < 2; ++i) {
      if (before[i])
        g_setenv(kVariables[i], before[i]->c_str(), TRUE);
      else
        g_unsetenv(kVariables[i]);
    }
    prefer_cpu_painting();
    EXPECT_EQ(env("GDK_GL"), c.expected_gdk_gl) << c.gdk_gl.value_or("(unset)");
    EXPECT_EQ(env("WEBKIT_DISABLE_DMABUF_RENDERER"), c.expected_dmabuf)
        << c.dmabuf.value_or("(unset)");
  }
}

}  // namespace
}  // namespace sealdrop::shell::gtk
