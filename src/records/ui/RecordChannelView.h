#pragma once
// The channel list pane of the record row, beside the record chart: the channels of the current
// record (the selection marks the channels the next new panel shows) and the COMTRADE
// configuration files of the folder the last record file came from (a click opens one).

#include <QString>
#include <QWidget>

#include <functional>

class CProgressLogDlg;
class CRecorder;
class QListWidget;

class CRecordChannelView : public QWidget {
    Q_OBJECT
public:
    // Opens a record file pair by the path of its configuration file (the settings document's).
    using FileOpener = std::function<bool(const QString& path, CProgressLogDlg* progress)>;

    explicit CRecordChannelView(QWidget* parent = nullptr);

    void SetFileOpener(FileOpener open) { m_open = std::move(open); }
    void FillChannelList(CRecorder* recorder);
    void ClearChannelList();
    // Lists the configuration files of `folder`, unless it is the folder listed already.
    void ListRecordFiles(const QString& folder);
    void LayoutLists();
    void OnChannelSelChange();
    void OnFileSelChange();
    bool OpenListedFile(int index);

    QListWidget* ChannelList() const { return m_channels; }
    QListWidget* FileList() const { return m_files; }
    const QString& RememberedFolder() const { return m_folder; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidget* m_channels;
    QListWidget* m_files;
    QString m_folder;
    CRecorder* m_recorder = nullptr;
    FileOpener m_open;
};
