// One window as the host sees it. The host keeps what every platform shares: the window's
// settings, the key its page's bridge signs messages with, the page's listeners and the
// event sink the command layer gets. The platform's window supplies the rest.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"
#include "shell/listeners.hpp"
#include "shell/service.hpp"
#include "shell/settings.hpp"

namespace sealdrop::shell {

class HostWindow : public Window {
 public:
  explicit HostWindow(WindowSettings settings);

  std::string_view label() const override { return settings_.label; }
  const WindowSettings& settings() const { return settings_; }

  // What the bridge script of this window is made with: only its top frame can read it.
  const std::string& frame_key() const { return frame_key_; }
  // Whether a message carries the key that only the bridge in the top frame holds.
  bool is_frame_key(std::string_view key) const { return !key.empty() && key == frame_key_; }

  ListenerRegistry& listeners() { return listeners_; }
  bool listens_to(std::string_view event) const { return listeners_.listens_to(event); }

  // What the command layer knows of this window.
  const std::shared_ptr<EventSink>& event_sink() const { return sink_; }
  void set_event_sink(std::shared_ptr<EventSink> sink) { sink_ = std::move(sink); }

  // False once the window has been destroyed.
  virtual bool is_open() const = 0;
  // Whether the page now shown was served from the embedded assets.
  virtual bool shows_embedded_page() const = 0;
  // Runs a script in the page; dropped once the window is closed.
  virtual void evaluate(const std::string& script) = 0;
  // Brings the window to the front, as a launch that hands it files expects.
  virtual void present() = 0;
  // The title the window manager shows (task bar, task switcher).
  virtual void set_title(const std::string& title) = 0;

 private:
  WindowSettings settings_;
  std::string frame_key_;
  ListenerRegistry listeners_;
  std::shared_ptr<EventSink> sink_;
};

}  // namespace sealdrop::shell
