#!/usr/bin/env bash
# Compiler launcher of GCC's check build (scripts/test): compile-gate.sh <compiler> <arguments>...
#
# scripts/test runs that build with one job per core from the start of the tests, and this gate
# lets only some of its compiles run while the tests do: BREVAN_COMPILE_TOKENS names a pipe that
# holds one token per compile allowed at once. A compile takes one (waiting, asleep, while there is
# none) and gives it back when it ends; when the tests end, scripts/test puts in a token for every
# job, and every compile runs. A compile that started keeps going: none is stopped and compiled
# again. Without BREVAN_COMPILE_TOKENS (a build by hand) the compiler just runs.
set -u
tokens="${BREVAN_COMPILE_TOKENS:-}"
if [ -z "$tokens" ] || [ ! -p "$tokens" ]; then
    exec "$@"
fi
# Read and written through one descriptor open both ways, which never waits for the other end.
exec 9<>"$tokens"
token=
IFS= read -r -n 1 token <&9 || true
"$@"
status=$?
[ -n "$token" ] && printf '%s' "$token" >&9
exit "$status"
