// Owning holders for GLib and GObject resources.
#pragma once

#include <memory>
#include <utility>

#include <glib-object.h>

namespace sealdrop::shell::gtk {

// A strong reference to a GObject (or any type with ref/unref functions).
template <typename T, auto RefFn = g_object_ref, auto UnrefFn = g_object_unref>
class Ref {
 public:
  Ref() = default;
  // Adopts a reference the caller owns (a "transfer full" return value).
  static Ref adopt(T* object) {
    Ref ref;
    ref.object_ = object;
    return ref;
  }
  // Takes a new reference of a borrowed object.
  static Ref share(T* object) {
    if (object) RefFn(object);
    return adopt(object);
  }
  Ref(const Ref& other) : object_(other.object_) {
    if (object_) RefFn(object_);
  }
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() {
    if (object_) UnrefFn(object_);
  }

  T* get() const { return object_; }
  T* release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
// A string or buffer that g_free releases.
template <typename T = char>
using GChars = std::unique_ptr<T, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace sealdrop::shell::gtk
