// Fuzzes the loader's reading of the frames a device sends back: the first byte picks an exchange,
// the second gives its size, and the rest is what the line delivers after the request went out.
// The clock runs fast and a watchdog presses Stop, so that every wait ends. Besides the sanitizers
// it checks the results the maintenance commands rely on: a restarted loader's rate is taken only
// when the port supports it, and results stay within their codes.

#include "../Watchdog.h"

#include "comm/BitRates.h"
#include "comm/ComPort.h"
#include "comm/PortTransport.h"
#include "common/ProgressLogDlg.h"
#include "loader/FirmwareLoader.h"
#include "loader/LoaderProtocol.h"
#include "platform/Clock.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// An open line whose every read takes the next bytes of the input; writes and purges touch
// nothing, so the input is what arrives after each request.
class FuzzLine : public CPortTransport {
public:
    explicit FuzzLine(std::string_view stream) : m_stream(stream) {}

    bool IsOpen() const override { return true; }
    bool Send(const char*, size_t, uint32_t, const std::function<bool()>&) override { return true; }
    int ReceiveSome(void* buffer, size_t max, uint32_t /*waitMs*/) override
    {
        const size_t n = std::min(max, m_stream.size());
        std::memcpy(buffer, m_stream.data(), n);
        m_stream.remove_prefix(n);
        return static_cast<int>(n);
    }
    int BytesWaiting() override { return static_cast<int>(m_stream.size()); }
    void DiscardInput() override {}

private:
    std::string_view m_stream;
};

class FuzzPort : public CComPort {
public:
    explicit FuzzPort(std::string_view stream) : CComPort(std::make_unique<FuzzLine>(stream))
    {
        m_openMarker.store(kOpenMarker);
    }
    void Purge() override {}
};

void Exchange(CFirmwareLoader& loader, FuzzPort& port, CProgressLogDlg& window, uint8_t which, uint8_t size)
{
    switch (which % 13) {
    case 0: {
        bool busy = false;
        const int mode = loader.QueryRunningMode(port, &window, &busy, 1 + size % 3);
        Check(mode >= 0 && mode <= 0xFF);
        Check(!busy || mode == kModeLoaderQ47);
        break;
    }
    case 1: {
        std::vector<uint8_t> memory(1 + size);
        Check(loader.ReadMemory(port, &window, memory.data(), static_cast<uint32_t>(memory.size()), 0x400000) <= 1);
        break;
    }
    case 2: {
        uint16_t crc = 0;
        Check(loader.ReadDeviceCrc(port, &window, 0x1000, 0x1000 + size, crc) <= 1);
        break;
    }
    case 3: {
        const uint32_t address = loader.AllocRamBuffer(port, &window, 1024);
        Check(address == 0 || loader.Map().InRam(address) || loader.Map().InNvram(address));
        break;
    }
    case 4: {
        uint16_t manufacturer = 0;
        uint16_t type = 0;
        Check(loader.ReadFlashId(port, &window, 0x400000, manufacturer, type) <= 1);
        break;
    }
    case 5: {
        std::vector<uint16_t> words(256);
        Check(loader.CfiQuery(port, &window, words.data(), 0x10, size % 64) <= 1);
        break;
    }
    case 6: {
        // A burn into CPU flash after which the loader may restart and tell its rate.
        const int32_t before = port.GetBaudRate();
        Check(loader.SendCommand(port, &window, kLoaderBurnBuffer, 0x001000, true) <= 1);
        Check(port.GetBaudRate() == before || IsSupportedBitRate(port.GetBaudRate()));
        break;
    }
    case 7: {
        const int32_t rate = loader.ReadLoaderBitRate(port, &window, 1000);
        Check(rate == 0 || IsSupportedBitRate(rate));
        break;
    }
    // The flash file system's reading of object headers.
    case 9: {
        const int kind = loader.ClassifyFlashSector(port, &window, 0x600000 + size * 0x1000u);
        Check(kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 32 || kind == 64);
        break;
    }
    case 10:
    case 11:
    case 12: {
        uint32_t objectSize = 0;
        std::string name;
        const int found = which % 13 == 10   ? loader.ReadLanguagePacketInfo(port, &window, 0x600000, objectSize, name)
                          : which % 13 == 11 ? loader.ReadFileInfo(port, &window, 0x600000, objectSize, name)
                                             : loader.ReadFontInfo(port, &window, 0x600000, objectSize, name);
        Check(found >= -1 && found <= 1);
        Check(found != 1 || (objectSize >= 512 && objectSize <= 0x150000 && name.size() < 256));
        break;
    }
    default:
        (void)loader.ReadStatus(port, &window);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const platform::ScopedClockSpeed fast(1000.0);
    if (size < 2)
        return 0;
    FuzzPort port(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
    CFirmwareLoader loader;
    auto& map = loader.Map();
    map.generation = kGenerationQ47;
    map.cpuFlashStart = 0;
    map.cpuFlashEnd = 0x7FFFF;
    map.extFlashStart = 0x400000;
    map.extFlashEnd = 0x7FFFFF;
    map.ramStart = 0x200000;
    map.ramEnd = 0x3FFFFF;
    CProgressLogDlg window;
    window.Create();
    window.ClearLog();
    const CFuzzWatchdog watchdog(window, std::chrono::milliseconds(50));
    Exchange(loader, port, window, data[0], data[1]);
    return 0;
}
