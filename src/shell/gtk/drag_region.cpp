#include "shell/gtk/drag_region.hpp"

namespace sealdrop::shell::gtk {

DragRegion::DragRegion(GtkWindow* window, GtkWidget* view, bool can_maximize)
    : window_(window), view_(Ref<GtkWidget>::share(view)), can_maximize_(can_maximize) {
  // Connected before the view's own handlers; each passes the event on.
  g_signal_connect(view, "button-press-event", G_CALLBACK(&DragRegion::on_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(&DragRegion::on_release), this);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(&DragRegion::on_motion), this);
}

DragRegion::~DragRegion() {
  g_signal_handlers_disconnect_by_data(view_.get(), this);
}

bool DragRegion::primary_button_down() const {
  GdkWindow* window = gtk_widget_get_window(view_.get());
  if (!window) return false;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  GdkModifierType state{};
  gdk_window_get_device_position(window, gdk_seat_get_pointer(seat), nullptr, nullptr, &state);
  return (state & GDK_BUTTON1_MASK) != 0;
}

bool DragRegion::begin_move() {
  if (!press_ || press_->button != GDK_BUTTON_PRIMARY) return false;
  move_asked_ = press_->time;
  // The page asks after its own round trip: the button may be up by now. The release does
  // not always reach this view's handlers, so ask the pointer itself.
  if (press_->held) press_->held = primary_button_down();
  // A second click never moves, and a click whose button is already up has nothing to move.
  if (press_->second_click || !press_->held) return true;
  move_pending_ = true;
  return true;
}

void DragRegion::toggle_maximize() {
  // The toolkit's double-click event came first and has toggled for this press already.
  if (toggled_ && press_ && *toggled_ == press_->time) {
    toggled_.reset();
    return;
  }
  flip_maximized();
}

void DragRegion::flip_maximized() {
  if (!can_maximize_) return;
  if (gtk_window_is_maximized(window_))
    gtk_window_unmaximize(window_);
  else
    gtk_window_maximize(window_);
}

void DragRegion::start_move(guint32 time) {
  move_pending_ = false;
  press_->held = false;  // the window manager takes the rest of the gesture, release included
  gtk_window_begin_move_drag(window_, gint(press_->button), gint(press_->x_root),
                             gint(press_->y_root), time);
}

gboolean DragRegion::on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& self = *static_cast<DragRegion*>(data);
  if (event->type == GDK_BUTTON_PRESS) {
    self.previous_press_ = self.press_ ? std::optional(self.press_->time) : std::nullopt;
    self.press_ = Press{event->button, event->x_root, event->y_root, event->time, true, false};
    self.move_pending_ = false;
  } else if (event->type == GDK_2BUTTON_PRESS && self.press_ &&
             event->button == GDK_BUTTON_PRIMARY) {
    // Follows the second click's own press. When the first click was in a drag region,
    // this is a double click on it.
    self.press_->second_click = true;
    self.move_pending_ = false;
    if (self.previous_press_ && self.move_asked_ == self.previous_press_) {
      self.toggled_ = self.press_->time;
      self.flip_maximized();
    }
  }
  return FALSE;  // the page still gets the press
}

gboolean DragRegion::on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& self = *static_cast<DragRegion*>(data);
  if (self.press_ && event->button == self.press_->button) {
    self.press_->held = false;
    self.move_pending_ = false;
  }
  return FALSE;
}

gboolean DragRegion::on_motion(GtkWidget* view, GdkEventMotion* event, gpointer data) {
  auto& self = *static_cast<DragRegion*>(data);
  if ((event->state & GDK_BUTTON1_MASK) == 0) self.move_pending_ = false;  // released unseen
  if (self.move_pending_ && self.press_ && self.press_->held &&
      gtk_drag_check_threshold(view, gint(self.press_->x_root), gint(self.press_->y_root),
                               gint(event->x_root), gint(event->y_root)))
    self.start_move(event->time);
  return FALSE;
}

}  // namespace sealdrop::shell::gtk
