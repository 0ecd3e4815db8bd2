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

  // The relay starts once the document has been parsed and says so; calls made before then wait
  // for it.
  let relayUp = false;
  const waiting = [];
  document.addEventListener("selo-bridge-ready", () => {
    relayUp = true;
    for (const call of waiting.splice(0)) handOver(...call);
  });

  function handOver(id, urls, text) {
    if (urls !== null) {
      document.dispatchEvent(new CustomEvent("selo-bridge-bytes", { detail: id + " " + urls.join(" ") }));
    }
    document.dispatchEvent(new CustomEvent("selo-bridge-call", { detail: id + " " + text }));
  }

  function isBinary(value) {
    return value instanceof BlobType || value instanceof ArrayBufferType || isView(value);
  }

  // "<id> 1<JSON text>" for a call that resolved, "<id> 0<message>" for one that was rejected.
  document.addEventListener("selo-bridge-answer", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const space = detail.indexOf(" ");
    const id = Number(detail.slice(0, space));
    const settle = pending.get(id);
    if (!settle) return;
    pending.delete(id);
    if (settle.urls !== null) for (const url of settle.urls) revokeObjectURL(url);
    const value = detail.slice(space + 2);
    if (detail[space + 1] !== "1") {
      settle.reject(value);
      return;
    }
    let parsed = null;
    try {
      parsed = JSON.parse(value);
    } catch (_) {
      // Not JSON text: the call resolves with null.
    }
    settle.resolve(parsed);
  });

  // Blobs, ArrayBuffers and typed arrays in the arguments travel as binary bodies: the message
  // names each as {"__bytes": <index>}, and the relay reads them through blob URLs, the one form in
  // which bytes cross from this script world to the relay's.
  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      let urls = null;
      let text;
      try {
        text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args },
          (key, value) => {
            // Nearly every value is a plain one; only objects can be binary.
            if (typeof value !== "object" || value === null || !isBinary(value)) return value;
            if (urls === null) urls = [];
            urls.push(createObjectURL(value instanceof BlobType ? value : new BlobType([value])));
            return { __bytes: urls.length - 1 };
          });
      } catch (error) {
        if (urls !== null) for (const url of urls) revokeObjectURL(url);
        reject(String(error && error.message ? error.message : error));
        return;
      }
      const id = nextId++;
      pending.set(id, { resolve, reject, urls });
      if (relayUp) {
        handOver(id, urls, text);
      } else {
        waiting.push([id, urls, text]);
      }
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
