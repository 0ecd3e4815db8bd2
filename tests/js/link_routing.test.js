'use strict';
// Where a link click or a window.open call goes: the window itself, the
// default browser, a sign-in window, or a download; and which hosts count as
// the site's own.

const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeAnchor, fakeEvent, loadReadyPage } = require('./sandbox');

const SIGN_IN_FEATURES = 'width=1200,height=800,scrollbars=yes,resizable=yes';

// A page at pageUrl with sign_in.js installed after page_events.js, as in the program. The
// program's answers to the page's prompts about the configured pattern come from `answer`
// (address => 'internal', 'external' or ''), which the program would compute with RE2.
function routedPage({
  pageUrl = 'https://app.example.com/jobs', config = {}, openResult = {}, answer = () => '',
} = {}) {
  const opens = [];
  const questions = [];
  const location = new URL(pageUrl);
  const ready = loadReadyPage({
    scripts: ['page_events.js', 'sign_in.js'],
    location,
    seloConfig: config,
    open(...args) {
      opens.push(args);
      return openResult;
    },
    prompt(message) {
      questions.push(message);
      const question = 'selo-internal-url:';
      return message.startsWith(question) ? answer(message.slice(question.length)) : null;
    },
  });
  return { ...ready, opens, location, questions };
}

// The program's answers for a pattern that claims docs.example.com alone.
function docsOnly(url) {
  return url.startsWith('https://docs.example.com/') ? 'internal' : 'external';
}

function clickLink(document, href, { target = '', download = '', hasAttribute, ...modifiers } = {}) {
  const link = Object.assign(new FakeAnchor(), { href, target, download, isConnected: true });
  if (hasAttribute) link.hasAttribute = hasAttribute;
  return document.fire('click', fakeEvent({ target: { closest: (selector) => (selector === 'a' ? link : null) }, ...modifiers }));
}

// What became of a click: 'browser', 'window' (navigated here), 'sign-in window',
// 'download', 'prevented' or 'left alone' (to the web view and the page).
function outcomeOf({ event, shell, opens, location }, pageUrl) {
  if (shell.opened.length > 0) return `browser ${shell.opened.join(' ')}`;
  if (shell.calls.length > 0) return `download ${shell.calls[0].command}`;
  if (opens.length > 0) return `sign-in window ${JSON.stringify(opens[0])}`;
  if (location.href !== pageUrl) return `window ${location.href}`;
  if (event.defaultPrevented) return 'prevented';
  return 'left alone';
}

test('link clicks are routed by target, host and settings', () => {
  const page = 'https://app.example.com/jobs';
  const force = { force_internal_navigation: true };
  const cases = [
    // same-tab links
    ['https://app.example.com/jobs/1', {}, {}, 'left alone'],
    ['https://docs.example.com/help', {}, {}, 'left alone'],
    ['https://example.net/', {}, {}, 'browser https://example.net/'],
    ['https://example.net/', {}, force, 'left alone'],
    ['https://example.net/', { target: '_self' }, {}, 'browser https://example.net/'],
    ['https://example.net/', { target: '_top' }, {}, 'left alone'],
    ['https://cdn.example.net/photo.png', {}, {}, 'left alone'],
    ['mailto:hr@example.com', {}, {}, 'browser mailto:hr@example.com'],
    ['tel:+441234', {}, {}, 'browser tel:+441234'],
    ['javascript:void(0)', {}, {}, 'left alone'],
    ['javascript:void(0)', { target: '_blank' }, {}, 'left alone'],
    ['http://jobs exa mple/', {}, {}, 'browser http://jobs exa mple/'],
    // new browsing contexts
    ['https://example.net/', { target: '_blank' }, {}, 'browser https://example.net/'],
    ['https://example.net/', { target: '_blank' }, force, 'window https://example.net/'],
    ['https://app.example.com/jobs/1', { target: '_blank' }, {}, 'left alone'],
    ['https://app.example.com/jobs/1', { target: '_new' }, {}, 'browser https://app.example.com/jobs/1'],
    ['https://app.example.com/jobs/1', { target: '_new' }, force, 'window https://app.example.com/jobs/1'],
    // sign-in links
    ['https://app.example.com/login', {}, {}, 'left alone'],
    ['https://accounts.google.com/o/oauth2/auth', { target: '_blank' }, {}, 'left alone'],
    ['https://app.example.com/login', {}, { new_window: true },
      `sign-in window ["https://app.example.com/login","_blank","${SIGN_IN_FEATURES}"]`],
    // downloads
    ['https://files.example.net/report.pdf', {}, {}, 'download download_file'],
    ['https://app.example.com/jobs/1', { ctrlKey: true }, {}, 'download download_file'],
    ['https://example.net/report.pdf', { target: '_blank' }, {}, 'browser https://example.net/report.pdf'],
    ['data:text/plain;base64,aGk=', { download: 'hi.txt' }, {}, 'download download_file_by_binary'],
    ['data:text/plain;base64,aGk=', { download: 'hi.txt', target: '_blank' }, {}, 'download download_file_by_binary'],
    ['data:text/plain;base64,aGk=', { hasAttribute: (name) => name === 'download' }, {}, 'download download_file_by_binary'],
    ['blob:https://app.example.com/1', {}, {}, 'prevented'],
    ['data:text/html,hi', { target: '_blank' }, {}, 'prevented'],
  ];
  for (const [href, link, config, expected] of cases) {
    const routed = routedPage({ pageUrl: page, config });
    const event = clickLink(routed.document, href, link);
    assert.equal(outcomeOf({ ...routed, event }, page), expected, `${href} ${JSON.stringify(link)} ${JSON.stringify(config)}`);
  }
});

test('the site is its host and its registrable domain; IP addresses and single-label hosts stand alone', () => {
  const cases = [
    ['https://app.example.com/', 'https://example.com/', true],
    ['https://app.example.com/', 'https://a.b.example.com/', true],
    ['https://app.example.com/', 'https://example.net/', false],
    ['https://shop.example.co.uk/', 'https://example.co.uk/x', true],
    ['https://shop.example.co.uk/', 'https://other.co.uk/', false],
    ['https://shop.example.co.uk/', 'https://co.uk/', false],
    ['https://jobs.example.com.au/', 'https://apply.example.com.au/', true],
    ['https://jobs.example.com.au/', 'https://rival.com.au/', false],
    ['https://me.github.io/', 'https://you.github.io/', false],
    ['https://a.b.ck/', 'https://x.a.b.ck/', true],
    ['https://a.b.ck/', 'https://c.b.ck/', false],
    ['https://a.b.ck/', 'https://x.ck/', false],
    ['https://www.ck/', 'https://a.www.ck/', true],
    ['https://x.city.kawasaki.jp/', 'https://city.kawasaki.jp/', true],
    ['https://a.shop.kawasaki.jp/', 'https://b.other.kawasaki.jp/', false],
    ['https://xn--80ak6aa92e.xn--p1ai/', 'https://jobs.xn--80ak6aa92e.xn--p1ai/', true],
    ['https://xn--80ak6aa92e.xn--h1aegh.xn--p1ai/', 'https://other.xn--h1aegh.xn--p1ai/', false],
    ['https://app.example.com/', 'https://APP.EXAMPLE.COM./', true],
    ['https://user:pass@example.net/', 'https://example.com@example.net/', true],
    ['https://app.example.com/', 'https://example.net@app.example.com/', true],
    ['http://127.0.0.1:8080/', 'http://127.0.0.1:9090/', true],
    ['http://127.0.0.1/', 'http://10.0.0.1/', false],
    ['http://10.0.0.1/', 'http://1.0.0.1/', false],
    ['http://[::1]/', 'http://[::2]/', false],
    ['http://localhost/', 'http://localhost:3000/', true],
    ['http://intranet/', 'http://wiki/', false],
  ];
  for (const [pageUrl, href, internal] of cases) {
    const routed = routedPage({ pageUrl });
    const event = clickLink(routed.document, href);
    assert.equal(routed.shell.opened.length === 0, internal, `${href} on ${pageUrl}`);
    assert.equal(event.defaultPrevented, !internal, `${href} on ${pageUrl}`);
  }
});

test('with a pattern the program decides, and where it does not the domain rule does', () => {
  const pattern = { internal_url_regex: '^https://docs\\.example\\.com/' };
  const cases = [
    // [href, settings, the program's answers, outcome, questions asked]
    ['https://docs.example.com/help', pattern, docsOnly, 'left alone', 1],
    ['https://app.example.com/jobs/1', pattern, docsOnly, 'browser https://app.example.com/jobs/1', 1],
    ['https://app.example.com/jobs/1', { ...pattern, force_internal_navigation: true }, docsOnly, 'left alone', 0],
    // No answer (a pattern the program refused, an address longer than it takes) or a prompt the
    // engine refused: the domain rule.
    ['https://app.example.com/jobs/1', pattern, () => '', 'left alone', 1],
    ['https://example.net/', pattern, () => '', 'browser https://example.net/', 1],
    ['https://app.example.com/jobs/1', pattern, () => null, 'left alone', 1],
    // Without a pattern the page asks nothing.
    ['https://example.net/', {}, docsOnly, 'browser https://example.net/', 0],
    ['https://docs.example.com/help', { internal_url_regex: '' }, docsOnly, 'left alone', 0],
  ];
  const page = 'https://app.example.com/jobs';
  for (const [href, config, answer, expected, asked] of cases) {
    const routed = routedPage({ pageUrl: page, config, answer });
    const event = clickLink(routed.document, href);
    const label = `${href} ${JSON.stringify(config)} ${answer.name}`;
    assert.equal(outcomeOf({ ...routed, event }, page), expected, label);
    assert.deepEqual(routed.questions, Array(asked).fill(`selo-internal-url:${href}`), label);
  }
  // window.open asks about the resolved address.
  const routed = routedPage({ pageUrl: page, config: pattern, answer: docsOnly });
  assert.equal(routed.page.open('/jobs/2'), null);
  assert.notEqual(routed.page.open('https://docs.example.com/a'), null);
  assert.deepEqual(routed.questions, ['https://app.example.com/jobs/2', 'https://docs.example.com/a']
    .map((url) => `selo-internal-url:${url}`));
  assert.deepEqual(routed.shell.opened, ['https://app.example.com/jobs/2']);
});

test('window.open keeps sign-in popups and blank popups, opens outside links outside and internal ones in a window', () => {
  const page = 'https://app.example.com/jobs/list?q=1#x';
  const cases = [
    [['https://example.net/x'], 'null', [], ['https://example.net/x']],
    [['https://docs.example.com/a', 'help', 'width=10'], 'window', [['https://docs.example.com/a', 'help', 'width=10']], []],
    [['apply?id=3'], 'window', [['https://app.example.com/jobs/apply?id=3', undefined, undefined]], []],
    [['//example.net/x'], 'null', [], ['https://example.net/x']],
    [['/jobs/2?x#y'], 'window', [['https://app.example.com/jobs/2?x#y', undefined, undefined]], []],
    [['https://idp.example.net/start', 'oauth2', 'width=500'], 'window', [['https://idp.example.net/start', 'oauth2', 'width=500']], []],
    [['https://accounts.google.com/signin'], 'window', [['https://accounts.google.com/signin']], []],
    [[], 'window', [[]], []],
    [[''], 'window', [['']], []],
    [['about:blank', 'preview'], 'window', [['about:blank', 'preview']], []],
    [['  '], 'window', [['  ']], []],
    [['javascript:alert(1)'], 'window', [['javascript:alert(1)']], []],
    [['http://[bad'], 'window', [['http://[bad']], []],
    [['https://example.net/x', 'Name With Spaces', 'noopener,,=,'], 'null', [], ['https://example.net/x']],
    [[{ toString() { throw new Error('hostile'); } }], 'window', [[{}]], []],
  ];
  for (const [args, result, opens, opened] of cases) {
    const routed = routedPage({ pageUrl: page });
    const returned = routed.page.open(...args);
    const label = JSON.stringify(args);
    assert.equal(returned === null ? 'null' : 'window', result, label);
    assert.equal(JSON.stringify(routed.opens), JSON.stringify(opens), label);
    assert.deepEqual(routed.shell.opened, opened, label);
  }
  const forced = routedPage({ config: { force_internal_navigation: true } });
  assert.notEqual(forced.page.open('https://example.net/x'), null);
  assert.deepEqual(forced.opens, [['https://example.net/x', undefined, undefined]]);
});

test('a sign-in link with the sign-in window setting opens a window, or the page itself when none opens', () => {
  const routed = routedPage({ config: { new_window: 1 }, openResult: null });
  const event = clickLink(routed.document, 'https://github.com/login?return_to=x');
  assert.equal(event.defaultPrevented, true);
  assert.equal(event.stopped, true);
  assert.equal(routed.location.href, 'https://github.com/login?return_to=x');
  assert.deepEqual(routed.page.console.logs, [
    ['[Selo] OAuth URL detected:', 'https://github.com/login?return_to=x'],
    ['[Selo] Handling OAuth navigation in-app:', 'https://github.com/login?return_to=x'],
  ]);
});

test('external opening refuses blob and data URLs and logs a refused opening', async () => {
  const routed = routedPage();
  clickLink(routed.document, 'blob:https://app.example.com/1');
  assert.deepEqual(routed.page.console.warnings, [['Cannot open special URL with shell:', 'blob:https://app.example.com/1']]);
  const refused = routedPage();
  refused.shell.openExternal = () => Promise.reject(new Error('scheme not allowed'));
  clickLink(refused.document, 'https://example.net/');
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(refused.page.console.errors, [['Failed to open URL with shell:', 'https://example.net/', 'Error: scheme not allowed']]);
});

test('a routing failure never reaches the page', () => {
  const routed = routedPage();
  routed.shell.openExternal = () => {
    throw new Error('bridge gone');
  };
  const event = clickLink(routed.document, 'https://example.net/');
  assert.equal(event.defaultPrevented, true);
  assert.equal(routed.page.console.errors[0][0], '[Selo] Page event handling failed:');
});

// The table the build makes from Debian's list, when a build has made it: the one of the build that
// runs these tests under ctest, else that of the test build.
const BUILT_TABLE = process.env.SELO_PUBLIC_SUFFIX_TABLE ||
  require('node:path').join(__dirname, '..', '..', 'build-tests', 'generated', 'public_suffixes.txt');

test('with the table built from the public suffix list, registrable domains decide', (t) => {
  const fs = require('node:fs');
  if (!fs.existsSync(BUILT_TABLE)) {
    t.skip(`no ${BUILT_TABLE}: build the program first`);
    return;
  }
  const table = fs.readFileSync(BUILT_TABLE, 'utf8');
  const cases = [
    ['https://shop.example.co.uk/', 'https://example.co.uk/', true],
    ['https://shop.example.co.uk/', 'https://other.co.uk/', false],
    ['https://jobs.example.com.au/', 'https://rival.com.au/', false],
    ['https://jobs.example.com.au/', 'https://m.jobs.example.com.au/', true],
    ['https://me.github.io/', 'https://you.github.io/', false],
    ['https://a.example.com/', 'https://b.example.com/', true],
    ['https://x.city.kawasaki.jp/', 'https://y.city.kawasaki.jp/', true],
    ['https://a.shop.kawasaki.jp/', 'https://b.shop.kawasaki.jp/', false],
    ['https://www.example.xn--j6w193g/', 'https://jobs.example.xn--j6w193g/', true],
    ['https://a.xn--gmqw5a.xn--j6w193g/', 'https://b.xn--gmqw5a.xn--j6w193g/', false],
  ];
  for (const [pageUrl, href, internal] of cases) {
    const { document, shell } = loadReadyPage({ location: new URL(pageUrl), embedded: { public_suffixes: table } });
    clickLink(document, href);
    assert.equal(shell.opened.length === 0, internal, `${href} on ${pageUrl}`);
  }
});
