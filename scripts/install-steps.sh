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

# apt-get as root, through sudo when not root already (sudo asks on the terminal), and
# without questions: sudo would not pass DEBIAN_FRONTEND on, env does.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    env DEBIAN_FRONTEND=noninteractive "$@"
  else
    sudo env DEBIAN_FRONTEND=noninteractive "$@"
  fi
}
