// Real files for the scenarios: the shared temporary folder and whole-file reads and
// writes, with paths as std::filesystem paths.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "support/files.hpp"

namespace sealdrop::e2e {

using Bytes = std::vector<std::uint8_t>;
using test::read_file;

// Takes a brace list of bytes too.
inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  test::write_file(path, bytes);
}

// A real 24 x 16 PNG: its type is recognised from the content, whatever its name.
inline void write_png(const std::filesystem::path& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 16);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.91, 0.27, 0.38);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.4);
  cairo_rectangle(cr, 4, 4, 10, 6);
  cairo_fill(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
}

class TempDir : public test::TempDir {
 public:
  std::filesystem::path operator/(std::string_view name) const { return path() / name; }
};

}  // namespace sealdrop::e2e
