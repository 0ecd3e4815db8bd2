// Page-side parts of the platform services, installed right after the bridge:
// - the notification service's `Notification`, which sends web notifications to the desktop;
// - the process service's link handler, which opens links that target a new browsing context in
//   the system's default handler.
(function () {
  "use strict";
  const shell = window.__SHELL__;
  if (!shell) return;

  let permission = "default";

  function ShellNotification(title, options) {
    const o = options || {};
    shell.invoke("notification:notify", {
      title: String(title),
      body: o.body === undefined ? "" : String(o.body),
      icon: o.icon === undefined ? "" : String(o.icon),
    }).catch(() => {});
  }
  ShellNotification.requestPermission = function (callback) {
    return shell.invoke("notification:request_permission", {}).then((state) => {
      permission = state;
      if (typeof callback === "function") callback(state);
      return state;
    });
  };
  Object.defineProperty(ShellNotification, "permission", {
    enumerable: true,
    get: () => permission,
  });
  try {
    Object.defineProperty(window, "Notification", {
      value: ShellNotification, writable: true, configurable: true,
    });
  } catch (_) {
    // A page that locked `Notification` keeps its own.
  }

  const EXTERNAL = /^(https?:\/\/|mailto:|tel:)/i;
  document.addEventListener("DOMContentLoaded", () => {
    // Asked now rather than at document start: the answer cannot come before the bridge's relay
    // starts, once the document has been parsed, and a call made while the document starts delays
    // the page's first script.
    shell.invoke("notification:is_permission_granted", {}).then(
      (granted) => { if (granted === true) permission = "granted"; },
      () => {});
    if (!document.body) return;
    document.body.addEventListener("click", (event) => {
      const target = event.target;
      const link = target && target.closest ? target.closest("a") : null;
      if (!link) return;
      const href = link.href;
      if (!href || !EXTERNAL.test(href) || link.target !== "_blank") return;
      event.preventDefault();
      shell.openExternal(href).catch(() => {});
    });
  });
})();
