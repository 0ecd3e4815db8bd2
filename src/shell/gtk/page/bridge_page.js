// The page bridge, `window.__SHELL__`, installed before any other script of the page. Calls are
// serialised to JSON text here and relayed to the native side by the bridge's isolated script.
(function () {
  "use strict";
  if (window.__SHELL__) return;

  const pending = new Map();
  let nextId = 1;
  // Taken now, before any script of the page can replace them.
  const BlobType = Blob;
  const ArrayBufferType = ArrayBuffer;
  const isView = ArrayBuffer.isView;
  const createObjectURL = URL.createObjectURL;
  const revokeObjectURL = URL.revokeObjectURL;

  function isBinary(value) {
    return value instanceof BlobType || value instanceof ArrayBufferType || isView(value);
  }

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
    for (const url of settle.urls) revokeObjectURL(url);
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

  // Blobs, ArrayBuffers and typed arrays in the arguments travel as binary bodies: the message
  // names each as {"__bytes": <index>}, and the relay reads them through blob URLs, the one form in
  // which bytes cross from this script world to the relay's.
  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const urls = [];
      let text;
      try {
        text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args },
          (key, value) => {
            if (!isBinary(value)) return value;
            urls.push(createObjectURL(value instanceof BlobType ? value : new BlobType([value])));
            return { __bytes: urls.length - 1 };
          });
      } catch (error) {
        for (const url of urls) revokeObjectURL(url);
        reject(String(error && error.message ? error.message : error));
        return;
      }
      const id = nextId++;
      pending.set(id, { resolve, reject, urls });
      if (urls.length > 0) {
        document.dispatchEvent(new CustomEvent("selo-bridge-bytes", { detail: id + " " + urls.join(" ") }));
      }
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
