#!/bin/sh
# A hand-written manual page against the program it describes: man reads it
# without a warning, it names every option that --help lists (and each
# subcommand's --help), and its version is the program's when it has one.
#   check_manual.sh PROGRAM PAGE [SUBCOMMAND ...]
set -eu
program=$1
page=$2
shift 2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot read $page"
[ -z "$warnings" ] || fail "man warns about $page: $warnings"

# Each long option of --help, as the page writes it (\-\-name).
options=$({
  "$program" --help
  for sub in "$@"; do "$program" "$sub" --help; done
} | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "--help lists no options"
for option in $options; do
  escaped=$(printf '%s' "$option" | sed 's/-/\\-/g')
  grep -qF -- "$escaped" "$page" || fail "the page does not describe $option"
done

name=$(basename "$program")
if "$program" --version >/dev/null 2>&1; then
  version=$("$program" --version | head -n 1 | grep -o '[0-9][0-9.]*$')
  grep -q "^\.TH [A-Z-]* \"[0-9]\" \"[^\"]*\" \"$name $version\"" "$page" ||
    fail "the page's title does not give version $version"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the manual page describes every option of $name${version:+ $version}"
