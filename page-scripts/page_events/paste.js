// Paste as plain text: the paste that triggerPasteAsPlainText starts inserts
// the clipboard's text without its formatting.
(() => {
  'use strict';

  const selo = window.__selo;
  const PASTE_FLAG_MS = 100;
  let pending = false;

  function triggerPasteAsPlainText() {
    pending = true;
    document.execCommand('paste');
    setTimeout(() => {
      pending = false;
    }, PASTE_FLAG_MS);
  }

  function pasteAsPlainText(event) {
    if (!pending) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (text) document.execCommand('insertText', false, text);
  }

  document.addEventListener('DOMContentLoaded', () => {
    document.addEventListener('paste', pasteAsPlainText, true);
  });

  selo.addPart('paste', { triggerPasteAsPlainText });
})();
