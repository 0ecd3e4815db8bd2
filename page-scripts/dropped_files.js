// Files dropped from another program reach the page's drop handlers as File
// objects. The engine gives a drop's dataTransfer no files of its own, so the
// native side reads the dropped files when the drop happens and hands them to
// the function below just before the page sees the drop; that drop event then
// carries them in files, items and types, as in a browser.
(() => {
  'use strict';

  let staged = null;

  function stage(entries) {
    const transfer = new DataTransfer();
    for (const [name, type, base64] of entries) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], name, {type}));
    }
    staged = transfer;
  }
  Object.defineProperty(window, '__seloStageDroppedFiles', {value: stage});

  window.addEventListener('drop', (event) => {
    const transfer = staged;
    staged = null;
    const data = event.dataTransfer;
    if (!transfer || !data || data.files.length !== 0) return;
    const types = ['Files', ...data.types.filter((type) => type !== 'Files')];
    Object.defineProperties(data, {
      files: {value: transfer.files},
      items: {value: transfer.items},
      types: {value: Object.freeze(types)},
    });
  }, true);
})();
