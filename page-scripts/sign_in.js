// Recognises the sign-in pages of identity providers and the popups that sites
// open for them, so that a sign-in stays inside the application and its result
// reaches the site.
(() => {
  'use strict';

  // Searched anywhere in the lower-cased host name, path and whole URL.
  const AUTH_URL_PATTERNS = [
    /accounts\.google\.com/,
    /accounts\.google\.[a-z]+/,
    /login\.microsoftonline\.com/,
    /github\.com\/login/,
    /facebook\.com\/.*\/dialog/,
    /twitter\.com\/oauth/,
    /appleid\.apple\.com/,
    /\/oauth\//,
    /\/auth\//,
    /\/authorize/,
    /\/login\/oauth/,
    /\/signin/,
    /\/login/,
    /servicelogin/,
    /\/o\/oauth2/,
  ];

  // Names that sites give the popup window of a sign-in, compared exactly.
  const AUTH_WINDOW_NAMES = [
    'AppleAuthentication', 'oauth2', 'oauth', 'google-auth', 'auth-popup', 'signin', 'login',
  ];

  // An address that cannot be resolved (or a value whose conversion to text
  // throws) is never a sign-in URL.
  function matchesAuthUrl(url, baseUrl = window.location.href) {
    let parts;
    try {
      const parsed = new URL(url, baseUrl);
      parts = [parsed.hostname, parsed.pathname, parsed.href].map((part) => part.toLowerCase());
    } catch {
      return false;
    }
    const matches = AUTH_URL_PATTERNS.some((pattern) => parts.some((part) => pattern.test(part)));
    if (matches) console.log('[Selo] OAuth URL detected:', url);
    return matches;
  }

  function isAuthLink(url) {
    return matchesAuthUrl(url);
  }

  function isAuthPopup(url, name) {
    return AUTH_WINDOW_NAMES.includes(name) || matchesAuthUrl(url);
  }

  Object.assign(window, { matchesAuthUrl, isAuthLink, isAuthPopup });
})();
