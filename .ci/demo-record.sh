#!/usr/bin/env bash
# .ci/demo-record.sh <path without extension>: writes the demo's stored record, a COMTRADE 1999
# ASCII pair of a phase-to-earth fault on L1 (three currents, the residual current, three phase
# voltages and the residual voltage at 1600 Hz, 0.5 s, the trigger at 0.1 s; start and trip).
set -euo pipefail
base=$1
awk -v cfg="$base.cfg" -v dat="$base.dat" 'BEGIN {
  rate = 1600; samples = 800; trigger = 160; pi = atan2(0, -1)
  split("IL1 IL2 IL3 I0 UL1 UL2 UL3 U0", names, " ")
  split("L1 L2 L3 N L1 L2 L3 N", phases, " ")
  printf "Demo station,Feeder relay,1999\r\n10,8A,2D\r\n" > cfg
  for (c = 1; c <= 8; ++c) {
    current = c <= 4
    printf "%d,%s,%s,,%s,%s,0,0,-99999,99999,%s,1,S\r\n", c, names[c], phases[c], current ? "A" : "kV",
           current ? "0.1" : "0.001", current ? "100" : "20", current ? "1" : "0.1" > cfg
  }
  printf "9,Start,,,0\r\n10,Trip,,,0\r\n50\r\n1\r\n%d,%d\r\n", rate, samples > cfg
  printf "27/12/2026,10:00:00.000000\r\n27/12/2026,10:00:00.100000\r\nASCII\r\n1\r\n" > cfg
  for (n = 0; n < samples; ++n) {
    t = n / rate; fault = n >= trigger && n < trigger + 240
    line = sprintf("%d,%d", n + 1, int(t * 1000000 + 0.5))
    i0 = 0; u0 = 0
    for (p = 0; p < 3; ++p) {
      w = 2 * pi * 50 * t - p * 2 * pi / 3
      amp = (p == 0 && fault) ? 2400 : 320
      i[p] = amp * sin(w - (fault && p == 0 ? 1.2 : 0.3)) / 0.1
      u[p] = ((p == 0 && fault) ? 3.0 : 16.3) * sin(w) / 0.001
      i0 += i[p]; u0 += u[p]
    }
    for (p = 0; p < 3; ++p) line = line sprintf(",%d", i[p])
    line = line sprintf(",%d", i0)
    for (p = 0; p < 3; ++p) line = line sprintf(",%d", u[p])
    line = line sprintf(",%d,%d,%d", u0, n >= trigger - 8 && n < trigger + 260, n >= trigger + 64 && n < trigger + 250)
    printf "%s\r\n", line > dat
  }
}'
