#pragma once
// Several simulated relays behind one loopback TCP port, one connection at a time: a client that
// leaves a relay as it found it sends the next connection to the next relay of the list (after the
// last, the first again), while a relay that restarted during the connection takes the client's
// next connection itself, as a relay at its own address would after its restart. So a client that
// updates "each relay at 127.0.0.1" in turn reaches a different relay each time.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class CListenSocket;
}

namespace sim {

class CSimulator;

class CSimulatorRota {
public:
    // The relays stay the caller's and must outlive the rota; none of them serves TCP itself.
    explicit CSimulatorRota(std::vector<CSimulator*> relays);
    ~CSimulatorRota();
    CSimulatorRota(const CSimulatorRota&) = delete;
    CSimulatorRota& operator=(const CSimulatorRota&) = delete;

    // Listens on 127.0.0.1 at `port` (0: any free one); false with the reason in `why`.
    bool Start(uint16_t port, std::string& why);
    void Stop();
    uint16_t Port() const { return m_port; }
    // The connections taken so far.
    int Connections() const { return m_connections.load(); }

private:
    void Serve(std::stop_token stop);

    std::vector<CSimulator*> m_relays;
    std::unique_ptr<platform::CListenSocket> m_listener;
    uint16_t m_port = 0;
    std::atomic<int> m_connections{0};
    std::size_t m_next = 0;  // the serving thread's
    std::jthread m_thread;
};

} // namespace sim
