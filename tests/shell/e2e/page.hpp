// Driving the real page as a user would: real pointer clicks, typing as the page's
// framework sees it, and reading what the page shows.
#pragma once

#include <string>

#include "e2e/harness.hpp"
#include "e2e/pointer.hpp"

namespace sealdrop::e2e {

class Page {
 public:
  explicit Page(Harness& harness) : harness_(harness), pointer_(harness) {}

  // Clicks the centre of the first element matching the selector with the real pointer.
  // False when it is not shown or something else covers it there.
  bool click(const std::string& selector);
  // Replaces an input's text the way typing does: through the element's own value setter
  // (which the framework watches) and an input event.
  bool type(const std::string& selector, const std::string& text);
  // The text of every element matching the selector, in document order.
  Json texts(const std::string& selector);
  int count(const std::string& selector);
  // Moves the pointer off the window, so nothing shows its hover look.
  void park_pointer();

  Harness& harness() { return harness_; }

 private:
  Harness& harness_;
  Pointer pointer_;
};

}  // namespace sealdrop::e2e
