#pragma once
// The record row's two panes as the device's record holder sees them: the channel list and the
// chart, attached with the frame's display options.

#include "records/RecordViews.h"

#include <functional>

class CRecordChannelView;
class CRecorder;
class CRecorderOptions;
class CRecorderView;

class CRecordRowViews : public IRecordViews {
public:
    CRecordRowViews(CRecorder& recorder, const CRecorderOptions& options, CRecordChannelView& channels,
                    CRecorderView& chart, std::function<void()> invalidateCaption);

    void FillChannelList(CDistRecord& record) override;
    void ClearChannelList() override;
    void AttachRecord(CDistRecord* record) override;
    void InvalidateCaption() override;
    void ListRecordFiles(const QString& folder) override;

private:
    CRecorder& m_recorder;
    const CRecorderOptions& m_options;
    CRecordChannelView& m_channels;
    CRecorderView& m_chart;
    std::function<void()> m_invalidateCaption;
};
