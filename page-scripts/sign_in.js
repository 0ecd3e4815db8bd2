// Recognises the sign-in pages of identity providers and the popups that sites
// open for them, so that a sign-in stays inside the application and its result
// reaches the site.
(() => {
  'use strict';

  // page_events.js runs first and makes the namespace. Taken now, before any
  // page script runs, so that a page cannot swap it.
  const selo = window.__selo;
  const { registrableDomain } = selo.publicSuffixes;

  // Identity providers, recognised by the registrable domain of the host (never
  // by text that merely appears in it, as in accounts.google.com.example.net),
  // the one label before it where sign-in has a host of its own, and the path.
  const PROVIDERS = [
    // accounts.google.com, accounts.google.co.jp, ...: Google's country domains.
    { domain: /^google\.(?:com?\.)?[a-z]{2,3}$/, label: 'accounts' },
    { domain: /^microsoftonline\.com$/, label: 'login' },
    { domain: /^facebook\.com$/, path: /\/dialog(?:\/|$)/ },
    { domain: /^twitter\.com$/, path: /^\/oauth(?:\/|$)/ },
    { domain: /^apple\.com$/, label: 'appleid' },
  ];

  // Sign-in paths on any host, searched in the lower-cased path alone: a query
  // or fragment that mentions one (?next=/login, #/auth/) is no sign-in page.
  const AUTH_PATH_PATTERNS = [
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

  function isProviderPage(host, path) {
    const domain = registrableDomain(host);
    return PROVIDERS.some((provider) => provider.domain.test(domain) &&
      (provider.label === undefined || host === `${provider.label}.${domain}`) &&
      (provider.path === undefined || provider.path.test(path)));
  }

  // An address that cannot be resolved (or a value whose conversion to text
  // throws), or one that is not a web page, is never a sign-in URL.
  function matchesAuthUrl(url, baseUrl = window.location.href) {
    let host;
    let path;
    try {
      const parsed = new URL(url, baseUrl);
      if (parsed.protocol !== 'https:' && parsed.protocol !== 'http:') return false;
      host = parsed.hostname.toLowerCase().replace(/\.$/, '');
      path = parsed.pathname.toLowerCase();
    } catch {
      return false;
    }
    const matches = isProviderPage(host, path) || AUTH_PATH_PATTERNS.some((pattern) => pattern.test(path));
    if (matches) console.log('[Selo] OAuth URL detected:', url);
    return matches;
  }

  function isAuthLink(url) {
    return matchesAuthUrl(url);
  }

  function isAuthPopup(url, name) {
    return AUTH_WINDOW_NAMES.includes(name) || matchesAuthUrl(url);
  }

  selo.addPart('signIn', { matchesAuthUrl, isAuthLink, isAuthPopup });
})();
