// The script injected at document start into pages served from the embedded assets, and
// the script that hands the page an event.
#pragma once

#include <string>
#include <string_view>

namespace sealdrop::shell {

// Defines window.__SEALDROP__ (invoke, listen, unlisten), the host's event entry point
// window.__SEALDROP_DISPATCH__, and the drag-region handling. For the top frame only; every
// message carries the window's frame key (letters and digits only), which no other frame
// can read (it lives in the script's closure), so the host can refuse messages posted from
// a subframe.
//
// `open_channel` is the platform's message channel: a JavaScript function expression that
// the script calls once, before any page script runs, and that returns the function posting
// one message to the host. That function takes {frame, message} (the key and the call's
// JSON text) and returns a promise of the host's answer, {ok: value} or {err: value}.
//
// `open_sealed_channel` is called the same way and returns a function of the same shape for
// the calls that carry a password, which reach the host by a route of their own, or null
// where the platform has none; with one, the bridge also has invokeSealed(cmd, args).
std::string bridge_script(std::string_view open_channel, std::string_view frame_key,
                          std::string_view open_sealed_channel = "() => null");

// Defines window.__SEALDROP_LOCALE__, {locale, language} as "app|locale" answers them, for
// the page's first script, which picks the language of its first screen before any call
// could be answered.
std::string locale_script(std::string_view locale, std::string_view language);

// The script that hands one event to the page's listeners; `payload` is JSON text.
std::string event_dispatch_script(std::string_view event, std::string_view payload);

}  // namespace sealdrop::shell
