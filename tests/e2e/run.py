"""Runs the tests named on the command line as `python3 -m unittest -v` does, and ends with
SKIPPED when none failed and any was skipped: ctest then reports the test as skipped, not as
passed (tests/e2e/CMakeLists.txt gives it as the tests' SKIP_RETURN_CODE)."""
import sys
import unittest

SKIPPED = 77

result = unittest.main(module=None, argv=[sys.argv[0], "-v", *sys.argv[1:]], exit=False).result
if not result.wasSuccessful():
    sys.exit(1)
sys.exit(SKIPPED if result.skipped else 0)
