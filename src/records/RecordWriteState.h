#pragma once
// The state of one record write, held by its caller.

struct RecordWriteState {
    bool initPending = true;
    int configState = 0;  // 0 to 8
    int samplesWritten = 0;
    bool configDone = false;
    bool dataDone = false;
    bool allDone = false;
};
