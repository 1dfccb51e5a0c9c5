// The opener service: addresses through the system's default handler, files revealed in
// the file manager.
#include <gtk/gtk.h>

#include "shell/address.hpp"
#include "shell/app.hpp"
#include "shell/gtk/gobject.hpp"

namespace sealdrop::shell {
namespace {

// Carries a call's responder across one asynchronous launch or bus call. It travels as a raw
// pointer, and the callback adopts it back into a unique_ptr, so it is freed once an answer is
// given.
struct PendingCall {
  Responder responder;
  std::string fallback_uri;  // the folder to open when the file manager cannot be asked
};

// Gives back an empty reference when there is no default display, and the launch then goes ahead
// without a context.
gtk::Ref<GAppLaunchContext> launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};  // GIO launches without one
  return gtk::Ref<GAppLaunchContext>::adopt(
      G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
}

// Resolves with null on success; on failure it takes over the GError and rejects the call with its
// message.
void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &raw)) {
    pending->responder.resolve(nullptr);
  } else {
    gtk::GErrorPtr error(raw);
    pending->responder.reject(std::string(error->message));
  }
}

// `uri` is taken by value: a caller cannot hand in a string that `pending` owns.
void launch(std::string uri, std::unique_ptr<PendingCall> pending) {
  // pending.release() hands the call to GIO, and on_launched takes it back when the launch
  // finishes.
  auto context = launch_context();
  g_app_info_launch_default_for_uri_async(uri.c_str(), context.get(), nullptr, on_launched,
                                          pending.release());
}

// Opens the folder of a reveal whose file manager cannot be asked; the folder's address is
// read before the call is handed over.
void open_folder(std::unique_ptr<PendingCall> pending) {
  std::string folder = std::move(pending->fallback_uri);
  launch(std::move(folder), std::move(pending));
}

// A reply means a file manager accepted ShowItems. Any error, the 5000 ms timeout included, falls
// back to opening the containing folder, and the error itself is only freed.
void on_show_items(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
  GError* raw = nullptr;
  const auto reply =
      gtk::VariantRef::adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
  if (reply) {
    pending->responder.resolve(nullptr);
    return;
  }
  gtk::GErrorPtr error(raw);
  // No file manager answers the interface: open the containing folder instead.
  open_folder(std::move(pending));
}

class OpenerService final : public Service {
 public:
  std::string_view name() const override { return "opener"; }

  // False means the operation is not one of this service's. Both known operations answer through
  // the responder, never through the return value.
  bool call(ServiceCall& call) override {
    if (call.operation == "open_url") return open_url(call), true;
    if (call.operation == "reveal_item_in_dir") return reveal(call), true;
    return false;
  }

 private:
  // A url that is missing, not a string or empty is rejected before openable_address checks it
  // against the call's scope. Only the address that check returns is launched.
  static void open_url(ServiceCall& call) {
    const std::string url =
        call.args.is_object() && call.args.contains("url") && call.args["url"].is_string()
            ? call.args["url"].get<std::string>()
            : std::string();
    if (url.empty()) return call.responder.reject("missing url");
    const auto address = openable_address(call.scope, url);
    if (!address) return call.responder.reject("Not allowed to open url " + url);
    launch(*address, std::make_unique<PendingCall>(PendingCall{std::move(call.responder), {}}));
  }

  // Takes either a paths array or a single path, which is wrapped in a one-element array; only the
  // first entry is revealed. For example, {"path": "/tmp/a.txt"} becomes ["/tmp/a.txt"]. Relative
  // or nonexistent paths are rejected.
  static void reveal(ServiceCall& call) {
    Json paths = call.args.is_object() ? call.args.value("paths", Json()) : Json();
    if (paths.is_null() && call.args.is_object() && call.args.contains("path"))
      paths = Json::array({call.args["path"]});
    if (!paths.is_array() || paths.empty() || !paths[0].is_string())
      return call.responder.reject("missing paths");
    const std::string path = paths[0].get<std::string>();
    if (!g_path_is_absolute(path.c_str()) || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
      return call.responder.reject("path does not exist: " + path);

    // The file and its parent folder both become file URIs up front, because the folder's URI is
    // the fallback if the bus or the file manager fails.
    gtk::GChars<> uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    gtk::GChars<> folder(g_path_get_dirname(path.c_str()));
    gtk::GChars<> folder_uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
    if (!uri || !folder_uri) return call.responder.reject("path is not valid: " + path);
    auto pending =
        std::make_unique<PendingCall>(PendingCall{std::move(call.responder), folder_uri.get()});

    // Without a session bus the folder is opened directly. This connect call blocks the thread
    // until the bus connects or fails.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return open_folder(std::move(pending));
    auto held_bus = gtk::Ref<GDBusConnection>::adopt(bus);
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri.get());
    // ShowItems takes the URI list and a startup id, left empty here. If no reply comes within
    // 5000 ms, on_show_items opens the folder instead.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                           nullptr, on_show_items, pending.release());
  }
};

}  // namespace

std::unique_ptr<Service> make_opener_service() {
  return std::make_unique<OpenerService>();
}

}  // namespace sealdrop::shell
