#pragma once
// The wait of device operations that own no port: pumps for `ms` and ends early when the progress
// window's Stop was pressed. True when the whole time passed without it.

#include <cstdint>

class CProgressLogDlg;

bool PumpedWait(uint32_t ms, const CProgressLogDlg* progress);
