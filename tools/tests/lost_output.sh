#!/usr/bin/env bash
# lost_output.sh VELLINE MODE ARGS...: runs `VELLINE ARGS...` with its output
# lost and checks how it ends.
#   full    standard output on /dev/full: the one error line, status 2
#   closed  standard output closed: the same with its own reason
#   pipe    into a pipe whose reader has gone: nothing on standard error,
#           death by SIGPIPE (status 141)
# The library's warnings (lines "WARNING: ...", such as the sanitizer's)
# are left out of the check. Run from the source tree. Arguments may name $BIG, a hexadecimal capture of
# 3000 quote inserts that the script writes, long enough to fill a pipe, and
# $ROWS, 3000 copies of the page rows of tools/tests/inputs/rows.txt.
set -uo pipefail
velline=$1 mode=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
BIG=$work/big.hex
for ((i = 0; i < 30; ++i)); do cat examples/inserts/quote.hex; done >"$work/30.hex"
for ((i = 0; i < 50; ++i)); do cat "$work/30.hex"; done >"$BIG"
args=()
ROWS=$work/rows.txt
for ((i = 0; i < 3000; ++i)); do cat tools/tests/inputs/rows.txt; done >"$ROWS"
for arg in "$@"; do arg=${arg//\$BIG/$BIG}; args+=("${arg//\$ROWS/$ROWS}"); done

fail() { echo "FAILED: $*" >&2; exit 1; }
# Standard error without the library's warnings.
errors() { grep -v '^WARNING: ' "$work/err"; }
case $mode in
  full)
    "$velline" "${args[@]}" >/dev/full 2>"$work/err"
    status=$? reason="No space left on device" ;;
  closed)
    "$velline" "${args[@]}" >&- 2>"$work/err"
    status=$? reason="Bad file descriptor" ;;
  pipe)
    "$velline" "${args[@]}" 2>"$work/err" | head -c 1 >/dev/null
    status=${PIPESTATUS[0]}
    [ "$status" -eq 141 ] || fail "status $status, expected 141"
    [ -z "$(errors)" ] || fail "standard error: $(errors)"
    exit 0 ;;
  *) fail "unknown mode $mode" ;;
esac
[ "$status" -eq 2 ] || fail "status $status, expected 2"
expected="velline: cannot write the output: $reason"
[ "$(errors)" = "$expected" ] || fail "standard error: $(errors)"
