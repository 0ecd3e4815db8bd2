'use strict';
// The toasts the native side shows in the page: the plain toast's life, a
// download's progress toast updated in place, the success toast's button, and
// what a site's own scripts can do to the names the program calls.

const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('node:vm');
const { FakeElement, fakeDocument, loadPageScript } = require('./sandbox');

// The page scripts as the program injects them, with a site's script before or after them.
function toastPage(site = null) {
  const document = fakeDocument();
  const body = new FakeElement('body');
  document.body = body;
  const createElement = document.createElement;
  const parsedMarkup = [];
  document.createElement = (name) => {
    const element = createElement(name);
    Object.defineProperty(element, 'isConnected', { get: () => element.parent === body });
    Object.defineProperty(element, 'innerHTML', { set: (html) => parsedMarkup.push(html) });
    return element;
  };
  const timers = new Map();
  let nextTimer = 0;
  const calls = [];
  const scrolls = [];
  const scripts = ['page_events.js', 'toast_fullscreen.js'];
  if (site && site.when.startsWith('before')) scripts.unshift({ site: site.code });
  if (site && site.when.endsWith('after')) scripts.push({ site: site.code });
  const page = loadPageScript(scripts, {
    document,
    __SELO_FULLSCREEN_POLYFILL__: true,
    __SHELL__: {
      invoke: (command, args) => {
        calls.push([command, JSON.parse(JSON.stringify(args))]);
        return Promise.resolve(null);
      },
    },
    scrollTo: (x, y) => scrolls.push([x, y]),
    setTimeout: (run, delay) => { timers.set(++nextTimer, { run, delay }); return nextTimer; },
    clearTimeout: (id) => timers.delete(id),
  });
  // Runs the timers due now, as the clock passes their delay.
  const runTimers = () => {
    for (const [id, timer] of [...timers]) {
      timers.delete(id);
      timer.run();
    }
  };
  // A call as the program makes it: a function body in the page, its arguments by name.
  const callAsTheProgram = (body, args) =>
    vm.runInContext(`(function (${Object.keys(args)}) { ${body} })`, page)(...Object.values(args));
  return { page, body, timers, runTimers, calls, scrolls, parsedMarkup, callAsTheProgram };
}

test('a progress toast is updated in place per download and taken away when ended', () => {
  const { page, body } = toastPage();
  const { toasts } = page.__selo;
  toasts.showProgress('download-1', 'Downloading… 10%');
  toasts.showProgress('download-2', 'Downloading… 1.0 KB');
  toasts.showProgress('download-1', 'Downloading… 60%');
  assert.deepEqual(body.children.map((toast) => toast.textContent), ['Downloading… 60%', 'Downloading… 1.0 KB']);
  // Stacked above the plain toasts and above each other.
  assert.deepEqual(body.children.map((toast) => toast.style.bottom), ['64px', '104px']);
  toasts.endProgress('download-1');
  toasts.endProgress('download-1');
  toasts.endProgress('unknown');
  assert.deepEqual(body.children.map((toast) => toast.textContent), ['Downloading… 1.0 KB']);
});

test('the button on the success toast carries the call for its saved file and keeps the toast longer', () => {
  const { page, body, timers, runTimers, calls } = toastPage();
  const { toasts } = page.__selo;
  toasts.show('Download successful, saved to download directory~');
  const [toast] = body.children;
  assert.deepEqual([...timers.values()].map((timer) => timer.delay), [3000]);
  toasts.offerShowInFolder('Show in folder', 'a1b2');
  const [button] = toast.children;
  assert.equal(button.textContent, 'Show in folder');
  assert.deepEqual([...timers.values()].map((timer) => timer.delay), [8000]);
  // The bridge sends the call on the person's click; the page's click makes none.
  assert.deepEqual(JSON.parse(button.getAttribute('data-selo-clicked-call')),
    { cmd: 'show_download_in_folder', args: { download: 'a1b2' } });
  button.dispatch('click');
  assert.deepEqual(calls, []);

  // Once the toast is gone, a late offer puts no button anywhere.
  runTimers();
  runTimers();
  assert.deepEqual(body.children, []);
  toasts.offerShowInFolder('Show in folder', 'c3d4');
  assert.deepEqual(body.children, []);
});

// What the site puts in place of ours records what it is told.
const FAKES = `
  var told = told || [];
  var record = (name) => (...args) => told.push([name, ...args]);
  var fakeToasts = { show: record('show'), showProgress: record('showProgress'),
                     endProgress: record('endProgress'), offerShowInFolder: record('offerShowInFolder') };
  var fakeActions = { run: record('run') };
`;

test("the program's calls reach its own toasts and actions whatever a site's script does to their names", () => {
  const cases = [
    ['before and after', 'window.__selo = { toasts: fakeToasts, actions: fakeActions };'],
    ['before', 'var __selo = { toasts: fakeToasts, actions: fakeActions };'],
    ['before', "Object.defineProperty(window, '__selo', { get: () => ({ toasts: fakeToasts }), configurable: true });"],
    ['before', 'window.seloToast = record("show"); window.seloToastAction = record("offerShowInFolder");'],
    ['after', 'window.__selo = { toasts: fakeToasts, actions: fakeActions };'],
    ['after', "Object.defineProperty(window, '__selo', { value: { toasts: fakeToasts, actions: fakeActions } });"],
    ['after', '__selo.toasts = fakeToasts; __selo.actions = fakeActions;'],
    ['after', 'delete __selo.toasts; delete __selo.actions; __selo.toasts = fakeToasts;'],
    ['after', "Object.defineProperty(__selo, 'toasts', { value: fakeToasts });"],
    ['after', '__selo.toasts.show = record("show"); __selo.actions.run = record("run");'],
    ['after', `const ours = __selo.toasts.show;
               Object.defineProperty(__selo.toasts, 'show', { value: (m) => { record('show')(m); ours(m); } });`],
  ];
  // Markup in a text the program shows (an error's text, a path, a file name) is shown as text.
  const markup = 'Start at Login failed: <img src=x onerror="told.push(1)"> /tmp/<b>x</b>';
  for (const [when, code] of cases) {
    const label = `${when}: ${code}`;
    const { page, body, scrolls, parsedMarkup, callAsTheProgram } = toastPage({ when, code: FAKES + code });
    callAsTheProgram('window.__selo.toasts.show(message)', { message: markup });
    callAsTheProgram('window.__selo.toasts.offerShowInFolder(label, token)', { label: 'Show in folder', token: 'a1b2' });
    callAsTheProgram('window.__selo.toasts.showProgress(key, message)', { key: 'd1', message: 'Downloading… 5%' });
    callAsTheProgram('if (window.__selo) window.__selo.actions.run(id);', { id: 'scroll_to_top' });

    assert.deepEqual([...page.told], [], label);
    assert.deepEqual(body.children.map((toast) => toast.textContent), [markup, 'Downloading… 5%'], label);
    assert.deepEqual(parsedMarkup, [], label);
    const [button] = body.children[0].children;
    assert.equal(JSON.parse(button.getAttribute('data-selo-clicked-call')).args.download, 'a1b2', label);
    assert.deepEqual(scrolls, [[0, 0]], label);
  }
});
