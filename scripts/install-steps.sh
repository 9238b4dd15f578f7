# Sourced by the install scripts: each step says one line, and what its commands print
# (apt-get's and dpkg's progress, npm's) goes to one log, which a failed step names,
# with its last lines. The log goes when every step went well.
steps_log=""

# step WHAT COMMAND...: runs the command with its output in the log; on failure the
# script ends with the command's status.
step() {
  what=$1
  shift
  [ -n "$steps_log" ] || steps_log=$(mktemp "${TMPDIR:-/tmp}/moxyl-install.log.XXXXXX")
  echo "  $what"
  echo "== $what: $*" >>"$steps_log"
  "$@" >>"$steps_log" 2>&1 </dev/null && return 0
  status=$?
  echo "Failed: $what (status $status). The whole output is in $steps_log; its last lines:" >&2
  tail -n 15 "$steps_log" | sed 's/^/  | /' >&2
  exit "$status"
}

# The steps are over and went well: the log is not needed.
steps_done() {
  [ -z "$steps_log" ] || rm -f "$steps_log"
  steps_log=""
}

# apt-get as root (as_root), waiting while another install holds apt's locks (two builds
# that install at once on one machine): a try that fails only for a held lock is tried again,
# every MOXYL_APT_LOCK_WAIT seconds (default 5) for up to ten minutes. What each try printed
# goes on to the step's log.
apt_get() {
  wait=${MOXYL_APT_LOCK_WAIT:-5}
  waited=0
  while :; do
    tried=$(mktemp "${TMPDIR:-/tmp}/moxyl-apt.XXXXXX")
    as_root apt-get "$@" >"$tried" 2>&1
    status=$?
    cat "$tried"
    if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" "$tried" || [ "$waited" -ge 600 ]; then
      rm -f "$tried"
      return "$status"
    fi
    rm -f "$tried"
    echo "(apt's lock is held by another install: trying again in $wait s)"
    sleep "$wait"
    waited=$((waited + ${wait%.*} + 1))
  done
}

# apt-get as root, through sudo when not root already (sudo asks on the terminal), and
# without questions: sudo would not pass DEBIAN_FRONTEND on, env does.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    env DEBIAN_FRONTEND=noninteractive "$@"
  else
    sudo env DEBIAN_FRONTEND=noninteractive "$@"
  fi
}
