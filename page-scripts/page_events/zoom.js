// The page's zoom level, kept per origin in its local storage.
(() => {
  'use strict';

  const selo = window.__selo;
  const zoomsByScalingBody = /windows/i.test(navigator.userAgent);

  const ZOOM_STORAGE_KEY = 'htmlZoom';
  const DEFAULT_ZOOM = '100%';
  const MIN_ZOOM_PERCENT = 30;
  const MAX_ZOOM_PERCENT = 200;
  const ZOOM_STEP_PERCENT = 10;

  // Some origins refuse local storage, and it may be full: the zoom then still
  // applies, it is only not remembered.
  function readStoredZoom() {
    try {
      return window.localStorage.getItem(ZOOM_STORAGE_KEY);
    } catch {
      return null;
    }
  }

  function storeZoom(zoom) {
    try {
      window.localStorage.setItem(ZOOM_STORAGE_KEY, zoom);
    } catch {
      // Not remembered; see readStoredZoom.
    }
  }

  function setZoom(zoom) {
    if (zoomsByScalingBody) {
      const factor = parseFloat(zoom) / 100;
      const size = `${100 / factor}%`;
      if (document.body) {
        Object.assign(document.body.style, {
          transform: `scale(${factor})`, transformOrigin: 'top left', width: size, height: size,
        });
      }
    } else {
      document.documentElement.style.zoom = zoom;
      // Lets the page lay itself out again for the new size.
      window.dispatchEvent(new Event('resize'));
    }
    storeZoom(zoom);
  }

  // A stored level that is not a number (the site may use the same storage
  // key) counts as 100%, and steps never leave the allowed range.
  function stepZoom(zoom, deltaPercent) {
    const percent = parseInt(zoom, 10);
    const current = Number.isFinite(percent) ? percent : 100;
    return `${Math.min(Math.max(current + deltaPercent, MIN_ZOOM_PERCENT), MAX_ZOOM_PERCENT)}%`;
  }

  function zoomBy(deltaPercent) {
    setZoom(stepZoom(readStoredZoom() || DEFAULT_ZOOM, deltaPercent));
  }

  function zoomIn() {
    zoomBy(ZOOM_STEP_PERCENT);
  }

  function zoomOut() {
    zoomBy(-ZOOM_STEP_PERCENT);
  }

  function resetZoom() {
    setZoom(DEFAULT_ZOOM);
  }

  // The configured zoom is a default: once the origin has a stored level, that wins.
  function setDefaultZoom() {
    const storedZoom = readStoredZoom();
    if (storedZoom) {
      setZoom(storedZoom);
      return;
    }
    const configuredZoom = (window.seloConfig || {}).zoom;
    if (configuredZoom && configuredZoom !== 100) setZoom(`${configuredZoom}%`);
  }

  document.addEventListener('DOMContentLoaded', () => {
    try {
      setDefaultZoom();
    } catch (error) {
      console.log(error);
    }
  });

  selo.addPart('zoom', { setZoom, zoomIn, zoomOut, resetZoom, setDefaultZoom });
})();
