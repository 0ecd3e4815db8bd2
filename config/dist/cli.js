// Command-line helper shipped with the front-end files; not loaded by the configured window.
console.log("Harlune front-end files");
