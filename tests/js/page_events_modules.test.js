'use strict';
// page_events.js as the build joins it from its modules, and what it puts on window.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { loadPageScript, loadReadyPage, moduleListOf, modulesOf } = require('./sandbox');

test('the list names every module of its folder once', () => {
  // A module missing from the list would never reach the page; one named twice would run twice.
  const list = moduleListOf('page_events.js');
  const files = fs.readdirSync(path.dirname(list)).filter((name) => name.endsWith('.js'));
  assert.deepEqual(modulesOf(list).map((module) => path.basename(module)).sort(), files.sort());
});

test('the page scripts add one namespace to window, and once loaded what the page is to see', () => {
  const namesAdded = (load) => {
    const bare = new Set(Object.getOwnPropertyNames(load([])));
    return Object.getOwnPropertyNames(load(['page_events.js', 'sign_in.js'])).filter((name) => !bare.has(name)).sort();
  };
  assert.deepEqual(namesAdded((scripts) => loadPageScript(scripts)), ['__selo']);
  // window.open is the page's own, replaced.
  const ready = (scripts) => loadReadyPage({ scripts, open: () => null }).page;
  assert.deepEqual(namesAdded(ready), ['Notification', '__selo']);
});

test('every part of the namespace is fixed as it is added: not replaced, deleted or changed later', () => {
  const page = loadPageScript(['page_events.js', 'toast_fullscreen.js', 'sign_in.js'], { __SELO_FULLSCREEN_POLYFILL__: true });
  const loose = Object.entries(Object.getOwnPropertyDescriptors(page.__selo))
    .filter(([, { value, writable, configurable }]) =>
      writable || configurable || (typeof value === 'object' && !Object.isFrozen(value)))
    .map(([name]) => name);
  assert.deepEqual(loose, []);
  // The parts the program calls by name are among them.
  for (const name of ['actions', 'notifications', 'toasts', 'zoom']) assert.ok(Object.hasOwn(page.__selo, name), name);
});
