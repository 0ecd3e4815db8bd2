// Tells the native side whether the page shows a dark or a light look, so that
// the window's own parts match it. Pages without an explicit mark are left alone.
(() => {
  'use strict';

  const FIRST_CHECK_MS = 500;
  const DEBOUNCE_MS = 200;
  const OBSERVED_ATTRIBUTES = ['class', 'data-theme', 'style'];

  // Values compare exactly: "Dark" is no mark.
  function marksOf(root, body) {
    const marks = [
      root.classList.contains('dark') ? 'dark' : root.classList.contains('light') ? 'light' : '',
      root.getAttribute('data-theme'),
      root.style.colorScheme,
    ];
    if (body) {
      marks.push(body.classList.contains('dark') ? 'dark' : body.classList.contains('light') ? 'light' : '');
      marks.push(body.getAttribute('data-theme'));
    }
    return marks;
  }

  // Dark wins when marks of both kinds are present.
  function explicitTheme() {
    const marks = marksOf(document.documentElement, document.body);
    if (marks.includes('dark')) return 'dark';
    if (marks.includes('light')) return 'light';
    return null;
  }

  function checkTheme() {
    try {
      const mode = explicitTheme();
      const shell = window.__SHELL__;
      if (!mode || !shell) return;
      shell.invoke('update_theme_mode', { mode }).catch(() => {});
    } catch (error) {
      console.error('[Selo] Theme check failed:', error);
    }
  }

  document.addEventListener('DOMContentLoaded', () => {
    setTimeout(checkTheme, FIRST_CHECK_MS);

    let debounceTimer = null;
    const observer = new MutationObserver(() => {
      clearTimeout(debounceTimer);
      debounceTimer = setTimeout(checkTheme, DEBOUNCE_MS);
    });
    const options = { attributes: true, attributeFilter: OBSERVED_ATTRIBUTES };
    observer.observe(document.documentElement, options);
    if (document.body) observer.observe(document.body, options);

    const systemScheme = window.matchMedia('(prefers-color-scheme: dark)');
    systemScheme.addEventListener('change', checkTheme);
  });
})();
