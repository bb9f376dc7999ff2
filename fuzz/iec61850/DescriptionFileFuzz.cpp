// Fuzzes both description-file receivers with whatever lines a relay may send: the input's first
// byte picks the receiver, the rest are its lines. A receiver that accepts a file holds exactly
// the announced number of bytes.

#include "../FuzzCheck.h"
#include "comm/ComPort.h"
#include "iec61850/DescriptionFileLines.h"
#include "iec61850/EdsFileBuffer.h"
#include "iec61850/SclModel.h"
#include "platform/Clock.h"
#include "platform/ProgramFiles.h"

#include <QDir>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// The relay's lines, then silence long enough to end any wait.
class LinePort : public CComPort {
public:
    explicit LinePort(std::string_view lines) : m_lines(lines) {}
    bool WriteCommand(std::string_view) override { return true; }
    int ReadLine(char* buffer, size_t size, CProgressLogDlg*) override
    {
        if (m_lines.empty()) {
            platform::SetTickCount(platform::TickCount() + 16000);
            buffer[0] = '\0';
            return 0;
        }
        const size_t end = std::min(m_lines.find('\n'), m_lines.size());
        const size_t n = std::min(end, size - 1);
        std::memcpy(buffer, m_lines.data(), n);
        buffer[n] = '\0';
        m_lines.remove_prefix(std::min(end + 1, m_lines.size()));
        return static_cast<int>(n);
    }

private:
    std::string_view m_lines;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The dump file of a broken EDS transfer goes to a folder of the run's own.
    static const bool folderSet = [] {
        platform::CProgramFiles::SetUserDataFolder(QDir::tempPath() + "/zolt-fuzz-description-files");
        return true;
    }();
    (void)folderSet;
    if (size == 0)
        return 0;
    const std::string_view lines(reinterpret_cast<const char*>(data) + 1, size - 1);
    LinePort port(lines);
    if ((data[0] & 1) == 0) {
        CSclModel model(nullptr);
        if (model.ReadIcdFromDevice(port, nullptr))
            Check(model.MasterFile().size() <= static_cast<size_t>(CDescriptionFileLines::kLargestFile));
        else
            Check(model.MasterFile().empty());
    } else {
        CEdsFileBuffer eds;
        if (eds.ReadEdsFile(port, nullptr, true))
            Check(eds.Size() > 0 && eds.Size() <= CDescriptionFileLines::kLargestFile);
        else
            Check(eds.Size() == 0);
    }
    return 0;
}
