// The namespace that the page scripts share their parts through, and the small
// helpers that several of them use. One name on window, rather than a name for
// each part: a site script that declares one of our names with let or const
// would fail to load, and one that declares it with var or function would
// replace ours. The name can be neither replaced nor deleted, so that the
// program's calls into the page always reach our parts.
(() => {
  'use strict';

  const selo = {};
  Object.defineProperty(window, '__selo', { value: selo });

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

  selo.common = { guarded, cancelClick, parseUrl, getUserLanguage, isChineseLanguage };
})();
