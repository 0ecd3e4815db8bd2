// The program's page for a page that failed to load: fills in the texts the program chose for the
// failure and loads the failed address again from its button.
(() => {
  'use strict';

  const failure = JSON.parse(document.getElementById('failure').textContent);
  document.documentElement.lang = failure.lang;
  document.title = failure.headline;
  for (const id of ['headline', 'detail', 'address']) {
    document.getElementById(id).textContent = failure[id];
  }
  document.getElementById('address-label').textContent = failure.addressLabel;

  const retry = document.getElementById('retry');
  retry.textContent = failure.retry;
  // The page stands in for the failed one at its address, so reloading asks for that page anew,
  // in its place in the history, however often it fails. (Going to the address instead could be
  // answered from the cache with a stale copy.)
  retry.addEventListener('click', () => location.reload());
  retry.focus();
})();
