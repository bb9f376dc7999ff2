/*
 * A Qt widget with two stacked lists: the channels of the open record above, the COMTRADE
 * configuration files of a folder below. Selecting channels shows or hides them in the recorder,
 * and selecting a file passes its path to the m_open callback. FillChannelList supplies the
 * recorder and ListRecordFiles the folder; until a recorder is set, channel selections have no
 * effect.
 */
#include "records/ui/RecordChannelView.h"

#include "common/ProgressLogDlg.h"
#include "common/QtText.h"
#include "records/RecordErrors.h"
#include "records/Recorder.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>

namespace {

// Both spellings of the COMTRADE configuration file that the record open maps; names are
// case-sensitive here.
const QStringList kConfigPatterns = {QStringLiteral("*.cfg"), QStringLiteral("*.CFG")};

std::string DisplayName(const CRecordChannel& channel)
{
    return channel.phaseId.empty() ? channel.name : channel.name + " (" + channel.phaseId + ")";
}

} // namespace

CRecordChannelView::CRecordChannelView(QWidget* parent)
    : QWidget(parent), m_channels(new QListWidget(this)), m_files(new QListWidget(this))
{
    setObjectName(QStringLiteral("recordChannels"));
    m_channels->setObjectName(QStringLiteral("channelList"));
    m_channels->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_files->setObjectName(QStringLiteral("fileList"));
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_channels, &QListWidget::itemSelectionChanged, this, &CRecordChannelView::OnChannelSelChange);
    connect(m_files, &QListWidget::itemSelectionChanged, this, &CRecordChannelView::OnFileSelChange);
    LayoutLists();
}

void CRecordChannelView::FillChannelList(CRecorder* recorder)
{
    ClearChannelList();
    CDistRecord* record = recorder ? recorder->Record() : nullptr;
    if (!record) {
        ShowRecordInitError("Memory error!");
        return;
    }
    const CChannelTable& table = record->config.channels;
    if (table.Total() <= 0) {
        ShowRecordInitError("Memory error (no channels found)!");
        return;
    }
    // Blocks the list's signals while it is filled, so that OnChannelSelChange does not run on a
    // half-built list.
    const QSignalBlocker blocker(m_channels);
    // Goes through all possible positions, not just Total() of them, because the table can have
    // gaps. The display name is also stored in the channel, and the same text later goes to
    // ShowChannel and HideChannel.
    for (int i = 0; i < CChannelTable::kMaxChannels; ++i) {
        if (CRecordChannel* channel = table.Channel(i)) {
            channel->displayName = DisplayName(*channel);
            m_channels->addItem(Utf8ToQString(channel->displayName));
        }
    }
    LayoutLists();
    m_recorder = recorder;
}

void CRecordChannelView::ClearChannelList()
{
    const QSignalBlocker blocker(m_channels);
    m_channels->clear();
}

// The folder already listed is not read again. A missing or unreadable folder leaves both the list
// and m_folder untouched, so the names shown still belong to the folder that OpenListedFile joins
// them with.
void CRecordChannelView::ListRecordFiles(const QString& folder)
{
    if (folder == m_folder)
        return;
    const QDir dir(folder);
    if (!dir.exists() || !QFileInfo(folder).isReadable())
        return;
    const QSignalBlocker blocker(m_files);
    m_files->clear();
    m_files->addItems(dir.entryList(kConfigPatterns, QDir::Files | QDir::CaseSensitive, QDir::Name));
    m_folder = folder;
}

void CRecordChannelView::LayoutLists()
{
    const int h = height();
    const int w = width();
    // The lists are separated by one pixel: a height of 101 gives the channels 0 to 49 and the
    // files 51 to 100.
    m_channels->setGeometry(0, 0, w, h / 2);
    m_files->setGeometry(0, h / 2 + 1, w, h - (h / 2 + 1));
}

void CRecordChannelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutLists();
}

void CRecordChannelView::OnChannelSelChange()
{
    if (!m_recorder)
        return;
    // The signal does not say which items changed, so the state of the whole list is passed on
    // each time.
    for (int i = 0; i < m_channels->count(); ++i) {
        const QListWidgetItem* item = m_channels->item(i);
        const std::string name = QStringToUtf8(item->text());
        if (item->isSelected())
            m_recorder->ShowChannel(name);
        else
            m_recorder->HideChannel(name);
    }
}

void CRecordChannelView::OnFileSelChange()
{
    const QList<QListWidgetItem*> selected = m_files->selectedItems();
    if (!selected.isEmpty())
        OpenListedFile(m_files->row(selected.first()));
}

bool CRecordChannelView::OpenListedFile(int index)
{
    const QListWidgetItem* item = m_files->item(index);
    if (!item || !m_open)
        return false;
    // The entry is one name of the remembered folder; a name that would lead out of it opens nothing.
    const QString name = item->text();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
        return false;
    // The progress object lives only for this call, so the callback must not keep its pointer.
    CProgressLogDlg progress;
    return m_open(QDir(m_folder).filePath(name), &progress);
}
