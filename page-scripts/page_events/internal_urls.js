// Which addresses belong to the site and stay in the window: those that the
// configured pattern matches, or else those of the page's own registrable domain.
(() => {
  'use strict';

  const selo = window.__selo;
  const { parseUrl } = selo.common;
  const { registrableDomain } = selo.publicSuffixes;

  // The program matches the configured pattern (RE2, in time linear in the
  // address, where a backtracking RegExp could take minutes and freeze the page)
  // and answers a prompt of this text and the address at once: the engine waits
  // for the answer, so a click is decided while it is still dispatched. Taken
  // before any page script runs, so that a page cannot swap it.
  // The program's side is src/shell/gtk/web/internal_url_answers.cpp.
  const QUESTION = 'selo-internal-url:';
  const askProgram = window.prompt;
  let hasPattern = false;

  // true or false as the pattern says; undefined where it does not decide (no
  // pattern, one the program refused, an address longer than it takes).
  function patternVerdict(url) {
    if (!hasPattern || typeof askProgram !== 'function') return undefined;
    const answer = Reflect.apply(askProgram, window, [QUESTION + url]);
    if (answer === 'internal') return true;
    if (answer === 'external') return false;
    return undefined;
  }

  function isSameDomain(url) {
    const parsed = parseUrl(url);
    if (!parsed) return false;
    const pageHost = window.location.hostname;
    if (parsed.hostname === pageHost) return true;
    if (parsed.hostname === '' || pageHost === '') return false;
    return registrableDomain(parsed.hostname) === registrableDomain(pageHost);
  }

  function isInternalUrl(url) {
    const verdict = patternVerdict(url);
    return verdict === undefined ? isSameDomain(url) : verdict;
  }

  document.addEventListener('DOMContentLoaded', () => {
    const source = (window.seloConfig || {}).internal_url_regex;
    hasPattern = typeof source === 'string' && source !== '';
  });

  selo.addPart('internalUrls', { isInternalUrl });
})();
