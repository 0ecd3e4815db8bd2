'use strict';
// Zoom levels per origin (kept under "htmlZoom"), their steps and limits, the
// configured default, and which modifier drives the page shortcuts.

const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('node:vm');
const {
  fakeDocument, fakeEvent, loadPageScript, loadReadyPage, memoryStorage, refusingStorage,
} = require('./sandbox');

const LINUX_AGENT = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15';
const MAC_AGENT = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15';
const WINDOWS_AGENT = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36';

function zoomPage({ stored, userAgent = LINUX_AGENT, seloConfig, localStorage } = {}) {
  const resizes = [];
  const document = fakeDocument();
  document.body = { style: {} };
  const page = loadPageScript('page_events.js', {
    navigator: { userAgent, language: 'en-US' },
    localStorage: localStorage || memoryStorage(stored === undefined ? {} : { htmlZoom: stored }),
    dispatchEvent: (event) => resizes.push(event.type),
    seloConfig,
    document,
  });
  return { page, document, resizes };
}

test('zoom steps by 10 and stays between 30% and 200%', () => {
  const cases = [
    [undefined, 'zoomIn', '110%'],
    [undefined, 'zoomOut', '90%'],
    ['125%', 'zoomIn', '135%'],
    ['195%', 'zoomIn', '200%'],
    ['200%', 'zoomIn', '200%'],
    ['40%', 'zoomOut', '30%'],
    ['30%', 'zoomOut', '30%'],
    ['500%', 'zoomOut', '200%'],
    ['10%', 'zoomIn', '30%'],
    ['big', 'zoomIn', '110%'],
  ];
  for (const [stored, step, expected] of cases) {
    const { page, document, resizes } = zoomPage({ stored });
    page.__selo.zoom[step]();
    const label = `${stored} ${step}`;
    assert.equal(page.localStorage.getItem('htmlZoom'), expected, label);
    assert.equal(document.documentElement.style.zoom, expected, label);
    assert.deepEqual(resizes, ['resize'], label);
  }
});

test('a stored level wins over the configured zoom, which only applies until one is stored', () => {
  const cases = [
    ['100%', { zoom: 120 }, '100%'],
    ['80%', undefined, '80%'],
    [undefined, { zoom: 120 }, '120%'],
    [undefined, { zoom: 100 }, undefined],
    [undefined, { zoom: 0 }, undefined],
    [undefined, {}, undefined],
    [undefined, undefined, undefined],
  ];
  for (const [stored, seloConfig, expected] of cases) {
    const { page, document } = zoomPage({ stored, seloConfig });
    page.__selo.zoom.setDefaultZoom();
    const label = `${stored} ${JSON.stringify(seloConfig)}`;
    assert.equal(document.documentElement.style.zoom, expected, label);
    assert.equal(page.localStorage.getItem('htmlZoom'), expected === undefined ? null : expected, label);
  }
});

test('under a Windows agent the body is scaled and resized instead', () => {
  const cases = [
    ['125%', 'scale(1.25)', '80%'],
    ['110%', 'scale(1.1)', '90.9090909090909%'],
    ['50%', 'scale(0.5)', '200%'],
  ];
  for (const [zoom, transform, size] of cases) {
    const { page, document } = zoomPage({ userAgent: WINDOWS_AGENT });
    page.__selo.zoom.setZoom(zoom);
    assert.deepEqual({ ...document.body.style },
      { transform, transformOrigin: 'top left', width: size, height: size }, zoom);
    assert.equal(document.documentElement.style.zoom, undefined, zoom);
    assert.equal(page.localStorage.getItem('htmlZoom'), zoom, zoom);
  }
});

test('zoom still applies where the origin refuses local storage', () => {
  const { page, document } = zoomPage({ localStorage: refusingStorage, seloConfig: { zoom: 150 } });
  page.__selo.zoom.setDefaultZoom();
  assert.equal(document.documentElement.style.zoom, '150%');
  page.__selo.zoom.zoomIn();
  assert.equal(document.documentElement.style.zoom, '110%');
});

test('shortcuts act on key release with the platform modifier only', () => {
  const cases = [
    [MAC_AGENT, { key: '=', metaKey: true }, '110%'],
    [MAC_AGENT, { key: '+', metaKey: true }, '110%'],
    [MAC_AGENT, { key: '=', ctrlKey: true }, null],
    [LINUX_AGENT, { key: '=', ctrlKey: true }, '110%'],
    [LINUX_AGENT, { key: '-', ctrlKey: true }, '90%'],
    [LINUX_AGENT, { key: '=', metaKey: true }, null],
    [LINUX_AGENT, { key: '=' }, null],
    [WINDOWS_AGENT, { key: '-', ctrlKey: true }, '90%'],
  ];
  for (const [userAgent, keys, expected] of cases) {
    const { page, document } = loadReadyPage({ navigator: { userAgent, language: 'en-US' } });
    const event = document.fire('keyup', fakeEvent(keys));
    const label = `${userAgent} ${JSON.stringify(keys)}`;
    assert.equal(page.localStorage.getItem('htmlZoom'), expected, label);
    assert.equal(event.defaultPrevented, expected !== null, label);
  }
});

test('only the table keys are handled; "0" restores 100% and stores it', () => {
  const cases = [
    ['0', '100%', true],
    ['R', '150%', false],
    ['toString', '150%', false],
    ['Enter', '150%', false],
  ];
  for (const [key, expected, handled] of cases) {
    const { page } = zoomPage({ stored: '150%' });
    const event = fakeEvent({ key });
    page.__selo.shortcuts.handleShortcut(event);
    assert.equal(page.localStorage.getItem('htmlZoom'), expected, key);
    assert.equal(event.defaultPrevented, handled, key);
  }
});

test('disabled_web_shortcuts turns the page shortcuts off but not the zoom functions', () => {
  const { page, document } = loadReadyPage({ seloConfig: { disabled_web_shortcuts: true } });
  const event = document.fire('keyup', fakeEvent({ key: '=', ctrlKey: true }));
  assert.equal(event.defaultPrevented, false);
  assert.equal(page.localStorage.getItem('htmlZoom'), null);
  page.__selo.zoom.zoomIn();
  assert.equal(page.localStorage.getItem('htmlZoom'), '110%');
});

test("the menu's page actions reach the table by id, which a site's own declarations neither break nor replace", () => {
  const cases = [
    ['zoom_in', '130%'],
    ['zoom_out', '110%'],
    ['zoom_reset', '100%'],
    // Not an action of the table: nothing runs.
    ['toString', '120%'],
    ['setZoom', '120%'],
  ];
  for (const [id, expected] of cases) {
    const { page } = zoomPage({ stored: '120%' });
    vm.runInContext('var __selo = null; function zoomIn() {} let setZoom = 0; const actions = {};', page);
    page.id = id;
    vm.runInContext('if (window.__selo) window.__selo.actions.run(id);', page);
    assert.equal(page.localStorage.getItem('htmlZoom'), expected, id);
  }
});
