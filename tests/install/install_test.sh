#!/bin/sh
# Installs the game into a scratch prefix (with a blank in its name, which the desktop
# entry must quote), checks every installed file, then starts the installed program
# the way the desktop does, through the entry's Exec line, headless, in a scratch home.
#   install_test.sh BUILD_DIR CMAKE SOURCE_DIR APP_ID
set -eu
build=$1
cmake=$2
source=$3
id=$4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/moxyl-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/pre fix"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# An earlier install's entry, moxyl.desktop, for this program and for another one.
mkdir -p "$prefix/share/applications" "$scratch/other/share/applications"
earlier="$prefix/share/applications/moxyl.desktop"
printf '[Desktop Entry]\nType=Application\nName=MOXYL II\nExec="%s/bin/moxyl" --user-data\n' "$prefix" >"$earlier"
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" || {
  cat "$scratch/install.log"
  echo "FAIL: cmake --install"
  exit 1
}
[ ! -e "$earlier" ] || fail "the earlier entry moxyl.desktop for this program is still there"
other="$scratch/other/share/applications/moxyl.desktop"
printf '[Desktop Entry]\nType=Application\nName=MOXYL II\nExec="/elsewhere/bin/moxyl" --user-data\n' >"$other"
"$cmake" --install "$build" --prefix "$scratch/other" >"$scratch/install-other.log" || fail "cmake --install beside another program's entry"
[ -s "$other" ] || fail "the install removed another program's moxyl.desktop"

for file in bin/moxyl share/moxyl/bikehigh.sco share/moxyl/rqvtpz.ini \
            "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" share/man/man6/moxyl.6 \
            bin/moxyl-board libexec/moxyl/moxyl-board-host share/man/man1/moxyl-board.1; do
  [ -s "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/moxyl" ] || fail "bin/moxyl is not executable"
for name in bikehigh.sco rqvtpz.ini; do
  cmp -s "$source/data/$name" "$prefix/share/moxyl/$name" || fail "share/moxyl/$name differs from data/$name"
done

# Each icon: a PNG of its size (the width and height of its header).
for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/moxyl.png"
  if [ ! -s "$icon" ]; then
    fail "the ${size}x${size} icon is not installed"
    continue
  fi
  magic=$(od -An -tx1 -N8 "$icon" | tr -d ' \n')
  [ "$magic" = "89504e470d0a1a0a" ] || fail "the ${size}x${size} icon is not a PNG"
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done

# The manual page (man/moxyl.6), by its title and an option it describes.
grep -q '^\.TH MOXYL "6"' "$prefix/share/man/man6/moxyl.6" || fail "the manual page has no MOXYL(6) title"
grep -q 'user\\-data' "$prefix/share/man/man6/moxyl.6" || fail "the manual page does not describe --user-data"

entry="$prefix/share/applications/$id.desktop"
[ "$(head -n 1 "$entry")" = "[Desktop Entry]" ] || fail "the desktop entry does not start with [Desktop Entry]"
for line in Type=Application Icon=moxyl Terminal=false "Name=MOXYL II" StartupWMClass=moxyl; do
  grep -qx "$line" "$entry" || fail "the desktop entry lacks $line"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
fi

# The metainfo: AppStream's own checks of the file and of the installed tree (the
# desktop entry it launches, the icons), and the fields software centres show.
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
if ! command -v appstreamcli >/dev/null 2>&1; then
  fail "appstreamcli is missing (Debian appstream: sh scripts/install-deps.sh)"
elif [ -s "$metainfo" ]; then
  appstreamcli validate --no-net --explain "$metainfo" >"$scratch/validate.log" 2>&1 ||
    fail "appstreamcli validate rejects the metainfo: $(cat "$scratch/validate.log")"
  appstreamcli validate-tree --no-net --explain "$prefix" >"$scratch/validate-tree.log" 2>&1 ||
    fail "appstreamcli validate-tree rejects the install: $(cat "$scratch/validate-tree.log")"
  for tag in "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
             "<binary>moxyl</binary>" "<category>Game</category>" "<name>MOXYL II</name>" \
             "<project_license>MIT</project_license>" '<content_rating type="oars-1.1">'; do
    grep -qF "$tag" "$metainfo" || fail "the metainfo lacks $tag"
  done
  grep -q "<summary>..*</summary>" "$metainfo" || fail "the metainfo has no summary"
  grep -q "<description>" "$metainfo" || fail "the metainfo has no description"
fi

# The Exec line as the desktop reads it: the string value's escapes first (\\ is \),
# then the arguments, whose quoting is that of the shell's double quotes.
# The entry's own Exec, and that of its action "Ride of the day", which adds --daily.
exec_of() {
  sed -n "/^\[$1\]\$/,/^\[/ s/^Exec=//p" "$entry" | sed 's/\\\\/\\/g'
}
grep -qx "Actions=daily;" "$entry" || fail "the desktop entry lists no action daily"
grep -qx "Name=Ride of the day" "$entry" || fail "the desktop entry has no action 'Ride of the day'"
daily_line=$(exec_of "Desktop Action daily")
[ "$daily_line" = "$(exec_of "Desktop Entry") --daily" ] ||
  fail "the action's Exec is not the entry's with --daily: $daily_line"
exec_line=$(exec_of "Desktop Entry")
eval "set -- $exec_line"
[ "$#" -eq 2 ] || fail "Exec has $# arguments, not the program and --user-data: $exec_line"
[ "$1" = "$prefix/bin/moxyl" ] || fail "Exec names $1, not the installed $prefix/bin/moxyl"
[ "${2:-}" = "--user-data" ] || fail "Exec does not pass --user-data"

# Started as the desktop would, headless, in a home of its own.
home="$scratch/home"
mkdir -p "$home"
if (cd "$scratch" && env -u XDG_DATA_HOME HOME="$home" "$@" --headless --max-ticks 120 >"$scratch/run.out" 2>"$scratch/run.err"); then
  for name in bikehigh.sco rqvtpz.ini; do
    cmp -s "$source/data/$name" "$home/.local/share/moxyl/$name" ||
      fail "the first start did not make ~/.local/share/moxyl/$name"
  done
else
  fail "the installed program failed: $(cat "$scratch/run.err")"
fi
(cd "$scratch" && env -u XDG_DATA_HOME HOME="$home" "$@" --daily --headless --max-ticks 120 >"$scratch/daily.out" 2>"$scratch/daily.err") ||
  fail "the ride of the day failed: $(cat "$scratch/daily.err")"

# The installed board finds its sandbox's inside in libexec: asked for bubblewrap, it starts
# (and prints its address) only if it does. Where bwrap cannot work at all, there is nothing to see.
if bwrap --ro-bind / / true 2>/dev/null; then
  mkfifo "$scratch/board.out"
  "$prefix/bin/moxyl-board" serve --data "$scratch/board" --listen 127.0.0.1:0 \
    --moxyl "$prefix/bin/moxyl" --isolation bubblewrap >"$scratch/board.out" 2>"$scratch/board.err" &
  board=$!
  if read -r line <"$scratch/board.out"; then
    case $line in *127.0.0.1:*) ;; *) fail "the installed board said: $line" ;; esac
  else
    fail "the installed board did not start with bubblewrap: $(cat "$scratch/board.err")"
  fi
  kill "$board" 2>/dev/null || true
  wait "$board" 2>/dev/null || true
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "installed and started: $prefix"
