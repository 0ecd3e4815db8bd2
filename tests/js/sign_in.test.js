'use strict';
// Recognition of identity providers' sign-in pages and of sign-in popups.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPageScript } = require('./sandbox');

const page = loadPageScript('sign_in.js', {});

test('sign-in URLs are found in the host, the path or the whole address, in any case', () => {
  const cases = [
    ['https://accounts.google.com/o/oauth2/v2/auth?client_id=1', true],
    ['https://accounts.google.co.jp/ServiceLogin', true],
    ['https://login.microsoftonline.com/common/oauth2/v2.0/authorize', true],
    ['https://github.com/login/oauth/authorize?client_id=1', true],
    ['https://www.facebook.com/v19.0/dialog/oauth', true],
    ['https://api.twitter.com/oauth/authenticate', true],
    ['https://appleid.apple.com/auth/authorize', true],
    ['https://idp.example.net/OAuth/start', true],
    ['https://jobs.example/auth/callback', true],
    ['https://jobs.example/SignIn?next=/', true],
    ['https://jobs.example/login', true],
    ['/login', true],
    ['//sso.example.net/o/oauth2/token', true],
    ['https://jobs.example/jobs?redirect=/login', true],
    ['https://jobs.example/jobs/42', false],
    ['https://jobs.example/author/9', false],
    ['https://github.com/logout', false],
    ['https://accounts.google', false],
    ['http://[bad/login', false],
  ];
  for (const [url, expected] of cases) assert.equal(page.isAuthLink(url), expected, url);
});

test('a match is logged with the address as given; a resolved base is used for relative addresses', () => {
  const logged = loadPageScript('sign_in.js', {});
  assert.equal(logged.matchesAuthUrl('next/signin', 'https://jobs.example/a/'), true);
  assert.equal(logged.matchesAuthUrl('next', 'https://jobs.example/signin/'), true);
  assert.equal(logged.matchesAuthUrl('x', 'not a base'), false);
  assert.equal(logged.matchesAuthUrl({ toString() { throw new Error('hostile'); } }), false);
  assert.deepEqual(logged.console.logs, [
    ['[Selo] OAuth URL detected:', 'next/signin'],
    ['[Selo] OAuth URL detected:', 'next'],
  ]);
});

test('sign-in popups are recognised by their exact window name or by their address', () => {
  const names = ['AppleAuthentication', 'oauth2', 'oauth', 'google-auth', 'auth-popup', 'signin', 'login'];
  for (const name of names) assert.equal(page.isAuthPopup('https://jobs.example/jobs', name), true, name);
  for (const name of ['Login', 'OAUTH', 'signin ', '', undefined, 'preview']) {
    assert.equal(page.isAuthPopup('https://jobs.example/jobs', name), false, String(name));
  }
  assert.equal(page.isAuthPopup('https://appleid.apple.com/auth/authorize', 'preview'), true);
});
