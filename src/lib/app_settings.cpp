/*
 * Builds the fixed settings the application shell starts from: one main window, sized and styled
 * here, plus identity, locale, icon, embedded assets and permissions. The locale decides the page
 * language, which picks the window title and is stored next to the raw locale.
 */
#include "lib/app_settings.hpp"

#include "lib/embedded.hpp"
#include "lib/permissions.hpp"
#include "lib/version.hpp"

namespace sealdrop {

shell::WindowSettings make_main_window_settings(PageLanguage language) {
  shell::WindowSettings window;
  window.label = "main";
  window.url = "index.html";
  window.create = true;
  window.titles = {{"zh", "文件加密工具"}, {"en", "File Encryption Tool"}};
  // at() throws when the language code has no entry; only "zh" and "en" are present.
  window.title = window.titles.at(std::string(language_code(language)));
  // The minimum equals the starting size of 400 by 600, so the window can grow but never shrink
  // below it.
  window.width = 400;
  window.height = 600;
  window.min_width = 400;
  window.min_height = 600;
  window.max_width = std::nullopt;
  window.max_height = std::nullopt;
  window.center = true;
  window.resizable = true;
  window.maximizable = true;
  window.minimizable = true;
  window.closable = true;
  window.decorations = false;
  window.transparent = true;
  window.shadow = false;
  window.visible = true;
  window.focus = true;
  window.focusable = true;
  window.fullscreen = false;
  window.maximized = false;
  window.always_on_top = false;
  window.always_on_bottom = false;
  window.skip_taskbar = false;
  window.content_protected = false;
  window.visible_on_all_workspaces = false;
  window.drag_drop_enabled = true;
  window.zoom_hotkeys_enabled = false;
  window.theme = std::nullopt;
  window.background_color = std::nullopt;
  window.incognito = false;
  window.javascript_disabled = false;
  return window;
}

shell::AppSettings make_app_settings(const std::string& locale) {
  // The language is derived once and used for both the window title and the stored language code.
  const PageLanguage language = language_of_locale(locale);
  shell::AppSettings settings;
  settings.product_name = "sealdrop";
  settings.version = std::string(kVersion);
  settings.identifier = "app.sealdrop.sealdrop";
  settings.windows.push_back(make_main_window_settings(language));
  settings.locale = locale;
  settings.language = std::string(language_code(language));
  // The icon is a 32 by 32 RGBA image.
  settings.window_icon = shell::WindowIcon{window_icon_rgba(), 32, 32};
  settings.content_security_policy = std::nullopt;
  settings.assets = shell::AssetTable(embedded_assets());
  settings.permissions = make_permission_list();
  return settings;
}

}  // namespace sealdrop
