// The page's actions, and the keyboard shortcuts that run them on the release of
// a key held with the platform's modifier.
(() => {
  'use strict';

  const selo = window.__selo;
  const { zoom } = selo;
  const userAgent = navigator.userAgent;
  const usesControlShortcuts = /windows|linux/i.test(userAgent);
  const usesCommandShortcuts = /macintosh|mac os x/i.test(userAgent);

  // The one table of page actions, by the ids of the program's menu items: the
  // menu asks the page to run one of them by its id, and the shortcuts below
  // name them too.
  const actions = {
    reload: () => window.location.reload(),
    go_back: () => window.history.back(),
    go_forward: () => window.history.forward(),
    go_home: () => {
      window.location.href = window.seloConfig.url;
    },
    zoom_in: zoom.zoomIn,
    zoom_out: zoom.zoomOut,
    zoom_reset: zoom.resetZoom,
    scroll_to_top: () => window.scrollTo(0, 0),
    scroll_to_bottom: () => window.scrollTo(0, (document.body || document.documentElement).scrollHeight),
  };

  // An id the table does not hold does nothing.
  function run(id) {
    if (Object.hasOwn(actions, id)) actions[id]();
  }

  const shortcuts = {
    '[': 'go_back',
    ']': 'go_forward',
    '-': 'zoom_out',
    '=': 'zoom_in',
    '+': 'zoom_in',
    '0': 'zoom_reset',
    r: 'reload',
    ArrowUp: 'scroll_to_top',
    ArrowDown: 'scroll_to_bottom',
  };

  function handleShortcut(event) {
    if (!Object.hasOwn(shortcuts, event.key)) return;
    event.preventDefault();
    run(shortcuts[event.key]);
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

  selo.addPart('actions', { run });
  selo.addPart('shortcuts', { handleShortcut });
})();
