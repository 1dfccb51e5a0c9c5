// The settings record the app is built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "lib/app_settings.hpp"
#include "lib/locale.hpp"

namespace sealdrop {
namespace {

// The product name, version, icon size, asset and window count are pinned exactly. The identifier
// only has to end in ".sealdrop", so its prefix can change without breaking this test.
TEST(AppSettings, IdentityIconAndAssets) {
  const shell::AppSettings settings = make_app_settings();
  EXPECT_EQ(settings.product_name, "sealdrop");
  EXPECT_EQ(settings.version, "0.2.0");
  EXPECT_TRUE(settings.identifier.ends_with(".sealdrop")) << settings.identifier;
  EXPECT_GE(std::ranges::count(settings.identifier, '.'), 1);
  ASSERT_TRUE(settings.window_icon);
  EXPECT_EQ(settings.window_icon->width, 32);
  EXPECT_EQ(settings.window_icon->height, 32);
  // The icon holds 4 bytes per pixel, so 32 × 32 × 4 = 4096 bytes.
  EXPECT_EQ(settings.window_icon->rgba.size(), 4096u);
  // The policy is optional and expected to be unset.
  EXPECT_FALSE(settings.content_security_policy);
  EXPECT_NE(settings.assets.lookup("/index.html"), nullptr);
  // The permission list is pinned by its count, so adding or removing any entry means updating 104
  // here.
  EXPECT_EQ(settings.permissions.entries.size(), 104u);
  ASSERT_EQ(settings.windows.size(), 1u);
}

TEST(AppSettings, MainWindow) {
  // An empty locale picks the default language. at(0) throws if there is no window, which the
  // previous test rules out with its ASSERT.
  const shell::WindowSettings w = make_app_settings("").windows.at(0);
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_TRUE(w.create);
  // With the empty locale the title is the Chinese one, the same default the locale table below
  // gives for "".
  EXPECT_EQ(w.title, "文件加密工具");
  EXPECT_EQ(w.width, 400);
  EXPECT_EQ(w.height, 600);
  EXPECT_EQ(w.min_width, 400);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_FALSE(w.max_width);
  EXPECT_FALSE(w.max_height);
  EXPECT_TRUE(w.center);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
  // The window is undecorated and transparent, and casts no shadow.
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

// The window's language from the user's locale: the first variable that is set and not
// empty decides, whatever the later ones say.
TEST(UserLocale, FirstSetVariableDecides) {
  using Environment = std::map<std::string, std::string>;
  // Each case gives the environment, the locale string user_locale must return, and the language
  // that string maps to.
  const struct {
    Environment environment;
    std::string locale;
    PageLanguage language;
  } cases[] = {
      {{}, "", PageLanguage::zh},
      {{{"LANG", "en_US.UTF-8"}}, "en_US.UTF-8", PageLanguage::en},
      {{{"LANG", "zh_CN.UTF-8"}}, "zh_CN.UTF-8", PageLanguage::zh},
      {{{"LANG", "C"}}, "C", PageLanguage::zh},
      {{{"LANG", "POSIX"}}, "POSIX", PageLanguage::zh},
      {{{"LANG", "C.UTF-8"}}, "C.UTF-8", PageLanguage::zh},
      {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8", PageLanguage::zh},
      {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, "en_GB.UTF-8", PageLanguage::en},
      {{{"LC_ALL", "C"}, {"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "en_US.UTF-8"}},
       "C",
       PageLanguage::zh},
      {{{"LANGUAGE", "en:zh_CN"}, {"LC_ALL", "zh_CN.UTF-8"}}, "en:zh_CN", PageLanguage::en},
      {{{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US.UTF-8"}}, "zh_CN:en", PageLanguage::zh},
      // Set but empty counts as not set.
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}},
       "en_US.UTF-8",
       PageLanguage::en},
  };
  for (const auto& c : cases) {
    // The lambda stands in for getenv. An absent name gives nullptr, and a present one gives a
    // pointer into the map, which stays valid for this iteration.
    const std::string locale = user_locale([&](const char* name) -> const char* {
      const auto value = c.environment.find(name);
      return value == c.environment.end() ? nullptr : value->second.c_str();
    });
    EXPECT_EQ(locale, c.locale);
    // In this table only the en_* locales and a LANGUAGE list starting with "en" give en. C,
    // POSIX, C.UTF-8 and de_DE all fall back to zh.
    EXPECT_EQ(language_of_locale(locale), c.language) << locale;
  }
}

TEST(AppSettings, WindowTitleAndPageLanguageFollowTheLocale) {
  const struct {
    std::string locale;
    std::string language;
    std::string title;
  } cases[] = {
      {"en_US.UTF-8", "en", "File Encryption Tool"},
      {"zh_CN.UTF-8", "zh", "文件加密工具"},
      {"", "zh", "文件加密工具"},
  };
  for (const auto& c : cases) {
    const shell::AppSettings settings = make_app_settings(c.locale);
    // The settings keep the locale string exactly as passed, including the empty one.
    EXPECT_EQ(settings.locale, c.locale);
    EXPECT_EQ(settings.language, c.language) << c.locale;
    const shell::WindowSettings& window = settings.windows.at(0);
    EXPECT_EQ(window.title, c.title) << c.locale;
    // Both titles are always carried whatever the locale. Only title itself switches, chosen by
    // the language.
    EXPECT_EQ(window.titles, (std::map<std::string, std::string>{{"zh", "文件加密工具"},
                                                                 {"en", "File Encryption Tool"}}));
  }
}

}  // namespace
}  // namespace sealdrop
