'use strict';
// Runs a page script in a bare V8 context that holds only the page APIs a test
// hands it, and records what the script sends to the native bridge.

const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const PAGE_SCRIPTS = path.join(__dirname, '..', '..', 'page-scripts');

const FIXED_NOW = Date.UTC(2025, 2, 1, 8, 5, 9, 123);
const FIXED_STAMP = '2025-03-01T08-05-09-123Z';

class FixedDate extends Date {
  constructor(...args) {
    super(...(args.length > 0 ? args : [FIXED_NOW]));
  }
}

// A URL class per page, so that scripts replacing its statics leave Node's own alone.
function pageUrlClass() {
  return class PageURL extends URL {
    static created = 0;

    static createObjectURL() {
      PageURL.created += 1;
      return `blob:https://jobs.example/${PageURL.created}`;
    }
  };
}

// Timers that run only when the test moves the clock, in the order they fall due (node's own mock
// timers differ between the releases Debian ships and later ones).
function manualClock() {
  const timers = new Map();
  let now = 0;
  let nextId = 0;
  return {
    setTimeout(run, delay = 0) {
      nextId += 1;
      timers.set(nextId, { run, due: now + Math.max(0, Number(delay) || 0), order: nextId });
      return nextId;
    },
    clearTimeout(id) {
      timers.delete(id);
    },
    tick(ms) {
      const end = now + ms;
      for (;;) {
        const due = [...timers.entries()]
          .filter(([, timer]) => timer.due <= end)
          .sort(([, a], [, b]) => a.due - b.due || a.order - b.order);
        if (due.length === 0) break;
        const [id, timer] = due[0];
        timers.delete(id);
        now = timer.due;
        timer.run();
      }
      now = end;
    },
  };
}

function memoryStorage(entries = {}) {
  const values = new Map(Object.entries(entries));
  return {
    getItem: (key) => (values.has(key) ? values.get(key) : null),
    setItem: (key, value) => values.set(key, String(value)),
  };
}

const refusingStorage = {
  getItem() { throw new Error('SecurityError'); },
  setItem() { throw new Error('SecurityError'); },
};

function fakeEvent(fields = {}) {
  return {
    defaultPrevented: false,
    stopped: false,
    preventDefault() { this.defaultPrevented = true; },
    stopPropagation() { this.stopped = true; },
    stopImmediatePropagation() { this.stopped = true; },
    ...fields,
  };
}

class FakeAnchor {
  constructor() {
    this.href = '';
    this.download = '';
    this.isConnected = false;
    this.listeners = [];
  }

  addEventListener(type, listener) {
    if (type === 'click') this.listeners.push(listener);
  }

  click(fields = {}) {
    const event = fakeEvent({ target: this, currentTarget: this, ...fields });
    for (const listener of this.listeners) {
      if (event.stopped) break;
      listener(event);
    }
    return event;
  }
}

// Just enough of an element for the context menu and the style sheets.
class FakeElement {
  constructor(tagName, fields = {}) {
    this.tagName = tagName.toUpperCase();
    this.style = {};
    this.children = [];
    this.parent = null;
    this.listeners = {};
    this.width = 150;
    this.height = 100;
    Object.assign(this, fields);
  }

  appendChild(child) {
    child.parent = this;
    this.children.push(child);
    return child;
  }

  remove() {
    if (this.parent) this.parent.children.splice(this.parent.children.indexOf(this), 1);
    this.parent = null;
  }

  addEventListener(type, listener) {
    (this.listeners[type] ||= []).push(listener);
  }

  setAttribute(name, value) {
    (this.attributes ||= {})[name] = String(value);
  }

  getAttribute(name) {
    return this.attributes && Object.hasOwn(this.attributes, name) ? this.attributes[name] : null;
  }

  dispatch(type, event = fakeEvent()) {
    for (const listener of this.listeners[type] || []) listener(event);
    return event;
  }

  closest(selector) {
    for (let element = this; element; element = element.parent) {
      if (selector === 'a' && element.tagName === 'A') return element;
      if (selector === '[style*="background-image"]' && (element.styleAttribute || '').includes('background-image')) {
        return element;
      }
    }
    return null;
  }

  find(id) {
    if (this.id === id) return this;
    for (const child of this.children) {
      const found = child.find(id);
      if (found) return found;
    }
    return null;
  }

  getBoundingClientRect() {
    const left = parseFloat(this.style.left);
    const top = parseFloat(this.style.top);
    return { left, top, width: this.width, height: this.height, right: left + this.width, bottom: top + this.height };
  }
}

function fakeDocument() {
  const listeners = [];
  return {
    documentElement: new FakeElement('html'),
    head: new FakeElement('head'),
    body: null,
    addEventListener: (type, listener, capture) => listeners.push({ type, listener, capture: Boolean(capture) }),
    getElementById(id) {
      return this.body ? this.body.find(id) : null;
    },
    createElement: (tagName) => (tagName === 'a' ? new FakeAnchor() : new FakeElement(tagName)),
    fire(type, event = fakeEvent()) {
      for (const entry of listeners) {
        if (entry.type === type && !event.stopped) entry.listener(event);
      }
      return event;
    },
  };
}

// Records bridge calls as they cross the bridge, as JSON, and can be told to refuse them.
// The arguments as the bridge sends them: JSON text, except that Blobs, ArrayBuffers and typed
// arrays go beside it as they are.
function asSent(args) {
  const binaries = [];
  const isBinary = (value) => value instanceof Blob || value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  const text = JSON.stringify(args, (key, value) => (isBinary(value) ? { __bytes: binaries.push(value) - 1 } : value));
  return JSON.parse(text, (key, value) => (value && typeof value === 'object' && '__bytes' in value ? binaries[value.__bytes] : value));
}

function fakeShell({ refuse = false } = {}) {
  const calls = [];
  const opened = [];
  return {
    calls,
    opened,
    openExternal(url) {
      opened.push(url);
      return refuse ? Promise.reject(new Error('refused')) : Promise.resolve(null);
    },
    invoke(command, args) {
      calls.push({ command, args: asSent(args) });
      return refuse ? Promise.reject(new Error('refused')) : Promise.resolve(null);
    },
    currentWindow: () => ({
      isFullscreen: async () => false,
      setFullscreen: async () => {},
      startDragging: async () => {},
    }),
  };
}

function recordingConsole() {
  const errors = [];
  const logs = [];
  const warnings = [];
  return {
    errors,
    logs,
    warnings,
    error: (...parts) => errors.push(parts.map(String)),
    warn: (...parts) => warnings.push(parts.map(String)),
    log: (...parts) => logs.push(parts.map(String)),
  };
}

// A few lines of the table the build makes from the public suffix list, in its format.
const TEST_SUFFIX_TABLE = [
  'au:com,edu,gov,net,org',
  'ck:!www,*',
  'io:github',
  'jp:!city.kawasaki,*.kawasaki,co',
  'uk:co,gov,org',
  'xn--p1ai:xn--h1aegh',
].join('\n');

// Splices in the files that the build splices into the scripts.
function withEmbeddedFiles(source, embedded) {
  const files = {
    content_sheet: fs.readFileSync(path.join(PAGE_SCRIPTS, 'site_style_content.css'), 'utf8'),
    title_bar_sheet: fs.readFileSync(path.join(PAGE_SCRIPTS, 'site_style_title_bar.css'), 'utf8'),
    public_suffixes: TEST_SUFFIX_TABLE,
    ...embedded,
  };
  return source.replace(/'@embedded:(\w+)'/g, (placeholder, name) => JSON.stringify(files[name]));
}

// The list of the modules that the build joins into the script fileName (tools/embed.cpp), or null
// for a script of one file.
function moduleListOf(fileName) {
  const list = path.join(PAGE_SCRIPTS, path.basename(fileName, '.js'), 'modules.txt');
  return fs.existsSync(list) ? list : null;
}

// The modules that a list names, as paths, in its order.
function modulesOf(list) {
  return fs.readFileSync(list, 'utf8').split('\n')
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((module) => path.join(path.dirname(list), module));
}

// A joined script is joined here as the build joins it.
function scriptSource(fileName) {
  const list = moduleListOf(fileName);
  if (!list) return fs.readFileSync(path.join(PAGE_SCRIPTS, fileName), 'utf8');
  return modulesOf(list)
    .map((module) => fs.readFileSync(module, 'utf8'))
    .map((text) => (text.endsWith('\n') ? text : `${text}\n`))
    .join('');
}

// Runs the scripts (a file name or several, in the order the program injects them) in one page.
// `{ site: code }` among them is a script of the site's own, which may throw: that ends only it.
function loadPageScript(fileNames, { embedded = {}, ...globals } = {}) {
  const context = vm.createContext({
    URL: pageUrlClass(),
    Date: FixedDate,
    Event,
    atob,
    console: recordingConsole(),
    navigator: { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)', language: 'en-US' },
    localStorage: memoryStorage(),
    document: fakeDocument(),
    location: new URL('https://jobs.example/jobs?page=2#top'),
    ...globals,
  });
  vm.runInContext('globalThis.window = globalThis;', context);
  for (const fileName of [fileNames].flat()) {
    if (typeof fileName === 'object') {
      try {
        vm.runInContext(fileName.site, context, { filename: 'site.js' });
      } catch {
        // As in a browser, the page's other scripts run on.
      }
      continue;
    }
    vm.runInContext(withEmbeddedFiles(scriptSource(fileName), embedded), context, { filename: fileName });
  }
  return context;
}

// Loads page_events.js (and the scripts that the program injects after it) into a page with the
// given globals and runs its DOMContentLoaded set-up, after beforeReady has played the site's own
// scripts.
function loadReadyPage({
  scripts = ['page_events.js'], refuseCommands = false, beforeReady = () => {}, document = fakeDocument(), ...globals
} = {}) {
  const shell = fakeShell({ refuse: refuseCommands });
  const page = loadPageScript(scripts, {
    document,
    __SHELL__: shell,
    HTMLAnchorElement: FakeAnchor,
    Blob,
    fetch: () => Promise.reject(new TypeError('Load failed')),
    dispatchEvent() {},
    ...globals,
  });
  beforeReady(page);
  document.fire('DOMContentLoaded');
  return { page, document, shell };
}

// Waits for asynchronous work of the page (blob reads, settled bridge calls).
async function until(condition) {
  for (let turn = 0; turn < 100 && !condition(); turn += 1) {
    await new Promise((resolve) => setImmediate(resolve));
  }
}

module.exports = {
  FIXED_STAMP,
  FakeAnchor,
  FakeElement,
  fakeEvent,
  fakeShell,
  fakeDocument,
  loadPageScript,
  loadReadyPage,
  manualClock,
  memoryStorage,
  moduleListOf,
  modulesOf,
  refusingStorage,
  until,
};
