#pragma once
// One plugin program: its descriptor, the listening and connection sockets, its menu entries,
// and the serving of its requests, polled from the main frame's timer without ever waiting.
//
// Only the program that the host launched is served. Each launch makes a one-time token that
// the program finds in its environment (IPluginLauncher::kTokenVariable). A connecting peer is
// accepted at once when the system shows that its socket belongs to the launched process or to
// one of its children; any other peer must send the token in a hello frame (type 1, which the
// protocol leaves unused) as its first frame within two seconds, or it is closed unanswered.
// Plugins that know nothing of the token keep working through the process check, so the
// protocol stays as it was. Once the plugin is accepted the listening socket closes, so a
// further local process that tries to connect is refused.

#include "app/plugins/PluginFrameReader.h"
#include "platform/ListenSocket.h"
#include "platform/TcpSocket.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IPluginLauncher;
class IPluginMenus;
class IPluginServices;

// The window a plugin is embedded in; 0 for none.
using PluginOwnerWindow = quintptr;

class CPluginHost {
public:
    enum State : int32_t { kEmpty = 0, kLoaded = 1, kListening = 2, kConnected = 3 };

    static constexpr uint32_t kKeepAliveIntervalMs = 1000;
    static constexpr uint32_t kKeepAliveDeadlineMs = 250000;
    static constexpr uint32_t kTokenWaitMs = 2000;
    static constexpr std::size_t kReceiveBytes = 128016;
    // Replies that a plugin leaves unread past this end its connection.
    static constexpr std::size_t kMostQueuedBytes = 1u << 20;

    explicit CPluginHost(IPluginLauncher& launcher);
    virtual ~CPluginHost();
    CPluginHost(const CPluginHost&) = delete;
    CPluginHost& operator=(const CPluginHost&) = delete;

    bool Load(const QString& descriptorFile, PluginOwnerWindow owner);
    bool Launch(PluginOwnerWindow owner);
    void Poll(IPluginServices& services);
    void SendGroupName(std::string_view name);
    void OnMenuCommand(uint32_t id);
    // Once per host: works out the entry texts, and builds the entries when menus are given.
    void AddMenu(IPluginMenus* menus);
    void Reset();

    int32_t GetState() const { return m_state; }
    int32_t GetHostIndex() const { return m_hostIndex; }
    void SetHostIndex(int32_t index) { m_hostIndex = index; }
    bool IsAutoStart() const { return m_autoStart; }
    bool IsEmbedded() const { return m_embedded; }
    int32_t GetPort() const { return m_port; }
    const QString& GetProgramPath() const { return m_programPath; }
    const QString& GetDescriptorPath() const { return m_descriptorPath; }
    PluginOwnerWindow GetOwnerWindow() const { return m_owner; }
    const std::vector<std::string>& GetEntryTexts() const { return m_entryTexts; }

private:
    void AcceptPeer();
    void ServeCandidate();
    void Connected(platform::CTcpSocket&& socket);
    void Serve(IPluginServices& services);
    void Handle(const PluginFrame& frame, IPluginServices& services);
    void KeepAlive();
    bool Send(uint8_t type, std::string_view payload = {});
    void Flush();
    void CloseConnection();
    // The plugin stopped answering as it should: tell it, and start it again.
    void Restart();
    int Receive(platform::CTcpSocket& socket);

    IPluginLauncher& m_launcher;

    std::string m_descriptorText;
    QString m_descriptorPath;
    QString m_programPath;
    std::string m_mode;
    int32_t m_port = 0;
    bool m_autoStart = false;
    int32_t m_state = kEmpty;
    bool m_embedded = false;
    int32_t m_hostIndex = -1;
    int32_t m_position[2] = {0, 0};
    int32_t m_size[2] = {0, 0};
    std::vector<std::string> m_entryTexts;
    bool m_menuAdded = false;

    uint32_t m_nextKeepAlive = 0;
    uint32_t m_replyDeadline = 0;
    bool m_awaitingReply = false;
    uint8_t m_keepAliveByte = 0;
    PluginOwnerWindow m_owner = 0;

    platform::CListenSocket m_listener;
    platform::CTcpSocket m_connection;
    platform::CTcpSocket m_candidate; // a peer not yet known to be the launched plugin
    uint32_t m_candidateSince = 0;
    QString m_token;
    std::optional<int64_t> m_launchedProcess;
    CPluginFrameReader m_reader;
    std::vector<char> m_receiveBuffer;
    std::string m_sendQueue;
    bool m_polling = false;
};
