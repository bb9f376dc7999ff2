#pragma once
// The loader in front of the relay: while the simulated loader runs, bytes from the line are
// gathered into frames (a length byte N, then N bytes more, or one more for N = 1) and answered
// by it; zero bytes between frames are skipped, as a resynchronising client sends them, and a
// frame left incomplete for a while is dropped. While the firmware runs, bytes pass to the
// relay's command interpreter. A bit-rate change moves the relay's line to the new rate.

#include "device/Relay.h"
#include "stages/Session.h"
#include "device/SimLoader.h"
#include "stages/Stage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sim {

class CLoaderStage : public CStage {
public:
    CLoaderStage(CRelay& relay, std::shared_ptr<CSimLoader> loader);
    void FromBelow(std::string_view bytes) override;
    void FromAbove(const COutput& output) override;

private:
    bool FirmwareRuns() const { return m_loader->Mode() == 0x0D; }
    void TakeFrames();
    std::string FirmwareBytes(std::string_view bytes);
    // A change of what runs on the relay (the firmware handing over to its loader, the loader
    // booting the firmware) is a restart of the relay.
    void NoteModeChange();

    CRelay& m_relay;
    std::shared_ptr<CSimLoader> m_loader;
    std::string m_pending;
    uint32_t m_lastByte = 0;
    uint8_t m_mode = 0;
};

FrontEndFactory MakeLoaderFrontEnd(std::shared_ptr<CSimLoader> loader);

} // namespace sim
