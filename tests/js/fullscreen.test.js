'use strict';
// The fullscreen bridge: which element is stretched, where it goes back to,
// and what the page is told while the native window enters and leaves fullscreen.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPageScript } = require('./sandbox');

// Just enough of a DOM tree for moving elements around and firing events.
function fakePage() {
  const events = [];
  class FakeElement {
    constructor(name) {
      this.name = name;
      this.parentNode = null;
      this.childNodes = [];
      this.style = {};
      this.classes = new Set();
      this.classList = { add: (name) => this.classes.add(name), remove: (name) => this.classes.delete(name) };
      this.paused = true;
      this.area = 0;
    }

    get nextSibling() {
      const siblings = this.parentNode ? this.parentNode.childNodes : [];
      return siblings[siblings.indexOf(this) + 1] || null;
    }

    get isConnected() {
      return this === root || Boolean(this.parentNode && this.parentNode.isConnected);
    }

    appendChild(child) {
      return this.insertBefore(child, null);
    }

    insertBefore(child, reference) {
      child.remove();
      const index = reference ? this.childNodes.indexOf(reference) : this.childNodes.length;
      this.childNodes.splice(index, 0, child);
      child.parentNode = this;
      return child;
    }

    remove() {
      if (!this.parentNode) return;
      this.parentNode.childNodes.splice(this.parentNode.childNodes.indexOf(this), 1);
      this.parentNode = null;
    }

    contains(other) {
      for (let node = other; node; node = node.parentNode) if (node === this) return true;
      return false;
    }

    getBoundingClientRect() {
      return { width: this.area, height: 1 };
    }

    dispatchEvent(event) {
      events.push(`${event.type}@${this.name}`);
    }
  }

  const root = new FakeElement('html');
  const head = root.appendChild(new FakeElement('head'));
  const body = root.appendChild(new FakeElement('body'));
  const keyListeners = [];
  const videos = () => {
    const found = [];
    const walk = (node) => {
      if (node.name.startsWith('video')) found.push(node);
      node.childNodes.forEach(walk);
    };
    walk(root);
    return found;
  };
  const document = {
    name: 'document',
    documentElement: root,
    head,
    body,
    getElementById: () => null,
    createElement: (name) => new FakeElement(name),
    querySelectorAll: videos,
    addEventListener: (type, listener) => {
      if (type === 'keydown') keyListeners.push(listener);
    },
    dispatchEvent: (event) => events.push(`${event.type}@document`),
  };

  const native = { fullscreen: false, requests: [], monitor: null };
  const appWindow = {
    isFullscreen: async () => native.fullscreen,
    setFullscreen: async (wanted) => {
      native.requests.push(wanted);
      native.fullscreen = wanted;
    },
  };
  const page = loadPageScript(['page_events.js', 'toast_fullscreen.js'], {
    document,
    Element: FakeElement,
    __SHELL__: { currentWindow: () => appWindow },
    setInterval: (tick) => {
      native.monitor = tick;
      return 1;
    },
    clearInterval: () => {
      native.monitor = null;
    },
  });
  const add = (parent, name) => parent.appendChild(new FakeElement(name));
  const pressKey = (key) => keyListeners.forEach((listener) => listener({ key }));
  return { page, document, body, events, native, add, pressKey };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

// Each change reaches listeners on the document directly and again from the element.
const CHANGE_EVENTS = [
  'fullscreenchange@document', 'fullscreenchange@video',
  'webkitfullscreenchange@document', 'webkitfullscreenchange@video',
];

function placeOf(element) {
  return element.parentNode ? `${element.parentNode.name}[${element.parentNode.childNodes.indexOf(element)}]` : 'detached';
}

test('a moved element goes back to its place while that place is still in the page', async () => {
  const cases = [
    ['nothing changed', () => {}, 'player[0]'],
    ['its next sibling was removed', ({ controls }) => controls.remove(), 'player[0]'],
    ['a new sibling came before it', ({ player, add }) => player.insertBefore(add(player, 'ad'), player.childNodes[0]), 'player[1]'],
    ['its container was removed', ({ wrapper }) => wrapper.remove(), 'body[1]'],
    ['the page removed it', ({ video }) => video.remove(), 'detached'],
  ];
  for (const [label, duringFullscreen, expectedPlace] of cases) {
    const { document, body, add } = fakePage();
    const wrapper = add(body, 'wrapper');
    add(body, 'footer');
    const player = add(wrapper, 'player');
    const video = add(player, 'video');
    const controls = add(player, 'controls');

    await video.requestFullscreen();
    assert.equal(placeOf(video), 'body[2]', label);
    duringFullscreen({ wrapper, player, video, controls, add });
    await document.exitFullscreen();
    assert.equal(placeOf(video), expectedPlace, label);
    assert.deepEqual([...video.classes], [], label);
  }
});

test('a request for the whole page stretches the playing or the largest video', async () => {
  const cases = [
    ['no video', [], 'body'],
    ['larger paused, smaller playing later', [[600, true], [200, false]], 'video1'],
    ['all paused', [[200, true], [600, true], [400, true]], 'video1'],
    ['first playing, later larger paused', [[200, false], [600, true]], 'video1'],
  ];
  for (const [label, videos, expected] of cases) {
    const { document, body, add } = fakePage();
    videos.forEach(([area, paused], index) => Object.assign(add(body, `video${index}`), { area, paused }));

    await body.requestFullscreen();
    const stretched = [body, ...body.childNodes].filter((element) => element.classes.has('selo-fullscreen-element'));
    assert.deepEqual(stretched.map((element) => element.name), [expected], label);
    assert.equal(document.fullscreenElement, body, label);
  }
});

test('the page learns of each native change, however fullscreen ends', async () => {
  const endings = [
    ['the page exits', ({ document }) => document.webkitExitFullscreen()],
    ['Escape is pressed', ({ pressKey }) => pressKey('Escape')],
    ['the window leaves fullscreen by itself', ({ native }) => {
      native.fullscreen = false;
      native.monitor();
    }],
  ];
  for (const [label, end] of endings) {
    const fixture = fakePage();
    const { document, body, events, native, add } = fixture;
    const video = add(add(body, 'player'), 'video');
    video.style.width = '640px';

    await video.webkitRequestFullscreen();
    assert.equal(document.webkitCurrentFullScreenElement, video, label);
    await settle();
    assert.ok(native.monitor, label);
    assert.deepEqual(events.splice(0), CHANGE_EVENTS, label);

    video.style.width = '100%';
    await end(fixture);
    await settle();
    assert.deepEqual(native.requests, [true, false], label);
    assert.equal(native.monitor, null, label);
    assert.equal(document.fullscreenElement, null, label);
    assert.equal(video.style.width, '640px', label);
    assert.equal(body.classes.has('selo-fullscreen-active'), false, label);
    assert.deepEqual(events, CHANGE_EVENTS, label);
  }
});

test('a request for another element while in fullscreen puts the first one back', async () => {
  const { document, body, add } = fakePage();
  const player = add(add(body, 'wrapper'), 'player');
  const video = add(player, 'video');
  add(player, 'controls');

  await video.requestFullscreen();
  await player.requestFullscreen();
  assert.deepEqual([placeOf(video), [...video.classes]], ['player[0]', []]);
  assert.equal(document.fullscreenElement, player);
  await document.exitFullscreen();
  assert.deepEqual([placeOf(player), [...player.classes]], ['wrapper[0]', []]);
});
