#!/usr/bin/env bash
# Kills a process that sells and undoes at random moments, finishing its journal after each kill,
# until the given number of sales and undos (default 1000) have been started; prints how the
# interrupted sales ended. Not run by CI. Needs a build with the tests (make test builds one).
set -euo pipefail
cd "$(dirname "$0")/.."
test_program=build/tests/SaleJournalTest
if [[ ! -x $test_program ]]; then
  echo "Build the tests first (make test)." >&2
  exit 1
fi
QT_QPA_PLATFORM=offscreen "$test_program" --soak "${1:-1000}"
