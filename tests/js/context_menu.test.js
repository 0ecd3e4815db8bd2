'use strict';
// The context menu for images, videos and links, and web notifications turned
// into desktop notifications.

const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeElement, fakeDocument, fakeEvent, loadReadyPage, until } = require('./sandbox');

function menuPage({ language = 'en-US', dark = false, clipboard = [] } = {}) {
  const document = fakeDocument();
  document.body = new FakeElement('body');
  return loadReadyPage({
    document,
    navigator: { userAgent: '', language, clipboard: { writeText: async (text) => clipboard.push(text) } },
    matchMedia: (query) => ({ matches: dark && query === '(prefers-color-scheme: dark)' }),
    innerWidth: 800,
    innerHeight: 600,
  });
}

function element(tagName, fields = {}, parent = null) {
  const made = new FakeElement(tagName, fields);
  if (parent) parent.appendChild(made);
  return made;
}

function rightClick(document, target, clientX = 100, clientY = 100) {
  return document.fire('contextmenu', fakeEvent({ target, clientX, clientY }));
}

function menuOf(document) {
  return document.getElementById('selo-context-menu');
}

function labelsOf(document) {
  const menu = menuOf(document);
  return menu ? menu.children.map((item) => item.textContent) : [];
}

test('images, videos, background images and links get their menus; other elements keep the web view menu', () => {
  const link = (href) => element('a', { href });
  const cases = [
    [element('img', { src: 'https://cdn.example/a.png' }), 'en-US', ['Download Image', 'Copy Address', 'Open in Browser']],
    [element('img', { src: 'https://cdn.example/a.png' }, link('https://jobs.example/x')), 'en-US',
      ['Download Image', 'Copy Address', 'Open in Browser']],
    [element('video', { src: '', currentSrc: 'https://cdn.example/v.mp4' }), 'zh-CN', ['下载视频', '复制地址', '浏览器打开']],
    [element('div', { style: { backgroundImage: 'url("https://cdn.example/bg.jpg")' } }), 'en-US',
      ['Download Image', 'Copy Address', 'Open in Browser']],
    [element('span', {}, element('div', { styleAttribute: "background-image: url('/bg.png')", style: { backgroundImage: "url('/bg.png')" } })),
      'en-US', ['Download Image', 'Copy Address', 'Open in Browser']],
    [element('span', {}, link('https://jobs.example/files/cv.pdf')), 'en-GB', ['Download File', 'Copy Address', 'Open in Browser']],
    [element('span', {}, link('https://jobs.example/files/cv.pdf')), 'zh-TW', ['下载文件', '复制地址', '浏览器打开']],
    [link('https://jobs.example/jobs/42'), 'en-US', ['Copy Address', 'Open in Browser']],
    [link('blob:https://jobs.example/files/x'), 'en-US', ['Copy Address', 'Open in Browser']],
    [element('img', { src: '' }), 'en-US', []],
    [element('video', { src: '', currentSrc: '' }), 'en-US', []],
    [element('div', { style: { backgroundImage: 'linear-gradient(red, blue)' } }), 'en-US', []],
    [element('p'), 'en-US', []],
    [link(''), 'en-US', []],
    [null, 'en-US', []],
  ];
  for (const [target, language, labels] of cases) {
    const { document } = menuPage({ language });
    const event = rightClick(document, target);
    const label = `${target && target.tagName} ${language}`;
    assert.deepEqual(labelsOf(document), labels, label);
    assert.equal(event.defaultPrevented, labels.length > 0, label);
  }
});

test('the menu takes the system colours, stays inside the viewport and hides on click and Escape', () => {
  const cases = [
    [false, 100, 100, '100px', '100px', '#ffffff'],
    [true, 790, 100, '640px', '100px', '#2d2d2d'],
    [false, 100, 590, '100px', '490px', '#ffffff'],
    [false, 60, 550, '60px', '450px', '#ffffff'],
    [false, 795, 595, '645px', '495px', '#ffffff'],
  ];
  for (const [dark, x, y, left, top, background] of cases) {
    const { document } = menuPage({ dark });
    rightClick(document, element('img', { src: 'https://cdn.example/a.png' }), x, y);
    const menu = menuOf(document);
    assert.deepEqual([menu.style.left, menu.style.top, menu.style.background, menu.style.display],
      [left, top, background, 'block'], `${x},${y}`);
  }
  const { document } = menuPage();
  const target = element('img', { src: 'https://cdn.example/a.png' });
  rightClick(document, target);
  document.fire('keydown', fakeEvent({ key: 'a' }));
  assert.equal(menuOf(document).style.display, 'block');
  document.fire('keydown', fakeEvent({ key: 'Escape' }));
  assert.equal(menuOf(document).style.display, 'none');
  rightClick(document, target);
  const menus = document.body.children.filter((child) => child.id === 'selo-context-menu');
  assert.equal(menus.length, 1, 'a right click replaces the menu');
  document.fire('click', fakeEvent({ target: document.body }));
  assert.equal(menuOf(document).style.display, 'none');
});

test('menu items download through the native commands, copy the address and open outside', async () => {
  const clipboard = [];
  const { document, shell, page } = menuPage({ clipboard });
  const choose = (target, label) => {
    rightClick(document, target);
    const item = menuOf(document).children.find((child) => child.textContent === label);
    const event = item.dispatch('click', fakeEvent());
    assert.equal(menuOf(document).style.display, 'none', label);
    assert.equal(event.defaultPrevented, true, label);
  };
  choose(element('img', { src: 'https://cdn.example/a.png' }), 'Download Image');
  choose(element('a', { href: 'https://jobs.example/files/cv.pdf' }), 'Download File');
  choose(element('div', { style: { backgroundImage: 'url(/img/logo.svg)' } }), 'Download Image');
  choose(element('img', { src: 'data:image/png;base64,iVBORw==' }), 'Download Image');
  choose(element('img', { src: 'blob:https://jobs.example/unknown' }), 'Download Image');
  choose(element('img', { src: 'https://cdn.example/a.png' }), 'Copy Address');
  choose(element('a', { href: 'https://example.net/' }), 'Open in Browser');
  choose(element('img', { src: 'data:image/png;base64,iVBORw==' }), 'Open in Browser');
  choose(element('img', { src: 'blob:https://jobs.example/unknown' }), 'Open in Browser');
  await until(() => shell.calls.length >= 3);
  assert.deepEqual(shell.calls.map((call) => [call.command, call.args.params.url || call.args.params.filename]), [
    ['download_file', 'https://cdn.example/a.png'],
    ['download_file', 'https://jobs.example/files/cv.pdf'],
    ['download_file', 'https://jobs.example/img/logo.svg'],
    ['download_file_by_binary', 'image-2025-03-01T08-05-09-123Z.png'],
  ]);
  assert.deepEqual(clipboard, ['https://cdn.example/a.png']);
  assert.deepEqual(shell.opened, ['https://example.net/']);
  assert.deepEqual(page.console.warnings.map((warning) => warning[0]), [
    'Cannot open special URL with shell:', 'Cannot open special URL with shell:',
  ]);
});

test('notifications go to the desktop with and without new, and permission reads granted until the page changes it', async () => {
  const { page, shell } = loadReadyPage({ location: new URL('https://jobs.example:8443/inbox') });
  const { Notification } = page;
  new Notification('Hi', { body: 'There', icon: '/i.png' });
  Notification('Plain');
  Notification('Odd', { body: null, icon: 'javascript:alert(1)' });
  Notification('x'.repeat(100 * 1024), { icon: 42 });
  Notification({ toString() { throw new Error('hostile'); } });
  assert.deepEqual(shell.calls.map((call) => call.args.params).slice(0, 3), [
    { title: 'Hi', body: 'There', icon: 'https://jobs.example:8443/i.png' },
    { title: 'Plain', body: '', icon: '' },
    { title: 'Odd', body: '', icon: 'javascript:alert(1)' },
  ]);
  assert.equal(shell.calls[3].args.params.title.length, 100 * 1024);
  assert.equal(shell.calls.length, 4);
  assert.ok(shell.calls.every((call) => call.command === 'send_notification'));
  assert.equal(Notification.permission, 'granted');
  assert.ok(Object.keys(Notification).includes('permission'));
  assert.equal(await Notification.requestPermission(() => assert.fail('callback is not called')), 'granted');

  Notification.permission = 'denied';
  assert.equal(Notification.permission, 'denied');
  page.__selo.downloadRules.showDownloadError('cv.pdf');
  assert.deepEqual(page.console.errors.at(-1), ['Download failed: cv.pdf']);
  assert.equal(shell.calls.length, 4);
});

test('a click on the desktop notification reaches the instance it came from, once; close withdraws it', async () => {
  const { page, shell } = loadReadyPage();
  const { Notification } = page;
  const clicks = [];
  const first = new Notification('First');
  const second = new Notification('Second');
  first.onclick = function (event) { clicks.push(['onclick', this === first, event.type]); };
  const listener = (event) => clicks.push(['listener', event.type]);
  first.addEventListener('click', listener);
  first.addEventListener('click', () => { throw new Error('a throwing listener stops no other'); });
  first.addEventListener('click', () => clicks.push(['last']));
  second.addEventListener('click', () => clicks.push(['second']));
  const [firstId, secondId] = shell.calls.map((call) => call.args.id);
  assert.ok(firstId && secondId && firstId !== secondId);

  page.__selo.notifications.clicked(firstId);
  page.__selo.notifications.clicked(firstId);
  page.__selo.notifications.clicked('not-sent-here');
  assert.deepEqual(clicks, [['onclick', true, 'click'], ['listener', 'click'], ['last']]);
  assert.equal(page.console.errors.length, 1);

  second.close();
  second.close();
  page.__selo.notifications.clicked(secondId);
  assert.equal(clicks.length, 3);
  assert.deepEqual(shell.calls.slice(2).map((call) => [call.command, call.args]),
    [['close_notification', { id: secondId }]]);
  // Without new there is no instance to come back to.
  Notification('Plain');
  assert.equal(shell.calls.at(-1).args.id, undefined);
});

test('a refused notification stays inside the page', async () => {
  const { page, shell } = loadReadyPage({ refuseCommands: true });
  page.Notification('Hi');
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(shell.calls.length, 1);
  assert.deepEqual(page.console.errors, []);
});
