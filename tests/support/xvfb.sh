# Sourced by the scripts that need an X server. start_xvfb LOG ARGS...: starts Xvfb with ARGS on a
# display the server picks itself (-displayfd), so no number is guessed and two runs at once never
# share a server; waits until it takes connections and sets xvfb_display (":N") and xvfb_pid.
# Fails, with the server stopped, when it gives no display within 30 s.
start_xvfb() {
  local log=$1 number
  shift
  number=$(mktemp)
  Xvfb -displayfd 3 "$@" 3>"$number" >"$log" 2>&1 &
  xvfb_pid=$!
  xvfb_display=
  for _ in $(seq 300); do
    # The number is written with its newline once the server listens.
    if [ "$(wc -l <"$number")" -ge 1 ]; then
      xvfb_display=:$(head -n 1 "$number")
      break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number"
  if [ -z "$xvfb_display" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    return 1
  fi
}
