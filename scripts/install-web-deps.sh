#!/bin/sh
# Installs what the browser build and its test need, and only what is missing:
# Debian's WebAssembly toolchain (emscripten, with node-acorn), what fetches giflib's
# and nettle's Debian source packages (dpkg-dev, debian-archive-keyring), the native compiler
# and libraries that build the icon painter (the page's icons are the game's own),
# nlohmann-json's headers (a verification's line, in the page too),
# Chromium, Node.js and npm, then the test's pinned npm packages
# (web/package-lock.json) into web/node_modules. Uses sudo when not run as root. One
# line a step; what apt and npm print goes to a log, named with its last lines if a step
# fails (scripts/install-steps.sh).
set -e
cd "$(dirname "$0")/.."
PACKAGES="emscripten node-acorn cmake make g++ pkg-config libpng-dev libcli11-dev nlohmann-json3-dev chromium"
# giflib's and nettle's Debian source packages for the clips and the runs' digests:
# apt-get source, checked against Debian's archive keys and unpacked with Debian's
# patches by dpkg-dev (the icon painter's native build links both: libgif-dev,
# nettle-dev); the test decodes the clips with python3-pil.
PACKAGES="$PACKAGES libgif-dev nettle-dev dpkg-dev debian-archive-keyring python3-pil"
# The native build beside the icon painter configures the whole program, the board's client
# and server among them, and builds moxyl-board, which the page's board test starts: their
# libraries, and bubblewrap for its verifiers' sandbox.
PACKAGES="$PACKAGES libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libicu-dev libssl-dev libseccomp-dev libpqxx-dev bubblewrap"
# Node.js and npm may come from elsewhere than Debian; any that runs will do.
command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs"
command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
. scripts/install-steps.sh
if [ -n "$missing" ]; then
  echo "Installing missing packages:$missing"
  step "updating the package lists" apt_get update
  # shellcheck disable=SC2086 # one word a package
  step "installing the missing packages" apt_get install -y $missing
fi
# The browser itself is Debian's: the npm package must not fetch one of its own.
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  echo "Installing the browser test's npm packages (web/package-lock.json)"
  step "npm ci in web/" env -C web PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
steps_done
