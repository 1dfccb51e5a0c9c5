// Window moves and maximise toggles from the page's drag regions.
//
// The page asks for a move on a press in a drag region and for a toggle on a double click.
// Handing a press to the window manager at once would let it take the pointer for a plain
// click, and the second press of a double click would then never reach the page. So the
// move starts only once the pointer, with the button still down, has left the drag
// threshold; and the toolkit's own double-click event toggles maximise as soon as it comes,
// whether or not the page saw the second press.
#pragma once

#include <optional>

#include <gtk/gtk.h>

#include "shell/gtk/gobject.hpp"

namespace sealdrop::shell::gtk {

class DragRegion {
 public:
  // `view` is the widget whose presses the page sees.
  DragRegion(GtkWindow* window, GtkWidget* view, bool can_maximize);
  ~DragRegion();
  DragRegion(const DragRegion&) = delete;
  DragRegion& operator=(const DragRegion&) = delete;

  // The page's request to move the window from its latest press. False when there is no
  // primary press to move from.
  bool begin_move();
  // The page's request to toggle maximise after a double click in a drag region.
  void toggle_maximize();

 private:
  struct Press {
    guint button;
    double x_root, y_root;
    guint32 time;
    bool held;          // the button is still down
    bool second_click;  // the second press of a double click
  };

  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer self);
  void start_move(guint32 time);
  bool primary_button_down() const;
  void flip_maximized();

  GtkWindow* window_;
  Ref<GtkWidget> view_;
  bool can_maximize_;
  std::optional<Press> press_;             // the latest press
  std::optional<guint32> previous_press_;  // the time of the press before it
  std::optional<guint32> move_asked_;      // the press the page last asked to move from
  std::optional<guint32> toggled_;         // a second click already toggled here
  bool move_pending_ = false;
};

}  // namespace sealdrop::shell::gtk
