// Page-level shortcuts and zoom, paste as plain text, the window's drag strip,
// the hand-over of the page's file downloads to the native side, the routing of
// links and popups (inside the window, to the default browser, or into sign-in
// windows), a context menu for images, videos and links, and web notifications
// as desktop notifications.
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
  // A sign-in window opened from a link.
  const AUTH_WINDOW_FEATURES = 'width=1200,height=800,scrollbars=yes,resizable=yes';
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

  // A bare download attribute asks for a download too, under a name of our making.
  function hasDownloadAttribute(link) {
    return Boolean(link.download) || (typeof link.hasAttribute === 'function' && link.hasAttribute('download'));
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
    return Uint8Array.from(isBase64 ? atob(body) : body, (character) => character.charCodeAt(0));
  }

  // The public suffix list as a table of lines "TLD:RULE,RULE,...", each RULE a
  // rule without its final ".TLD"; spliced in when the program is built. Inside a
  // function, so that the engine only skips over it while the document starts.
  function publicSuffixTable() {
    return '@embedded:public_suffixes';
  }
  const suffixRulesByTld = new Map();
  const IPV4_HOST = /^\d+\.\d+\.\d+\.\d+$/;

  // Only the rules of the top-level labels that the page meets are split out.
  function suffixRulesOf(tld) {
    if (!suffixRulesByTld.has(tld)) {
      const table = `\n${publicSuffixTable()}`;
      const start = table.indexOf(`\n${tld}:`);
      const end = table.indexOf('\n', start + 1);
      const line = start < 0 ? '' : table.slice(start + tld.length + 2, end < 0 ? undefined : end);
      suffixRulesByTld.set(tld, new Set(line ? line.split(',') : []));
    }
    return suffixRulesByTld.get(tld);
  }

  // The public suffix plus one label (docs.example.co.uk gives example.co.uk).
  // IP addresses, single-label hosts and hosts that are themselves a public
  // suffix stand for themselves.
  function registrableDomain(hostname) {
    const host = hostname.endsWith('.') ? hostname.slice(0, -1) : hostname;
    if (!host.includes('.') || host.startsWith('[') || IPV4_HOST.test(host)) return host;
    const labels = host.split('.');
    const last = labels.length - 1;
    const rules = suffixRulesOf(labels[last]);
    let suffixLength = 1;
    for (let length = 2; length <= labels.length; length += 1) {
      const rule = labels.slice(labels.length - length, last).join('.');
      if (rules.has(`!${rule}`)) {
        suffixLength = length - 1;
        break;
      }
      const wildcard = ['*', ...labels.slice(labels.length - length + 1, last)].join('.');
      if (rules.has(rule) || rules.has(wildcard)) suffixLength = length;
    }
    return suffixLength >= labels.length ? host : labels.slice(labels.length - suffixLength - 1).join('.');
  }

  // A repetition of a group that itself repeats or alternates ((a+)+, (a|aa)*,
  // (.*x){9}) can take exponential time on a long address and freeze the page
  // at a click, so such a pattern is refused once, when the page is set up.
  function hasNestedRepetition(source) {
    const openGroups = [];
    let previous = { repeats: false };
    for (let i = 0; i < source.length; i += 1) {
      const character = source[i];
      const quantifier = /^(?:[*+?]|\{\d+(?:,\d*)?\})/.exec(source.slice(i, i + 24));
      if (character === '\\') {
        i += 1;
        previous = { repeats: false };
      } else if (character === '[') {
        for (i += 1; i < source.length && source[i] !== ']'; i += 1) if (source[i] === '\\') i += 1;
        previous = { repeats: false };
      } else if (character === '(') {
        openGroups.push({ repeats: false });
        const prefix = /^\?(?:[:=!]|<[=!]|<[^>]*>)?/.exec(source.slice(i + 1));
        if (prefix) i += prefix[0].length;
      } else if (character === ')') {
        previous = openGroups.pop() || { repeats: false };
        if (previous.repeats && openGroups.length > 0) openGroups[openGroups.length - 1].repeats = true;
      } else if (character === '|') {
        if (openGroups.length > 0) openGroups[openGroups.length - 1].repeats = true;
      } else if (quantifier) {
        if (previous.repeats && quantifier[0] !== '?') return true;
        if (openGroups.length > 0) openGroups[openGroups.length - 1].repeats = true;
        i += quantifier[0].length - 1;
        if (source[i + 1] === '?') i += 1;
        previous = { repeats: false };
      } else {
        previous = { repeats: false };
      }
    }
    return false;
  }

  // Addresses longer than this are not run through the pattern (a data URL can
  // be megabytes, and even an innocent pattern may take quadratic time); the
  // domain rule decides them.
  const MAX_PATTERN_INPUT_LENGTH = 2048;

  // Empty means no pattern. A pattern that does not compile, or that could
  // freeze the page, leaves the page without one.
  function compileInternalUrlPattern(source) {
    if (typeof source !== 'string' || source === '') return null;
    try {
      const pattern = new RegExp(source);
      if (hasNestedRepetition(source)) {
        throw new SyntaxError(`nested repetition can take exponential time: ${source}`);
      }
      return pattern;
    } catch (error) {
      console.error('[Selo] Invalid internal_url_regex pattern:', error);
      return null;
    }
  }

  // Only these schemes leave for the desktop's default handler; blob and data
  // URLs exist only inside the page.
  function isSpecialDownload(url) {
    return /^(?:blob|data):/i.test(url);
  }

  // The page's own handlers run these; routing them would break the page.
  function isScriptUrl(url) {
    return /^javascript:/i.test(url);
  }

  const MENU_TEXTS = {
    chinese: {
      downloadImage: '下载图片', downloadVideo: '下载视频', downloadFile: '下载文件',
      copyAddress: '复制地址', openInBrowser: '浏览器打开',
    },
    other: {
      downloadImage: 'Download Image', downloadVideo: 'Download Video', downloadFile: 'Download File',
      copyAddress: 'Copy Address', openInBrowser: 'Open in Browser',
    },
  };

  const MENU_THEMES = {
    dark: {
      background: '#2d2d2d', border: '1px solid #404040', color: '#ffffff',
      shadow: '0 4px 16px rgba(0, 0, 0, 0.4)', hover: '#404040',
    },
    light: {
      background: '#ffffff', border: '1px solid #e0e0e0', color: '#333333',
      shadow: '0 4px 16px rgba(0, 0, 0, 0.15)', hover: '#d0d0d0',
    },
  };

  const MENU_CONFIG = {
    id: 'selo-context-menu',
    minWidth: '120px',
    borderRadius: '6px',
    fontSize: '13px',
    zIndex: '999999',
    fontFamily: "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif",
    itemPadding: '8px 16px',
    itemLineHeight: '1.2',
    itemBorderRadius: '3px',
    itemTransition: 'background-color 0.1s ease',
  };

  const BACKGROUND_IMAGE_URL = /url\(["']?([^"')]+)["']?\)/;

  function backgroundImageUrl(element) {
    const style = element.style;
    const match = style && typeof style.backgroundImage === 'string' ?
      BACKGROUND_IMAGE_URL.exec(style.backgroundImage) : null;
    return match ? match[1] : '';
  }

  // An image or video without an address is not media: its menu could only
  // download the page itself.
  function getMediaInfo(element) {
    const notMedia = { isMedia: false, url: '', type: '' };
    if (!element || typeof element.closest !== 'function') return notMedia;
    const media = (url, type) => (url ? { isMedia: true, url, type } : notMedia);
    if (element.tagName === 'IMG') return media(element.src, 'image');
    if (element.tagName === 'VIDEO') return media(element.src || element.currentSrc, 'video');
    const ownBackground = backgroundImageUrl(element);
    if (ownBackground) return media(ownBackground, 'image');
    const styled = element.closest('[style*="background-image"]');
    return styled ? media(backgroundImageUrl(styled), 'image') : notMedia;
  }

  // The items of the menu, as label and action name: media (an image or video)
  // or a link, whose "Download File" is offered only for files the native side
  // can fetch.
  function menuItemsFor(kind, url, mediaType, texts) {
    const items = [];
    if (kind === 'media') {
      items.push([mediaType === 'video' ? texts.downloadVideo : texts.downloadImage, 'downloadMedia']);
    } else if (isFetchableUrl(url) && isDownloadableFile(url)) {
      items.push([texts.downloadFile, 'downloadFile']);
    }
    items.push([texts.copyAddress, 'copyAddress'], [texts.openInBrowser, 'openInBrowser']);
    return items;
  }

  // Published as window properties rather than top-level declarations: those
  // would be non-configurable, and a site script that declares one of these
  // names with let or const would then fail to load.
  Object.assign(window, {
    shortcuts, zoomCommon, handleShortcut, setDefaultZoom, setZoom, zoomIn, zoomOut,
    triggerPasteAsPlainText, pasteAsPlainTextPending: false,
    DOWNLOADABLE_FILE_EXTENSIONS, ALL_DOWNLOADABLE_EXTENSIONS, PREVIEWABLE_MEDIA_EXTENSIONS,
    DOWNLOAD_PATH_PATTERNS, getUserLanguage, isChineseLanguage, showDownloadError, getExtension,
    isPreviewableMedia, isDownloadableFile, getFilenameFromUrl, registrableDomain,
  });

  document.addEventListener('DOMContentLoaded', () => {
    const shell = window.__SHELL__;
    const invoke = shell.invoke.bind(shell);
    const appWindow = shell.currentWindow();
    const config = window.seloConfig || {};
    const forceInternalNavigation = config.force_internal_navigation === true;
    const internalUrlPattern = compileInternalUrlPattern(config.internal_url_regex);

    setUpDragStrip(appWindow);

    if (config.disabled_web_shortcuts !== true) document.addEventListener('keyup', handleShortcutKeyUp);

    document.addEventListener('paste', pasteAsPlainText, true);

    // Capturing, so that link clicks are seen before the page's own handlers.
    document.addEventListener('click', guarded(routeLinkClick), true);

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

    const pageWindowOpen = window.open;
    window.open = function open(...args) {
      try {
        return openWindow(args);
      } catch (error) {
        console.error('[Selo] Failed to route window.open:', error);
        return Reflect.apply(pageWindowOpen, window, args);
      }
    };

    try {
      setDefaultZoom();
    } catch (error) {
      console.log(error);
    }

    document.addEventListener('keydown', hideComposingKeystroke, true);

    const menuTexts = isChineseLanguage() ? MENU_TEXTS.chinese : MENU_TEXTS.other;
    document.addEventListener('contextmenu', guarded(showMenuForTarget), true);
    document.addEventListener('click', hideContextMenu);
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') hideContextMenu();
    });

    // Page handlers must never see an exception of ours.
    function guarded(listener) {
      return (event) => {
        try {
          listener(event);
        } catch (error) {
          console.error('[Selo] Page event handling failed:', error);
        }
      };
    }

    function isSameDomain(url) {
      const parsed = parseUrl(url);
      if (!parsed) return false;
      const pageHost = window.location.hostname;
      if (parsed.hostname === pageHost) return true;
      if (parsed.hostname === '' || pageHost === '') return false;
      return registrableDomain(parsed.hostname) === registrableDomain(pageHost);
    }

    function isInternalUrl(url) {
      if (internalUrlPattern && url.length <= MAX_PATTERN_INPUT_LENGTH) {
        try {
          return internalUrlPattern.test(url);
        } catch (error) {
          console.error('[Selo] Error testing internal_url_regex:', error);
        }
      }
      return isSameDomain(url);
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

    function callPageFunction(name, ...args) {
      return typeof window[name] === 'function' && window[name](...args);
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
      if (callPageFunction('isAuthLink', url)) {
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
      if ((target === '' || target === '_self') && !isPreviewableMedia(url) && !isInternalUrl(url) &&
        !forceInternalNavigation) {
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
        callPageFunction('isAuthPopup', url, name)) {
        return Reflect.apply(pageWindowOpen, window, args);
      }
      const base = window.location.origin + window.location.pathname;
      let absolute;
      try {
        absolute = new URL(address, base).href;
      } catch {
        return Reflect.apply(pageWindowOpen, window, args);
      }
      if (isInternalUrl(absolute) || forceInternalNavigation) {
        return Reflect.apply(pageWindowOpen, window, [absolute, name, features]);
      }
      openExternally(absolute);
      // To the page the popup looks blocked.
      return null;
    }

    function getTheme() {
      return window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
    }

    function getMenuStyles(theme) {
      return theme === 'dark' ? MENU_THEMES.dark : MENU_THEMES.light;
    }

    function createContextMenu(colours) {
      const menu = document.createElement('div');
      menu.id = MENU_CONFIG.id;
      Object.assign(menu.style, {
        position: 'fixed',
        background: colours.background,
        border: colours.border,
        boxShadow: colours.shadow,
        color: colours.color,
        borderRadius: MENU_CONFIG.borderRadius,
        padding: '4px 0',
        minWidth: MENU_CONFIG.minWidth,
        fontFamily: MENU_CONFIG.fontFamily,
        fontSize: MENU_CONFIG.fontSize,
        zIndex: MENU_CONFIG.zIndex,
        display: 'none',
        userSelect: 'none',
      });
      document.body.appendChild(menu);
      return menu;
    }

    function createMenuItem(label, action, colours) {
      const item = document.createElement('div');
      item.textContent = label;
      Object.assign(item.style, {
        padding: MENU_CONFIG.itemPadding,
        cursor: 'pointer',
        userSelect: 'none',
        fontWeight: '400',
        lineHeight: MENU_CONFIG.itemLineHeight,
        transition: MENU_CONFIG.itemTransition,
        whiteSpace: 'nowrap',
        borderRadius: MENU_CONFIG.itemBorderRadius,
        margin: '2px 4px',
        borderBottom: 'none',
      });
      item.addEventListener('mouseenter', () => {
        item.style.backgroundColor = colours.hover;
      });
      item.addEventListener('mouseleave', () => {
        item.style.backgroundColor = 'transparent';
      });
      item.addEventListener('click', guarded((event) => {
        event.preventDefault();
        event.stopPropagation();
        hideContextMenu();
        action();
      }));
      return item;
    }

    // Rebuilt at each display, so that the colours follow the system's scheme.
    // Placed left of or above the pointer where it would leave the viewport.
    function showContextMenu(x, y, items) {
      const previous = document.getElementById(MENU_CONFIG.id);
      if (previous) previous.remove();
      const colours = getMenuStyles(getTheme());
      const menu = createContextMenu(colours);
      for (const [label, action] of items) menu.appendChild(createMenuItem(label, action, colours));
      Object.assign(menu.style, { left: `${x}px`, top: `${y}px`, display: 'block' });
      const { width, height } = menu.getBoundingClientRect();
      if (x + width > window.innerWidth) menu.style.left = `${Math.max(0, x - width)}px`;
      if (y + height > window.innerHeight) menu.style.top = `${Math.max(0, y - height)}px`;
    }

    function hideContextMenu() {
      const menu = document.getElementById(MENU_CONFIG.id);
      if (menu) menu.style.display = 'none';
    }

    function downloadImage(url) {
      const absolute = /^(?:http|data:|blob:)/.test(url) ? url : new URL(url, window.location.href).href;
      const filename = getFilenameFromUrl(absolute) || 'image';
      if (absolute.startsWith('data:')) {
        downloadDataUrl(absolute, filename);
      } else if (absolute.startsWith('blob:')) {
        if (blobCache.has(absolute)) downloadBlob(absolute, filename);
      } else {
        invoke('download_file', { params: { url: absolute, filename, language: getUserLanguage() } })
          .catch((error) => {
            console.error('Failed to download image:', filename, error);
            showDownloadError(filename);
          });
      }
    }

    function downloadLinkedFile(url) {
      const filename = getFilenameFromUrl(url);
      invoke('download_file', { params: { url, filename, language: getUserLanguage() } })
        .catch((error) => {
          console.error('Failed to download file:', filename, error);
          showDownloadError(filename);
        });
    }

    function copyAddress(url) {
      const clipboard = navigator.clipboard;
      if (clipboard) clipboard.writeText(url).catch(() => {});
    }

    // Media first: an image inside a link gets the media menu. Elsewhere the
    // web view's own menu stays.
    function buildMenuItems(kind, data) {
      const actions = {
        downloadMedia: () => downloadImage(data.url),
        downloadFile: () => downloadLinkedFile(data.url),
        copyAddress: () => copyAddress(data.url),
        openInBrowser: () => openExternally(data.url),
      };
      return menuItemsFor(kind, data.url, data.type, menuTexts).map(([label, name]) => [label, actions[name]]);
    }

    function showMenuForTarget(event) {
      const { target } = event;
      const media = getMediaInfo(target);
      const link = !media.isMedia && target && typeof target.closest === 'function' ? target.closest('a') : null;
      const linkUrl = link && typeof link.href === 'string' ? link.href : '';
      if (!media.isMedia && !linkUrl) return;
      if (!document.body) return;
      event.preventDefault();
      event.stopPropagation();
      const items = media.isMedia ? buildMenuItems('media', media) : buildMenuItems('link', { url: linkUrl });
      showContextMenu(event.clientX, event.clientY, items);
    }

    // Blob and data links of the document that carry a download attribute.
    function downloadSpecialUrl(url, filename) {
      if (url.toLowerCase().startsWith('data:')) {
        downloadDataUrl(url, filename);
      } else {
        downloadBlob(url, filename);
      }
    }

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
    // The blob itself is handed over: the bridge sends its bytes as they are.
    function convertBlobUrlToBinary(url) {
      if (!blobCache.has(url)) return fetch(url).then((response) => response.blob());
      const blob = blobCache.get(url);
      if (blob instanceof Blob) return Promise.resolve(blob);
      return Promise.reject(new TypeError('An object URL of a media source holds no bytes'));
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

  // Every web notification of the site becomes a desktop notification, and
  // permission always reads as granted. A click on the desktop notification
  // comes back as the instance's "click" event; close() takes it off the desktop.
  document.addEventListener('DOMContentLoaded', () => {
    let permission = 'granted';
    // The instances whose clicks can still come back, by name, oldest first;
    // a page that sends without end keeps only the latest.
    const MAX_KEPT = 100;
    const kept = new Map();
    const documentName = Math.random().toString(36).slice(2);
    let sent = 0;

    function Notification(title, options) {
      try {
        const textOf = (value) => (value === undefined || value === null ? '' : String(value));
        const body = textOf(options && options.body);
        const iconText = textOf(options && options.icon);
        const shell = window.__SHELL__;
        if (!shell) return;
        const params = {
          title: String(title),
          body,
          icon: iconText.startsWith('/') ? window.location.origin + iconText : iconText,
        };
        if (!(this instanceof Notification)) {
          shell.invoke('send_notification', { params }).catch(() => {});
          return;
        }
        sent += 1;
        const id = `${documentName}-${sent}`;
        Object.defineProperty(this, 'id', { value: id });
        this.onclick = null;
        kept.set(id, this);
        if (kept.size > MAX_KEPT) kept.delete(kept.keys().next().value);
        shell.invoke('send_notification', { params, id }).catch(() => {});
      } catch (error) {
        console.error('[Selo] Failed to send notification:', error);
      }
    }
    const listenersOf = new WeakMap();
    Object.assign(Notification.prototype, {
      close() {
        if (!kept.delete(this.id)) return;
        const shell = window.__SHELL__;
        if (shell) shell.invoke('close_notification', { id: this.id }).catch(() => {});
      },
      addEventListener(type, listener) {
        if (type !== 'click' || typeof listener !== 'function') return;
        const listeners = listenersOf.get(this) || new Set();
        listeners.add(listener);
        listenersOf.set(this, listeners);
      },
      removeEventListener(type, listener) {
        const listeners = listenersOf.get(this);
        if (type === 'click' && listeners) listeners.delete(listener);
      },
    });
    // Called by the program when the person clicks the desktop notification.
    window.seloNotificationClick = (id) => {
      const instance = kept.get(id);
      if (!instance) return;
      kept.delete(id);
      const event = new Event('click', { cancelable: true });
      const handlers = [instance.onclick, ...(listenersOf.get(instance) || [])];
      for (const handler of handlers) {
        if (typeof handler !== 'function') continue;
        try {
          handler.call(instance, event);
        } catch (error) {
          console.error(error);
        }
      }
    };
    Notification.requestPermission = async () => 'granted';
    Object.defineProperty(Notification, 'permission', {
      enumerable: true,
      get: () => permission,
      set: (value) => {
        permission = value;
      },
    });
    try {
      window.Notification = Notification;
    } catch {
      // A page that locked its Notification keeps it.
    }
  });
})();
