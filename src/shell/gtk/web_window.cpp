/*
 * Builds each GTK window around a WebKit view that shows only pages served from the embedded
 * assets through the asset scheme. The constructor sets up, in order: a content manager with the
 * bridge and locale scripts, a web context with that scheme and, when the extension is present, a
 * sealed channel, and then the view and the toplevel with grips, drag region, drop target and
 * input gate. It connects its signals before the first load. Page calls reach `host_.dispatch`
 * either over the sealed channel or as WebKit script messages with reply. In both cases the answer
 * is a `{"ok"}`/`{"err"}` JSON envelope posted back to the main thread. `on_destroy` nulls the
 * widget pointers and helpers, so that later calls and the destructor do nothing to a destroyed
 * window.
 */
#include "shell/gtk/web_window.hpp"

#include <cstring>

#include "shell/bridge_script.hpp"
#include "shell/gtk/resize_grips.hpp"
#include "shell/origin.hpp"
#include "shell/window_events.hpp"
#include "utils/bytes.hpp"
#include "utils/secret_memory.hpp"

namespace sealdrop::shell::gtk {
namespace {

// The same name registers the reply handler, details the message signal and is read by the page
// through `window.webkit.messageHandlers`.
constexpr char kMessageHandler[] = "sealdrop";
// A page that never paints (or never loads) still gets its window after this long.
constexpr std::chrono::seconds kFirstFrameLimit{10};
// The longest a click waits for the keys typed before it to reach the page.
constexpr std::chrono::seconds kInputOrderLimit{1};

// A message's text may hold a password: wiped before it is freed.
struct WipingGFree {
  // Wipes up to the terminating NUL, the whole UTF-8 text WebKit returned.
  void operator()(char* text) const {
    secure_wipe(text, std::strlen(text));
    g_free(text);
  }
};
using WipedChars = std::unique_ptr<char, WipingGFree>;

using UserScriptRef = Ref<WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref>;

// The bridge script's message channel: the handler's postMessage, whose promise WebKit
// settles with the reply.
std::string open_channel() {
  // `bind` keeps the handler object as `this`, so the page can call the returned function on its
  // own.
  return std::string("() => { const channel = window.webkit.messageHandlers.") + kMessageHandler +
         "; return channel.postMessage.bind(channel); }";
}

// Incognito windows get an ephemeral context. Registering the asset scheme as secure and
// CORS-enabled lets the page served from it load its other assets.
Ref<WebKitWebContext> make_web_context(const WindowSettings& settings, WebWindow* window,
                                       void (*on_request)(WebKitURISchemeRequest*, gpointer)) {
  auto context = Ref<WebKitWebContext>::adopt(
      settings.incognito ? webkit_web_context_new_ephemeral() : webkit_web_context_new());
  // One small page: no need for WebKit's page and memory caches.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context.get(), kAssetScheme, on_request, window, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
  return context;
}

// Both scripts go to the top frame only, at document start and on asset-scheme URLs only, so they
// run before any script of the page.
Ref<WebKitUserContentManager> make_content_manager(std::string_view frame_key,
                                                   const AppSettings& app) {
  auto manager = Ref<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const std::string allow = std::string(kAssetScheme) + "://*/*";
  const char* const allow_list[] = {allow.c_str(), nullptr};
  // The bridge is given both openers: the message handler's `postMessage` and the sealed channel's
  // function, if the extension defined one.
  for (const std::string& source :
       {bridge_script(open_channel(), frame_key, sealed_channel_opener()),
        locale_script(app.locale, app.language)}) {
    const auto script = UserScriptRef::adopt(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(manager.get(), script.get());
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(),
                                                                         kMessageHandler, nullptr);
  return manager;
}

// A missing minimum becomes 0 and a missing maximum becomes G_MAXINT. Example: `min_width` 400
// with no `min_height` sets a minimum of 400 by 0.
void apply_window_settings(GtkWindow* window, const WindowSettings& s) {
  gtk_window_set_title(window, s.title.c_str());
  gtk_window_set_default_size(window, s.width, s.height);
  GdkGeometry geometry{};
  int hints = 0;
  if (s.min_width || s.min_height) {
    geometry.min_width = s.min_width.value_or(0);
    geometry.min_height = s.min_height.value_or(0);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (s.max_width || s.max_height) {
    geometry.max_width = s.max_width.value_or(G_MAXINT);
    geometry.max_height = s.max_height.value_or(G_MAXINT);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, GdkWindowHints(hints));
  if (s.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, s.resizable);
  gtk_window_set_deletable(window, s.closable);
  // Without decorations GTK draws no frame and, on X11, no client-side shadow either.
  gtk_window_set_decorated(window, s.decorations);
  gtk_window_set_focus_on_map(window, s.focus);
  gtk_window_set_accept_focus(window, s.focusable);
  gtk_window_set_keep_above(window, s.always_on_top);
  gtk_window_set_keep_below(window, s.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, s.skip_taskbar);
  // The pager hint follows `skip_taskbar` too.
  gtk_window_set_skip_pager_hint(window, s.skip_taskbar);
  if (s.visible_on_all_workspaces) gtk_window_stick(window);
  if (s.maximized) gtk_window_maximize(window);
  if (s.fullscreen) gtk_window_fullscreen(window);
  // This is a process-wide GTK setting, so it applies to every window.
  if (s.theme)
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *s.theme == "dark", nullptr);

  // Transparency needs an RGBA visual and a running compositor; without them the window stays
  // opaque.
  if (s.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
    if (visual && gdk_screen_is_composited(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(window), visual);
      gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    }
  }
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
  // The pixel data must be exactly width × height × 4 bytes, for example 4096 bytes for a 32 × 32
  // icon; any other size leaves the window without an icon.
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != std::size_t(icon.width) * std::size_t(icon.height) * 4)
    return;
  const auto bytes = BytesRef::adopt(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  // The rows are read as RGBA, 8 bits per channel, `width * 4` bytes apart.
  auto pixbuf = Ref<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

// `frame_key()` comes from the `HostWindow` base, which is built before `content_manager_`.
WebWindow::WebWindow(Host& host, const WindowSettings& settings)
    : HostWindow(settings),
      host_(host),
      content_manager_(make_content_manager(frame_key(), host.settings())) {
  auto context = make_web_context(settings, this, &WebWindow::on_scheme_request);
  // The channel is attached to the context before the view exists, so the web process the view
  // starts loads the extension with this channel's address and token.
  sealed_ = open_sealed_channel(
      context.get(), host_.main_thread(),
      [this](std::string_view frame, std::string_view message, Responder responder) {
        // Sealed calls reach the same dispatch as script messages, with the frame key sent
        // alongside.
        host_.dispatch(*this, frame, message, std::move(responder));
      });

  const auto web_settings = Ref<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(web_settings.get(), !settings.javascript_disabled);
  webkit_settings_set_enable_developer_extras(web_settings.get(), FALSE);
  // WebKitGTK binds no zoom keys of its own; the zoom stays at 1 either way.
  webkit_settings_set_zoom_text_only(web_settings.get(), FALSE);
  // One small, mostly static page: painting it on the CPU starts faster and needs far less
  // memory than a GL compositor (with no GPU, Mesa's software GL).
  webkit_settings_set_hardware_acceleration_policy(web_settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                       "user-content-manager", content_manager_.get(), "settings",
                                       web_settings.get(), nullptr));

  // The view pointer is read at each answer; after `on_destroy` it is null, and answers then go
  // out without waiting.
  if (sealed_) sealed_->order_answers_after_scripts_of([this] { return view_; });

  // Transparency wins over a background colour. Colour bytes scale to 0–1, so an alpha of 255
  // becomes 1.0 and 128 about 0.5.
  if (settings.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  } else if (settings.background_color) {
    const auto& c = *settings.background_color;
    const GdkRGBA color{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
    webkit_web_view_set_background_color(view_, &color);
  }

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_window_settings(window_, settings);
  if (const auto& icon = host_.settings().window_icon) set_icon(window_, *icon);
  // A window without a frame gets no resize borders from the window manager: it has its own.
  GtkWidget* content = GTK_WIDGET(view_);
  // Grips are added only to a window that is resizable and has no decorations.
  if (settings.resizable && !settings.decorations)
    content = wrap_with_resize_grips(window_, content);
  gtk_container_add(GTK_CONTAINER(window_), content);
  // The drag region can maximise only a window that is both resizable and maximizable.
  drag_region_ = std::make_unique<DragRegion>(window_, GTK_WIDGET(view_),
                                              settings.resizable && settings.maximizable);

  // The web engine never takes a drop: it would hand the page the files (or navigate to
  // them). Drops are the window's, and only while its drop handling is on.
  gtk_drag_dest_unset(GTK_WIDGET(view_));
  // Dropped files reach the page as events addressed to this window's label.
  if (settings.drag_drop_enabled)
    drop_target_ = std::make_unique<DropTarget>(
        GTK_WIDGET(window_), [this](std::string_view event, const Json& payload) {
          host_.emit_to(label(), event, payload);
        });

  // The page counts the keys it handles: without scripts nothing would count them.
  if (!settings.javascript_disabled)
    input_gate_ =
        std::make_unique<InputGate>(window_, view_, content_manager_.get(), kInputOrderLimit);

  g_signal_connect(window_, "destroy", G_CALLBACK(&WebWindow::on_destroy), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&WebWindow::on_delete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&WebWindow::on_window_state), this);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(&WebWindow::on_web_process_terminated), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&WebWindow::on_load_changed), this);
  // The handler id is kept so that the destructor or `on_destroy` can disconnect it from the
  // content manager, which can outlive the view.
  message_handler_ = g_signal_connect(
      content_manager_.get(),
      (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(),
      G_CALLBACK(&WebWindow::on_script_message), this);

  // The load starts only after every signal is connected, so `decide-policy` also rules on this
  // first navigation.
  webkit_web_view_load_uri(view_, embedded_url(settings.url).c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  if (settings.visible) {
    // The gate is set up before the window is shown. A hidden window gets no gate.
    first_frame_ = std::make_unique<FirstFrameGate>(window_, view_, kFirstFrameLimit);
    gtk_widget_show(GTK_WIDGET(window_));
  }
}

// Helpers go first, while the widgets they use still exist. Disconnecting by data before
// destroying keeps `on_destroy` from running on this object as it dies, so `window_closed` is not
// called from here. After `on_destroy`, `window_` is null and nothing is destroyed twice.
WebWindow::~WebWindow() {
  if (message_handler_) g_signal_handler_disconnect(content_manager_.get(), message_handler_);
  drop_target_.reset();
  drag_region_.reset();
  first_frame_.reset();
  input_gate_.reset();
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

bool WebWindow::shows_embedded_page() const {
  // A view without a URI counts as not showing the embedded page.
  return view_ &&
         is_embedded_url(webkit_web_view_get_uri(view_) ? webkit_web_view_get_uri(view_) : "");
}

void WebWindow::evaluate(const std::string& script) {
  if (!view_) return;
  // Fire and forget: no callback, and the script's result or error is dropped.
  webkit_web_view_evaluate_javascript(view_, script.data(), gssize(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebWindow::present() {
  if (window_) gtk_window_present(window_);
}

void WebWindow::set_title(const std::string& title) {
  if (window_) gtk_window_set_title(window_, title.c_str());
}

bool WebWindow::begin_move_drag() {
  // False once `on_destroy` has dropped the drag region.
  return drag_region_ && drag_region_->begin_move();
}

void WebWindow::toggle_maximize() {
  if (drag_region_) drag_region_->toggle_maximize();
}

void WebWindow::destroy() {
  // The widget's `destroy` signal then runs `on_destroy`.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& self = *static_cast<WebWindow*>(data);
  // A page that listens decides (it may have work to finish or a question to ask); one
  // that does not, or that is not shown, never holds the window open.
  if (!self.shown() || !self.shows_embedded_page() || !self.listens_to(kCloseRequestedEvent))
    return FALSE;
  // Returning TRUE stops GTK's default handler from destroying the window; the page answers the
  // event and may close it.
  self.host_.emit_to(self.label(), kCloseRequestedEvent, nullptr);
  return TRUE;
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& self = *static_cast<WebWindow*>(data);
  // Only a change of the maximised bit emits, not other state changes such as focus or fullscreen.
  // FALSE leaves the event to other handlers.
  if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
    const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    self.host_.emit_to(self.label(), kMaximizedChangedEvent, Json{{"maximized", maximized}});
  }
  return FALSE;
}

void WebWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                          gpointer data) {
  // The page's listeners died with it: none of them may still hold the window open.
  static_cast<WebWindow*>(data)->listeners().clear();
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  // GTK is already destroying the window, so the pointers are nulled rather than destroyed again.
  // The methods above and the destructor then do nothing.
  auto& self = *static_cast<WebWindow*>(data);
  if (self.message_handler_)
    g_signal_handler_disconnect(self.content_manager_.get(), self.message_handler_);
  self.message_handler_ = 0;
  self.drop_target_.reset();
  self.drag_region_.reset();
  self.first_frame_.reset();
  self.input_gate_.reset();
  self.window_ = nullptr;
  self.view_ = nullptr;
  self.listeners().clear();
  // The host is told last, after the window has dropped everything tied to the widgets.
  self.host_.window_closed(self);
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    // Links and redirects to web addresses are ignored here too, so the view never leaves the
    // embedded page.
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(navigation);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // The window shows the embedded page only; web addresses open through the opener.
      if (uri && is_embedded_url(uri))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // Pop-ups are always refused. Every other decision type, such as responses, keeps WebKit's
    // default.
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default: return FALSE;
  }
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document has no listeners until it registers them.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // Runs at commit, when the new document replaces the old one, not when loading finishes.
  auto& self = *static_cast<WebWindow*>(data);
  self.host_.page_loading(self);
}

gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer data) {
  auto& self = *static_cast<WebWindow*>(data);
  try {
    using ReplyRef = Ref<WebKitScriptMessageReply, webkit_script_message_reply_ref,
                         webkit_script_message_reply_unref>;
    // Extra references to the reply and the page's JS context keep both alive until the answer is
    // posted to the main thread, however late that is.
    auto held_reply = ReplyRef::share(reply);
    auto context = Ref<JSCContext>::share(jsc_value_get_context(message));
    auto queue = self.host_.main_thread();
    // Answers may come from any thread: serialise there, hand over to the main loop.
    Responder responder([queue, held_reply, context](bool ok, Json value, Json error) mutable {
      Json envelope = Json::object();
      envelope[ok ? "ok" : "err"] = std::move(value);
      if (!error.is_null()) envelope["error"] = std::move(error);
      std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
      queue->post([reply = std::move(held_reply), context = std::move(context),
                   text = std::move(text)] {
        // The answer is parsed as JSON in the page's own context and becomes the value the page's
        // `postMessage` promise resolves to.
        auto answer = Ref<JSCValue>::adopt(jsc_value_new_from_json(context.get(), text.c_str()));
        webkit_script_message_reply_return_value(reply.get(), answer.get());
      });
    });
    // The bridge posts {frame, message}: the frame key and the call's JSON text.
    std::string frame;
    WipedChars text;
    // A message that is not an object, or whose fields are not strings, is still dispatched, with
    // an empty frame key or an empty message; the host decides.
    if (jsc_value_is_object(message)) {
      auto frame_value = Ref<JSCValue>::adopt(jsc_value_object_get_property(message, "frame"));
      auto text_value = Ref<JSCValue>::adopt(jsc_value_object_get_property(message, "message"));
      if (jsc_value_is_string(frame_value.get()))
        frame = GChars<>(jsc_value_to_string(frame_value.get())).get();
      if (jsc_value_is_string(text_value.get())) text.reset(jsc_value_to_string(text_value.get()));
    }
    self.host_.dispatch(self, frame, text ? std::string_view(text.get()) : std::string_view(),
                        std::move(responder));
  } catch (...) {
    // Nothing may unwind into WebKit; a dropped responder has rejected the call.
  }
  scrub_password_traces();  // the call's text may have held a password
  // TRUE tells WebKit this handler has taken the reply, which the responder gives later.
  return TRUE;
}

void WebWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& self = *static_cast<WebWindow*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A missing path is looked up as an empty one. An unknown asset and a failed decompression both
  // end the request with NOT_FOUND and that error text.
  const EmbeddedAsset* asset = self.host_.settings().assets.lookup(path ? path : "");
  auto body = asset ? decompress(*asset)
                    : std::expected<std::vector<std::uint8_t>, std::string>(
                          std::unexpected("no page is embedded"));
  if (!body) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, body.error().c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The size is read before the move empties `body`.
  const std::size_t size = body->size();
  // The decompressed bytes move to the heap without a copy. The GBytes free function deletes them
  // once the stream is done with them.
  auto* owned = new std::vector<std::uint8_t>(std::move(*body));
  const auto bytes = BytesRef::adopt(g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned));
  auto stream = Ref<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = Ref<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), gint64(size)));
  webkit_uri_scheme_response_set_content_type(response.get(),
                                              std::string(content_type_for(asset->path)).c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Every asset response carries the Content-Security-Policy, so no page document is served
  // without it.
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace sealdrop::shell::gtk
