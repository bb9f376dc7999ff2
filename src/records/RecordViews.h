#pragma once
// The panes that show the record: the channel list, the chart view and the caption view. The
// frame implements this and hands it to the device's record holder; without it the holder works
// headless.

#include <QString>

class CDistRecord;

class IRecordViews {
public:
    virtual ~IRecordViews() = default;
    // The channel list fills its list from the record, or empties it.
    virtual void FillChannelList(CDistRecord& record) = 0;
    virtual void ClearChannelList() = 0;
    // The chart view shows the record (with the frame's display options), or none.
    virtual void AttachRecord(CDistRecord* record) = 0;
    virtual void InvalidateCaption() = 0;
    // The channel list lists the record files of a folder.
    virtual void ListRecordFiles(const QString& folder) = 0;
};
