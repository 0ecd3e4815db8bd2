"""Harness of the end-to-end tests: a headless session, the fixture site, the program, the page
driver, one way to wait, and stand-in desktop services. tests/e2e/README.md says how to use it."""
