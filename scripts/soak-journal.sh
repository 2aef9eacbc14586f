#!/usr/bin/env bash
# Runs a process that sells, undoes, re-dates sales and re-dates days and deletes months as the
# Sales window does, killed inside an operation at a random step, safe write, rename, removal,
# fsync or commit, or at a random moment, and finishes what it left as the start-up does, until
# the given number of operations (default 300) have been started; checks after each kill that the
# records, the stock and every day's and month's totals (units, net profit, taxes) agree (once
# days were moved, each month's days together; once days were moved into other months, each month
# with its days and all days with the records; a deleted month is not compared), that nothing
# hidden, made empty or misnamed is left behind, and prints how the cut operations ended. Not run
# by CI. Needs a build with the tests (make test).
#
#   scripts/soak-journal.sh [operations] [mode]
#
# Modes: kill (one copy), second (another copy sells at the same time), failing (one safe write,
# rename, removal, fsync or commit fails in each run), unread (one read of the start's finishing,
# of a file or of the item database, fails with an input/output error; the start after it
# finishes), ended (the list of ended journals ".journal/.ended" is damaged before a journal is
# put back), full (the disk nearly full: a small tmpfs, so it needs root), all.
set -euo pipefail
cd "$(dirname "$0")/.."
test_program=$PWD/build/tests/SaleJournalTest
if [[ ! -x $test_program ]]; then
  echo "Build the tests first (make test)." >&2
  exit 1
fi
operations=${1:-300}
mode=${2:-all}

run() {
  QT_QPA_PLATFORM=offscreen "$test_program" --soak "$operations" "$1"
}

full() {
  local disk
  disk=$(mktemp -d)
  mount -t tmpfs -o size=4m tmpfs "$disk"
  trap 'umount "$disk"; rmdir "$disk"' RETURN
  TMPDIR=$disk run full
}

case $mode in
  kill | second | failing | unread | ended) run "$mode" ;;
  full) full ;;
  all)
    status=0
    for each in kill second failing unread ended; do run "$each" || status=1; done
    full || status=1
    exit $status
    ;;
  *)
    echo "Unknown mode $mode." >&2
    exit 2
    ;;
esac
