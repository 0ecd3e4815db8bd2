// Files dropped from another program reach the page's drop handlers as File
// objects. The engine gives a drop's dataTransfer no files of its own, so the
// native side has them chosen into a hidden file input of this script while
// the drag is under way (the engine's own files, read only when the page reads
// them), and arms the input just before the engine passes on the drop it
// staged them for; that drop event then carries them in files, items and
// types, as in a browser. The native side disarms it right after.
(() => {
  'use strict';

  // Taken before the page's own scripts run, which could replace them.
  const call = Function.prototype.call;
  const click = call.bind(HTMLElement.prototype.click);
  const setAccept = call.bind(Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'accept').set);
  const getFiles = call.bind(Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'files').get);
  const setValue = call.bind(Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set);
  const defineProperties = Object.defineProperties;
  const freeze = Object.freeze;

  // Never in the document: the page cannot reach it.
  const input = document.createElement('input');
  input.type = 'file';
  input.multiple = true;
  let armed = false;

  // The marker tells the native side that the chooser request is this input's.
  function stage(marker) {
    setAccept(input, marker);
    click(input);
  }
  function arm(on) {
    armed = on;
    if (!on) setValue(input, '');
  }
  Object.defineProperty(window, '__seloStageDroppedFiles', {value: stage});
  Object.defineProperty(window, '__seloArmDroppedFiles', {value: arm});

  window.addEventListener('drop', (event) => {
    if (!armed) return;
    armed = false;
    const data = event.dataTransfer;
    const files = getFiles(input);
    if (!data || data.files.length !== 0 || !files || files.length === 0) return;
    const transfer = new DataTransfer();
    for (const file of files) transfer.items.add(file);
    const types = ['Files', ...data.types.filter((type) => type !== 'Files')];
    defineProperties(data, {
      files: {value: transfer.files},
      items: {value: transfer.items},
      types: {value: freeze(types)},
    });
  }, true);
})();
