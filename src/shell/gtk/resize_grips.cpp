/*
 * Lays eight invisible event boxes over a window's content, one for each edge and corner. Each box
 * shows a resize cursor and starts a window-manager resize drag on a primary-button press. Each
 * box keeps a pointer to its static Grip entry as object data, which the realize and press
 * handlers read back. While the window is maximized, fullscreen or tiled, every grip is hidden,
 * and they show again once it leaves those states.
 */
#include "shell/gtk/resize_grips.hpp"

#include "shell/gtk/gobject.hpp"

namespace sealdrop::shell::gtk {
namespace {

// edge picks the side the resize drag moves, cursor is the shape shown over the grip, and the
// alignments pin the box to its side or corner.
struct Grip {
  GdkWindowEdge edge;
  GdkCursorType cursor;
  GtkAlign halign, valign;
  int width, height;  // -1: the full length of the side
};

// Corners after the edges: the overlay stacks later children on top.
constexpr Grip kGrips[] = {
    {GDK_WINDOW_EDGE_NORTH, GDK_TOP_SIDE, GTK_ALIGN_FILL, GTK_ALIGN_START, -1, kEdgeGrip},
    {GDK_WINDOW_EDGE_SOUTH, GDK_BOTTOM_SIDE, GTK_ALIGN_FILL, GTK_ALIGN_END, -1, kEdgeGrip},
    {GDK_WINDOW_EDGE_WEST, GDK_LEFT_SIDE, GTK_ALIGN_START, GTK_ALIGN_FILL, kEdgeGrip, -1},
    {GDK_WINDOW_EDGE_EAST, GDK_RIGHT_SIDE, GTK_ALIGN_END, GTK_ALIGN_FILL, kEdgeGrip, -1},
    {GDK_WINDOW_EDGE_NORTH_WEST, GDK_TOP_LEFT_CORNER, GTK_ALIGN_START, GTK_ALIGN_START, kCornerGrip,
     kCornerGrip},
    {GDK_WINDOW_EDGE_NORTH_EAST, GDK_TOP_RIGHT_CORNER, GTK_ALIGN_END, GTK_ALIGN_START, kCornerGrip,
     kCornerGrip},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GDK_BOTTOM_LEFT_CORNER, GTK_ALIGN_START, GTK_ALIGN_END,
     kCornerGrip, kCornerGrip},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GDK_BOTTOM_RIGHT_CORNER, GTK_ALIGN_END, GTK_ALIGN_END, kCornerGrip,
     kCornerGrip},
};

// Valid only on boxes made by wrap_with_resize_grips, because it dereferences the stored data as
// it is.
const Grip& grip_of(GtkWidget* widget) {
  return *static_cast<const Grip*>(g_object_get_data(G_OBJECT(widget), "sealdrop-grip"));
}

// The overlay gives each of its children a window of its own, exactly the child's size:
// the cursor set there shows over the grip and nowhere else.
void on_grip_realize(GtkWidget* widget, gpointer) {
  auto cursor = Ref<GdkCursor>::adopt(
      gdk_cursor_new_for_display(gtk_widget_get_display(widget), grip_of(widget).cursor));
  gdk_window_set_cursor(gtk_widget_get_window(widget), cursor.get());
}

// Double and triple presses and other buttons are passed on. Returning TRUE keeps the press from
// reaching the content beneath.
gboolean on_grip_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  gtk_window_begin_resize_drag(GTK_WINDOW(gtk_widget_get_toplevel(widget)), grip_of(widget).edge,
                               gint(event->button), gint(event->x_root), gint(event->y_root),
                               event->time);
  return TRUE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer overlay) {
  constexpr auto fixed = GdkWindowState(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                        GDK_WINDOW_STATE_TILED);
  // A window that is only maximized has the maximized bit set, so show is false and all eight
  // grips hide. The content child carries no grip data and is left alone.
  const bool show = (event->new_window_state & fixed) == 0;
  g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(overlay));
  for (GList* child = children; child; child = child->next)
    if (g_object_get_data(G_OBJECT(child->data), "sealdrop-grip"))
      gtk_widget_set_visible(GTK_WIDGET(child->data), show);
  // Returning FALSE lets other handlers still see the state change.
  return FALSE;
}

}  // namespace

GtkWidget* wrap_with_resize_grips(GtkWindow* window, GtkWidget* content) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), content);
  for (const Grip& grip : kGrips) {
    // An event box without a window of its own: it takes the presses and paints nothing.
    GtkWidget* box = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    gtk_widget_set_halign(box, grip.halign);
    gtk_widget_set_valign(box, grip.valign);
    // A size of -1 leaves that dimension unrequested, so with FILL alignment the box stretches
    // along the whole side.
    gtk_widget_set_size_request(box, grip.width, grip.height);
    g_object_set_data(G_OBJECT(box), "sealdrop-grip", const_cast<Grip*>(&grip));
    g_signal_connect(box, "realize", G_CALLBACK(on_grip_realize), nullptr);
    g_signal_connect(box, "button-press-event", G_CALLBACK(on_grip_press), nullptr);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), box);
    gtk_widget_show(box);
  }
  gtk_widget_show(overlay);
  // The overlay is passed as the connected object, so the handler is disconnected when the overlay
  // is destroyed.
  g_signal_connect_object(window, "window-state-event", G_CALLBACK(on_window_state), overlay,
                          GConnectFlags(0));
  return overlay;
}

}  // namespace sealdrop::shell::gtk
