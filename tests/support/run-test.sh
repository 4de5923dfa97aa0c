#!/usr/bin/env bash
# Runs one test class: run-test.sh <test binary> <class>.
#
# With AddressSanitizer, LeakSanitizer looks for leaks as the process exits, from a tracer thread
# that stops every other thread. On this toolchain that tracer now and then crashes on its own
# ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error") after every test has
# passed and main has returned 0. Such a run tells nothing about our code, so the class runs once
# more; any other failure, or the tracer's fault twice in a row, fails the test.
set -u
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

if [ "$status" -ne 0 ] \
    && grep -q '^Tracer caught signal' "$log" \
    && grep -q 'LeakSanitizer has encountered a fatal error' "$log" \
    && grep -Eq '^[0-9]+ test classes, 0 failed$' "$log"; then
    echo "run-test: the leak checker's tracer crashed after every test passed; running $2 again."
    "$@"
    status=$?
fi
exit "$status"
