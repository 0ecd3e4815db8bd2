'use strict';
// The toasts the native side shows in the page: the plain toast's life, a
// download's progress toast updated in place, and the success toast's button.

const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeElement, fakeDocument, loadPageScript } = require('./sandbox');

function toastPage() {
  const document = fakeDocument();
  const body = new FakeElement('body');
  document.body = body;
  const createElement = document.createElement;
  document.createElement = (name) => {
    const element = createElement(name);
    Object.defineProperty(element, 'isConnected', { get: () => element.parent === body });
    return element;
  };
  const timers = new Map();
  let nextTimer = 0;
  const calls = [];
  const page = loadPageScript('toast_fullscreen.js', {
    document,
    __SELO_FULLSCREEN_POLYFILL__: true,
    __SHELL__: {
      invoke: (command, args) => {
        calls.push([command, JSON.parse(JSON.stringify(args))]);
        return Promise.resolve(null);
      },
    },
    setTimeout: (run, delay) => { timers.set(++nextTimer, { run, delay }); return nextTimer; },
    clearTimeout: (id) => timers.delete(id),
  });
  document.fire('DOMContentLoaded');
  // Runs the timers due now, as the clock passes their delay.
  const runTimers = () => {
    for (const [id, timer] of [...timers]) {
      timers.delete(id);
      timer.run();
    }
  };
  return { page, body, timers, runTimers, calls };
}

test('a progress toast is updated in place per download and taken away with null', () => {
  const { page, body } = toastPage();
  page.seloToastProgress('download-1', 'Downloading… 10%');
  page.seloToastProgress('download-2', 'Downloading… 1.0 KB');
  page.seloToastProgress('download-1', 'Downloading… 60%');
  assert.deepEqual(body.children.map((toast) => toast.textContent), ['Downloading… 60%', 'Downloading… 1.0 KB']);
  // Stacked above the plain toasts and above each other.
  assert.deepEqual(body.children.map((toast) => toast.style.bottom), ['64px', '104px']);
  page.seloToastProgress('download-1', null);
  page.seloToastProgress('download-1', null);
  page.seloToastProgress('unknown', null);
  assert.deepEqual(body.children.map((toast) => toast.textContent), ['Downloading… 1.0 KB']);
});

test('the button on the success toast carries the call for its saved file and keeps the toast longer', () => {
  const { page, body, timers, runTimers, calls } = toastPage();
  page.seloToast('Download successful, saved to download directory~');
  const [toast] = body.children;
  assert.deepEqual([...timers.values()].map((timer) => timer.delay), [3000]);
  page.seloToastAction('Show in folder', 'a1b2');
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
  page.seloToastAction('Show in folder', 'c3d4');
  assert.deepEqual(body.children, []);
});
