// The settings record the app is built from.
#include <gtest/gtest.h>

#include <algorithm>

#include "lib/app_settings.hpp"

namespace sealdrop {
namespace {

TEST(AppSettings, IdentityIconAndAssets) {
  const shell::AppSettings settings = make_app_settings();
  EXPECT_EQ(settings.product_name, "sealdrop");
  EXPECT_EQ(settings.version, "0.2.0");
  EXPECT_TRUE(settings.identifier.ends_with(".sealdrop")) << settings.identifier;
  EXPECT_GE(std::ranges::count(settings.identifier, '.'), 1);
  ASSERT_TRUE(settings.window_icon);
  EXPECT_EQ(settings.window_icon->width, 32);
  EXPECT_EQ(settings.window_icon->height, 32);
  EXPECT_EQ(settings.window_icon->rgba.size(), 4096u);
  EXPECT_FALSE(settings.content_security_policy);
  EXPECT_NE(settings.assets.lookup("/index.html"), nullptr);
  EXPECT_EQ(settings.permissions.entries.size(), 102u);
  ASSERT_EQ(settings.windows.size(), 1u);
}

TEST(AppSettings, MainWindow) {
  const shell::WindowSettings w = make_app_settings().windows.at(0);
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.title, "文件加密工具");
  EXPECT_EQ(w.width, 400);
  EXPECT_EQ(w.height, 600);
  EXPECT_EQ(w.min_width, 400);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_FALSE(w.max_width);
  EXPECT_FALSE(w.max_height);
  EXPECT_TRUE(w.center);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.shadow);
  EXPECT_TRUE(w.visible && w.focus && w.focusable);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.always_on_top || w.always_on_bottom);
  EXPECT_FALSE(w.skip_taskbar || w.content_protected || w.visible_on_all_workspaces);
  EXPECT_TRUE(w.drag_drop_enabled);
  EXPECT_FALSE(w.zoom_hotkeys_enabled);
  EXPECT_FALSE(w.theme);
  EXPECT_FALSE(w.background_color);
  EXPECT_FALSE(w.incognito || w.javascript_disabled);
}

}  // namespace
}  // namespace sealdrop
