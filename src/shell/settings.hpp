// The settings record the shell is built from.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/acl.hpp"
#include "shell/assets.hpp"

namespace sealdrop::shell {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// One window. Sizes are logical pixels; the platform scales them.
struct WindowSettings {
  std::string label = "main";
  std::string url = "index.html";  // a path within the embedded assets
  bool create = true;
  std::string title;
  // The title in each language the page may switch to ("app|set_language"), by its code.
  std::map<std::string, std::string> titles;
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height;
  std::optional<int> max_width, max_height;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool transparent = false;
  // Inert on this platform: GTK draws no shadow around a window without decorations, and
  // the shadow of a native frame is the window manager's to draw.
  bool shadow = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  // Inert on this platform: X11 and GTK have no way to keep a window out of screen
  // captures, so every window may be captured, as `false` asks.
  bool content_protected = false;
  bool visible_on_all_workspaces = false;
  bool drag_drop_enabled = true;
  // Inert on this platform: WebKitGTK binds no zoom keys, so the page is never zoomed from
  // the keyboard, as `false` asks.
  bool zoom_hotkeys_enabled = false;
  std::optional<std::string> theme;  // none: follow the system
  std::optional<Rgba> background_color;
  bool incognito = false;
  bool javascript_disabled = false;
};

struct WindowIcon {
  std::span<const std::uint8_t> rgba;  // row-major, not premultiplied
  int width = 0;
  int height = 0;
};

struct AppSettings {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain; also the name the running instance holds
  // One running instance per user session: a later launch hands its files to it and ends.
  // Off, every launch runs on its own (as with no session bus).
  bool single_instance = true;
  std::vector<WindowSettings> windows;
  // The user's locale as the environment names it, and the page language it stands for
  // ("zh" or "en"): the page asks for both at start ("app|locale").
  std::string locale;
  std::string language = "zh";
  std::optional<WindowIcon> window_icon;
  // Inert: every response of the embedded assets carries the shell's own fixed policy
  // (kContentSecurityPolicy in shell/origin.hpp), which no setting may loosen.
  std::optional<std::string> content_security_policy;
  AssetTable assets;
  PermissionList permissions;
};

}  // namespace sealdrop::shell
