#!/bin/sh
# Installs the Debian packages that building and testing the game need (man-db
# checks the manual page, desktop-file-utils the desktop entry, appstream its
# metainfo; nettle-dev gives the SHA-256 of a run's trace; xvfb, xauth,
# x11-apps, x11-utils and xdotool give the window tests a virtual display, xwd to read
# it back, xwininfo and xprop to read the window's size and icon, and a way to resize
# it; openbox is the window manager they play under too, x11-xkb-utils (setxkbmap) an
# AZERTY keyboard for the keyboard map's test; libx11-dev lets the window
# ask X whether a window manager will make it full screen), and only those that are
# missing; the board server, moxyl-board, adds cpp-httplib, SQLite, ICU (names),
# libseccomp and bubblewrap (its verifiers' sandbox), libpqxx (its shared store) and, for
# its tests, PostgreSQL 15, nginx (the deployment's front), openssl (its test certificate) and
# curl (its client); libcurl4-openssl-dev is the game's own client of a board (moxyl --submit);
# for the board's benchmarks (bench/board.sh) wrk, the load tool, and sqlite3, which counts the runs.
# Uses sudo when not run as root.
# One line a step; apt's output goes to a log, named with its last lines if a step
# fails (scripts/install-steps.sh).
set -e
PACKAGES="cmake make g++ pkg-config libsdl2-dev libpng-dev libcli11-dev libgtest-dev libbenchmark-dev nlohmann-json3-dev clang libclang-rt-14-dev libgif-dev nettle-dev python3-pil man-db desktop-file-utils appstream xvfb xauth x11-apps x11-utils x11-xkb-utils xdotool openbox libx11-dev libcpp-httplib-dev libsqlite3-dev libicu-dev libssl-dev libseccomp-dev bubblewrap libpqxx-dev postgresql-15 nginx openssl curl libcurl4-openssl-dev wrk sqlite3"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
. "$(dirname "$0")/install-steps.sh"
echo "Installing missing packages:$missing"
step "updating the package lists" apt_get update
# shellcheck disable=SC2086 # one word a package
step "installing the missing packages" apt_get install -y $missing
steps_done
