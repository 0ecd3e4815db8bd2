'use strict';
// Recognition of identity providers' sign-in pages and of sign-in popups.

const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPageScript } = require('./sandbox');

// The registrable domains come from page_events.js, which runs first in the program.
const signInPage = () => loadPageScript(['page_events.js', 'sign_in.js']);
const { signIn } = signInPage().__selo;

test('sign-in URLs are found by the host of a provider or by the path, in any case', () => {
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
    ['https://jobs.example/jobs/42', false],
    // Only the host and the path count: a foreign page that mentions a sign-in path elsewhere,
    // or whose host merely contains a provider's name, is no sign-in page.
    ['https://other.example/x?next=/login', false],
    ['https://jobs.example/jobs?redirect=/login', false],
    ['https://other.example/x#/auth/', false],
    ['https://other.example/#/signin', false],
    ['https://signin.other.example/', false],
    ['https://servicelogin.other.example/', false],
    ['https://accounts.google.com.other.example/', false],
    ['https://accounts.google.other.example/', false],
    ['https://other.example/accounts.google.com/', false],
    ['https://login.microsoftonline.com.other.example/', false],
    ['https://appleid.apple.com.other.example/', false],
    ['https://x.accounts.google.com/', false],
    ['https://accounts.google.github.io/', false],
    ['https://other.example/facebook.com/x/dialog', false],
    ['https://ACCOUNTS.GOOGLE.COM./', true],
    ['https://accounts.google.com.au/signin/v2', true],
    ['mailto:login@jobs.example?subject=/login', false],
    ['https://jobs.example/author/9', false],
    ['https://github.com/logout', false],
    ['https://accounts.google', false],
    ['http://[bad/login', false],
  ];
  for (const [url, expected] of cases) assert.equal(signIn.isAuthLink(url), expected, url);
});

test('a match is logged with the address as given; a resolved base is used for relative addresses', () => {
  const logged = signInPage();
  const { matchesAuthUrl } = logged.__selo.signIn;
  assert.equal(matchesAuthUrl('next/signin', 'https://jobs.example/a/'), true);
  assert.equal(matchesAuthUrl('next', 'https://jobs.example/signin/'), true);
  assert.equal(matchesAuthUrl('x', 'not a base'), false);
  assert.equal(matchesAuthUrl({ toString() { throw new Error('hostile'); } }), false);
  assert.deepEqual(logged.console.logs, [
    ['[Selo] OAuth URL detected:', 'next/signin'],
    ['[Selo] OAuth URL detected:', 'next'],
  ]);
});

test('sign-in popups are recognised by their exact window name or by their address', () => {
  const names = ['AppleAuthentication', 'oauth2', 'oauth', 'google-auth', 'auth-popup', 'signin', 'login'];
  for (const name of names) assert.equal(signIn.isAuthPopup('https://jobs.example/jobs', name), true, name);
  for (const name of ['Login', 'OAUTH', 'signin ', '', undefined, 'preview']) {
    assert.equal(signIn.isAuthPopup('https://jobs.example/jobs', name), false, String(name));
  }
  assert.equal(signIn.isAuthPopup('https://appleid.apple.com/auth/authorize', 'preview'), true);
});
