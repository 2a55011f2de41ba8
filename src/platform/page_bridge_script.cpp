/*
 * Builds the bridge script by putting the origin and the token into a fixed template as JavaScript
 * string literals.
 */
#include "platform/page_bridge_script.h"

#include <nlohmann/json.hpp>

namespace kovalt::platform {

namespace {

// The script stops at once in a frame or on an address outside the origin. Calls and listeners
// draw ids from one counter; settle ignores an id it no longer holds, so a repeated or late answer
// does nothing. emit walks a copy of the listener map, so a handler may unsubscribe during
// delivery. The mousedown listener runs in the capture phase and only for the left button inside a
// drag region.
constexpr const char* kScript = R"JS((function () {
  'use strict';
  if (window.top !== window || !String(location.href).startsWith(@ORIGIN@)) return;
  const channel = (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kovalt) ||
    (window.chrome && window.chrome.webview);
  if (!channel) return;
  const token = @TOKEN@;
  const send = (message) => channel.postMessage(JSON.stringify(Object.assign({ token }, message)));
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      send({ kind: 'invoke', id, cmd: String(cmd), args: args === undefined ? {} : args });
    });
  }

  function listen(event, handler) {
    const name = String(event);
    const id = nextId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return Promise.resolve(() => { const set = listeners.get(name); if (set) set.delete(id); });
  }

  const host = {
    settle(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      (ok ? call.resolve : call.reject)(value);
    },
    emit(event, payload) {
      const set = listeners.get(event);
      if (!set) return;
      for (const [id, handler] of [...set]) {
        try { handler({ event, id, payload }); } catch (e) { console.error(e); }
      }
    },
  };

  Object.defineProperty(window, '__KOVALT__', { value: Object.freeze({ invoke, listen }) });
  Object.defineProperty(window, '__KOVALT_HOST__', { value: Object.freeze(host) });

  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    if (e.target.closest('[data-kovalt-drag-region]')) {
      e.preventDefault();
      send({ kind: 'drag' });
    }
  }, true);
})();
)JS";

// Puts the value in place of its marker as a JavaScript string literal.
void fill(std::string& script, std::string_view marker, std::string_view value) {
  // Dumping a JSON string gives a quoted, escaped literal; only the marker's first occurrence is
  // replaced, and each appears once.
  script.replace(script.find(marker), marker.size(), nlohmann::json(std::string(value)).dump());
}

}  // namespace

std::string page_bridge_script(std::string_view token, std::string_view origin) {
  std::string script = kScript;
  fill(script, "@ORIGIN@", origin);
  fill(script, "@TOKEN@", token);
  return script;
}

}  // namespace kovalt::platform
