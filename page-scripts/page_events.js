// Page-level shortcuts and zoom, paste as plain text, the window's drag strip,
// and the hand-over of the page's file downloads to the native side.
(() => {
  'use strict';

  const userAgent = navigator.userAgent;
  const usesControlShortcuts = /windows|linux/i.test(userAgent);
  const usesCommandShortcuts = /macintosh|mac os x/i.test(userAgent);
  const zoomsByScalingBody = /windows/i.test(userAgent);

  const ZOOM_STORAGE_KEY = 'htmlZoom';
  const DEFAULT_ZOOM = '100%';
  const MIN_ZOOM_PERCENT = 30;
  const MAX_ZOOM_PERCENT = 200;
  const ZOOM_STEP_PERCENT = 10;
  const PASTE_FLAG_MS = 100;
  const DRAG_STRIP_ID = 'selo-top-dom';

  // Failed native window operations leave the window as it is.
  const ignore = () => {};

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

  function zoomCommon(nextZoom) {
    setZoom(nextZoom(readStoredZoom() || DEFAULT_ZOOM));
  }

  // A stored level that is not a number (the site may use the same storage
  // key) counts as 100%, and steps never leave the allowed range.
  function stepZoom(zoom, deltaPercent) {
    const percent = parseInt(zoom, 10);
    const current = Number.isFinite(percent) ? percent : 100;
    return `${Math.min(Math.max(current + deltaPercent, MIN_ZOOM_PERCENT), MAX_ZOOM_PERCENT)}%`;
  }

  function zoomIn() {
    zoomCommon((zoom) => stepZoom(zoom, ZOOM_STEP_PERCENT));
  }

  function zoomOut() {
    zoomCommon((zoom) => stepZoom(zoom, -ZOOM_STEP_PERCENT));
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

  function triggerPasteAsPlainText() {
    window.pasteAsPlainTextPending = true;
    document.execCommand('paste');
    setTimeout(() => {
      window.pasteAsPlainTextPending = false;
    }, PASTE_FLAG_MS);
  }

  function pasteAsPlainText(event) {
    if (!window.pasteAsPlainTextPending) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (text) document.execCommand('insertText', false, text);
  }

  const shortcuts = {
    '[': () => window.history.back(),
    ']': () => window.history.forward(),
    '-': zoomOut,
    '=': zoomIn,
    '+': zoomIn,
    '0': () => setZoom(DEFAULT_ZOOM),
    r: () => window.location.reload(),
    ArrowUp: () => window.scrollTo(0, 0),
    ArrowDown: () => window.scrollTo(0, (document.body || document.documentElement).scrollHeight),
  };

  function handleShortcut(event) {
    if (!Object.hasOwn(shortcuts, event.key)) return;
    event.preventDefault();
    shortcuts[event.key]();
  }

  function handleShortcutKeyUp(event) {
    if (usesControlShortcuts && event.ctrlKey) handleShortcut(event);
    if (usesCommandShortcuts && event.metaKey) handleShortcut(event);
  }

  // The strip lets the user move a window that has no title bar.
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

  // Keys pressed while an input method composes text report "Process". The
  // page's own handlers (send on Enter) must not see the key that confirms a
  // candidate.
  function hideComposingKeystroke(event) {
    if (event.key === 'Process') event.stopPropagation();
  }

  const DOWNLOADABLE_FILE_EXTENSIONS = {
    documents: ['pdf', 'doc', 'docx', 'xls', 'xlsx', 'ppt', 'pptx', 'txt', 'rtf', 'odt', 'ods', 'odp',
      'pages', 'numbers', 'key', 'epub', 'mobi'],
    archives: ['zip', 'rar', '7z', 'tar', 'gz', 'gzip', 'bz2', 'xz', 'lzma', 'deb', 'rpm', 'pkg', 'msi',
      'exe', 'dmg', 'apk', 'ipa'],
    data: ['json', 'xml', 'csv', 'sql', 'db', 'sqlite', 'yaml', 'yml', 'toml', 'ini', 'cfg', 'conf', 'log'],
    code: ['js', 'ts', 'jsx', 'tsx', 'css', 'scss', 'sass', 'less', 'sh', 'bat', 'ps1'],
    fonts: ['ttf', 'otf', 'woff', 'woff2', 'eot'],
    design: ['ai', 'psd', 'sketch', 'fig', 'xd'],
    system: ['iso', 'img', 'bin', 'torrent', 'jar', 'war', 'indd', 'fla', 'swf', 'raw'],
  };
  const ALL_DOWNLOADABLE_EXTENSIONS = Object.values(DOWNLOADABLE_FILE_EXTENSIONS).flat();
  // Shown by the web view itself, so never treated as downloads.
  const PREVIEWABLE_MEDIA_EXTENSIONS = [
    'png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'bmp', 'tiff', 'tif', 'avif', 'heic', 'heif',
    'mp4', 'webm', 'mov', 'm4v', 'mkv', 'avi', 'ogv', 'mp3', 'wav', 'ogg', 'flac', 'aac', 'm4a',
  ];
  const DOWNLOAD_PATH_PATTERNS = ['/download/', '/files/', '/attachments/', '/assets/', '/releases/', '/dist/'];
  // Name fragments that guess the type of an image whose URL names no file, first match wins.
  const IMAGE_EXTENSION_HINTS = [
    ['jpg', '.jpg'], ['jpeg', '.jpg'], ['png', '.png'], ['gif', '.gif'], ['webp', '.webp'], ['svg', '.svg'],
  ];

  function getUserLanguage() {
    return navigator.language || navigator.userLanguage;
  }

  function isChineseLanguage(language = getUserLanguage()) {
    return typeof language === 'string' && (language.startsWith('zh') || /CN|TW|HK/.test(language));
  }

  function showDownloadError(filename) {
    const chinese = isChineseLanguage();
    const title = chinese ? '下载错误' : 'Download Error';
    const body = `${chinese ? '下载失败: ' : 'Download failed: '}${filename}`;
    const PageNotification = window.Notification;
    if (PageNotification && PageNotification.permission === 'granted') {
      try {
        new PageNotification(title, { body });
        return;
      } catch {
        // A notification the page cannot create is logged instead.
      }
    }
    console.error(body);
  }

  function parseUrl(url) {
    try {
      return new URL(url);
    } catch {
      return null;
    }
  }

  // Everything after the last dot of the whole path, so a dot in a folder name counts.
  function extensionOfPath(pathname) {
    const path = pathname.toLowerCase();
    const dot = path.lastIndexOf('.');
    return dot < 0 ? '' : path.slice(dot + 1);
  }

  // Only these the native side can fetch; blob and data URLs travel as bytes instead.
  function isFetchableUrl(url) {
    const parsed = parseUrl(url);
    return parsed !== null && (parsed.protocol === 'http:' || parsed.protocol === 'https:');
  }

  function getExtension(url) {
    const parsed = parseUrl(url);
    return parsed ? extensionOfPath(parsed.pathname) : '';
  }

  function isPreviewableMedia(url) {
    return PREVIEWABLE_MEDIA_EXTENSIONS.includes(getExtension(url));
  }

  function isDownloadableFile(url) {
    const parsed = parseUrl(url);
    if (!parsed) return false;
    const extension = extensionOfPath(parsed.pathname);
    if (PREVIEWABLE_MEDIA_EXTENSIONS.includes(extension)) return false;
    if (parsed.searchParams.has('download') || parsed.searchParams.has('attachment')) return true;
    const path = parsed.pathname.toLowerCase();
    return ALL_DOWNLOADABLE_EXTENSIONS.includes(extension) ||
      DOWNLOAD_PATH_PATTERNS.some((pattern) => path.includes(pattern));
  }

  function timeStamp() {
    return new Date().toISOString().replace(/[:.]/g, '-');
  }

  // Names come verbatim from the URL: decoding escapes could turn %2F into a folder separator.
  function getFilenameFromUrl(url) {
    const parsed = parseUrl(url);
    if (!parsed) return `image-${timeStamp()}.png`;
    const lastSegment = parsed.pathname.slice(parsed.pathname.lastIndexOf('/') + 1);
    if (lastSegment.includes('.')) return lastSegment;
    if (url.startsWith('data:image/')) {
      const subtype = url.slice('data:image/'.length).split(/[;,]/)[0];
      return `image-${timeStamp()}.${subtype}`;
    }
    const hint = IMAGE_EXTENSION_HINTS.find(([fragment]) => url.includes(fragment));
    return `image-${timeStamp()}${hint ? hint[1] : '.png'}`;
  }

  function downloadNameOf(link, url) {
    return link.download || getFilenameFromUrl(url);
  }

  function isDownloadRequired(url, link, event) {
    return Boolean(link.download) || event.metaKey || event.ctrlKey || isDownloadableFile(url);
  }

  function cancelClick(event) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }

  // The nearest link around the click target, if it has an address. SVG links
  // (whose href is not a string) are left to the web view.
  function clickedLink(event) {
    const { target } = event;
    if (!target || typeof target.closest !== 'function') return null;
    const link = target.closest('a');
    return link && typeof link.href === 'string' && link.href !== '' ? link : null;
  }

  // %XX escapes become byte values; other non-ASCII text is taken as its UTF-8 bytes.
  function percentDecode(text) {
    return text
      .replace(/[\u0080-\uffff]+/g, encodeURIComponent)
      .replace(/%([0-9a-f]{2})/gi, (match, hex) => String.fromCharCode(parseInt(hex, 16)));
  }

  // The bytes of a data URL, Base64 or percent-encoded, as a browser decodes them.
  function dataUrlToBytes(url) {
    const comma = url.indexOf(',');
    if (comma < 0) throw new SyntaxError('The data URL has no comma');
    const body = percentDecode(url.slice(comma + 1));
    const isBase64 = /;\s*base64\s*$/i.test(url.slice(0, comma));
    return Array.from(isBase64 ? atob(body) : body, (character) => character.charCodeAt(0));
  }

  function readBlob(blob) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(reader.error);
      reader.readAsArrayBuffer(blob);
    });
  }

  // Published as window properties rather than top-level declarations: those
  // would be non-configurable, and a site script that declares one of these
  // names with let or const would then fail to load.
  Object.assign(window, {
    shortcuts, zoomCommon, handleShortcut, setDefaultZoom, setZoom, zoomIn, zoomOut,
    triggerPasteAsPlainText, pasteAsPlainTextPending: false,
    DOWNLOADABLE_FILE_EXTENSIONS, ALL_DOWNLOADABLE_EXTENSIONS, PREVIEWABLE_MEDIA_EXTENSIONS,
    DOWNLOAD_PATH_PATTERNS, getUserLanguage, isChineseLanguage, showDownloadError, getExtension,
    isPreviewableMedia, isDownloadableFile, getFilenameFromUrl,
  });

  document.addEventListener('DOMContentLoaded', () => {
    const shell = window.__SHELL__;
    const invoke = shell.invoke.bind(shell);
    const appWindow = shell.currentWindow();
    const config = window.seloConfig || {};
    // >>> Link-routing settings are read here.

    setUpDragStrip(appWindow);

    if (config.disabled_web_shortcuts !== true) document.addEventListener('keyup', handleShortcutKeyUp);

    document.addEventListener('paste', pasteAsPlainText, true);

    // Capturing, so that link clicks are seen before the page's own handlers.
    document.addEventListener('click', (event) => {
      const link = clickedLink(event);
      if (!link) return;
      const url = link.href;
      // >>> Sign-in and new-window links are routed here, before downloads.
      if (downloadLinkIfRequired(event, link, url)) return;
      // >>> Same-tab links are routed here, after downloads.
    }, true);

    const blobCache = new Map();
    window.blobToUrlCaches = blobCache;
    const pageCreateObjectURL = URL.createObjectURL;
    URL.createObjectURL = function createObjectURL(...args) {
      const url = Reflect.apply(pageCreateObjectURL, this, args);
      // A reference only: the blob is read if and when it is downloaded.
      if (typeof url === 'string') blobCache.set(url, args[0]);
      return url;
    };
    const pageCreateElement = document.createElement;
    document.createElement = function createElement(...args) {
      const element = Reflect.apply(pageCreateElement, this, args);
      if (element instanceof HTMLAnchorElement) element.addEventListener('click', downloadGeneratedAnchor, true);
      return element;
    };

    // >>> window.open is replaced here.

    try {
      setDefaultZoom();
    } catch (error) {
      console.log(error);
    }

    document.addEventListener('keydown', hideComposingKeystroke, true);

    // >>> The custom context menu is set up here.

    // Returns whether the click was taken over as a download.
    function downloadLinkIfRequired(event, link, url) {
      if (!isFetchableUrl(url) || !isDownloadRequired(url, link, event)) return false;
      cancelClick(event);
      const filename = downloadNameOf(link, url);
      // The native side reports its own failures with a toast; catching keeps
      // the rejection away from the page's unhandled-rejection handlers.
      invoke('download_file', { params: { url, filename, language: getUserLanguage() } })
        .catch((error) => console.error('Failed to download file:', filename, error));
      return true;
    }

    // Sites save generated files by clicking an anchor, often one that never
    // enters the document, so the document's click listener cannot see it.
    function downloadGeneratedAnchor(event) {
      const anchor = event.currentTarget;
      const url = anchor.href;
      if (blobCache.has(url)) {
        cancelClick(event);
        downloadBlob(url, downloadNameOf(anchor, url));
      } else if (url.startsWith('data:')) {
        cancelClick(event);
        downloadDataUrl(url, downloadNameOf(anchor, url));
      } else if (!anchor.isConnected) {
        downloadLinkIfRequired(event, anchor, url);
      }
    }

    // A blob that the page made before the hook was installed is not in the
    // cache; its URL still reads back through fetch while the page keeps it.
    function convertBlobUrlToBinary(url) {
      const blob = blobCache.get(url);
      const buffer = blob ? readBlob(blob) : fetch(url).then((response) => response.arrayBuffer());
      return buffer.then((arrayBuffer) => Array.from(new Uint8Array(arrayBuffer)));
    }

    function sendBytes(filename, binary) {
      return invoke('download_file_by_binary', { params: { filename, binary, language: getUserLanguage() } });
    }

    async function downloadBlob(url, filename) {
      let binary;
      try {
        binary = await convertBlobUrlToBinary(url);
      } catch (error) {
        console.error('Failed to convert blob to binary:', url, error);
        showDownloadError(filename);
        return;
      }
      try {
        await sendBytes(filename, binary);
      } catch (error) {
        console.error('Failed to download blob file:', filename, error);
        showDownloadError(filename);
      }
    }

    function downloadDataUrl(url, filename) {
      let binary;
      try {
        binary = dataUrlToBytes(url);
      } catch (error) {
        console.error('Failed to process data URI:', url, error);
        showDownloadError(filename);
        return;
      }
      sendBytes(filename, binary).catch((error) => {
        console.error('Failed to download data URI file:', filename, error);
        showDownloadError(filename);
      });
    }
  });

  // >>> The notification override is installed here, in its own DOMContentLoaded listener.
})();
