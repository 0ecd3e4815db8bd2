// Registrable domains, found in the public suffix list.
(() => {
  'use strict';

  const selo = window.__selo;

  // The public suffix list as a table of lines "TLD:RULE,RULE,...", each RULE a
  // rule without its final ".TLD"; spliced in when the program is built. Inside a
  // function, so that the engine only skips over it while the document starts.
  function publicSuffixTable() {
    return '@embedded:public_suffixes';
  }
  const suffixRulesByTld = new Map();
  const IPV4_HOST = /^\d+\.\d+\.\d+\.\d+$/;

  // Only the rules of the top-level labels that the page meets are split out.
  function suffixRulesOf(tld) {
    if (!suffixRulesByTld.has(tld)) {
      const table = `\n${publicSuffixTable()}`;
      const start = table.indexOf(`\n${tld}:`);
      const end = table.indexOf('\n', start + 1);
      const line = start < 0 ? '' : table.slice(start + tld.length + 2, end < 0 ? undefined : end);
      suffixRulesByTld.set(tld, new Set(line ? line.split(',') : []));
    }
    return suffixRulesByTld.get(tld);
  }

  // The public suffix plus one label (docs.example.co.uk gives example.co.uk).
  // IP addresses, single-label hosts and hosts that are themselves a public
  // suffix stand for themselves.
  function registrableDomain(hostname) {
    const host = hostname.endsWith('.') ? hostname.slice(0, -1) : hostname;
    if (!host.includes('.') || host.startsWith('[') || IPV4_HOST.test(host)) return host;
    const labels = host.split('.');
    const last = labels.length - 1;
    const rules = suffixRulesOf(labels[last]);
    let suffixLength = 1;
    for (let length = 2; length <= labels.length; length += 1) {
      const rule = labels.slice(labels.length - length, last).join('.');
      if (rules.has(`!${rule}`)) {
        suffixLength = length - 1;
        break;
      }
      const wildcard = ['*', ...labels.slice(labels.length - length + 1, last)].join('.');
      if (rules.has(rule) || rules.has(wildcard)) suffixLength = length;
    }
    return suffixLength >= labels.length ? host : labels.slice(labels.length - suffixLength - 1).join('.');
  }

  selo.addPart('publicSuffixes', { registrableDomain });
})();
