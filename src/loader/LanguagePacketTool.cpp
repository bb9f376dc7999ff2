/*
 * Makes a language packet file, either from a translation text file or from the texts a device
 * holds. Both ways share the same frame: Prepare opens the output and loads the firmware, the
 * caller fills a LanguagePacketData, and Finish writes it, commits the file and unloads the
 * firmware. Every outcome, good or bad, comes back as a message text.
 */
#include "loader/LanguagePacketTool.h"

#include "common/Host.h"
#include "common/ProgramContext.h"
#include "common/Utf8Check.h"
#include "loader/FirmwareLoader.h"
#include "loader/LanguagePacketData.h"
#include "model/Device.h"

#include <QSaveFile>

#include <optional>

namespace {

constexpr std::string_view kExternalLanguage = "External";

std::string Could(const char* what, const QString& path) { return std::string("Could not ") + what + ' ' + path.toStdString(); }

// What did not fit into the record, for the message.
std::string LeftOutNote(const LanguagePacketData& record)
{
    // Each part begins with a line break so that it can be hung onto the success message; the note
    // is empty when everything fitted.
    std::string note;
    if (record.itemsLeftOut > 0)
        note += "\n" + std::to_string(record.itemsLeftOut) + " items left out (at most 7000)";
    if (record.textsCut > 0)
        note += "\n" + std::to_string(record.textsCut) + " texts cut to their field";
    return note;
}

// The packet file opened for writing and the firmware file loaded; the message otherwise.
std::optional<std::string> Prepare(CFirmwareLoader& loader, QSaveFile& out, const CLanguagePacketTool::Files& files)
{
    loader.SetWorkFolder(files.workFolder);
    // QSaveFile writes to a temporary file, so an existing packet stays untouched until commit,
    // and a return before that discards the new one.
    if (!out.open(QIODevice::WriteOnly))
        return Could("create", files.packet);
    if (loader.LoadFirmwareFile(files.firmware) == 0)
        return Could("read", files.firmware);
    return std::nullopt;
}

// Writes the packet and replaces the old file; the message when that failed.
std::optional<std::string> Finish(CFirmwareLoader& loader, QSaveFile& out, const LanguagePacketData& record,
                                  const QString& path)
{
    // commit is reached only after a complete write, so a failed one keeps the old packet. The
    // firmware is unloaded in either case.
    const bool written = loader.WriteLanguagePacketFile(&out, record) == 1 && out.commit();
    loader.UnloadFile();
    if (!written)
        return Could("write", path);
    return std::nullopt;
}

} // namespace

std::string CLanguagePacketTool::ConvertTextFile(const Files& files, const QString& textFile, const QString& version,
                                                 const QString& language)
{
    CFirmwareLoader loader;
    QSaveFile out(files.packet);
    if (auto failed = Prepare(loader, out, files))
        return *failed;
    LanguagePacketData record;
    const bool utf8 = IsUtf8File(textFile.toStdString());
    if (utf8)
        IHost::Current().ShowSystemMessage("UTF-8 mode", ProgramContext::Current().programName, SystemIcon::None);
    // Finish is not reached on this path, so the firmware has to be unloaded here.
    if (loader.ReadLanguageTextFile(textFile, record, utf8, false) == 0) {
        loader.UnloadFile();
        return Could("read", textFile);
    }
    record.SetLanguageName(language.toStdString());
    record.SetVersion(version.toStdString());
    // The field starts as 0 and the image is laid out from it, so it must be set before Finish.
    record.flashAddress = LanguagePacketData::kDefaultFlashAddress;
    if (auto failed = Finish(loader, out, record, files.packet))
        return *failed;
    return textFile.toStdString() + " (" + std::string(record.LanguageName()) + ", " + std::string(record.Version()) +
           ") created" + LeftOutNote(record);
}

std::string CLanguagePacketTool::GenerateFromDevice(const Files& files, const CDevice& device)
{
    CFirmwareLoader loader;
    QSaveFile out(files.packet);
    if (auto failed = Prepare(loader, out, files))
        return *failed;
    LanguagePacketData record;
    record.SetLanguageName(kExternalLanguage);
    record.flashAddress = LanguagePacketData::kDefaultFlashAddress;
    // The list is handed over at full size, then shrunk to the count returned; a negative count
    // becomes 0 and leaves an empty list. The version stays empty here, which makes
    // CLanguagePacketImage keep the firmware's version numbers.
    record.items.resize(LanguagePacketData::kMaxItems);
    record.items.resize(static_cast<std::size_t>(std::max(0, device.CollectParamTexts(record.items))));
    if (auto failed = Finish(loader, out, record, files.packet))
        return *failed;
    return files.packet.toStdString() + " (" + std::string(kExternalLanguage) + ") created";
}
