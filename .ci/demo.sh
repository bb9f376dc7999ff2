#!/usr/bin/env bash
# ./run demo [device fixture [program arguments]]: a simulated relay on 127.0.0.1 and on a
# pseudo-terminal, and the program beside it. The simulator stops when the program ends. A simulator that does not start
# (a wrong path, a broken fixture) stops the demo with its message; the program is not started.
set -euo pipefail
build=$1
shift
top=$(cd "$(dirname "$0")/.." && pwd)
device=${1:-$top/sim/devices/station-large.json}
default_relay=$([ $# -eq 0 ] && echo true || echo false)
[ $# -gt 0 ] && shift

work=$(mktemp -d)
mkfifo "$work/control"
exec 3<>"$work/control"
"$build/sim/zolt-relaysim" --device "$device" --tcp 0 --pty <&3 >"$work/lines" 2>"$work/errors" &
sim=$!
trap 'echo stop >&3; wait $sim 2>/dev/null || true; rm -rf "$work"' EXIT

# The simulator prints all its lines at once when it serves; it ends at once when it cannot.
ready=false
for _ in $(seq 1 100); do
  if grep -q '^tcp ' "$work/lines" && grep -q '^pty ' "$work/lines"; then
    ready=true
    break
  fi
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
if [ "$ready" != true ]; then
  cat "$work/errors" >&2
  echo "The simulated relay ($(basename "$device")) did not start; the program is not started." >&2
  exit 1
fi
echo "The simulated relay ($(basename "$device")) answers on:"
sed -e 's/^spa /SPA-bus slave at /' -e 's/^/  /' "$work/lines"

# The program runs with a profile of its own in the demo's folder (the folder buttons on), is given
# the relay's TCP port on its command line and connects at once, the Device Setup dialog answered
# with the configurator's password of the simulated relays; the user's own profile is left as it is.
# The large relay, served when no fixture is named, keeps no records, so the program also opens
# a stored one, a recorded fault written into the demo's folder (.ci/demo-record.sh); the record
# row shows it, the relay's pages are a view mode away (View/Groups and Parameters).
if [ "$default_relay" = true ]; then
  "$top/.ci/demo-record.sh" "$work/demo-fault-L1"
  set -- "$work/demo-fault-L1.cfg"
  echo "The program opens the stored record \"demo-fault-L1.cfg\"."
fi
tcp_port=$(sed -n 's/^tcp [^:]*:\([0-9]*\).*/\1/p' "$work/lines" | head -n 1)
mkdir -p "$work/config/ZOLT"
printf '[Settings]\nEnableFolderView=1\n' >"$work/config/ZOLT/Zoltcfg.ini"
echo "The program connects to 127.0.0.1:$tcp_port."
XDG_CONFIG_HOME="$work/config" ZOLT_CONNECT_AT_START=1 ZOLT_CONNECT_PASSWORD=2222 \
  "$build/src/Zoltcfg" "-ip127.0.0.1" "-port$tcp_port" "$@"
