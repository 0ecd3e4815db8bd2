// Runs in the bridge's isolated script world of the top-level frame only, once the document has
// been parsed. It is the one place that can reach the native message handler: it takes calls from
// the page's bridge as DOM events, posts them, and sends each answer back the same way. Frames
// never get this script, so they cannot call the native side.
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
  // Where binary bodies are uploaded, each under a ticket that only this script can ask for.
  const UPLOAD = "selo-bytes://upload/";
  // The blob URLs of the bytes of calls about to be made, by call id.
  const bytesOfCall = new Map();

  // "<id> 1<JSON text>" or "<id> 0<message>".
  function answer(id, ok, value) {
    document.dispatchEvent(
      new CustomEvent("selo-bridge-answer", { detail: id + (ok ? " 1" : " 0") + value }));
  }

  function post(id, text) {
    return text.length <= PART ? send(text) : postInParts(id, text);
  }

  // Large messages travel in parts, one at a time: each part is handed over in a main-loop turn
  // of its own, so the window keeps responding while tens of megabytes cross.
  async function postInParts(id, text) {
    const count = Math.ceil(text.length / PART);
    let last;
    for (let index = 0; index < count; index++) {
      const header = "\x01" + id + " " + index + " " + count + "\n";
      last = await send(header + text.slice(index * PART, (index + 1) * PART));
    }
    return last;
  }

  // Each body is taken from the page's blob URL, announced for a ticket, and uploaded under it while
  // the call, which names only the tickets, goes its usual way; the call's answer tells how the
  // transfer went. A body goes up in pieces, each an ArrayBuffer (the scheme cannot take a Blob),
  // so that no request holds much memory or the window's main loop for long.
  const UPLOAD_PIECE = 4 << 20;
  async function upload(ticket, blob) {
    for (let start = 0; ; start += UPLOAD_PIECE) {
      const end = Math.min(start + UPLOAD_PIECE, blob.size);
      const body = await blob.slice(start, end).arrayBuffer();
      const last = end === blob.size;
      await fetch(UPLOAD + ticket + (last ? "/last" : "/more"), { method: "POST", body, mode: "no-cors" });
      if (last) return;
    }
  }

  async function postWithBytes(id, urls, text) {
    const blobs = await Promise.all(urls.map((url) => fetch(url).then((response) => response.blob())));
    const tickets = [];
    for (const blob of blobs) tickets.push(await send("\x02" + blob.size));
    // A refused piece ends its upload; the call reports why.
    blobs.forEach((blob, index) => upload(tickets[index], blob).catch(() => {}));
    return post(id, "\x03" + tickets.join(" ") + "\n" + text);
  }

  document.addEventListener("selo-bridge-bytes", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const [id, ...urls] = detail.split(" ");
    if (urls.length === 0 || !urls.every((url) => url.startsWith("blob:"))) return;
    // Announcements whose call never came are not kept without end.
    if (bytesOfCall.size >= 256) bytesOfCall.clear();
    bytesOfCall.set(Number(id), urls);
  });

  document.addEventListener("selo-bridge-call", (event) => {
    // "<id> <message>": the message is not copied into another wrapper, however large it is.
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const space = detail.indexOf(" ");
    const id = Number(detail.slice(0, space));
    if (space < 1 || !Number.isSafeInteger(id)) return;
    const text = detail.slice(space + 1);
    const urls = bytesOfCall.get(id);
    if (urls) bytesOfCall.delete(id);
    // The relay's own marks (parts, tickets) are never taken from the page.
    const sent = text.charCodeAt(0) < 0x20
      ? Promise.reject(new Error("Invalid message"))
      : urls ? postWithBytes(id, urls, text) : post(id, text);
    sent.then(
      (value) => answer(id, true, value),
      (error) => answer(id, false, error && error.message !== undefined ? error.message : String(error)));
  });

  // A person's click on an action the program put into the page (a toast's "Show in folder") is
  // sent as such, once per click: the page's own calls never are, and clicks that a script makes
  // (element.click(), dispatchEvent) are not trusted.
  const PERSONS_CLICK = "\x04";
  window.addEventListener("click", (event) => {
    const target = event.target;
    if (!event.isTrusted || !target || typeof target.closest !== "function") return;
    const action = target.closest("[data-selo-clicked-call]");
    if (action) send(PERSONS_CLICK + action.getAttribute("data-selo-clicked-call")).catch(() => {});
  }, true);

  // The page's bridge hands over the calls it held until now.
  document.dispatchEvent(new CustomEvent("selo-bridge-ready"));
})();
