#include "bridge/message.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "utils/bytes.hpp"

namespace sealdrop {
namespace {

// Builds the tree from the parser's events. Stops the parse (so nothing deeper is read or
// built) at the first container past the depth limit.
class BoundedTreeBuilder {
 public:
  BoundedTreeBuilder(std::size_t text_size, std::size_t max_depth)
      : text_size_(text_size), max_depth_(max_depth) {}

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return add(Json(value)); }
  bool binary(Json::binary_t& value) { return add(Json(std::move(value))); }

  // `value` is the parser's own buffer: copied out, then wiped in place.
  bool string(Json::string_t& value) {
    keep_buffer_from_growing(value);
    const bool added = add(Json(value));
    secure_wipe(value);
    return added;
  }

  bool key(Json::string_t& name) {
    keep_buffer_from_growing(name);
    pending_ = &(*open_.back())[name];
    secure_wipe(name);
    return true;
  }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    if (error_.empty()) error_ = "not valid JSON (at byte " + std::to_string(position) + ")";
    return false;
  }

  Json take_root() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  // The parser reuses one buffer for every string and grows it by reallocation, which would
  // leave the start of a long string in freed memory. Sized for the whole text at the first
  // string (a key, never a secret), it never needs to grow again.
  void keep_buffer_from_growing(Json::string_t& buffer) {
    if (reserved_) return;
    buffer.reserve(std::max(buffer.capacity(), text_size_));
    reserved_ = true;
  }

  // Where the next value goes: the root, the end of the open array, or the slot of the
  // object key just read.
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *pending_ = std::move(value);
    return pending_;
  }

  bool add(Json value) {
    place(std::move(value));
    return true;
  }

  bool open(Json container) {
    if (open_.size() >= max_depth_) {
      error_ = "nested deeper than " + std::to_string(max_depth_) + " levels";
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  std::size_t text_size_;
  std::size_t max_depth_;
  bool reserved_ = false;
  Json root_;
  std::vector<Json*> open_;  // the containers not closed yet, outermost first
  Json* pending_ = nullptr;  // the slot of the last key read
  std::string error_;
};

}  // namespace

std::expected<Json, std::string> parse_message(std::string_view text, std::size_t max_depth) {
  BoundedTreeBuilder builder(text.size(), max_depth);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception&) {
    // Only allocation can throw here.
    return std::unexpected(std::string("out of memory"));
  }
  if (!parsed) return std::unexpected(builder.error().empty() ? "not valid JSON" : builder.error());
  return builder.take_root();
}

// Recursive, allocating nothing: a parsed message is at most kMaxMessageDepth deep.
void wipe_strings(Json& value) noexcept {
  if (value.is_string()) {
    secure_wipe(value.get_ref<std::string&>());
  } else if (value.is_array() || value.is_object()) {
    for (Json& child : value) wipe_strings(child);
  }
}

}  // namespace sealdrop
