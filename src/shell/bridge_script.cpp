/*
 * Builds the JavaScript text the host runs in its pages: the bridge body called at once with the
 * frame key and the two channel openers spliced in as source text, a script that freezes the
 * locale onto window, and a one-line call into the page's event dispatcher. The bridge body's
 * dispatch function becomes window.__SEALDROP_DISPATCH__, which the text from
 * event_dispatch_script calls, so the bridge script must already have run in the page before any
 * dispatch script is evaluated.
 */
#include "shell/bridge_script.hpp"

#include "bridge/invocation.hpp"

namespace sealdrop::shell {
namespace {

// A parenthesised arrow function that runs only once bridge_script appends its argument list. It
// returns at once in a subframe, or when __SEALDROP__ is already defined. Listeners are kept by a
// page-side id, and the host is told only that id; if the host refuses a listen, the entry is
// dropped again. dispatch walks a copy of the listeners, so a handler may unlisten while events
// are being dispatched. An answer that is neither {ok} nor {err} rejects with a fixed message. A
// double primary click on a drag region toggles maximize; a single one starts a window drag.
constexpr char kBridgeScriptBody[] = R"JS(((frameKey, openChannel, openSealedChannel) => {
  if (window.__SEALDROP__ || window.top !== window) return;
  // Taken before any page script runs, so none can stand in for them and read the key.
  const post = openChannel();
  const postSealed = openSealedChannel();
  const stringify = JSON.stringify;

  // Binary arguments travel as plain arrays of bytes; the host treats them as a bytes payload.
  const encodeArgs = (args) => {
    if (args === undefined) return {};
    if (args instanceof ArrayBuffer) return Array.from(new Uint8Array(args));
    if (ArrayBuffer.isView(args))
      return Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
    return args;
  };

  const send = (channel, cmd, args) => {
    let message;
    try {
      message = stringify({ cmd: String(cmd), args: encodeArgs(args) });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return channel({ frame: frameKey, message }).then((answer) => {
      if (answer !== null && typeof answer === 'object' && 'ok' in answer) return answer.ok;
      throw answer !== null && typeof answer === 'object' && 'err' in answer ? answer.err : 'no answer from the host';
    });
  };

  const invoke = (cmd, args) => send(post, cmd, args);

  const listeners = new Map();  // id -> { event, handler }
  let nextId = 1;

  const listen = async (event, handler) => {
    const id = nextId++;
    listeners.set(id, { event, handler });
    try {
      await invoke('plugin:event|listen', { event, handler: id });
    } catch (error) {
      listeners.delete(id);
      throw error;
    }
    return id;
  };

  const unlisten = async (event, id) => {
    listeners.delete(id);
    await invoke('plugin:event|unlisten', { event, eventId: id });
  };

  const dispatch = (event, payload) => {
    for (const { event: name, handler } of [...listeners.values()]) {
      if (name !== event) continue;
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };

  document.addEventListener('mousedown', (e) => {
    const target = e.target;
    if (e.button !== 0 || !(target instanceof Element)) return;
    const mark = target.getAttribute('data-sealdrop-drag-region');
    if (mark === null || mark === 'false') return;
    e.preventDefault();
    const operation = e.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    invoke('plugin:window|' + operation).catch((error) => console.error(error));
  });

  Object.defineProperty(window, '__SEALDROP_DISPATCH__', { value: dispatch });
  const bridge = { invoke, listen, unlisten };
  if (postSealed) bridge.invokeSealed = (cmd, args) => send(postSealed, cmd, args);
  Object.defineProperty(window, '__SEALDROP__', {
    value: Object.freeze(bridge),
    enumerable: true,
  });
}))JS";

}  // namespace

// The key goes between single quotes with no escaping, which holds only because it is letters and
// digits; both openers are pasted in as raw expressions. Example: frame key "ab12", opener "f" and
// sealed opener "g" give the body followed by "('ab12', f, g);\n".
std::string bridge_script(std::string_view open_channel, std::string_view frame_key,
                          std::string_view open_sealed_channel) {
  return std::string(kBridgeScriptBody) + "('" + std::string(frame_key) + "', " +
         std::string(open_channel) + ", " + std::string(open_sealed_channel) + ");\n";
}

std::string locale_script(std::string_view locale, std::string_view language) {
  const Json value{{"locale", locale}, {"language", language}};
  // dump with error_handler_t::replace turns invalid UTF-8 into U+FFFD instead of throwing, and
  // ensure_ascii false keeps other non-ASCII text as it is.
  return "Object.defineProperty(window, '__SEALDROP_LOCALE__', { value: Object.freeze(" +
         value.dump(-1, ' ', false, Json::error_handler_t::replace) + ") });\n";
}

std::string event_dispatch_script(std::string_view event, std::string_view payload) {
  // The event name is JSON-encoded, so a quote or backslash in it cannot end the string literal;
  // the payload goes in verbatim and must already be valid JSON text.
  const std::string name = Json(event).dump(-1, ' ', false, Json::error_handler_t::replace);
  return "window.__SEALDROP_DISPATCH__(" + name + "," + std::string(payload) + ")";
}

}  // namespace sealdrop::shell
