#!/bin/sh
# The hand-written manual page against the program it describes: man reads it
# without a warning, it names every option that --help lists, and its version
# is the program's.
#   check_manual.sh MOXYL PAGE
set -eu
moxyl=$1
page=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot read $page"
[ -z "$warnings" ] || fail "man warns about $page: $warnings"

# Each long option of --help, as the page writes it (\-\-name).
options=$("$moxyl" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "--help lists no options"
for option in $options; do
  escaped=$(printf '%s' "$option" | sed 's/-/\\-/g')
  grep -qF -- "$escaped" "$page" || fail "the page does not describe $option"
done

version=$("$moxyl" --version | head -n 1 | grep -o '[0-9][0-9.]*$')
grep -q "^\.TH MOXYL \"6\" \"[^\"]*\" \"moxyl $version\"" "$page" ||
  fail "the page's title does not give version $version"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the manual page describes every option of moxyl $version"
