// A window of another program as far as X is concerned: a drag source offering a
// text/uri-list, in the screen's top left corner, for real drag-and-drop scenarios.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "e2e/harness.hpp"

namespace sealdrop::e2e {

// The file: address of a path, with an optional host name.
std::string file_uri(const std::filesystem::path& path, const char* host = nullptr);

class DragSource {
 public:
  explicit DragSource(std::string uri_list);
  ~DragSource();
  DragSource(const DragSource&) = delete;
  DragSource& operator=(const DragSource&) = delete;

  // Where to press to start a drag from it.
  ScreenPoint grip() const { return {60, 60}; }

 private:
  static void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                          gpointer self);

  std::string uri_list_;
  GtkWidget* window_;
};

}  // namespace sealdrop::e2e
