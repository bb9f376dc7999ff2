// CMorvex3Doc: reading a settings document and the old archive.

#include "app/document/Morvex3Doc.h"

#include "common/Host.h"
#include "common/MessageCatalog.h"
#include "shell/ArchiveReader.h"
#include "shell/FrameServices.h"
#include "shell/ProgramCommandLine.h"
#include "shell/SettingsTextFile.h"

namespace {

constexpr std::string_view kArchiveCaption = "ZOLTCFG";
constexpr std::string_view kIncompleteDocumentText =
    "The document is incomplete: it ends before \"*** END OF DOCUMENT ***\". It was not opened.";

} // namespace

bool CMorvex3Doc::LoadModelRecords(CSettingsTextFile& file, CProgressLogDlg* progress)
{
    bool failed = false;
    for (bool reading = true; reading;) {
        switch (file.ReadRecord()) {
        case kDocKeyNone:
        case kDocHeader:
            break;
        case kDocDevice:
            failed |= m_device.LoadDeviceFromDocument(file, progress) == 0;
            // The record where the device stopped decides what follows.
            reading = file.GetRecordType() == kDocHeader || file.GetRecordType() == kDocKeyNone;
            break;
        default:
            reading = false;
            break;
        }
    }
    return !failed && file.IsCompleteDocument();
}

bool CMorvex3Doc::ReadSettingsDocument(CSettingsTextFile& file, CProgressLogDlg* progress)
{
    ClearDocument();
    file.SeekToBegin();
    bool failed = false;
    if (LoadModelRecords(file, progress)) {
        // The level the document names is proposed; without "-locked" the user level may write.
        const bool userWrites = !IProgramCommandLine::Current().HasOption("-locked");
        failed = m_device.ChangeAccessLevel(nullptr, userWrites) == 0;
    } else if (file.IsCutShort()) {
        // Cut short: opened, it would lose its last records for good at the next save.
        IHost::Current().ShowSystemMessage(std::string(kIncompleteDocumentText), "Problem with file",
                                           SystemIcon::Warning);
        failed = true;
    } else {
        IHost::Current().AskMessage(kMsgCannotOpenFile, 0, {});
        failed = true;
    }
    if (failed) {
        DiscardModel();
        return false;
    }
    m_device.LinkDeviceModel();
    m_device.UpdateIpAddress();
    m_empty.store(false);
    m_saved.store(true);
    m_untitled.store(false);
    shell::IFrameServices::Current().ShowParameterView();
    return true;
}

bool CMorvex3Doc::Serialize(CArchiveReader& archive)
{
    if (m_serialPort.IsOpen())
        DisconnectFrame();
    ClearDocument();
    m_archiveVersion = archive.ReadDword();
    m_archiveText = archive.ReadString().Text();
    if (!archive.Ok() || m_archiveVersion != kArchiveVersion) {
        IHost::Current().ShowSystemMessage(std::string(kArchiveDamagedText), std::string(kArchiveCaption),
                                           SystemIcon::Warning);
        return false;
    }
    m_groupListFilled = false;
    m_empty.store(false);
    if (!m_device.Serialize(archive, nullptr)) {
        // A damaged archive is refused whole, as the framework refused a document it could not read.
        DiscardModel();
        IHost::Current().ShowSystemMessage(std::string(kArchiveDamagedText) + "\n(" + archive.DescribeError() + ")",
                                           std::string(kArchiveCaption), SystemIcon::Warning);
        return false;
    }
    m_device.LinkDeviceModel();
    return true;
}
