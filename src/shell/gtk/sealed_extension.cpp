// The web-process extension of the sealed channel (shell/gtk/sealed_wire.hpp). Loaded by
// the window's web process, it connects to the host's socket with the token the host handed
// it, and gives the top frame of each page one function, window.__SEALDROP_SEALED__(frame,
// message, resolve, reject), which the bridge script takes away before any page script runs.
// Calls go to the host over the socket; each answer settles its call.
//
// Built as a module of its own: it links only WebKit's web-process library and GLib.
#include <gio/gio.h>
#include <glib-unix.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shell/gtk/sealed_wire.hpp"

namespace {

namespace sealed = sealdrop::shell::sealed;

constexpr char kFunctionName[] = "__SEALDROP_SEALED__";

void wipe(void* data, std::size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

// A call waiting for its answer: the promise's two functions.
struct Pending {
  JSCValue* resolve = nullptr;
  JSCValue* reject = nullptr;
};

void release(Pending& pending) {
  g_clear_object(&pending.resolve);
  g_clear_object(&pending.reject);
}

void settle_with_error(Pending& pending, const char* text) {
  if (pending.reject) {
    JSCValue* result = jsc_value_function_call(pending.reject, G_TYPE_STRING, text, G_TYPE_NONE);
    g_clear_object(&result);
  }
  release(pending);
}

// The one connection of this web process.
struct Channel {
  int fd = -1;
  guint watch = 0;
  std::uint32_t next_id = 1;
  std::map<std::uint32_t, Pending> pending;
  std::vector<std::uint8_t> incoming;

  void close(const char* why) {
    if (watch) g_source_remove(watch);
    watch = 0;
    if (fd >= 0) ::close(fd);
    fd = -1;
    for (auto& [id, call] : pending) settle_with_error(call, why);
    pending.clear();
    incoming.clear();
  }
};

Channel channel;

bool send_all(int fd, iovec* parts, int count) {
  while (count > 0) {
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = std::size_t(count);
    const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    std::size_t left = std::size_t(sent);
    while (count > 0 && left >= parts->iov_len) {
      left -= parts->iov_len;
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<char*>(parts->iov_base) + left;
      parts->iov_len -= left;
    }
  }
  return true;
}

// A JavaScript string as UTF-8, wiped when freed: the message may hold a password.
struct Text {
  char* bytes = nullptr;
  std::size_t size = 0;
  explicit Text(JSCValue* value) {
    if (!jsc_value_is_string(value)) return;
    bytes = jsc_value_to_string(value);
    size = bytes ? std::strlen(bytes) : 0;
  }
  ~Text() {
    if (!bytes) return;
    wipe(bytes, size);
    g_free(bytes);
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
};

void post_call(JSCValue* frame, JSCValue* message, JSCValue* resolve, JSCValue* reject, gpointer) {
  Pending call{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject))};
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) {
    release(call);
    return;
  }
  const Text frame_key(frame);
  const Text text(message);
  if (!frame_key.bytes || !text.bytes) return settle_with_error(call, "malformed IPC message");
  if (frame_key.size > sealed::kMaxFrameKeySize || text.size > sealed::kMaxMessageSize)
    return settle_with_error(call, "the call is too large for the sealed channel");
  if (channel.fd < 0) return settle_with_error(call, "the sealed channel is closed");

  const std::uint32_t id = channel.next_id++;
  auto header = sealed::encode(
      sealed::CallHeader{id, std::uint32_t(frame_key.size), std::uint32_t(text.size)});
  iovec parts[] = {
      {header.data(), header.size()}, {frame_key.bytes, frame_key.size}, {text.bytes, text.size}};
  if (!send_all(channel.fd, parts, 3)) {
    settle_with_error(call, "the sealed channel is broken");
    channel.close("the sealed channel is broken");
    return;
  }
  channel.pending[id] = call;
}

// Answers this long are rare (a large batch's); the room they took is given back.
constexpr std::size_t kLargeAnswer = std::size_t(1) << 20;

void settle(std::uint32_t id, const std::string& answer) {
  const auto found = channel.pending.find(id);
  if (found == channel.pending.end()) return;  // its page is gone
  Pending call = found->second;
  channel.pending.erase(found);
  JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(call.resolve), answer.c_str());
  if (!value) return settle_with_error(call, "malformed answer from the host");
  JSCValue* result = jsc_value_function_call(call.resolve, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  g_clear_object(&result);
  g_object_unref(value);
  release(call);
}

gboolean on_answers(int fd, GIOCondition, gpointer) {
  std::uint8_t buffer[16384];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      channel.incoming.insert(channel.incoming.end(), buffer, buffer + got);
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got < 0 && errno == EINTR) continue;
    channel.watch = 0;  // removed by returning below
    channel.close("the host closed the sealed channel");
    return G_SOURCE_REMOVE;
  }
  std::size_t used = 0;
  bool large = false;
  while (channel.incoming.size() - used >= sealed::kAnswerHeaderSize) {
    const auto header =
        sealed::decode_answer_header(std::span<const std::uint8_t, sealed::kAnswerHeaderSize>(
            channel.incoming.data() + used, sealed::kAnswerHeaderSize));
    if (!header) {
      channel.watch = 0;
      channel.close("malformed answer from the host");
      return G_SOURCE_REMOVE;
    }
    if (channel.incoming.size() - used - sealed::kAnswerHeaderSize < header->size) break;
    const char* text =
        reinterpret_cast<const char*>(channel.incoming.data() + used + sealed::kAnswerHeaderSize);
    used += sealed::kAnswerHeaderSize + header->size;
    large = large || header->size >= kLargeAnswer;
    settle(header->id, std::string(text, header->size));
  }
  channel.incoming.erase(channel.incoming.begin(), channel.incoming.begin() + std::ptrdiff_t(used));
  // A batch's answer over 100,000 files is tens of MiB, read once; neither the buffer
  // nor the allocator keeps that room for the rest of the page's life.
  if (channel.incoming.empty() && channel.incoming.capacity() >= kLargeAnswer)
    std::vector<std::uint8_t>().swap(channel.incoming);
  if (large) malloc_trim(0);
  return G_SOURCE_CONTINUE;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  // A new document in the top frame: the calls of the one before have no page to answer.
  for (auto& [id, call] : channel.pending) release(call);
  channel.pending.clear();
  if (channel.fd < 0) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* function = jsc_value_new_function(context, kFunctionName, G_CALLBACK(post_call),
                                              nullptr, nullptr, G_TYPE_NONE, 4, JSC_TYPE_VALUE,
                                              JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  jsc_context_set_value(context, kFunctionName, function);
  g_object_unref(function);
  g_object_unref(context);
}

bool connect_to_host(const char* address, const char* token) {
  const std::size_t name_size = std::strlen(address);
  sockaddr_un where{};
  if (name_size == 0 || name_size + 1 > sizeof where.sun_path ||
      std::strlen(token) != sealed::kTokenSize)
    return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  where.sun_family = AF_UNIX;
  std::memcpy(where.sun_path + 1, address, name_size);
  const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name_size);
  iovec hello{const_cast<char*>(token), sealed::kTokenSize};
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&where), length) != 0 ||
      !send_all(fd, &hello, 1)) {
    ::close(fd);
    return false;
  }
  channel.fd = fd;
  channel.watch =
      g_unix_fd_add(fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_answers, nullptr);
  return true;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension*, const GVariant* user_data) {
  auto* data = const_cast<GVariant*>(user_data);
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE(sealed::kInitializationType))) return;
  const char* address = nullptr;
  const char* token = nullptr;
  g_variant_get(data, "(&s&s)", &address, &token);
  // Without the channel the page finds no function, and its bridge keeps to script messages.
  if (!connect_to_host(address, token)) {
    g_warning("sealdrop: the sealed channel to the host could not be opened");
    return;
  }
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
