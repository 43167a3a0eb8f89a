#!/usr/bin/env bash
# readme_sessions.sh VELLINE PAGE [TSHARK [DIR]]: replays the sessions of
# PAGE (the README or a page of doc/), its ```console blocks, from DIR
# (default the directory it stands in), as a reader would after building.
# Each line "$ COMMAND" runs in one shell for the whole file (so `echo $?`
# tells the status of the command before it), with `velline` being VELLINE
# and `tshark` TSHARK; what it prints, standard output and standard error
# together, must be the lines below it up to the next command or the end of
# the block. A block right after the line "<!-- tshark session -->" is
# replayed only when TSHARK is given (not empty).
set -uo pipefail
VELLINE=$1 readme=$(realpath "$2") TSHARK=${3:-}
velline() { "$VELLINE" "$@"; }
tshark() { "$TSHARK" "$@"; }
cd "${4:-$(dirname "$readme")}" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0 commands=0 status=0 command="" expected=""
# Runs the command read last and compares its output with the lines below it.
replay() {
  [ -n "$command" ] || return 0
  commands=$((commands + 1))
  printf '%s' "$expected" >"$work/expected"
  (exit "$status")
  eval "$command" >"$work/actual" 2>&1 </dev/null
  status=$?
  if ! diff -u --label "$(basename "$readme"): \$ $command" --label "what it printed" \
      "$work/expected" "$work/actual"; then
    failures=$((failures + 1))
  fi
  command=""
}

in_block=0 skipped=0 tshark_next=0 skipped_blocks=0
while IFS= read -r -u 3 line; do
  if ((!in_block)); then
    if [ "$line" = '```console' ]; then
      in_block=1 expected="" skipped=$((tshark_next && ${#TSHARK} == 0))
      skipped_blocks=$((skipped_blocks + skipped))
    fi
    [ "$line" = '<!-- tshark session -->' ] && tshark_next=1 || tshark_next=0
    continue
  fi
  if ((skipped)); then
    [ "$line" = '```' ] && in_block=0
    continue
  fi
  if [ "$line" = '```' ]; then
    replay
    in_block=0
  elif [[ $line == '$ '* ]]; then
    replay
    command=${line#\$ } expected=""
  else
    expected+=$line$'\n'
  fi
done 3<"$readme"

if ((commands == 0 && skipped_blocks == 0)); then
  echo "FAILED: no session in $readme" >&2
  exit 1
fi
# A page of tshark sessions only, in a build without the plugin.
((commands > 0)) || { echo "$readme: every session needs tshark and the plugin; none replayed"; exit 0; }
((failures == 0)) || { echo "FAILED: $failures of $commands commands" >&2; exit 1; }
