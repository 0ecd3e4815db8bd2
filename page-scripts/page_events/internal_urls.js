// Which addresses belong to the site and stay in the window: those that the
// configured pattern matches, or else those of the page's own registrable domain.
(() => {
  'use strict';

  const selo = window.__selo;
  const { parseUrl } = selo.common;
  const { registrableDomain } = selo.publicSuffixes;
  let internalUrlPattern = null;

  // A repetition of a group that itself repeats or alternates ((a+)+, (a|aa)*,
  // (.*x){9}) can take exponential time on a long address and freeze the page
  // at a click, so such a pattern is refused once, when the page is set up.
  function hasNestedRepetition(source) {
    const openGroups = [];
    let previous = { repeats: false };
    for (let i = 0; i < source.length; i += 1) {
      const character = source[i];
      const quantifier = /^(?:[*+?]|\{\d+(?:,\d*)?\})/.exec(source.slice(i, i + 24));
      if (character === '\\') {
        i += 1;
        previous = { repeats: false };
      } else if (character === '[') {
        for (i += 1; i < source.length && source[i] !== ']'; i += 1) if (source[i] === '\\') i += 1;
        previous = { repeats: false };
      } else if (character === '(') {
        openGroups.push({ repeats: false });
        const prefix = /^\?(?:[:=!]|<[=!]|<[^>]*>)?/.exec(source.slice(i + 1));
        if (prefix) i += prefix[0].length;
      } else if (character === ')') {
        previous = openGroups.pop() || { repeats: false };
        if (previous.repeats && openGroups.length > 0) openGroups[openGroups.length - 1].repeats = true;
      } else if (character === '|') {
        if (openGroups.length > 0) openGroups[openGroups.length - 1].repeats = true;
      } else if (quantifier) {
        if (previous.repeats && quantifier[0] !== '?') return true;
        if (openGroups.length > 0) openGroups[openGroups.length - 1].repeats = true;
        i += quantifier[0].length - 1;
        if (source[i + 1] === '?') i += 1;
        previous = { repeats: false };
      } else {
        previous = { repeats: false };
      }
    }
    return false;
  }

  // Addresses longer than this are not run through the pattern (a data URL can
  // be megabytes, and even an innocent pattern may take quadratic time); the
  // domain rule decides them.
  const MAX_PATTERN_INPUT_LENGTH = 2048;

  // Empty means no pattern. A pattern that does not compile, or that could
  // freeze the page, leaves the page without one.
  function compileInternalUrlPattern(source) {
    if (typeof source !== 'string' || source === '') return null;
    try {
      const pattern = new RegExp(source);
      if (hasNestedRepetition(source)) {
        throw new SyntaxError(`nested repetition can take exponential time: ${source}`);
      }
      return pattern;
    } catch (error) {
      console.error('[Selo] Invalid internal_url_regex pattern:', error);
      return null;
    }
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
    if (internalUrlPattern && url.length <= MAX_PATTERN_INPUT_LENGTH) {
      try {
        return internalUrlPattern.test(url);
      } catch (error) {
        console.error('[Selo] Error testing internal_url_regex:', error);
      }
    }
    return isSameDomain(url);
  }

  document.addEventListener('DOMContentLoaded', () => {
    internalUrlPattern = compileInternalUrlPattern((window.seloConfig || {}).internal_url_regex);
  });

  selo.internalUrls = { isInternalUrl };
})();
