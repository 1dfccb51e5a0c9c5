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

// Reference-counted GLib types that are not GObjects.
using BytesRef = Ref<GBytes, g_bytes_ref, g_bytes_unref>;
using VariantRef = Ref<GVariant, g_variant_ref, g_variant_unref>;
using MainLoopRef = Ref<GMainLoop, g_main_loop_ref, g_main_loop_unref>;

struct GStrvDeleter {
  void operator()(char** strings) const { g_strfreev(strings); }
};
// A null-terminated array of strings that g_strfreev releases, with its strings.
using GStrvPtr = std::unique_ptr<char*, GStrvDeleter>;

struct GCharsListDeleter {
  void operator()(GSList* list) const { g_slist_free_full(list, g_free); }
};
// A list of strings that it owns, each released with g_free.
using GCharsList = std::unique_ptr<GSList, GCharsListDeleter>;

}  // namespace sealdrop::shell::gtk
