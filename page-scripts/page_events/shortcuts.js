// The page's keyboard shortcuts: history, zoom, reload and scrolling, on the
// release of a key held with the platform's modifier.
(() => {
  'use strict';

  const selo = window.__selo;
  const { zoom } = selo;
  const userAgent = navigator.userAgent;
  const usesControlShortcuts = /windows|linux/i.test(userAgent);
  const usesCommandShortcuts = /macintosh|mac os x/i.test(userAgent);

  const shortcuts = {
    '[': () => window.history.back(),
    ']': () => window.history.forward(),
    '-': zoom.zoomOut,
    '=': zoom.zoomIn,
    '+': zoom.zoomIn,
    '0': zoom.resetZoom,
    r: () => window.location.reload(),
    ArrowUp: () => window.scrollTo(0, 0),
    ArrowDown: () => window.scrollTo(0, (document.body || document.documentElement).scrollHeight),
  };

  function handleShortcut(event) {
    if (!Object.hasOwn(shortcuts, event.key)) return;
    event.preventDefault();
    shortcuts[event.key]();
  }

  function handleShortcutKeyUp(event) {
    if (usesControlShortcuts && event.ctrlKey) handleShortcut(event);
    if (usesCommandShortcuts && event.metaKey) handleShortcut(event);
  }

  document.addEventListener('DOMContentLoaded', () => {
    if ((window.seloConfig || {}).disabled_web_shortcuts !== true) {
      document.addEventListener('keyup', handleShortcutKeyUp);
    }
  });

  selo.shortcuts = { handleShortcut };
})();
