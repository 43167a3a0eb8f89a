#!/usr/bin/env bash
# completion.sh BASH_SCRIPT: the bash completion of velline offers the
# subcommands after velline (a global option and its value before them
# included), a subcommand's options after it (-j only where it reads on
# several threads), and file names for its inputs.
set -uo pipefail
source "$1"
failures=0
# expect WORDS... -- EXPECTED...: completing the last of WORDS offers EXPECTED.
expect() {
  local words=() expected=()
  while [ "$1" != -- ]; do words+=("$1"); shift; done
  shift
  expected=("$@")
  COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1)) COMPREPLY=()
  _velline
  if [ "${COMPREPLY[*]}" != "${expected[*]}" ]; then
    echo "FAILED: ${words[*]}: offered '${COMPREPLY[*]}', expected '${expected[*]}'" >&2
    failures=$((failures + 1))
  fi
}
cd "$(mktemp -d)" && touch capture.raw
expect velline ch -- check
expect velline --dir examples/marketdata st -- stats
expect velline help de -- decode
expect velline decode --rec -- --record
expect velline check -q --j -- --json --jobs
expect velline records --j -- --json
expect velline check cap -- capture.raw
((failures == 0))
