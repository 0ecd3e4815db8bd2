// Keys pressed while an input method composes text report "Process". The
// page's own handlers (send on Enter) must not see the key that confirms a
// candidate.
(() => {
  'use strict';

  function hideComposingKeystroke(event) {
    if (event.key === 'Process') event.stopPropagation();
  }

  document.addEventListener('DOMContentLoaded', () => {
    document.addEventListener('keydown', hideComposingKeystroke, true);
  });
})();
