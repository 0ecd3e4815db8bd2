'use strict';
// Link clicks and generated anchors that end in a native download, the bytes
// that cross the bridge, and the page's own object-URL and element factories
// that must keep working underneath the hooks.

const test = require('node:test');
const assert = require('node:assert/strict');
const {
  FIXED_STAMP, FakeAnchor, fakeEvent, loadReadyPage, until,
} = require('./sandbox');

function linkClick(href, { download = '', ...modifiers } = {}) {
  const link = Object.assign(new FakeAnchor(), { href, download, isConnected: true });
  return fakeEvent({ target: { closest: (selector) => (selector === 'a' ? link : null) }, ...modifiers });
}

test('link clicks that want a file are cancelled and fetched natively', () => {
  const cases = [
    ['https://jobs.example/files/cv.pdf', {}, 'cv.pdf'],
    ['https://jobs.example/export?id=7', { download: 'cv.docx' }, 'cv.docx'],
    ['https://jobs.example/', { metaKey: true }, `image-${FIXED_STAMP}.png`],
    ['https://jobs.example/jobs/42', { ctrlKey: true }, `image-${FIXED_STAMP}.png`],
    ['https://jobs.example/jobs/42', {}, null],
    ['https://jobs.example/photo.JPG', {}, null],
    ['javascript:void(0)', { ctrlKey: true }, null],
  ];
  for (const [href, options, filename] of cases) {
    const { document, shell } = loadReadyPage({ navigator: { userAgent: '', language: 'zh-TW' } });
    const event = document.fire('click', linkClick(href, options));
    const label = `${href} ${JSON.stringify(options)}`;
    const expectedCalls = filename === null ? [] : [
      { command: 'download_file', args: { params: { url: href, filename, language: 'zh-TW' } } },
    ];
    assert.deepEqual(shell.calls, expectedCalls, label);
    assert.equal(event.defaultPrevented, filename !== null, label);
    assert.equal(event.stopped, filename !== null, label);
  }
});

test('clicks outside links, and on SVG links, are left alone', () => {
  const svgLink = { href: { baseVal: 'report.pdf' }, download: '' };
  const targets = [
    null,
    {},
    { closest: () => null },
    { closest: () => svgLink },
  ];
  for (const target of targets) {
    const { document, shell } = loadReadyPage();
    const event = document.fire('click', fakeEvent({ target }));
    assert.deepEqual(shell.calls, []);
    assert.equal(event.defaultPrevented, false);
  }
});

// The bytes a call hands over, whether as a Blob, a typed array or numbers.
async function bytesOf(binary) {
  if (binary instanceof Blob) return Array.from(new Uint8Array(await binary.arrayBuffer()));
  return Array.from(binary);
}

test('generated anchors hand blob and data files over as bytes, never as arrays of numbers', async () => {
  const cases = [
    ['blob', 'notes.txt', [104, 105]],
    ['data:text/plain;base64,aGk=', 'hi.txt', [104, 105]],
    ['data:image/png;base64,iVBORw==', '', [0x89, 0x50, 0x4e, 0x47]],
    ['data:text/csv;charset=utf-8,a%2Cb%0A%C3%A9', 'jobs.csv', [97, 44, 98, 10, 0xc3, 0xa9]],
    ['data:text/plain,é 100%', 'raw.txt', [0xc3, 0xa9, 32, 49, 48, 48, 37]],
    ['data:application/octet-stream;base64,%2F%2F8%3D', 'ff.bin', [0xff, 0xff]],
    ['data:,', 'empty.txt', []],
  ];
  for (const [source, download, binary] of cases) {
    const { page, shell } = loadReadyPage();
    const anchor = page.document.createElement('a');
    anchor.href = source === 'blob' ? page.URL.createObjectURL(new Blob(['hi'])) : source;
    anchor.download = download;
    const event = anchor.click();
    await until(() => shell.calls.length > 0);
    const filename = download || `image-${FIXED_STAMP}.png`;
    assert.equal(shell.calls.length, 1, source);
    const [{ command, args }] = shell.calls;
    assert.equal(Array.isArray(args.params.binary), false, source);
    assert.deepEqual(await bytesOf(args.params.binary), binary, source);
    args.params.binary = binary;
    assert.deepEqual({ command, args }, {
      command: 'download_file_by_binary', args: { params: { filename, binary, language: 'en-US' } },
    }, source);
    assert.equal(event.defaultPrevented, true, source);
  }
});

test('an anchor that never enters the page still downloads its file by URL', () => {
  const cases = [
    [false, 'https://jobs.example/export?id=7', 'cv.pdf', 'cv.pdf'],
    [false, 'https://jobs.example/jobs/42', '', null],
    [true, 'https://jobs.example/files/cv.pdf', '', null],
  ];
  for (const [isConnected, href, download, filename] of cases) {
    const { page, shell } = loadReadyPage();
    const anchor = Object.assign(page.document.createElement('a'), { href, download, isConnected });
    const event = anchor.click();
    const expectedCalls = filename === null ? [] : [
      { command: 'download_file', args: { params: { url: href, filename, language: 'en-US' } } },
    ];
    assert.deepEqual(shell.calls, expectedCalls, href);
    assert.equal(event.defaultPrevented, filename !== null, href);
  }
});

test('a file that cannot be read or saved is reported as a desktop notification, and the click stays cancelled', async () => {
  const cases = [
    ['data:text/plain;base64,%%%', false, 'Failed to process data URI:'],
    ['data:text/plain;base64', false, 'Failed to process data URI:'],
    ['data:text/plain;base64,aGk=', true, 'Failed to download data URI file:'],
    ['blob', true, 'Failed to download blob file:'],
    ['media source', false, 'Failed to convert blob to binary:'],
  ];
  for (const [source, refuseCommands, message] of cases) {
    const { page, shell } = loadReadyPage({ refuseCommands });
    // An object URL may also stand for a media source, which cannot be read as bytes.
    const objects = { 'blob': new Blob(['hi']), 'media source': {} };
    const anchor = page.document.createElement('a');
    anchor.href = source in objects ? page.URL.createObjectURL(objects[source]) : source;
    anchor.download = 'cv.txt';
    const event = anchor.click();
    const { errors } = page.console;
    const isNotice = (call) => call.command === 'send_notification';
    await until(() => shell.calls.some(isNotice));
    assert.equal(errors[0][0], message, source);
    assert.deepEqual(shell.calls.find(isNotice).args.params, {
      title: 'Download Error', body: 'Download failed: cv.txt', icon: '',
    }, source);
    assert.equal(event.defaultPrevented, true, source);
  }
});

test("a site's own object-URL and element factories keep working underneath the hooks", async () => {
  const calls = [];
  function sitesCreateObjectURL(...args) {
    calls.push({ receiver: this, args });
    return 'blob:https://jobs.example/site-made';
  }
  function sitesCreateElement(...args) {
    calls.push({ receiver: this, args });
    return args[0] === 'a' ? new FakeAnchor() : { made: args[0] };
  }
  const { page, shell } = loadReadyPage({
    beforeReady(sitePage) {
      sitePage.URL.createObjectURL = sitesCreateObjectURL;
      sitePage.document.createElement = sitesCreateElement;
    },
  });
  const blob = new Blob(['hi']);
  const { URL, document } = page;

  assert.equal(URL.createObjectURL(blob), 'blob:https://jobs.example/site-made');
  assert.deepEqual(document.createElement('button', { is: 'apply-button' }), { made: 'button' });
  const anchor = document.createElement('a');
  assert.deepEqual(calls, [
    { receiver: URL, args: [blob] },
    { receiver: document, args: ['button', { is: 'apply-button' }] },
    { receiver: document, args: ['a'] },
  ]);

  anchor.href = 'blob:https://jobs.example/site-made';
  anchor.download = 'notes.txt';
  anchor.click();
  await until(() => shell.calls.length > 0);
  assert.deepEqual(await bytesOf(shell.calls[0].args.params.binary), [104, 105]);
});
