/*
 * Shows a small undecorated top-level window at the screen origin that offers one text/uri-list
 * target as a copy drag started with the first button. When a drop target asks for the data,
 * on_data_get hands over the URI list given at construction. file_uri builds such lists from
 * paths, giving an empty string when GLib cannot convert one.
 */
#include "e2e/drag_source.hpp"

#include <utility>

namespace sealdrop::e2e {

std::string file_uri(const std::filesystem::path& path, const char* host) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), host, nullptr);
  return uri ? uri : "";
}

DragSource::DragSource(std::string uri_list) : uri_list_(std::move(uri_list)) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window_), 120, 120);
  gtk_window_move(GTK_WINDOW(window_), 0, 0);
  GtkTargetEntry target{const_cast<char*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(window_, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(window_, "drag-data-get", G_CALLBACK(&DragSource::on_data_get), this);
  gtk_widget_show(window_);
}

DragSource::~DragSource() {
  gtk_widget_destroy(window_);
}

void DragSource::on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                             gpointer self) {
  const std::string& text = static_cast<DragSource*>(self)->uri_list_;
  // Format 8 with an explicit byte count sends the list exactly as stored, with no trailing null.
  gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                         reinterpret_cast<const guchar*>(text.data()), gint(text.size()));
}

}  // namespace sealdrop::e2e
