/*
 * Runs the host's end of the sealed channel on the main loop. `open` binds a listening abstract
 * Unix socket under a random name and makes a random token. `attach` hands the name and token to
 * the web processes. `accept_all` keeps only peers running as the same user, each as a
 * `Connection`. A `Connection` reads the token, then calls, through a `SealedCallReader` whose
 * body sits in `LockedBytes`. Each call goes to the handler with a `Responder` that can run on any
 * thread. The responder posts its answer back to the main thread, where `answer_in_order` and
 * `flush` queue it and write it out.
 */
#include "shell/gtk/sealed_channel.hpp"

#include <glib-unix.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <utility>

#include "platform/memory.hpp"
#include "platform/system_random.hpp"
#include "shell/frame_key.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/sealed_wire.hpp"

namespace sealdrop::shell::gtk {
namespace {

constexpr char kExtensionFile[] = "sealdrop-web-extension.so";

// An answer this large (a batch's rows) leaves what made it, the rows and their JSON text,
// freed in the allocator's arenas, mostly a worker thread's, which glibc does not give back
// by itself: over 100 MiB after a batch of 100,000 files. Once it has gone, they are.
constexpr std::size_t kLargeAnswer = std::size_t(1) << 20;

// Hex of n bytes is 2n characters, so `random_hex(kTokenSize / 2)` yields exactly the kTokenSize
// characters the extension checks for.
std::expected<std::string, std::string> random_hex(std::size_t bytes) {
  std::vector<std::uint8_t> random(bytes);
  if (!platform::fill_random(random)) return std::unexpected("no random bytes for the channel");
  return hex_digits(random);
}

// ORs every byte's difference instead of stopping at the first mismatch, so the time taken does
// not depend on where the two texts differ.
bool same_secret(const char* a, const char* b, std::size_t size) {
  unsigned char difference = 0;
  for (std::size_t i = 0; i < size; ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

sockaddr_un abstract_address(const std::string& name, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays NUL: an abstract name, gone with the socket, never a file.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // The length covers only the leading NUL and the name, with no terminator, because an abstract
  // name is matched by its exact length. The extension builds its address the same way.
  length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

}  // namespace

// The header comes first, then the body; the returned span is where the next `recv` must write,
// and `received` must be told a count no larger than its size.
std::span<char> SealedCallReader::space() {
  if (header_filled_ < sizeof header_)
    return {reinterpret_cast<char*>(header_) + header_filled_, sizeof header_ - header_filled_};
  if (body_filled_ < body_size_) return {body_->data() + body_filled_, body_size_ - body_filled_};
  return {};
}

bool SealedCallReader::received(std::size_t count) {
  if (header_filled_ < sizeof header_) {
    header_filled_ += count;
    // A header can arrive over several reads, and it is decoded only once all 12 bytes are in.
    if (header_filled_ < sizeof header_) return true;
    const auto header = sealed::decode_call_header(std::span<const std::uint8_t, 12>(header_));
    if (!header) return false;
    id_ = header->id;
    frame_key_size_ = header->frame_key_size;
    body_size_ = std::size_t(header->frame_key_size) + header->message_size;
    // The buffer is never of size zero, even for an empty frame key and message. A header with
    // both sizes zero yields a complete call at once.
    body_.emplace(std::max<std::size_t>(body_size_, 1));
    body_filled_ = 0;
    return true;
  }
  body_filled_ += count;
  return true;
}

// The views point into `body_`, frame key first and then message, so they are invalid once `next`
// drops the buffer.
std::optional<SealedCallReader::Call> SealedCallReader::call() const {
  if (header_filled_ < sizeof header_ || body_filled_ < body_size_) return std::nullopt;
  const char* body = body_->data();
  return Call{id_, {body, frame_key_size_}, {body + frame_key_size_, body_size_ - frame_key_size_}};
}

void SealedCallReader::next() {
  body_.reset();  // wiped and unmapped
  header_filled_ = body_filled_ = body_size_ = frame_key_size_ = 0;
  id_ = 0;
}

// One accepted socket: the token first, then calls; answers queue until the socket takes them.
class SealedChannel::Connection : public std::enable_shared_from_this<Connection> {
 public:
  // The watches carry a raw `this`, and the callbacks turn it into a `shared_ptr`. That works
  // because `accept_all` creates each connection with `make_shared` before the main loop can run a
  // callback.
  Connection(SealedChannel& channel, int fd) : channel_(channel), fd_(fd) {
    watch_ = g_unix_fd_add(fd_, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &Connection::on_ready,
                           this);
  }
  // Removing both watches first keeps a pending callback from reaching a destroyed connection. The
  // token copy is wiped as well.
  ~Connection() {
    if (watch_) g_source_remove(watch_);
    if (out_watch_) g_source_remove(out_watch_);
    platform::wipe(token_, sizeof token_);
    ::close(fd_);
  }

  // Main thread: once the view has run the scripts sent before (see
  // `order_answers_after_scripts_of`).
  void answer_in_order(std::uint32_t id, std::string text) {
    // The evaluated script "0" queues behind every script sent before it, so its completion means
    // those scripts have run. Its result and any error are discarded, and the answer is sent
    // either way. The weak pointer skips the send if the connection was dropped in between.
    WebKitWebView* view = channel_.view_ ? channel_.view_() : nullptr;
    if (!view) return send_answer(id, text);
    auto* send = new std::function<void()>([weak = weak_from_this(), id, text = std::move(text)] {
      if (auto self = weak.lock()) self->send_answer(id, text);
    });
    webkit_web_view_evaluate_javascript(
        view, "0", -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          // The heap function is owned here and freed after it runs, exactly once per evaluation.
          std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
          GError* error = nullptr;
          if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source),
                                                                           result, &error))
            g_object_unref(value);
          if (error) g_error_free(error);
          (*then)();
        },
        send);
  }

  // Main thread.
  void send_answer(std::uint32_t id, const std::string& text) {
    // The 8-byte answer header and the JSON text go into one string, so `flush` writes them as a
    // single queued item.
    const auto header = sealed::encode(sealed::AnswerHeader{id, std::uint32_t(text.size())});
    out_.emplace_back(reinterpret_cast<const char*>(header.data()), header.size());
    out_.back() += text;
    flush();
  }

 private:
  static gboolean on_ready(int, GIOCondition, gpointer data) {
    // `self` holds the last reference once `drop` erases the channel's copy, so the destructor
    // runs only after this returns. `watch_` is zeroed because returning REMOVE already removes
    // that source.
    auto self = static_cast<Connection*>(data)->shared_from_this();
    if (self->read_all()) return G_SOURCE_CONTINUE;
    self->watch_ = 0;
    self->channel_.drop(self.get());
    return G_SOURCE_REMOVE;
  }

  static gboolean on_writable(int, GIOCondition, gpointer data) {
    auto self = static_cast<Connection*>(data)->shared_from_this();
    // Zeroed because the source is removed on return; `flush` adds a new one if answers are still
    // queued.
    self->out_watch_ = 0;
    self->flush();
    return G_SOURCE_REMOVE;
  }

  // Reads what the socket holds; false once the connection is over (closed, refused or broken).
  bool read_all() {
    // Reads until the socket would block. The token span is exactly what is still missing, so call
    // bytes that follow the token stay in the socket for the next round.
    for (;;) {
      std::span<char> space =
          token_filled_ < sizeof token_
              ? std::span<char>(token_ + token_filled_, sizeof token_ - token_filled_)
              : reader_.space();
      const ssize_t got = ::recv(fd_, space.data(), space.size(), MSG_DONTWAIT);
      if (got == 0) return false;
      if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      if (token_filled_ < sizeof token_) {
        token_filled_ += std::size_t(got);
        // A wrong token ends the connection before any call is read.
        if (token_filled_ == sizeof token_ &&
            !same_secret(token_, channel_.token_.data(), sizeof token_))
          return false;
        continue;
      }
      if (!reader_.received(std::size_t(got))) return false;
      if (auto call = reader_.call()) {
        // The call is dispatched before `next` wipes its body, while the views are still valid.
        dispatch(*call);
        reader_.next();
      }
    }
  }

  void dispatch(const SealedCallReader::Call& call) {
    std::weak_ptr<Connection> weak = weak_from_this();
    auto queue = channel_.main_thread_;
    // The envelope is `{"ok": value}` or `{"err": value}`, plus `error` when one is given. It is
    // serialised on whatever thread answers. Only the text is posted to the main thread, where the
    // weak pointer drops it if the connection is gone.
    Responder responder([weak, queue, id = call.id](bool ok, Json value, Json error) mutable {
      Json envelope = Json::object();
      envelope[ok ? "ok" : "err"] = std::move(value);
      if (!error.is_null()) envelope["error"] = std::move(error);
      std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
      queue->post([weak, id, text = std::move(text)] {
        if (auto self = weak.lock()) self->answer_in_order(id, text);
      });
    });
    try {
      channel_.handler_(call.frame_key, call.message, std::move(responder));
    } catch (...) {
      // A dropped responder has rejected the call.
    }
    // This runs after the handler returns, while the call body is still held; `read_all` wipes
    // that body right after.
    scrub_password_traces();  // the call's text held a password
  }

  // `out_offset_` counts the bytes of the front answer already sent, so a partial send resumes
  // where it stopped.
  void flush() {
    while (!out_.empty()) {
      std::string& front = out_.front();
      const ssize_t sent = ::send(fd_, front.data() + out_offset_, front.size() - out_offset_,
                                  MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        out_.clear();  // the peer is gone: the read side sees it and drops the connection
        return;
      }
      out_offset_ += std::size_t(sent);
      if (out_offset_ == front.size()) {
        const bool large = front.size() >= kLargeAnswer;
        out_.pop_front();
        out_offset_ = 0;
        // Example: with `kLargeAnswer` at 1,048,576 bytes, a 40 MiB answer trims the heap once its
        // last byte is sent, and a 2 KiB one does not.
        if (large) malloc_trim(0);
      }
    }
    // When the socket would block, a one-shot writable watch calls `flush` again. `out_watch_`
    // ensures at most one such watch exists.
    if (!out_.empty() && !out_watch_)
      out_watch_ = g_unix_fd_add(fd_, G_IO_OUT, &Connection::on_writable, this);
  }

  SealedChannel& channel_;
  int fd_;
  unsigned watch_ = 0;
  unsigned out_watch_ = 0;
  char token_[sealed::kTokenSize] = {};
  std::size_t token_filled_ = 0;
  SealedCallReader reader_;
  std::deque<std::string> out_;
  std::size_t out_offset_ = 0;
};

std::expected<std::unique_ptr<SealedChannel>, std::string> SealedChannel::open(
    std::shared_ptr<MainThread> main_thread, Handler handler) {
  // Sixteen random bytes name the socket and kTokenSize/2 bytes make the token.
  auto name = random_hex(16);
  auto token = random_hex(sealed::kTokenSize / 2);
  if (!name || !token) return std::unexpected("no random bytes for the sealed channel");
  std::unique_ptr<SealedChannel> channel(new SealedChannel);
  channel->main_thread_ = std::move(main_thread);
  channel->handler_ = std::move(handler);
  channel->address_ = "sealdrop-" + *name;
  channel->token_ = std::move(*token);

  // A non-blocking listener, so that `accept_all` can drain it until it would block.
  channel->listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // On this and the later failure returns, the `unique_ptr` destroys the channel, and its
  // destructor closes any socket already made.
  if (channel->listener_ < 0)
    return std::unexpected(std::string("socket: ") + std::strerror(errno));
  socklen_t length = 0;
  const sockaddr_un address = abstract_address(channel->address_, length);
  if (::bind(channel->listener_, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      ::listen(channel->listener_, 4) != 0)
    return std::unexpected(std::string("bind: ") + std::strerror(errno));
  // The watch gets the channel's heap address, which stays the same when the `unique_ptr` is moved
  // to the caller.
  channel->listener_watch_ =
      g_unix_fd_add(channel->listener_, G_IO_IN, &SealedChannel::on_listener_ready, channel.get());
  return channel;
}

// The watch is removed before the socket closes. Clearing `connections_` closes each connection
// whose last reference is held here, and then the token is wiped.
SealedChannel::~SealedChannel() {
  if (listener_watch_) g_source_remove(listener_watch_);
  if (listener_ >= 0) ::close(listener_);
  connections_.clear();
  platform::wipe(token_.data(), token_.size());
}

gboolean SealedChannel::on_listener_ready(int, GIOCondition, gpointer data) {
  static_cast<SealedChannel*>(data)->accept_all();
  return G_SOURCE_CONTINUE;
}

// Accepts until `accept4` fails with anything but EINTR, which includes the usual EAGAIN once the
// backlog is empty.
void SealedChannel::accept_all() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Another user's process never gets as far as the token.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
      ::close(fd);
      continue;
    }
    connections_.push_back(std::make_shared<Connection>(*this, fd));
  }
}

void SealedChannel::drop(Connection* connection) {
  // Matches by raw pointer, the same pointer the connection's own callback passes.
  std::erase_if(connections_, [&](const auto& held) { return held.get() == connection; });
}

void SealedChannel::attach(WebKitWebContext* context, const std::string& directory) const {
  webkit_web_context_set_web_extensions_directory(context, directory.c_str());
  // `g_variant_ref_sink` takes the floating reference of the new `(ss)` tuple, so `VariantRef`
  // owns it.
  const auto data = VariantRef::adopt(g_variant_ref_sink(
      g_variant_new(sealed::kInitializationType, address_.c_str(), token_.c_str())));
  webkit_web_context_set_web_extensions_initialization_user_data(context, data.get());
}

std::unique_ptr<SealedChannel> open_sealed_channel(WebKitWebContext* context,
                                                   std::shared_ptr<MainThread> main_thread,
                                                   SealedChannel::Handler handler) {
  // Returns null when the extension file is not found or the socket cannot be opened. The window
  // then has no sealed channel.
  const auto directory = web_extensions_directory();
  if (!directory) return nullptr;
  auto channel = SealedChannel::open(std::move(main_thread), std::move(handler));
  if (!channel) return nullptr;
  (*channel)->attach(context, *directory);
  return std::move(*channel);
}

std::string sealed_channel_opener() {
  // The page's own scripts cannot reach the extension's function after this runs: the script reads
  // it and deletes the global. It returns null when the function is absent, for example when no
  // channel was connected.
  return R"JS(() => {
    const post = window.__SEALDROP_SEALED__;
    delete window.__SEALDROP_SEALED__;
    if (typeof post !== 'function') return null;
    return ({ frame, message }) =>
      new Promise((resolve, reject) => post(frame, message, resolve, reject));
  })JS";
}

std::optional<std::string> web_extensions_directory() {
  namespace fs = std::filesystem;
  std::error_code error;
  // The running program's path; failure here means no directory.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const fs::path here = program.parent_path();
  // The installed layout is tried first: a program in prefix/bin looks in
  // prefix/lib/sealdrop/web-extensions, then in web-extensions beside itself.
  for (const fs::path& folder :
       {here.parent_path() / "lib" / "sealdrop" / "web-extensions", here / "web-extensions"}) {
    if (fs::is_regular_file(folder / kExtensionFile, error)) return folder.string();
  }
  return std::nullopt;
}

}  // namespace sealdrop::shell::gtk
