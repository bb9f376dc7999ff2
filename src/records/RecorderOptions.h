#pragma once
// The four switches of the chart overlays (phasors, minimum and maximum, RMS, average), kept in
// the profile section "Recorder". The frame owns one and hands it to the record view.

class CRecorderOptions {
public:
    CRecorderOptions() = default;
    virtual ~CRecorderOptions() = default;

    // From the program's profile; a missing value (or profile) gives its default, any non-zero
    // value means on.
    void Load();
    // Into the program's profile as 1 or 0.
    void Save() const;

    bool showVectors = false;
    bool showMinMax = false;
    bool showRms = false;
    bool showAverage = false;
};
