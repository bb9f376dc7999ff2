#!/usr/bin/env bash
# ./run demo [device fixture]: a simulated relay on 127.0.0.1 and on a pseudo-terminal, and the
# program beside it. The simulator stops when the program ends.
set -euo pipefail
build=$1
shift
top=$(cd "$(dirname "$0")/.." && pwd)
device=${1:-$top/sim/devices/feeder-812.json}
[ $# -gt 0 ] && shift

work=$(mktemp -d)
mkfifo "$work/control"
exec 3<>"$work/control"
"$build/sim/zolt-relaysim" --device "$device" --tcp 0 --pty <&3 >"$work/lines" &
sim=$!
trap 'echo stop >&3; wait $sim 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 50); do
  [ "$(wc -l <"$work/lines")" -ge 2 ] && break
  sleep 0.1
done
echo "The simulated relay ($(basename "$device")) answers on:"
sed 's/^/  /' "$work/lines"
"$build/src/Zoltcfg" "$@"
