/*
 * Turns GTK's drag-and-drop signals on a toplevel window into the page's drag events, and decodes
 * a dropped text/uri-list into local file paths. on_motion accepts drags that offer the uri-list
 * target with copy or link and emits one enter per visit. on_leave defers the leave to an idle
 * source, so the leave GTK sends just before a drop can be withdrawn. on_drop requests the data,
 * and on_data_received hands it to drop, which emits the sorted paths and finishes the drag. The
 * flags inside_ and pending_leave_ carry the visit's state between these handlers.
 */
#include "shell/gtk/drop_target.hpp"

#include <cstring>

#include "shell/drop.hpp"
#include "shell/gtk/gobject.hpp"

namespace sealdrop::shell::gtk {
namespace {

constexpr char kUriListTarget[] = "text/uri-list";

// A file:// address names a file of this machine only without a host or with its own name.
bool names_this_machine(const char* host) {
  return host == nullptr || *host == '\0' || std::strcmp(host, "localhost") == 0 ||
         std::strcmp(host, g_get_host_name()) == 0;
}

// Never a move: the source must keep its files whatever the drop does.
GdkDragAction accepted_action(GdkDragContext* context) {
  const GdkDragAction offered = gdk_drag_context_get_actions(context);
  // Copy is preferred when both are offered; a drag offering only move gets 0, which makes
  // carries_files false.
  if (offered & GDK_ACTION_COPY) return GDK_ACTION_COPY;
  if (offered & GDK_ACTION_LINK) return GDK_ACTION_LINK;
  return GdkDragAction(0);
}

bool carries_files(GtkWidget* widget, GdkDragContext* context) {
  return gtk_drag_dest_find_target(widget, context, nullptr) != GDK_NONE &&
         accepted_action(context) != 0;
}

}  // namespace

std::vector<std::string> local_paths_from_uri_list(std::string_view uri_list) {
  // The view may not end in a terminator, and g_uri_list_extract_uris reads up to one.
  const std::string text(uri_list);  // the parser wants a terminated string
  std::vector<std::string> paths;
  const GStrvPtr uris(g_uri_list_extract_uris(text.c_str()));
  for (char** uri = uris.get(); uri && *uri; ++uri) {
    // Matches case-insensitively, so "FILE:" also passes, and other schemes are skipped before any
    // decoding.
    if (g_ascii_strncasecmp(*uri, "file:", 5) != 0) continue;
    char* host = nullptr;
    GChars<> path(g_filename_from_uri(*uri, &host, nullptr));
    // Takes ownership of the host string so it is freed on every path, the skips below included.
    GChars<> held_host(host);
    if (!path || !names_this_machine(host) || !g_utf8_validate(path.get(), -1, nullptr)) continue;
    paths.emplace_back(path.get());
  }
  return paths;
}

DropTarget::DropTarget(GtkWidget* window, Emit emit) : window_(window), emit_(std::move(emit)) {
  GtkTargetEntry uri_list{const_cast<char*>(kUriListTarget), 0, 0};
  // No default behaviour: every step below is ours.
  gtk_drag_dest_set(window_, GtkDestDefaults(0), &uri_list, 1,
                    GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK));
  g_signal_connect(window_, "drag-motion", G_CALLBACK(&DropTarget::on_motion), this);
  g_signal_connect(window_, "drag-leave", G_CALLBACK(&DropTarget::on_leave), this);
  g_signal_connect(window_, "drag-drop", G_CALLBACK(&DropTarget::on_drop), this);
  g_signal_connect(window_, "drag-data-received", G_CALLBACK(&DropTarget::on_data_received), this);
}

DropTarget::~DropTarget() {
  // The idle source holds this object's address, so it must go before the object does.
  if (pending_leave_) g_source_remove(pending_leave_);
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_drag_dest_unset(window_);
}

void DropTarget::enter() {
  if (inside_) return;
  inside_ = true;
  emit_(kDragEnterEvent, nullptr);
}

void DropTarget::leave() {
  // The exchange zeroes the id, so no later check tries to remove the same source again.
  if (pending_leave_) g_source_remove(std::exchange(pending_leave_, 0));
  if (!inside_) return;
  inside_ = false;
  emit_(kDragLeaveEvent, nullptr);
}

void DropTarget::drop(std::string_view uri_list) {
  if (pending_leave_) g_source_remove(std::exchange(pending_leave_, 0));
  inside_ = false;  // a drop ends the drag: no leave follows
  const std::vector<std::string> paths = local_paths_from_uri_list(uri_list);
  emit_(kDragDropEvent, drop_payload(sort_dropped_paths(paths)));
}

gboolean DropTarget::on_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                               gpointer data) {
  auto& self = *static_cast<DropTarget*>(data);
  // Returning FALSE leaves the motion unhandled, and GTK then refuses the drop here.
  if (!carries_files(widget, context)) return FALSE;  // GTK refuses it for us
  // Left and came back within one turn of the loop: still the same visit.
  if (self.pending_leave_) g_source_remove(std::exchange(self.pending_leave_, 0));
  self.enter();
  gdk_drag_status(context, accepted_action(context), time);
  return TRUE;
}

void DropTarget::on_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto& self = *static_cast<DropTarget*>(data);
  // At most one deferred leave is queued, and none at all if no enter was emitted.
  if (self.inside_ && !self.pending_leave_)
    self.pending_leave_ = g_idle_add(&DropTarget::on_leave_settled, &self);
}

gboolean DropTarget::on_leave_settled(gpointer data) {
  auto& self = *static_cast<DropTarget*>(data);
  // Cleared first, so leave() does not try to remove the source that is being dispatched right
  // now.
  self.pending_leave_ = 0;
  self.leave();
  return G_SOURCE_REMOVE;
}

gboolean DropTarget::on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                             gpointer data) {
  auto& self = *static_cast<DropTarget*>(data);
  const GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
  if (target == GDK_NONE) {
    self.leave();
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
  }
  // Keep the leave GTK just reported from reaching the page while the data is on its way.
  if (self.pending_leave_) g_source_remove(std::exchange(self.pending_leave_, 0));
  // The pending leave was withdrawn, so this keeps the visit open; if the data then fails, leave()
  // still emits the leave.
  self.inside_ = true;
  gtk_drag_get_data(widget, context, target, time);
  return TRUE;
}

void DropTarget::on_data_received(GtkWidget*, GdkDragContext* context, gint, gint,
                                  GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto& self = *static_cast<DropTarget*>(data);
  const gint length = gtk_selection_data_get_length(selection);
  const guchar* bytes = gtk_selection_data_get_data(selection);
  // A negative length means the data could not be fetched from the source.
  if (length < 0 || bytes == nullptr) {
    self.leave();
    gtk_drag_finish(context, FALSE, FALSE, time);
    return;
  }
  self.drop(std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(length)));
  // The drop is reported as successful with the delete flag false, so the source keeps its files.
  gtk_drag_finish(context, TRUE, FALSE, time);
}

}  // namespace sealdrop::shell::gtk
