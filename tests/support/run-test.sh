#!/usr/bin/env bash
# Runs one test class: run-test.sh <test binary> <class>.
#
# With AddressSanitizer, LeakSanitizer looks for leaks as the process exits, from a tracer thread
# that stops every other thread. On this toolchain that tracer now and then crashes on its own
# ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error") after every test has
# passed and main has returned 0, more often on a loaded machine. Such a run tells nothing about our
# code, so the class runs again, up to twice; any other failure, or the tracer's fault three times
# in a row, fails the test. The class's own
# totals tell that every test passed: the binary's last line, written through the C library's
# buffer, may be lost when the leak checker ends the process.
#
# A class passes by running its cases, not by skipping them: one whose every case was skipped (a
# feature the machine lacks, rows not asked for) exits with 77, which ctest reports as skipped
# (SKIP_RETURN_CODE) and scripts/test fails on.
set -u
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

for again in 1 2; do
    if [ "$status" -ne 0 ] \
        && grep -q '^Tracer caught signal' "$log" \
        && grep -q 'LeakSanitizer has encountered a fatal error' "$log" \
        && grep -Eq '^([0-9]+ test classes, 0 failed|Totals: [0-9]+ passed, 0 failed, .*)$' "$log"; then
        echo "run-test: the leak checker's tracer crashed after every test passed; running $2 again ($again)."
        "$@" 2>&1 | tee "$log"
        status=${PIPESTATUS[0]}
    fi
done

# QtTest's totals of a class count its initTestCase and cleanupTestCase as passed.
if [ "$status" -eq 0 ] \
    && awk '/^Totals: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped,/ { if ($2 <= 2 && $6 > 0) all = 1 }
            END { exit all ? 0 : 1 }' "$log"; then
    echo "run-test: every case of $2 was skipped:"
    grep '^SKIP ' "$log" | sed -E 's/^SKIP +: [^ ]+ //' | sort | uniq -c
    exit 77
fi
exit "$status"
