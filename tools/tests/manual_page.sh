#!/usr/bin/env bash
# manual_page.sh VELLINE PAGE: checks that the manual page PAGE, which the
# build made from VELLINE's help, is a page of this version that describes
# every subcommand and every option of its own that `VELLINE --help` lists,
# and the exit statuses.
set -uo pipefail
velline=$1 page=$2
fail() { echo "FAILED: $*" >&2; exit 1; }

[ -s "$page" ] || fail "no manual page at $page"
version=$("$velline" --version) || fail "velline --version failed"
version=${version%%$'\n'*}  # the first line, which help2man reads
grep -q "^\.TH VELLINE \"1\" .*\"$version\"" "$page" || fail "the page is not that of $version"
grep -qx '\.SH "EXIT STATUS"' "$page" || fail "no EXIT STATUS section"

# The subcommands: the first word of each line of the Subcommands list.
commands=$("$velline" --help | sed -n '/^Subcommands:$/,/^$/s/^  \([a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "velline --help lists no subcommands"
# The page writes each hyphen of a name as \-: read it as the help wrote it.
text=$(sed 's/\\-/-/g' "$page")
for command in $commands; do
  grep -qx "$command:" <<<"$text" || fail "no paragraph for $command"
  grep -q "^Usage: velline $command " <<<"$text" || fail "no usage line for $command"
done

# The tool's own options: the long names of the Options list, which offers
# the completion scripts too.
options=$("$velline" --help | sed -n '/^Options:$/,/^$/p' | grep -o -- '--[a-z-]*')
grep -qx -- --completion <<<"$options" || fail "velline --help does not list --completion"
for option in $options; do
  grep -q -- "$option" <<<"$text" || fail "the page does not name $option"
done
