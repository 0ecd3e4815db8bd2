// Runs in the bridge's isolated script world of the top-level frame only. It is the one place that
// can reach the native message handler: it takes calls from the page's bridge as DOM events, posts
// them, and sends each answer back the same way. Frames never get this script, so they cannot call
// the native side.
(function () {
  "use strict";
  const handler = window.webkit.messageHandlers.selo;
  const PART = 1 << 20;
  // Names this document to the native side. Only this script world can read it, so a page cannot
  // speak for another window's page.
  const token = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(16)).join("");
  globalThis.__seloBridgeToken = token;
  // Every message also names the address of this document, read in this world where the page
  // cannot change what it says: rights are checked against the caller, not against whatever the
  // window is about to show.
  const send = (text) => handler.postMessage(token + "\n" + location.href + "\n" + text);

  function answer(id, ok, value) {
    document.dispatchEvent(
      new CustomEvent("selo-bridge-answer", { detail: JSON.stringify({ id, ok, value }) }));
  }

  // Large messages travel in parts, one at a time: each part is handed over in a main-loop turn
  // of its own, so the window keeps responding while tens of megabytes cross.
  async function post(id, text) {
    if (text.length <= PART) return send(text);
    const count = Math.ceil(text.length / PART);
    let last;
    for (let index = 0; index < count; index++) {
      const header = "\x01" + id + " " + index + " " + count + "\n";
      last = await send(header + text.slice(index * PART, (index + 1) * PART));
    }
    return last;
  }

  document.addEventListener("selo-bridge-call", (event) => {
    // "<id> <message>": the message is not copied into another wrapper, however large it is.
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const space = detail.indexOf(" ");
    const id = Number(detail.slice(0, space));
    if (space < 1 || !Number.isSafeInteger(id)) return;
    post(id, detail.slice(space + 1)).then(
      (value) => answer(id, true, value),
      (error) => answer(id, false, error && error.message !== undefined ? error.message : String(error)));
  });
})();
