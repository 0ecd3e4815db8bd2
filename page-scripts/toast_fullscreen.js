// Toasts that the native side shows in the page, and a fullscreen bridge that
// turns the page's HTML fullscreen requests (a video player's button) into
// native fullscreen of the application window.
(() => {
  'use strict';

  // page_events.js runs first and makes the namespace. Taken now, before any
  // page script runs, so that a page cannot swap it.
  const selo = window.__selo;

  const TOAST_STYLE =
    'max-width:60%;min-width: 80px;padding:0 12px;height: 32px;color: rgb(255, 255, 255);' +
    'line-height: 32px;text-align: center;border-radius: 8px;position: fixed; bottom:24px;' +
    'right: 28px;z-index: 999999;background: rgba(0, 0, 0,.8);font-size: 13px;';
  const TOAST_DISPLAY_MS = 3000;
  const TOAST_FADE_MS = 500;

  // A toast that offers an action stays this long, so that there is time to choose it.
  const ACTION_TOAST_DISPLAY_MS = 8000;
  const PROGRESS_TOAST_GAP_PX = 40;

  let lastToast = null;

  function fadeLater(toast, delay) {
    return setTimeout(() => {
      toast.style.transition = 'transform 0.5s ease-in, opacity 0.5s ease-in';
      toast.style.opacity = '0';
      setTimeout(() => toast.remove(), TOAST_FADE_MS);
    }, delay);
  }

  // A toast showing `message` at `bottom` pixels, or nothing without a body. The
  // message is text, never markup: it may hold a file name, a path or an error's
  // text. Styles go through the CSSOM, which a site's Content-Security-Policy
  // does not block the way it blocks style attributes.
  function addToast(message, bottom) {
    if (!document.body) return null;
    const toast = document.createElement('div');
    toast.textContent = message;
    toast.style.cssText = TOAST_STYLE;
    if (bottom !== undefined) toast.style.bottom = `${bottom}px`;
    document.body.appendChild(toast);
    return toast;
  }

  function show(message) {
    const toast = addToast(message);
    if (toast) lastToast = { toast, timer: fadeLater(toast, TOAST_DISPLAY_MS) };
  }

  // A download's progress: one toast per key, above the others, its text
  // replaced with each report until it is ended.
  const progressToasts = new Map();
  function showProgress(key, message) {
    const shown = progressToasts.get(key);
    if (shown) {
      shown.textContent = message;
      return;
    }
    const toast = addToast(message, 24 + PROGRESS_TOAST_GAP_PX * (progressToasts.size + 1));
    if (toast) progressToasts.set(key, toast);
  }

  function endProgress(key) {
    const shown = progressToasts.get(key);
    if (shown) shown.remove();
    progressToasts.delete(key);
  }

  // A button on the toast shown last that asks the program to show the saved
  // file, named by its token, in its folder. The bridge sends its call when,
  // and only when, the person clicks it.
  function offerShowInFolder(label, download) {
    if (!lastToast || !lastToast.toast.isConnected) return;
    const { toast } = lastToast;
    const button = document.createElement('button');
    button.textContent = label;
    button.style.cssText =
      'margin-left:12px;padding:0 8px;height:24px;border:0;border-radius:4px;' +
      'background:rgba(255,255,255,.9);color:#000;font-size:12px;cursor:pointer;';
    button.setAttribute('data-selo-clicked-call',
      JSON.stringify({ cmd: 'show_download_in_folder', args: { download } }));
    toast.appendChild(button);
    clearTimeout(lastToast.timer);
    lastToast.timer = fadeLater(toast, ACTION_TOAST_DISPLAY_MS);
  }

  // The program calls these by name: in the namespace, where no site script
  // can replace or wrap them.
  selo.addPart('toasts', { show, showProgress, endProgress, offerShowInFolder });

  const STYLE_ELEMENT_ID = 'selo-fullscreen-style';
  const ACTIVE_BODY_CLASS = 'selo-fullscreen-active';
  const FULLSCREEN_ELEMENT_CLASS = 'selo-fullscreen-element';
  const FULLSCREEN_CSS = `
body.${ACTIVE_BODY_CLASS} {
  overflow: hidden !important;
}
.${FULLSCREEN_ELEMENT_CLASS} {
  position: fixed !important;
  top: 0 !important;
  left: 0 !important;
  width: 100vw !important;
  height: 100vh !important;
  max-width: 100vw !important;
  max-height: 100vh !important;
  margin: 0 !important;
  padding: 0 !important;
  z-index: 2147483647 !important;
  background: #000 !important;
  object-fit: contain !important;
}
.${FULLSCREEN_ELEMENT_CLASS} video {
  width: 100% !important;
  height: 100% !important;
  object-fit: contain !important;
}
`;
  const SAVED_STYLE_PROPERTIES = [
    'position', 'top', 'left', 'width', 'height', 'maxWidth',
    'maxHeight', 'margin', 'padding', 'zIndex', 'background', 'objectFit',
  ];
  const REQUEST_METHODS = ['requestFullscreen', 'webkitRequestFullscreen', 'webkitRequestFullScreen'];
  const EXIT_METHODS = ['exitFullscreen', 'webkitExitFullscreen', 'webkitCancelFullScreen'];
  const ENABLED_ACCESSORS = ['fullscreenEnabled', 'webkitFullscreenEnabled'];
  const ELEMENT_ACCESSORS = ['fullscreenElement', 'webkitFullscreenElement', 'webkitCurrentFullScreenElement'];
  const CHANGE_EVENTS = ['fullscreenchange', 'webkitfullscreenchange'];
  const BRIDGE_POLL_MS = 100;
  const MONITOR_INTERVAL_MS = 500;

  // Failed native queries and transitions leave the window as it is.
  const ignore = () => {};

  function installFullscreenPolyfill() {
    const appWindow = window.__SHELL__.currentWindow();
    let requestingElement = null;
    let styledElement = null;
    let savedStyles = null;
    // Set only while the styled element has been moved to the end of body.
    let formerParent = null;
    let formerNextSibling = null;
    let monitorTimer = null;

    // A request for the whole page means "the video": the largest one, or a
    // playing one, is stretched instead of the page itself.
    function chooseStyledElement(element) {
      if (element !== document.documentElement && element !== document.body) return element;
      const videos = document.querySelectorAll('video');
      if (videos.length === 0) return element;
      let choice = videos[0];
      let largestArea = 0;
      for (const video of videos) {
        const { width, height } = video.getBoundingClientRect();
        if (width * height > largestArea || !video.paused) {
          choice = video;
          largestArea = width * height;
        }
      }
      return choice;
    }

    function restoreInlineStyles(element, saved) {
      for (const property of SAVED_STYLE_PROPERTIES) {
        // Writing back an unchanged shorthand such as margin would drop its
        // longhands (margin-top), so only values that differ are written.
        if (element.style[property] !== saved[property]) element.style[property] = saved[property];
      }
    }

    // Back into its old place while that is still part of the page; otherwise
    // it stays at the end of body. An element that the page itself took out of
    // body meanwhile is the page's to place.
    function putBackMovedElement() {
      if (styledElement.parentNode !== document.body || !formerParent.isConnected) return;
      if (formerNextSibling && formerNextSibling.parentNode === formerParent) {
        formerParent.insertBefore(styledElement, formerNextSibling);
      } else {
        formerParent.appendChild(styledElement);
      }
    }

    // Undoes the page-side changes and returns the element that was in fullscreen.
    function restorePage() {
      styledElement.classList.remove(FULLSCREEN_ELEMENT_CLASS);
      if (document.body) document.body.classList.remove(ACTIVE_BODY_CLASS);
      restoreInlineStyles(styledElement, savedStyles);
      if (formerParent) putBackMovedElement();
      const leavingElement = requestingElement;
      requestingElement = styledElement = savedStyles = formerParent = formerNextSibling = null;
      return leavingElement;
    }

    function dispatchFullscreenChange(element) {
      for (const type of CHANGE_EVENTS) {
        document.dispatchEvent(new Event(type, { bubbles: true }));
        element.dispatchEvent(new Event(type, { bubbles: true }));
      }
    }

    // Notices when the user leaves native fullscreen by the window's own means.
    function startMonitor() {
      if (monitorTimer !== null) return;
      monitorTimer = setInterval(() => {
        appWindow.isFullscreen().then((isFullscreen) => {
          if (!isFullscreen) exitFullscreen().catch(ignore);
        }, ignore);
      }, MONITOR_INTERVAL_MS);
    }

    function stopMonitor() {
      clearInterval(monitorTimer);
      monitorTimer = null;
    }

    function enterFullscreen(element) {
      if (!document.body || !element.isConnected) {
        return Promise.reject(new TypeError('Fullscreen request denied: the element is not in the page'));
      }
      // A second request while active first puts the previous element back,
      // so that its original place is not lost.
      if (requestingElement) restorePage();
      requestingElement = element;
      styledElement = chooseStyledElement(element);
      savedStyles = {};
      for (const property of SAVED_STYLE_PROPERTIES) savedStyles[property] = styledElement.style[property];
      styledElement.classList.add(FULLSCREEN_ELEMENT_CLASS);
      document.body.classList.add(ACTIVE_BODY_CLASS);
      // Out of its containers, no ancestor's overflow or transform can clip it.
      if (styledElement.parentNode !== document.body && !styledElement.contains(document.body)) {
        formerParent = styledElement.parentNode;
        formerNextSibling = styledElement.nextSibling;
        document.body.appendChild(styledElement);
      }
      appWindow.setFullscreen(true).then(() => {
        if (requestingElement !== element) return;
        startMonitor();
        dispatchFullscreenChange(element);
      }, ignore);
      return Promise.resolve();
    }

    function exitFullscreen() {
      if (!requestingElement) return Promise.resolve();
      stopMonitor();
      const leavingElement = restorePage();
      return appWindow.setFullscreen(false).then(() => dispatchFullscreenChange(leavingElement));
    }

    if (!document.getElementById(STYLE_ELEMENT_ID)) {
      const style = document.createElement('style');
      style.id = STYLE_ELEMENT_ID;
      style.textContent = FULLSCREEN_CSS;
      document.head.appendChild(style);
    }

    function requestFullscreen() {
      return enterFullscreen(this);
    }
    for (const name of REQUEST_METHODS) Element.prototype[name] = requestFullscreen;
    for (const name of EXIT_METHODS) document[name] = exitFullscreen;
    for (const name of ENABLED_ACCESSORS) {
      Object.defineProperty(document, name, { configurable: true, get: () => true });
    }
    for (const name of ELEMENT_ACCESSORS) {
      Object.defineProperty(document, name, { configurable: true, get: () => requestingElement });
    }

    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && requestingElement) exitFullscreen().catch(ignore);
    }, true);
  }

  // The bridge and <head> may not exist yet at document start.
  function installWhenReady() {
    if (window.__SHELL__ && document.head) installFullscreenPolyfill();
    else setTimeout(installWhenReady, BRIDGE_POLL_MS);
  }

  if (!window.__SELO_FULLSCREEN_POLYFILL__) {
    window.__SELO_FULLSCREEN_POLYFILL__ = true;
    installWhenReady();
  }
})();
