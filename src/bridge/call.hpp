// One call's text decoded into the invocation the command layer takes: the page's bridge
// and the headless runner send the same shape.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"

namespace sealdrop {

// A call as its text gives it: {"cmd": "<name>", "args": <value>}, with any other member
// the sender adds left out but for the headless runner's "id".
struct DecodedCall {
  std::string command;
  Json args;  // an empty object when the message has none
  Json id;    // null when the message has none

  // The invocation of this call from `window`, answered through `responder`.
  Invocation invocation(std::shared_ptr<EventSink> window, Responder responder) &&;
};

// Parses the text as parse_message does (bounded depth, no copy of a string left in the
// parser) and takes the call out of it. Fails when the text is not JSON, nests too deep or
// is not an object with a string "cmd"; the strings a refused message held are wiped first.
// The error says what is wrong, for logs; the text itself stays the caller's to wipe.
std::expected<DecodedCall, std::string> decode_call(std::string_view text);

// Answers a call no handler knows: "Command <name> not found", its arguments wiped first
// (a password the command would have read).
void reject_unknown_command(Invocation& invocation);

}  // namespace sealdrop
