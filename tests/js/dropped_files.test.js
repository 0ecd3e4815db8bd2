'use strict';
// The hidden file input the native side stages a drop's files in: which drop event gets them, and how.

const test = require('node:test');
const assert = require('node:assert/strict');
// A global from Node 20 on; the buffer module has it on Debian 12's Node 18 too.
const { File } = require('node:buffer');
const { fakeEvent, loadPageScript } = require('./sandbox');

// The engine's DataTransfer as far as the script uses it: a file list and item list of its own.
class FakeDataTransfer {
  constructor(files = [], types = []) {
    this.files = [...files];
    this.items = { add: (file) => this.files.push(file), files: this.files };
    this.types = types;
  }
}

// The engine's file input as far as the script uses it. A click asks the native side for a
// chooser with the input's accept value; the native side's answer sets the input's files.
function fakeEngine() {
  const requests = [];
  class HTMLElement {
    click() {
      requests.push(this);
    }
  }
  class HTMLInputElement extends HTMLElement {
    constructor() {
      super();
      this.chosen = [];
      this.acceptValue = '';
    }
    get accept() { return this.acceptValue; }
    set accept(value) { this.acceptValue = value; }
    get files() { return this.chosen; }
    get value() { return this.chosen.length ? this.chosen[0].name : ''; }
    set value(text) {
      if (text === '') this.chosen = [];
    }
  }
  const document = { createElement: (tag) => (tag === 'input' ? new HTMLInputElement() : null) };
  return { requests, HTMLElement, HTMLInputElement, document };
}

function dropPage() {
  const listeners = [];
  const engine = fakeEngine();
  const page = loadPageScript('dropped_files.js', {
    DataTransfer: FakeDataTransfer,
    File,
    HTMLElement: engine.HTMLElement,
    HTMLInputElement: engine.HTMLInputElement,
    document: engine.document,
    addEventListener: (type, listener, capture) => listeners.push([type, listener, capture]),
  });
  assert.deepEqual(listeners.map(([type, , capture]) => [type, capture]), [['drop', true]]);
  const drop = (dataTransfer) => {
    const event = fakeEvent({ dataTransfer });
    listeners[0][1](event);
    return event.dataTransfer;
  };
  // What the native side does for one drag: stage, answer the chooser it asked for, arm.
  const stage = (marker, files) => {
    page.__seloStageDroppedFiles(marker);
    const input = engine.requests.at(-1);
    assert.equal(input.acceptValue, marker);
    input.chosen = files;
    return input;
  };
  return { page, engine, drop, stage };
}

const CV = new File(['the cv'], 'cv.pdf', { type: 'application/pdf' });
const MARKER = 'application/x-harlune-drop-0b4e';

test('staged files go to the armed drop only, and only when the engine gave it none', async () => {
  // (what the engine's drop carried, whether the staged files replace it)
  const cases = [
    [new FakeDataTransfer([], ['text/uri-list', 'text/html']), true],
    [new FakeDataTransfer([new File(['own'], 'own.txt')], ['Files', 'text/uri-list']), false],
  ];
  for (const [engineData, replaced] of cases) {
    const { page, drop, stage } = dropPage();
    const ownFiles = engineData.files;
    const input = stage(MARKER, [CV]);
    page.__seloArmDroppedFiles(true);
    const data = drop(engineData);
    page.__seloArmDroppedFiles(false);
    if (replaced) {
      assert.deepEqual([...data.types], ['Files', 'text/uri-list', 'text/html']);
      assert.equal(data.items.files, data.files);
      // The very File objects the engine chose: their bytes are read only when the page reads them.
      assert.equal(data.files[0], CV);
    } else {
      assert.equal(data.files, ownFiles);
    }
    // Disarmed, the input lets go of the files, and the next drop gets none of them.
    assert.deepEqual(input.files, []);
    const next = drop(new FakeDataTransfer([], ['text/plain']));
    assert.deepEqual([next.files, next.types], [[], ['text/plain']]);
  }
});

test('a drop the native side did not arm gets nothing, whatever the input holds', () => {
  const { drop, stage } = dropPage();
  stage(MARKER, [CV]);
  // A drag that ended elsewhere, or whose drop landed in a frame: the top page's next drop is another.
  const data = drop(new FakeDataTransfer([], ['text/plain']));
  assert.deepEqual([data.files, data.types], [[], ['text/plain']]);
});

test('the page cannot learn the marker or take over the staging functions', () => {
  const { page, engine, stage } = dropPage();
  // The page's own scripts run after this one and may replace what they like.
  let seen = null;
  Object.defineProperty(engine.HTMLInputElement.prototype, 'accept', {
    set(value) { seen = value; },
    get() { return ''; },
  });
  engine.HTMLElement.prototype.click = () => { seen = 'clicked'; };
  stage(MARKER, [CV]);
  assert.equal(seen, null);
  assert.throws(() => { page.__seloArmDroppedFiles = () => {}; }, TypeError);
});
