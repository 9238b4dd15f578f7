#!/bin/sh
# The install scripts with a fake apt-get (and dpkg-query, sudo) first on PATH: they say
# one line a step and keep apt's output in a log; when apt-get fails they name the log
# and show its last lines, and the log holds all of it.
#   deps_test.sh SOURCE_DIR
set -eu
source=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/moxyl-deps.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

fake="$scratch/bin"
mkdir -p "$fake" "$scratch/tmp"
# Nothing is installed; sudo runs the command as it is.
printf '#!/bin/sh\nexit 1\n' >"$fake/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$fake/sudo"
# apt-get says what dpkg says, a line a package and more, and fails its install when
# APT_FAILS is set; each call is noted in calls.
cat >"$fake/apt-get" <<'FAKE'
#!/bin/sh
echo "$*" >>"$CALLS"
# Another install holds the lock for this script's first call, when APT_LOCKED is set.
if [ -n "${APT_LOCKED:-}" ] && [ ! -e "$APT_LOCKED" ]; then
  : >"$APT_LOCKED"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
if [ "$1" = update ]; then
  echo "Get:1 http://deb.debian.org/debian bookworm InRelease [151 kB]"
  echo "Reading package lists..."
  exit 0
fi
i=0
while [ $i -lt 60 ]; do
  i=$((i + 1))
  echo "Selecting previously unselected package pkg$i."
  echo "Preparing to unpack .../pkg$i.deb ..."
  echo "Unpacking pkg$i ..."
done
if [ -n "${APT_FAILS:-}" ]; then
  echo "E: Sub-process /usr/bin/dpkg returned an error code (1)" >&2
  exit 100
fi
echo "Setting up pkg60 ..."
FAKE
chmod +x "$fake/dpkg-query" "$fake/sudo" "$fake/apt-get"

# script [APT_FAILS [APT_LOCKED]]: runs it, its output in out, its status in status.
run() {
  script=$1
  : >"$scratch/calls"
  rm -f "$scratch/locked"
  set +e
  env PATH="$fake:$PATH" TMPDIR="$scratch/tmp" CALLS="$scratch/calls" APT_FAILS="${2:-}" \
    APT_LOCKED="${3:+$scratch/locked}" MOXYL_APT_LOCK_WAIT=0 \
    sh "$source/scripts/$script" >"$scratch/out" 2>&1
  status=$?
  set -e
}

for script in install-deps.sh install-web-deps.sh; do
  run "$script" fails
  [ "$status" -eq 100 ] || fail "$script: status $status when apt-get install fails, not its 100"
  log=$(sed -n 's/.*The whole output is in \([^;]*\);.*/\1/p' "$scratch/out")
  if [ -z "$log" ] || [ ! -s "$log" ]; then
    fail "$script: the failure names no log: $(cat "$scratch/out")"
  else
    grep -q "Selecting previously unselected package pkg1\." "$log" || fail "$script: the log lacks apt's first lines"
    grep -q "returned an error code" "$log" || fail "$script: the log lacks apt's error"
    rm -f "$log"
  fi
  grep -q "Failed: installing the missing packages (status 100)" "$scratch/out" || fail "$script: the failed step is not named: $(cat "$scratch/out")"
  grep -q "  | E: Sub-process /usr/bin/dpkg returned an error code" "$scratch/out" || fail "$script: the log's last lines are not shown"
  ! grep -q "pkg1\." "$scratch/out" || fail "$script: apt's early progress reached the terminal"
  [ "$(grep -c '^update' "$scratch/calls")" -eq 1 ] || fail "$script: apt-get update ran $(grep -c '^update' "$scratch/calls") times"
done

# A good install: the heading and one line a step, nothing of apt's, no log left behind.
run install-deps.sh
[ "$status" -eq 0 ] || fail "install-deps.sh: status $status: $(cat "$scratch/out")"
lines=$(wc -l <"$scratch/out")
[ "$lines" -eq 3 ] || fail "install-deps.sh printed $lines lines, not a heading and two steps: $(cat "$scratch/out")"
head -n 1 "$scratch/out" | grep -q "^Installing missing packages: cmake make " || fail "install-deps.sh: no heading: $(head -n 1 "$scratch/out")"
[ "$(grep -c '^update' "$scratch/calls")" -eq 1 ] || fail "install-deps.sh: apt-get update did not run once"
grep -q '^install -y cmake make .* libx11-dev .* libseccomp-dev bubblewrap libpqxx-dev postgresql-15 nginx openssl curl libcurl4-openssl-dev wrk sqlite3$' "$scratch/calls" || fail "install-deps.sh: apt-get install was not asked for every package: $(cat "$scratch/calls")"
[ -z "$(ls "$scratch/tmp")" ] || fail "install-deps.sh left $(ls "$scratch/tmp") behind"

# Another install holding apt's lock: the script waits and tries again, and says one line a
# step as ever.
for script in install-deps.sh install-web-deps.sh; do
  run "$script" "" locked
  [ "$status" -eq 0 ] || fail "$script: status $status while another install held the lock: $(cat "$scratch/out")"
  [ "$(grep -c '^update' "$scratch/calls")" -eq 2 ] || fail "$script: apt-get update ran $(grep -c '^update' "$scratch/calls") times, not again after the lock"
  ! grep -q "Could not get lock" "$scratch/out" || fail "$script: apt's lock message reached the terminal"
  [ -z "$(ls "$scratch/tmp")" ] || fail "$script left $(ls "$scratch/tmp") behind"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "the install scripts say a line a step and name their log on failure"
