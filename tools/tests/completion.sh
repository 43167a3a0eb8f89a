#!/usr/bin/env bash
# completion.sh BASH_SCRIPT CASES: the bash completion of velline offers,
# for each line "WORDS... -- EXPECTED..." of CASES, EXPECTED when the last
# of WORDS is completed: the subcommands after velline (a global option and
# its value before them included), a subcommand's options after it (-j only
# where it reads on several threads), and file names for its inputs.
set -uo pipefail
source "$1"
cases=$(realpath "$2")
failures=0
cd "$(mktemp -d)" && touch capture.raw
while read -r line; do
  read -ra words <<<"${line%% -- *}"
  expected=${line#* -- }
  COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1)) COMPREPLY=()
  _velline
  if [ "${COMPREPLY[*]}" != "$expected" ]; then
    echo "FAILED: ${words[*]}: offered '${COMPREPLY[*]}', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
done <"$cases"
((failures == 0))
