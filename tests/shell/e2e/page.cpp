/*
 * Drives the page through the harness. Clicks turn a selector into a screen point and go through
 * the real pointer. Typing, reading texts and counting run script in the page, with each selector
 * and text embedded as a JSON string literal.
 */
#include "e2e/page.hpp"

namespace sealdrop::e2e {

bool Page::click(const std::string& selector) {
  const auto at = harness_.screen_point_of(selector);
  // Without a screen point the element could not be placed, so nothing is clicked.
  if (!at) return false;
  pointer_.click(*at);
  return true;
}

bool Page::type(const std::string& selector, const std::string& text) {
  const JsResult typed = harness_.eval_js(
      "const e = document.querySelector(" + Json(selector).dump() +
      ");\n"
      "if (!(e instanceof HTMLInputElement)) return false;\n"
      "e.focus();\n"
      "const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;\n"
      "set.call(e, " +
      Json(text).dump() +
      ");\n"
      "e.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));\n"
      "return true;");
  // The script must run and also return exactly true; a non-input element returns false.
  return typed.ok && typed.value == true;
}

Json Page::texts(const std::string& selector) {
  return harness_
      .eval_js("return [...document.querySelectorAll(" + Json(selector).dump() +
               ")].map((e) => e.textContent);")
      .value;
}

int Page::count(const std::string& selector) {
  const JsResult counted =
      harness_.eval_js("return document.querySelectorAll(" + Json(selector).dump() + ").length;");
  // -1 marks a failed script call, which keeps it apart from zero matches.
  return counted.ok ? counted.value.get<int>() : -1;
}

void Page::park_pointer() {
  pointer_.move_to({1270, 790});
}

}  // namespace sealdrop::e2e
