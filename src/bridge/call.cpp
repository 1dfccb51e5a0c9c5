/*
 * Decodes one call's text into a DecodedCall, whose invocation() then moves command, args and id
 * out of it, leaving it spent. Wherever decoding ends, the strings still left in the parsed
 * message are wiped before it returns.
 */
#include "bridge/call.hpp"

#include <utility>

#include "bridge/message.hpp"

namespace sealdrop {

Invocation DecodedCall::invocation(std::shared_ptr<EventSink> window, Responder responder) && {
  return Invocation{std::move(command), std::move(args), std::move(window), std::move(responder)};
}

std::expected<DecodedCall, std::string> decode_call(std::string_view text) {
  auto parsed = parse_message(text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  Json& message = *parsed;
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    wipe_strings(message);
    return std::unexpected(std::string("not a call: expected an object with a string \"cmd\""));
  }
  DecodedCall call;
  call.command = message["cmd"].get<std::string>();
  // Args is moved out before the wipe below, so its strings live on in the call; command and id
  // were copied out first.
  call.args = message.contains("args") ? std::move(message["args"]) : Json::object();
  call.id = message.value("id", Json());
  // What else the sender put in is no business of the command's.
  wipe_strings(message);
  return call;
}

void reject_unknown_command(Invocation& invocation) {
  wipe_strings(invocation.args);
  invocation.responder.reject("Command " + invocation.command + " not found");
}

}  // namespace sealdrop
