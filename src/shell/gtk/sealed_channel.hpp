// The host's end of the sealed channel (shell/gtk/sealed_wire.hpp): a Unix socket that only
// the window's own web process may use, through which the page's bridge sends the calls that
// carry a password. A call arrives straight into locked pages of the host's own
// (`LockedBytes`), is handed to the window's dispatch and wiped once that returns; it never
// passes through the web engine's script messages, whose copies the host cannot wipe.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "bridge/invocation.hpp"
#include "shell/main_thread.hpp"
#include "utils/secret_memory.hpp"

namespace sealdrop::shell::gtk {

// Collects one call of the wire format from a byte stream, read straight into its
// destination: `space` is where the next bytes go, `received` says how many arrived there.
class SealedCallReader {
 public:
  struct Call {
    std::uint32_t id = 0;
    std::string_view frame_key;
    std::string_view message;
  };

  std::span<char> space();
  // False when the header is not of the wire format (the stream is then of no use).
  bool received(std::size_t count);
  // The call once all its bytes are in; valid until `next`.
  std::optional<Call> call() const;
  // Wipes and drops the call, ready for the next one.
  void next();

 private:
  std::uint8_t header_[12] = {};
  std::size_t header_filled_ = 0;
  std::uint32_t id_ = 0;
  std::size_t frame_key_size_ = 0;
  std::size_t body_size_ = 0;
  std::optional<LockedBytes> body_;
  std::size_t body_filled_ = 0;
};

class SealedChannel {
 public:
  // Takes one call: the frame key and call text it came with (valid only during the call;
  // wiped after) and the responder its answer goes to, from any thread.
  using Handler =
      std::function<void(std::string_view frame_key, std::string_view message, Responder)>;

  // Listens on a new abstract socket under a new random name, with a new random token. Main
  // thread; connections are served on the default main context.
  static std::expected<std::unique_ptr<SealedChannel>, std::string> open(
      std::shared_ptr<MainThread> main_thread, Handler handler);
  ~SealedChannel();
  SealedChannel(const SealedChannel&) = delete;
  SealedChannel& operator=(const SealedChannel&) = delete;

  // The socket's name (without the leading NUL of an abstract name) and the token a
  // connection must send first.
  const std::string& address() const { return address_; }
  const std::string& token() const { return token_; }

  // Has the web processes of `context` load the extension from `directory` and hand it this
  // channel's address and token.
  void attach(WebKitWebContext* context, const std::string& directory) const;

  // Events reach the page as scripts the web view runs; an answer sent at once over the
  // socket could overtake the events emitted before it (the last progress of a batch). So
  // each answer waits until the view (given by `view`, null once it is gone) has run every
  // script sent before it.
  void order_answers_after_scripts_of(std::function<WebKitWebView*()> view) {
    view_ = std::move(view);
  }

  class Connection;

 private:
  SealedChannel() = default;
  static gboolean on_listener_ready(int fd, GIOCondition condition, gpointer data);
  void accept_all();
  void drop(Connection* connection);

  std::shared_ptr<MainThread> main_thread_;
  Handler handler_;
  std::string address_;
  std::string token_;
  int listener_ = -1;
  unsigned listener_watch_ = 0;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::function<WebKitWebView*()> view_;
};

// Opens a channel for the web processes of `context`, when the extension is found beside
// this program; null otherwise (the page then keeps to script messages).
std::unique_ptr<SealedChannel> open_sealed_channel(WebKitWebContext* context,
                                                   std::shared_ptr<MainThread> main_thread,
                                                   SealedChannel::Handler handler);

// The bridge script's `open_sealed_channel` (shell/bridge_script.hpp): takes the function the
// extension defined out of the page's reach and wraps it to post {frame, message}.
std::string sealed_channel_opener();

// The folder holding the web-process extension beside this program (installed: its
// lib/sealdrop/web-extensions; build tree: web-extensions), or nothing when it is missing.
std::optional<std::string> web_extensions_directory();

}  // namespace sealdrop::shell::gtk
