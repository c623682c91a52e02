# Sourced by the test and benchmark scripts: a private virtual X display, so
# that nothing runs on (or depends on) the user's screen.
#   start_private_display FOLDER [more Xvfb arguments...]
# starts Xvfb on a free display number (-displayfd reports it once the server
# is up), exports DISPLAY and leaves the server's process in $xvfb_pid for the
# caller's clean-up. FOLDER holds the file the number is reported through.
start_private_display() {
  local folder=$1
  shift
  exec 3>"$folder/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp "$@" >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  local _
  for _ in $(seq 1 100); do
    [ -s "$folder/display" ] && break
    sleep 0.05
  done
  [ -s "$folder/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$folder/display")"
}
