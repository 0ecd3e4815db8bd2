// A context menu of our own for images, videos and links: download, copy the
// address, open in the browser. Elsewhere the web view's own menu stays.
(() => {
  'use strict';

  const selo = window.__selo;
  const { guarded, isChineseLanguage } = selo.common;
  const { isFetchableUrl, isDownloadableFile } = selo.downloadRules;
  const { downloadImage, downloadLinkedFile } = selo.downloadHooks;
  const { openExternally } = selo.linkRouting;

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

  // In the user's language, chosen when the document has loaded.
  let menuTexts = null;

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

  document.addEventListener('DOMContentLoaded', () => {
    menuTexts = isChineseLanguage() ? MENU_TEXTS.chinese : MENU_TEXTS.other;
    document.addEventListener('contextmenu', guarded(showMenuForTarget), true);
    document.addEventListener('click', hideContextMenu);
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') hideContextMenu();
    });
  });
})();
