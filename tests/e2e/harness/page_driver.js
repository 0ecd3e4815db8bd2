// Lets a test run script in this page. Served by PageDriver as /driver.js. Once the page has
// loaded it announces itself, then asks the fixture for script to run, runs each as the body of an
// async function and posts the outcome back. Every load has an id of its own, so that script meant
// for one page is never picked up by the page that is leaving. It talks to the site it was loaded
// from, so that pages of other origins (the program's own pages) can load it too.
(() => {
  const loadId = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  const site = new URL(document.currentScript.src).origin;
  const AsyncFunction = (async () => {}).constructor;
  const post = (path, value) => fetch(site + path, { method: 'POST', body: JSON.stringify(value) });
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  async function nextScript() {
    for (;;) {
      try {
        const response = await fetch(`${site}/driver/next?load=${loadId}`, { cache: 'no-store' });
        if (response.status === 200) return await response.json();
      } catch {
        await pause(200);
      }
    }
  }

  async function serve() {
    for (;;) {
      const { id, code } = await nextScript();
      let outcome;
      try {
        outcome = { id, value: await new AsyncFunction(code)() };
      } catch (error) {
        outcome = { id, error: String((error && error.stack) ? `${error}\n${error.stack}` : error) };
      }
      try {
        await post('/driver/result', outcome);
      } catch {
        // The page is leaving; the test sees no answer.
      }
    }
  }

  window.addEventListener('load', () => {
    post('/driver/ready', { load: loadId, href: location.href }).then(serve, serve);
  });
})();
