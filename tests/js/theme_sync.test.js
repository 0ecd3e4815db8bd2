'use strict';
// Theme marks of the page sent to the native side: when, and which.

const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeElement, fakeDocument, loadPageScript, manualClock } = require('./sandbox');

class MarkedElement extends FakeElement {
  constructor(tagName) {
    super(tagName);
    this.classes = new Set();
    this.attributes = new Map();
    this.classList = { contains: (name) => this.classes.has(name) };
  }

  getAttribute(name) {
    return this.attributes.has(name) ? this.attributes.get(name) : null;
  }
}

// A page whose observer, system colour scheme and timers the test drives.
function themePage({ withShell = true } = {}) {
  const clock = manualClock();
  const document = fakeDocument();
  document.documentElement = new MarkedElement('html');
  document.body = new MarkedElement('body');
  const sent = [];
  const observed = [];
  const schemeListeners = [];
  let observerCallback = null;
  // Milliseconds since DOMContentLoaded, advanced with the mocked timers.
  let elapsed = 0;
  class FakeMutationObserver {
    constructor(callback) {
      observerCallback = callback;
    }

    observe(target, options) {
      observed.push([target.tagName, options.attributeFilter.join(' '), Boolean(options.subtree)]);
    }
  }
  loadPageScript('theme_sync.js', {
    document,
    setTimeout: clock.setTimeout,
    clearTimeout: clock.clearTimeout,
    MutationObserver: FakeMutationObserver,
    matchMedia: () => ({ addEventListener: (type, listener) => schemeListeners.push(listener) }),
    __SHELL__: withShell ? { invoke: async (command, args) => sent.push([elapsed, command, args.mode]) } : undefined,
  });
  document.fire('DOMContentLoaded');
  return {
    document,
    sent,
    observed,
    mutate: () => observerCallback([]),
    switchSystemScheme: () => schemeListeners.forEach((listener) => listener({})),
    tick(ms) {
      for (let step = 0; step < ms; step += 1) {
        elapsed += 1;
        clock.tick(1);
      }
    },
    now: () => elapsed,
  };
}

test('the marks decide the theme, dark winning, values compared exactly', () => {
  const cases = [
    [(html) => html.classes.add('dark'), 'dark'],
    [(html, body) => body.classes.add('light'), 'light'],
    [(html) => html.attributes.set('data-theme', 'dark'), 'dark'],
    [(html, body) => body.attributes.set('data-theme', 'light'), 'light'],
    [(html) => { html.style.colorScheme = 'dark'; }, 'dark'],
    [(html, body) => { html.classes.add('light'); body.classes.add('dark'); }, 'dark'],
    [(html) => html.attributes.set('data-theme', 'Dark'), null],
    [(html, body) => body.classes.add('theme-dark'), null],
    [(html, body) => { body.style.colorScheme = 'dark'; }, null],
    [() => {}, null],
  ];
  for (const [mark, expected] of cases) {
    const page = themePage();
    mark(page.document.documentElement, page.document.body);
    page.tick(500);
    assert.deepEqual(page.sent.map((entry) => entry[2]), expected ? [expected] : [], mark.toString());
  }
});

test('the first check waits 500 ms; the observer checks 200 ms after the last change of a burst', () => {
  const page = themePage();
  assert.deepEqual(page.observed, [['HTML', 'class data-theme style', false], ['BODY', 'class data-theme style', false]]);
  page.tick(100);
  page.document.documentElement.classes.add('dark');
  page.mutate();
  page.tick(199);
  assert.deepEqual(page.sent, []);
  page.tick(1);
  page.tick(200);
  assert.deepEqual(page.sent, [
    [300, 'update_theme_mode', 'dark'],
    [500, 'update_theme_mode', 'dark'],
  ]);
});

test('ten changes within 150 ms make one check, 200 ms after the last', () => {
  const page = themePage();
  page.tick(500);
  const start = page.now();
  page.document.body.classes.add('light');
  for (let change = 0; change < 10; change += 1) {
    page.mutate();
    page.tick(15);
  }
  page.tick(1000);
  assert.deepEqual(page.sent.map(([at, , mode]) => [at - start, mode]), [[135 + 200, 'light']]);
});

test('a change of the system scheme checks at once; pages without marks or without the bridge send nothing', () => {
  const page = themePage();
  page.document.documentElement.attributes.set('data-theme', 'light');
  page.switchSystemScheme();
  assert.deepEqual(page.sent.map(([, , mode]) => mode), ['light']);

  const unmarked = themePage();
  unmarked.switchSystemScheme();
  unmarked.tick(2000);
  assert.deepEqual(unmarked.sent, []);

  const bridgeless = themePage({ withShell: false });
  bridgeless.document.documentElement.classes.add('dark');
  bridgeless.tick(500);
  bridgeless.switchSystemScheme();
  assert.deepEqual(bridgeless.sent, []);
});
