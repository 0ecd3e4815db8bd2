// The routing of links and popups: inside the window, to the default browser,
// into sign-in windows, or to the download hand-over.
(() => {
  'use strict';

  const selo = window.__selo;
  const { guarded, cancelClick } = selo.common;
  const { isPreviewableMedia, hasDownloadAttribute, downloadNameOf } = selo.downloadRules;
  const { downloadSpecialUrl, downloadLinkIfRequired } = selo.downloadHooks;
  const { isInternalUrl } = selo.internalUrls;

  // A sign-in window opened from a link.
  const AUTH_WINDOW_FEATURES = 'width=1200,height=800,scrollbars=yes,resizable=yes';

  let shell = null;
  let config = {};
  let forceInternalNavigation = false;
  let pageWindowOpen = null;

  // Only these schemes leave for the desktop's default handler; blob and data
  // URLs exist only inside the page.
  function isSpecialDownload(url) {
    return /^(?:blob|data):/i.test(url);
  }

  // The page's own handlers run these; routing them would break the page.
  function isScriptUrl(url) {
    return /^javascript:/i.test(url);
  }

  // The nearest link around the click target, if it has an address. SVG links
  // (whose href is not a string) are left to the web view.
  function clickedLink(event) {
    const { target } = event;
    if (!target || typeof target.closest !== 'function') return null;
    const link = target.closest('a');
    return link && typeof link.href === 'string' && link.href !== '' ? link : null;
  }

  function openExternally(url) {
    if (isSpecialDownload(url)) {
      console.warn('Cannot open special URL with shell:', url);
      return;
    }
    shell.openExternal(url).catch((error) => console.error('Failed to open URL with shell:', url, error));
  }

  function navigateTo(url) {
    window.location.href = url;
  }

  // sign_in.js runs after this script and adds its part to the namespace.
  function signInCheck(name, ...args) {
    const { signIn } = selo;
    return signIn !== undefined && signIn[name](...args);
  }

  // The routing of a link click; see the numbered steps.
  function routeLinkClick(event) {
    // 1, 2: a link with an address around the click target.
    const link = clickedLink(event);
    if (!link) return;
    // 3
    const url = link.href;
    const target = typeof link.target === 'string' ? link.target : '';
    if (isScriptUrl(url)) return;
    if (isSpecialDownload(url) && hasDownloadAttribute(link)) {
      cancelClick(event);
      downloadSpecialUrl(url, downloadNameOf(link, url));
      return;
    }
    // 4: sign-in links stay in the application.
    if (signInCheck('isAuthLink', url)) {
      console.log('[Selo] Handling OAuth navigation in-app:', url);
      if (config.new_window) {
        cancelClick(event);
        const signInWindow = Reflect.apply(pageWindowOpen, window, [url, '_blank', AUTH_WINDOW_FEATURES]);
        if (!signInWindow) navigateTo(url);
      }
      return;
    }
    // 5: an internal link for a new browsing context is left to the
    // process service's link handler, which opens it in the browser.
    if (target === '_blank') {
      if (forceInternalNavigation) {
        cancelClick(event);
        navigateTo(url);
      } else if (!isInternalUrl(url)) {
        cancelClick(event);
        openExternally(url);
      }
      return;
    }
    // 6
    if (target === '_new') {
      if (forceInternalNavigation) {
        cancelClick(event);
        navigateTo(url);
      } else {
        event.preventDefault();
        openExternally(url);
      }
      return;
    }
    // 7
    if (downloadLinkIfRequired(event, link, url)) return;
    // 8: media is shown by the web view itself; 9: other targets are left alone.
    if ((target === '' || target === '_self') && !forceInternalNavigation && !isPreviewableMedia(url) &&
      !isInternalUrl(url)) {
      cancelClick(event);
      openExternally(url);
    }
  }

  // A popup without an address is one the page fills itself; sign-in popups
  // keep their name and features.
  function openWindow(args) {
    const [url, name, features] = args;
    const address = url === undefined || url === null ? '' : String(url).trim();
    if (address === '' || address.toLowerCase() === 'about:blank' || isScriptUrl(address) ||
      signInCheck('isAuthPopup', url, name)) {
      return Reflect.apply(pageWindowOpen, window, args);
    }
    const base = window.location.origin + window.location.pathname;
    let absolute;
    try {
      absolute = new URL(address, base).href;
    } catch {
      return Reflect.apply(pageWindowOpen, window, args);
    }
    if (forceInternalNavigation || isInternalUrl(absolute)) {
      return Reflect.apply(pageWindowOpen, window, [absolute, name, features]);
    }
    openExternally(absolute);
    // To the page the popup looks blocked.
    return null;
  }

  document.addEventListener('DOMContentLoaded', () => {
    shell = window.__SHELL__;
    config = window.seloConfig || {};
    forceInternalNavigation = config.force_internal_navigation === true;

    // Capturing, so that link clicks are seen before the page's own handlers.
    document.addEventListener('click', guarded(routeLinkClick), true);

    pageWindowOpen = window.open;
    window.open = function open(...args) {
      try {
        return openWindow(args);
      } catch (error) {
        console.error('[Selo] Failed to route window.open:', error);
        return Reflect.apply(pageWindowOpen, window, args);
      }
    };
  });

  selo.addPart('linkRouting', { openExternally });
})();
