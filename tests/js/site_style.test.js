'use strict';
// Which style sheets a page gets, and that they are the sheet files unchanged.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { fakeDocument, loadPageScript } = require('./sandbox');

const sheet = (name) => fs.readFileSync(path.join(__dirname, '..', '..', 'page-scripts', name), 'utf8');
const CONTENT = sheet('site_style_content.css');
const TITLE_BAR = sheet('site_style_title_bar.css');

function styledPage(config, platform) {
  const document = fakeDocument();
  const windowListeners = [];
  const page = loadPageScript('site_style.js', {
    document,
    seloConfig: config,
    navigator: { platform },
    addEventListener: (type, listener) => windowListeners.push([type, listener]),
  });
  assert.deepEqual(windowListeners.map(([type]) => type), ['DOMContentLoaded']);
  document.fire('DOMContentLoaded');
  assert.deepEqual(document.head.children, [], 'nothing before DOMContentLoaded on window');
  windowListeners[0][1]();
  return { page, sheets: document.head.children.map((style) => [style.tagName, style.textContent]) };
}

test('every page gets the content sheet; the title-bar sheet needs hide_title_bar on a Mac platform', () => {
  const cases = [
    [{ hide_title_bar: false }, 'Linux x86_64', [CONTENT]],
    [{ hide_title_bar: true }, 'Linux x86_64', [CONTENT]],
    [undefined, 'MacIntel', [CONTENT]],
    [{ hide_title_bar: 1 }, 'MacIntel', [CONTENT, TITLE_BAR]],
    [{ hide_title_bar: true }, 'macppc', [CONTENT, TITLE_BAR]],
    [{ hide_title_bar: true }, undefined, [CONTENT]],
  ];
  for (const [config, platform, expected] of cases) {
    const { sheets } = styledPage(config, platform);
    assert.deepEqual(sheets, expected.map((text) => ['STYLE', text]), `${JSON.stringify(config)} ${platform}`);
  }
});

test('the sheets keep their CSS escapes and their counts of blocks', () => {
  assert.ok(CONTENT.includes('.md\\:inline-block'));
  assert.ok(TITLE_BAR.includes('.max-md\\:\\!w-0'));
  assert.ok(TITLE_BAR.includes('.\\@container\\/thread'));
  const blocks = (text) => (text.match(/\{\n/g) || []).length;
  const mediaQueries = (text) => (text.match(/^@media [^{]+/gm) || []).map((query) => query.trim());
  assert.deepEqual(mediaQueries(CONTENT), [
    '@media only screen and (min-width: 1000px)', '@media only screen and (min-width: 1265px)', '@media (min-width:1280px)',
  ]);
  assert.deepEqual(mediaQueries(TITLE_BAR), ['@media (max-width:767px)']);
  assert.equal(blocks(CONTENT) - 3, 55);
  assert.equal(blocks(TITLE_BAR) - 1, 36);
});
