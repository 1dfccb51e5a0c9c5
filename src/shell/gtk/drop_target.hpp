// A window's drop handling: files dragged from other programs, as the page's drag events.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "bridge/invocation.hpp"

namespace sealdrop::shell::gtk {

// The local paths of a text/uri-list: file:// entries decoded to file names; other
// schemes, comment lines, malformed entries and names that are not UTF-8 are left out.
std::vector<std::string> local_paths_from_uri_list(std::string_view uri_list);

// Makes a toplevel window a drop destination for files. Drags that carry a text/uri-list
// are accepted (as copies, never moves) and reported through `emit`: one "drag-enter" per
// visit, then either one "drag-leave" or one "drag-drop". The widgets inside must not be
// drop destinations themselves, or they would take the drop first. Main thread only.
class DropTarget {
 public:
  using Emit = std::function<void(std::string_view event, const Json& payload)>;

  DropTarget(GtkWidget* window, Emit emit);
  ~DropTarget();
  DropTarget(const DropTarget&) = delete;
  DropTarget& operator=(const DropTarget&) = delete;

  // The steps a drag goes through, also callable without a pointer (test harnesses).
  void enter();
  void leave();
  void drop(std::string_view uri_list);

 private:
  static gboolean on_motion(GtkWidget*, GdkDragContext*, gint, gint, guint time, gpointer self);
  static void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer self);
  static gboolean on_drop(GtkWidget*, GdkDragContext*, gint, gint, guint time, gpointer self);
  static void on_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint,
                               guint time, gpointer self);
  static gboolean on_leave_settled(gpointer self);

  GtkWidget* window_;
  Emit emit_;
  bool inside_ = false;
  // GTK reports a leave just before every drop: the leave waits for the next idle moment
  // and is withdrawn when a drop follows.
  guint pending_leave_ = 0;
};

}  // namespace sealdrop::shell::gtk
