#pragma once
// The device read benchmark of bench_records ("device-read"): arguments from `first` on.

int RunDeviceReadBench(int argc, char** argv, int first);
