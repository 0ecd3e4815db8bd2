// Reports what a page of the program's own content sees, to the fixture server.
window.addEventListener("load", async () => {
  let fullscreen;
  try {
    fullscreen = {ok: true, value: await window.__SHELL__.currentWindow().isFullscreen()};
  } catch (error) {
    fullscreen = {ok: false, value: String(error)};
  }
  await fetch("http://127.0.0.1:18653/report", {method: "POST", body: JSON.stringify({
    page: "local", href: location.href, scriptLoaded: true, fullscreen,
    hasConfig: typeof window.seloConfig === "object",
  })});
});
