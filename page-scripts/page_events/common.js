// The namespace that the page scripts share their parts through, and the small
// helpers that several of them use. One name on window, rather than a name for
// each part: a site script that declares one of our names with let or const
// would fail to load, and one that declares it with var or function would
// replace ours. The name can be neither replaced nor deleted, and neither can
// the parts, each fixed as it is added, so that the program's calls into the
// page (the menu's actions, the toasts, a notification's click) always reach
// our code and no site script can replace, wrap or delete it.
(() => {
  'use strict';

  const selo = {};
  // Said in full: a name already there keeps whatever its definition leaves out.
  Object.defineProperty(window, '__selo', { value: selo, writable: false, configurable: false });

  // A part is added once, frozen, under a name that stays its own.
  function addPart(name, part) {
    Object.defineProperty(selo, name, { value: Object.freeze(part), enumerable: true });
  }
  Object.defineProperty(selo, 'addPart', { value: addPart });

  // Page handlers must never see an exception of ours.
  function guarded(listener) {
    return (event) => {
      try {
        listener(event);
      } catch (error) {
        console.error('[Selo] Page event handling failed:', error);
      }
    };
  }

  function cancelClick(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }

  function parseUrl(url) {
    try {
      return new URL(url);
    } catch {
      return null;
    }
  }

  function getUserLanguage() {
    return navigator.language || navigator.userLanguage;
  }

  function isChineseLanguage(language = getUserLanguage()) {
    return typeof language === 'string' && (language.startsWith('zh') || /CN|TW|HK/.test(language));
  }

  selo.addPart('common', { guarded, cancelClick, parseUrl, getUserLanguage, isChineseLanguage });
})();
