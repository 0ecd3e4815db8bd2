'use strict';
// The Badging API the page scripts give the site's pages: which pages get it,
// how values convert, and how a flood of badges reaches the native side.

const test = require('node:test');
const assert = require('node:assert/strict');
const { fakeShell, loadPageScript, manualClock } = require('./sandbox');

function badgePage(href = 'https://jobs.example.org/inbox', start = 'https://www.example.org/jobs') {
  const clock = manualClock();
  let now = 1000;
  const shell = fakeShell();
  // As the program injects them: the window's configuration, the suffix table's module, the API.
  const page = loadPageScript(['page_events/common.js', 'page_events/public_suffixes.js', 'app_badge.js'], {
    seloConfig: { url: start },
    location: new URL(href),
    __SHELL__: shell,
    Date: { now: () => now },
    setTimeout: clock.setTimeout,
    clearTimeout: clock.clearTimeout,
  });
  const advance = (ms) => {
    now += ms;
    clock.tick(ms);
  };
  const sent = () => shell.calls.map((call) => call.args.count);
  return { page, shell, advance, sent };
}

test('only the site\'s own https pages get the API', () => {
  const cases = [
    ['https://jobs.example.org/inbox', true],
    ['https://example.org/', true],
    ['https://EXAMPLE.org./', true],
    ['http://jobs.example.org/', false],
    ['https://example.net/', false],
    ['https://evilexample.org/', false],
    ['https://example.org.evil.net/', false],
  ];
  for (const [href, provided] of cases) {
    const { page } = badgePage(href);
    assert.equal(typeof page.navigator.setAppBadge === 'function', provided, href);
    assert.equal(typeof page.navigator.clearAppBadge === 'function', provided, href);
  }
});

test('the site is the registrable domain of the start address, an https one', () => {
  const cases = [
    ['https://www.example.co.uk/', 'https://jobs.example.co.uk/', true],
    ['https://www.example.co.uk/', 'https://other.co.uk/', false],
    ['https://example.org/', 'https://jobs.example.org/', true],
    ['http://www.example.org/', 'https://www.example.org/', false],
    ['not an address', 'https://www.example.org/', false],
  ];
  for (const [start, href, provided] of cases) {
    const { page } = badgePage(href, start);
    assert.equal(typeof page.navigator.setAppBadge === 'function', provided, `${start} ${href}`);
  }
});

test('values convert as the engine converts them, bad ones rejected with a TypeError', async () => {
  const cases = [
    [3, 3],
    [2.9, 2],
    [-0.5, null],
    ['7', 7],
    [' 8 ', 8],
    [0, null],
    [Number.MAX_SAFE_INTEGER, Number.MAX_SAFE_INTEGER],
    [-1, TypeError],
    [NaN, TypeError],
    [Infinity, TypeError],
    [2 ** 53, TypeError],
    ['seven', TypeError],
    [{}, TypeError],
  ];
  for (const [value, expected] of cases) {
    const { page, advance, sent } = badgePage();
    await page.navigator.setAppBadge(1);
    advance(1000);
    const result = page.navigator.setAppBadge(value);
    if (expected === TypeError) {
      await assert.rejects(result, (error) => error.name === 'TypeError', String(value));
      advance(1000);
      assert.deepEqual(sent(), [1], String(value));
    } else {
      await result;
      advance(1000);
      assert.deepEqual(sent(), expected === 1 ? [1] : [1, expected], String(value));
    }
  }
});

test('a flood of badges crosses a few times a second, the latest winning', async () => {
  const { page, advance, sent } = badgePage();
  // Ten thousand a second for a second.
  for (let i = 1; i <= 10000; i += 1) {
    page.navigator.setAppBadge(i);
    advance(0.1);
  }
  advance(1000);
  const counts = sent();
  assert.ok(counts.length <= 6, `${counts.length} sends`);
  assert.equal(counts[0], 1);
  assert.equal(counts.at(-1), 10000);
  page.navigator.clearAppBadge();
  advance(1000);
  assert.equal(sent().at(-1), null);
  // Setting the same badge again sends nothing.
  page.navigator.clearAppBadge();
  advance(1000);
  assert.equal(sent().filter((count) => count === null).length, 1);
});

test('a badge without contents is a flag, which has no count to send', async () => {
  const { page, advance, sent } = badgePage();
  await page.navigator.setAppBadge();
  advance(1000);
  assert.deepEqual(sent(), []);
});
