#!/usr/bin/env node
'use strict';
// How long the capturing click listener of page_events.js takes to decide on a
// link, on a page of 10,000 links to many hosts (the site's own, other sites,
// two-label public suffixes, sign-in pages, files), against a baseline listener
// that only finds the link and reads its address. Prints numbers and the ratio;
// nothing here judges them.
//
//   node bench/click_routing_bench.js [--table BUILD/generated/public_suffixes.txt] [--rounds 5]
//
// With --table the listener uses the public suffix table that the build made;
// without it, the few lines the unit tests use.

const fs = require('node:fs');
const { performance } = require('node:perf_hooks');
const { FakeAnchor, fakeEvent, loadReadyPage } = require('../tests/js/sandbox');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

const LINKS = 10000;
const rounds = Number(option('--rounds', '5'));
const tablePath = option('--table', '');
const embedded = tablePath ? { public_suffixes: fs.readFileSync(tablePath, 'utf8') } : {};

const HOSTS = [
  'app.example.co.uk', 'docs.example.co.uk', 'rival.co.uk', 'jobs.example.com.au', 'example.net',
  'a.b.c.example.org', 'me.github.io', 'accounts.google.com', '127.0.0.1:8080', 'xn--80ak6aa92e.xn--p1ai',
];
const PATHS = ['/jobs/1', '/files/cv.pdf', '/photo.png', '/login', '/apply?id=7', '/'];

function linkEvents() {
  const events = [];
  for (let i = 0; i < LINKS; i += 1) {
    const href = `https://${HOSTS[i % HOSTS.length]}${PATHS[i % PATHS.length]}?n=${i}`;
    const link = Object.assign(new FakeAnchor(), { href, target: i % 7 === 0 ? '_blank' : '', isConnected: true });
    // The nearest link a few elements above the click target.
    const target = { closest: (selector) => (selector === 'a' ? link : null) };
    events.push(() => fakeEvent({ target }));
  }
  return events;
}

function routedPage() {
  const location = new URL('https://app.example.co.uk/jobs');
  const bridge = { calls: 0 };
  const ready = loadReadyPage({
    scripts: ['page_events.js', 'sign_in.js'],
    location,
    embedded,
    seloConfig: {},
    open: () => ({}),
  });
  // Opening and downloading are counted, not performed: only the decision is timed.
  ready.shell.openExternal = () => {
    bridge.calls += 1;
    return Promise.resolve();
  };
  ready.shell.invoke = () => {
    bridge.calls += 1;
    return Promise.resolve();
  };
  ready.page.console.log = () => {};
  return { ...ready, bridge };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeClicks(fire, events) {
  const perClick = [];
  for (const makeEvent of events) {
    const event = makeEvent();
    const start = performance.now();
    fire(event);
    perClick.push(performance.now() - start);
  }
  return perClick;
}

const events = linkEvents();
const ours = [];
const baseline = [];
let firstClick = 0;
for (let round = 0; round < rounds; round += 1) {
  const { document, bridge } = routedPage();
  const routed = timeClicks((event) => document.fire('click', event), events);
  if (round === 0) firstClick = routed[0];
  ours.push(...routed.slice(1));
  let addresses = 0;
  const bare = (event) => {
    const link = event.target.closest('a');
    if (link && link.href) addresses += 1;
  };
  baseline.push(...timeClicks(bare, events).slice(1));
  if (round === 0) console.log(`round 1: ${bridge.calls} of ${LINKS} clicks opened outside or downloaded; baseline saw ${addresses} links`);
}

const us = (ms) => `${(ms * 1000).toFixed(2)} µs`;
const p99 = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.99)];
console.log(`table: ${tablePath || 'the unit tests\' lines'}; ${rounds} rounds of ${LINKS} link clicks`);
console.log(`first click of a page (splits the rules of its top-level labels): ${us(firstClick)}`);
console.log(`click listener, median / p99 / max: ${us(median(ours))} / ${us(p99(ours))} / ${us(Math.max(...ours))}`);
console.log(`clicks over 1 ms: ${ours.filter((ms) => ms > 1).length} of ${ours.length} (garbage collection and other load show up here)`);
console.log(`baseline (find the link, read its address): ${us(median(baseline))} / ${us(p99(baseline))}`);
console.log(`ratio of medians: ${(median(ours) / median(baseline)).toFixed(1)}x`);
