// The hand-over of the page's file downloads to the native side: links to
// files, links with a download attribute, and the blob and data URLs of files
// that the page makes itself, whose bytes travel over the bridge.
(() => {
  'use strict';

  const selo = window.__selo;
  const { cancelClick, getUserLanguage } = selo.common;
  const {
    isFetchableUrl, isDownloadRequired, downloadNameOf, getFilenameFromUrl, showDownloadError,
  } = selo.downloadRules;

  // The blobs behind the object URLs that the page made, by URL.
  const blobCache = new Map();
  let invoke = null;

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

  document.addEventListener('DOMContentLoaded', () => {
    const shell = window.__SHELL__;
    invoke = shell.invoke.bind(shell);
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
  });

  selo.addPart('downloadHooks', { downloadImage, downloadLinkedFile, downloadSpecialUrl, downloadLinkIfRequired });
})();
