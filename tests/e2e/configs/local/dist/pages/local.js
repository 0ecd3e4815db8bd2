// Shows the tests, through the page driver, that the program's own script files are served too.
window.localScriptLoaded = true;
