// Which links are files to download rather than pages or media to show, what
// the files are called, and how a failed download is reported.
(() => {
  'use strict';

  const selo = window.__selo;
  const { parseUrl, isChineseLanguage } = selo.common;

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

  selo.addPart('downloadRules', {
    getExtension, isPreviewableMedia, isDownloadableFile, isFetchableUrl, getFilenameFromUrl,
    downloadNameOf, hasDownloadAttribute, isDownloadRequired, showDownloadError,
  });
})();
