// The Badging API (navigator.setAppBadge, navigator.clearAppBadge) for the
// wrapped site's own pages where the engine has none: the count goes to the
// launcher entry and the tray icon. Pages of other sites get nothing.
(() => {
  'use strict';

  // The registrable domain of the start address, found with the suffix table of
  // page_events.js: parsing it in the program would load its URL library while
  // the first window starts.
  function siteDomain() {
    const suffixes = window.__selo && window.__selo.publicSuffixes;
    try {
      const start = new URL((window.seloConfig || {}).url);
      return start.protocol === 'https:' && suffixes ? suffixes.registrableDomain(start.hostname) : '';
    } catch {
      return '';
    }
  }

  const SITE_DOMAIN = siteDomain();
  // A page may set its badge thousands of times a second; only the latest
  // count matters, and it crosses to the native side a few times a second.
  const SEND_INTERVAL_MS = 250;

  if (typeof navigator !== 'object' || 'setAppBadge' in navigator) return;

  function isSitePage() {
    const host = location.hostname.replace(/\.$/, '').toLowerCase();
    return location.protocol === 'https:' && SITE_DOMAIN !== '' &&
      (host === SITE_DOMAIN || host.endsWith(`.${SITE_DOMAIN}`));
  }

  if (!isSitePage()) return;

  // As the engine converts an [EnforceRange] unsigned long long: a number, or
  // something that converts to one, cut to its whole part; negative, infinite,
  // not a number or beyond exact integers is a TypeError.
  function toCount(contents) {
    const number = Number(contents);
    if (!Number.isFinite(number)) throw new TypeError('The badge is not a finite number.');
    const whole = Math.trunc(number);
    if (whole < 0 || whole > Number.MAX_SAFE_INTEGER) throw new TypeError('The badge is out of range.');
    return whole === 0 ? 0 : whole;
  }

  let latest = null;
  let sentCount = null;
  let lastSentAt = -Infinity;
  let timer = null;

  function send() {
    timer = null;
    lastSentAt = Date.now();
    if (latest === sentCount) return;
    sentCount = latest;
    const shell = window.__SHELL__;
    if (shell) shell.invoke('set_app_badge', { count: latest === 0 ? null : latest }).catch(() => {});
  }

  function setBadge(count) {
    latest = count;
    if (timer !== null) return;
    const wait = lastSentAt + SEND_INTERVAL_MS - Date.now();
    if (wait <= 0) {
      send();
    } else {
      timer = setTimeout(send, wait);
    }
  }

  function setAppBadge(contents) {
    try {
      // Without contents the badge is a plain flag, which has no count to show.
      if (contents !== undefined) setBadge(toCount(contents));
      return Promise.resolve();
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function clearAppBadge() {
    setBadge(0);
    return Promise.resolve();
  }

  const target = typeof Navigator === 'function' ? Navigator.prototype : navigator;
  for (const method of [setAppBadge, clearAppBadge]) {
    Object.defineProperty(target, method.name, { value: method, writable: true, configurable: true });
  }
})();
