// Cosmetic style sheets: one for every page, and one that makes room for a
// hidden title bar on macOS and gives the window's drag strip its size.
(() => {
  'use strict';

  // The sheets are files of their own, spliced in as string literals when the
  // program is built.
  const CONTENT_SHEET = '@embedded:content_sheet';
  const TITLE_BAR_SHEET = '@embedded:title_bar_sheet';

  function addStyleSheet(text) {
    const style = document.createElement('style');
    style.textContent = text;
    document.head.appendChild(style);
  }

  function isMac() {
    return typeof navigator.platform === 'string' && navigator.platform.toUpperCase().includes('MAC');
  }

  // On window, so that it runs after the document listeners of the other scripts.
  window.addEventListener('DOMContentLoaded', () => {
    if (!document.head) return;
    addStyleSheet(CONTENT_SHEET);
    if ((window.seloConfig || {}).hide_title_bar && isMac()) addStyleSheet(TITLE_BAR_SHEET);
  });
})();
