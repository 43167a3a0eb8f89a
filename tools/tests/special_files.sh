#!/usr/bin/env bash
# special_files.sh VELLINE: a FIFO or a device in place of appendix_a or
# appendix_p is refused at once with a clear error, never waited for or read
# without end. Run from the source tree.
set -u
velline=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS PATTERN ARGS...: velline ARGS ends within 10 s with
# STATUS and PATTERN on standard error.
expect() {
  local name=$1 status=$2 pattern=$3
  shift 3
  timeout 10 "$velline" "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  if [[ $got != "$status" ]] || ! grep -q -- "$pattern" "$work/err"; then
    echo "$name: status $got (expected $status), standard error:"
    cat "$work/err"
    failures=$((failures + 1))
  fi
}

for kind in fifo device; do
  for file in appendix_a appendix_p; do
    dir=$work/$kind-$file
    mkdir "$dir"
    cp examples/marketdata/appendix_a examples/marketdata/appendix_p "$dir/"
    rm "$dir/$file"
    if [[ $kind == fifo ]]; then mkfifo "$dir/$file"; else ln -s /dev/zero "$dir/$file"; fi
    if [[ $file == appendix_a ]]; then command=(field BID); else command=(partial); fi
    expect "$kind as $file: ${command[0]}" 2 "$dir/$file: cannot open .*: not a regular file" \
      --dir "$dir" "${command[@]}"
    expect "$kind as $file: lint" 2 "$dir/$file: cannot open" lint --dir "$dir"
  done
done
exit $((failures != 0))
