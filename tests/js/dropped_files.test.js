'use strict';
// Files the native side stages for a drop: which drop event carries them, and how.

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

function dropPage() {
  const listeners = [];
  const page = loadPageScript('dropped_files.js', {
    DataTransfer: FakeDataTransfer,
    File,
    addEventListener: (type, listener, capture) => listeners.push([type, listener, capture]),
  });
  assert.deepEqual(listeners.map(([type, , capture]) => [type, capture]), [['drop', true]]);
  const drop = (dataTransfer) => {
    const event = fakeEvent({ dataTransfer });
    listeners[0][1](event);
    return event.dataTransfer;
  };
  return { page, drop };
}

const CV = ['cv.pdf', 'application/pdf', Buffer.from('the cv').toString('base64')];

test('staged files go to the next drop only, and only when the engine gave it none', async () => {
  // (what the engine's drop carried, whether the staged files replace it)
  const cases = [
    [new FakeDataTransfer([], ['text/uri-list', 'text/html']), true],
    [new FakeDataTransfer([new File(['own'], 'own.txt')], ['Files', 'text/uri-list']), false],
  ];
  for (const [engineData, replaced] of cases) {
    const { page, drop } = dropPage();
    const ownFiles = engineData.files;
    page.__seloStageDroppedFiles([CV]);
    const data = drop(engineData);
    if (replaced) {
      assert.deepEqual([...data.types], ['Files', 'text/uri-list', 'text/html']);
      assert.equal(data.items.files, data.files);
      const [file] = data.files;
      assert.deepEqual([file.name, file.type, await file.text()], ['cv.pdf', 'application/pdf', 'the cv']);
    } else {
      assert.equal(data.files, ownFiles);
    }
    // The staged files were for that drop: the next one, from anywhere, gets none of them.
    const next = drop(new FakeDataTransfer([], ['text/plain']));
    assert.deepEqual([next.files, next.types], [[], ['text/plain']]);
  }
});
