#!/usr/bin/env zsh
# zsh_completion.zsh SCRIPT CASES: the zsh completion of velline offers what
# completion.sh says the bash one offers, for the same CASES. compadd and
# _files stand in for zsh's own: they note what is offered, filtered by the
# word being completed as zsh filters it.
setopt extendedglob  # as zsh sets it for completion functions
compadd() { shift; offered=(${(M)@:#${PREFIX}*}) }
_files() { offered=(${PREFIX}*(N)) }
eval "$(sed '$d' $1)"  # the function, without the call that ends the script
cases=${2:A}
failures=0
cd "$(mktemp -d)" && touch capture.raw
while read -r line; do
  words=(${=line%% -- *})
  CURRENT=${#words} PREFIX=${words[-1]} offered=()
  _velline
  if [[ "${offered[*]}" != "${line#* -- }" ]]; then
    print -u2 "FAILED: ${words[*]}: offered '${offered[*]}', expected '${line#* -- }'"
    ((failures++))
  fi
done <$cases
((failures == 0))
