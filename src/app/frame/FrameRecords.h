#pragma once
// What the frame and its timers ask of the record commands, which the record feature installs in
// the frame: the question before a record is dropped and the automatic reading of the relay's
// records.

class IFrameRecords {
public:
    virtual ~IFrameRecords() = default;
    // True when the caller may drop the current record.
    virtual bool PromptSaveRecord(bool noCancel) = 0;
    // Reads, saves and clears every record of the relay; true when the loop ended normally.
    virtual bool ReadAllRecords(bool reportNone, bool automatic) = 0;
};
