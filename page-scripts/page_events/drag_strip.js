// The strip lets the user move a window that has no title bar; a double click
// on it toggles fullscreen.
(() => {
  'use strict';

  const DRAG_STRIP_ID = 'selo-top-dom';

  // Failed native window operations leave the window as it is.
  const ignore = () => {};

  function setUpDragStrip(appWindow) {
    let dragStrip = document.getElementById(DRAG_STRIP_ID);
    if (!dragStrip) {
      if (!document.body) return;
      dragStrip = document.createElement('div');
      dragStrip.id = DRAG_STRIP_ID;
      document.body.appendChild(dragStrip);
    }
    dragStrip.addEventListener('touchstart', () => appWindow.startDragging().catch(ignore));
    dragStrip.addEventListener('mousedown', (event) => {
      event.preventDefault();
      // The second press of a double click belongs to the fullscreen toggle.
      if (event.buttons === 1 && event.detail !== 2) appWindow.startDragging().catch(ignore);
    });
    dragStrip.addEventListener('dblclick', () => {
      appWindow.isFullscreen()
        .then((isFullscreen) => appWindow.setFullscreen(!isFullscreen))
        .catch(ignore);
    });
  }

  document.addEventListener('DOMContentLoaded', () => {
    setUpDragStrip(window.__SHELL__.currentWindow());
  });
})();
