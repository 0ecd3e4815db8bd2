// The page bridge, `window.__SHELL__`, installed before any other script of the page. Calls are
// serialised to JSON text here and relayed to the native side by the bridge's isolated script.
(function () {
  "use strict";
  if (window.__SHELL__) return;

  const pending = new Map();
  let nextId = 1;

  document.addEventListener("selo-bridge-answer", (event) => {
    let answer;
    try {
      answer = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    const settle = pending.get(answer.id);
    if (!settle) return;
    pending.delete(answer.id);
    if (answer.ok) {
      let value = null;
      try {
        value = answer.value === undefined || answer.value === null ? null : JSON.parse(answer.value);
      } catch (_) {
        value = null;
      }
      settle.resolve(value);
    } else {
      settle.reject(answer.value);
    }
  });

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      let text;
      try {
        text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (error) {
        reject(String(error && error.message ? error.message : error));
        return;
      }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      document.dispatchEvent(
        new CustomEvent("selo-bridge-call", { detail: id + " " + text }));
    });
  }

  const currentWindowHandle = Object.freeze({
    isFullscreen: () => invoke("window:is_fullscreen", {}),
    setFullscreen: (fullscreen) => invoke("window:set_fullscreen", { value: Boolean(fullscreen) }),
    startDragging: () => invoke("window:start_dragging", {}),
  });

  Object.defineProperty(window, "__SHELL__", {
    value: Object.freeze({
      invoke,
      currentWindow: () => currentWindowHandle,
      openExternal: (url) => invoke("process:open", { url: String(url) }),
    }),
    writable: false,
    configurable: false,
  });
})();
