'use strict';
// Which links are files, what they are called, and in which language a failed
// download is reported.

const test = require('node:test');
const assert = require('node:assert/strict');
const { FIXED_STAMP, loadPageScript } = require('./sandbox');

const rules = loadPageScript('page_events.js', {}).__selo.downloadRules;

test('the extension is what follows the last dot of the path, in lower case', () => {
  const cases = [
    ['https://jobs.example/files/report.PDF', 'pdf'],
    ['https://jobs.example/archive.tar.gz?v=1.2#part.3', 'gz'],
    ['https://jobs.example/docs.old/readme', 'old/readme'],
    ['https://jobs.example/jobs/42', ''],
    ['https://jobs.example/my résumé.DOCX', 'docx'],
    ['https://jobs.example/简历.pdf', 'pdf'],
    ['not a url', ''],
    ['', ''],
  ];
  for (const [url, extension] of cases) assert.equal(rules.getExtension(url), extension, url);
});

test('files are told from pages and media by extension, query and path', () => {
  const cases = [
    ['https://jobs.example/files/report.PDF', true],
    ['https://jobs.example/photo.JPG', false],
    ['https://jobs.example/view?download', true],
    ['https://jobs.example/view?attachment=0', true],
    ['https://jobs.example/image.png?download=1', false],
    ['https://jobs.example/assets/index.html', true],
    ['https://jobs.example/Releases/latest', true],
    ['https://jobs.example/index.html', false],
    ['https://jobs.example/jobs/42?id=download', false],
    ['https://jobs.example/clip.webm', false],
    ['https://jobs.example/cv final.docx', true],
    ['https://jobs.example/简历.pdf', true],
    ['https://jobs exa mple/cv.pdf', false],
    ['/files/cv.pdf', false],
  ];
  for (const [url, expected] of cases) assert.equal(rules.isDownloadableFile(url), expected, url);
});

test('previewable media is recognised in any letter case', () => {
  const cases = [
    ['https://jobs.example/photo.JPG', true],
    ['https://jobs.example/intro.mp4?t=3', true],
    ['https://jobs.example/report.pdf', false],
    ['https://jobs.example/', false],
  ];
  for (const [url, expected] of cases) assert.equal(rules.isPreviewableMedia(url), expected, url);
});

test('a URL that names no file gets a time-stamped image name', () => {
  const cases = [
    ['https://jobs.example/files/report.pdf?v=2', 'report.pdf'],
    ['https://jobs.example/cv final.pdf', 'cv%20final.pdf'],
    ['https://jobs.example/a%2Fb.pdf', 'a%2Fb.pdf'],
    ['https://jobs.example/', `image-${FIXED_STAMP}.png`],
    ['https://jobs.example/jobs/42', `image-${FIXED_STAMP}.png`],
    ['https://cdn.example/avatar?format=jpeg', `image-${FIXED_STAMP}.jpg`],
    ['https://cdn.example/logo?fmt=gif', `image-${FIXED_STAMP}.gif`],
    ['https://cdn.example/webp/1234', `image-${FIXED_STAMP}.webp`],
    ['https://cdn.example/icon?type=svg', `image-${FIXED_STAMP}.svg`],
    ['data:image/png;base64,iVBORw0KGgo=', `image-${FIXED_STAMP}.png`],
    ['data:image/jpeg;base64,/9j/4AAQ', `image-${FIXED_STAMP}.jpeg`],
    ['data:image/svg+xml,%3Csvg%3E', `image-${FIXED_STAMP}.svg+xml`],
    ['::not a url', `image-${FIXED_STAMP}.png`],
  ];
  for (const [url, name] of cases) assert.equal(rules.getFilenameFromUrl(url), name, url);
});

test('Chinese is chosen for zh tags and for Chinese regions, case-sensitively', () => {
  const cases = [
    ['zh-TW', true],
    ['zh', true],
    ['en-HK', true],
    ['CN', true],
    ['ZH-cn', false],
    ['en-US', false],
    ['fr', false],
    ['', false],
  ];
  const { isChineseLanguage } = loadPageScript('page_events.js', {}).__selo.common;
  for (const [tag, chinese] of cases) assert.equal(isChineseLanguage(tag), chinese, tag);
});

test('the browser language falls back to the legacy userLanguage', () => {
  const cases = [
    [{ language: 'en-US', userLanguage: 'zh-CN' }, 'en-US', false],
    [{ language: '', userLanguage: 'zh-CN' }, 'zh-CN', true],
    [{}, undefined, false],
  ];
  for (const [navigator, language, chinese] of cases) {
    const { common } = loadPageScript('page_events.js', { navigator }).__selo;
    assert.equal(common.getUserLanguage(), language);
    assert.equal(common.isChineseLanguage(), chinese);
  }
});

test('a failed download is notified when notifications are granted, else logged', () => {
  const cases = [
    ['zh-TW', 'granted', { title: '下载错误', body: '下载失败: cv.pdf' }],
    ['en-HK', 'granted', { title: '下载错误', body: '下载失败: cv.pdf' }],
    ['en-US', 'granted', { title: 'Download Error', body: 'Download failed: cv.pdf' }],
    ['en-US', 'denied', { logged: 'Download failed: cv.pdf' }],
    ['zh-CN', 'default', { logged: '下载失败: cv.pdf' }],
  ];
  for (const [language, permission, expected] of cases) {
    const shown = [];
    const Notification = function Notification(title, options) {
      shown.push({ title, body: options.body });
    };
    Notification.permission = permission;
    const errorPage = loadPageScript('page_events.js', { navigator: { language }, Notification });
    errorPage.__selo.downloadRules.showDownloadError('cv.pdf');
    const outcome = shown.length > 0 ? shown[0] : { logged: errorPage.console.errors[0][0] };
    assert.deepEqual(outcome, expected, `${language} ${permission}`);
  }
});
