/*
 * Forwards the record holder's view calls to the channel list, the chart and a caption callback.
 * The panes, recorder and options are kept by reference, so they must outlive this object.
 */
#include "app/frame/ui/RecordRowViews.h"

#include "records/ui/RecordChannelView.h"
#include "records/ui/RecorderView.h"

CRecordRowViews::CRecordRowViews(CRecorder& recorder, const CRecorderOptions& options, CRecordChannelView& channels,
                                 CRecorderView& chart, std::function<void()> invalidateCaption)
    : m_recorder(recorder), m_options(options), m_channels(channels), m_chart(chart),
      m_invalidateCaption(std::move(invalidateCaption))
{
}

void CRecordRowViews::FillChannelList(CDistRecord&)
{
    m_channels.FillChannelList(&m_recorder);
}

void CRecordRowViews::ClearChannelList()
{
    m_channels.ClearChannelList();
}

void CRecordRowViews::AttachRecord(CDistRecord* record)
{
    // The record only decides between attaching and detaching; the chart itself is given the
    // recorder.
    if (record)
        m_chart.AttachRecord(&m_recorder, &m_options);
    else
        m_chart.DetachRecord();
}

void CRecordRowViews::InvalidateCaption()
{
    // Calling an empty std::function would throw.
    if (m_invalidateCaption)
        m_invalidateCaption();
}

void CRecordRowViews::ListRecordFiles(const QString& folder)
{
    m_channels.ListRecordFiles(folder);
}
