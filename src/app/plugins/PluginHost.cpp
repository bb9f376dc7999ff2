/*
 * Runs one plugin: loads its descriptor, starts its program, waits for it to connect and then
 * serves its requests. Load brings the state to kLoaded, Launch to kListening and an accepted peer
 * to kConnected; CloseConnection takes it back to kLoaded. After a launch, Poll drives the work. A
 * peer that cannot be matched to the launched process stays a candidate, and its requests are not
 * served until it has shown the token. Replies go through m_sendQueue, so a slow plugin leaves
 * bytes for a later Poll.
 */
#include "app/plugins/PluginHost.h"

#include "app/plugins/PluginDescriptor.h"
#include "app/plugins/PluginLauncher.h"
#include "app/plugins/PluginMenus.h"
#include "app/plugins/PluginRequests.h"
#include "app/plugins/PluginServices.h"
#include "platform/Clock.h"
#include "platform/PeerProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// True once `now` is past `tick` (wrap-safe).
bool IsPast(uint32_t tick)
{
    // The signed difference survives the wrap of the counter: tick 0xFFFFFFF0 and now 0x10 differ
    // by 0x20, which is past. This holds for distances below 2^31 ms, about 24 days.
    return static_cast<int32_t>(platform::TickCount() - tick) > 0;
}

QString NewToken()
{
    QString token;
    // Each number is padded to eight hex digits, so 0x1F becomes "0000001f" and the token has 32
    // characters.
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    return token;
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool SameToken(std::string_view given, const QString& token)
{
    const QByteArray wanted = token.toLatin1();
    // An empty token matches nothing, not even an empty payload.
    if (wanted.isEmpty() || given.size() != static_cast<std::size_t>(wanted.size()))
        return false;
    // Collects the differing bits of all bytes; it stays 0 only if the texts are equal.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ wanted[static_cast<qsizetype>(i)]);
    return difference == 0;
}

} // namespace

CPluginHost::CPluginHost(IPluginLauncher& launcher) : m_launcher(launcher) {}

CPluginHost::~CPluginHost()
{
    Reset();
}

bool CPluginHost::Load(const QString& descriptorFile, PluginOwnerWindow owner)
{
    // A load that fails further down therefore leaves the host empty, not with the values of an
    // earlier descriptor.
    Reset();
    QFile file(descriptorFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() < qint64{PluginDescriptor::kShortestFile} ||
        file.size() > qint64{PluginDescriptor::kLongestFile})
        return false;
    // One byte more than allowed is asked for, so a file that grew after the size test is still
    // noticed.
    const QByteArray bytes = file.read(PluginDescriptor::kLongestFile + 1);
    if (bytes.size() < qsizetype{PluginDescriptor::kShortestFile} || bytes.size() > qsizetype{PluginDescriptor::kLongestFile})
        return false;
    std::string text = bytes.toStdString();
    // The descriptor is read up to its first NUL, as a zero-terminated text.
    text.resize(std::char_traits<char>::length(text.c_str()));
    const auto descriptor = ReadPluginDescriptor(text);
    if (!descriptor)
        return false;
    const QString program = PluginProgramPath(descriptor->location, QFileInfo(descriptorFile).absolutePath());
    // Opened only to learn whether the program is there and readable; the file closes on return.
    QFile programFile(program);
    if (!programFile.open(QIODevice::ReadOnly))
        return false;

    // Nothing is stored until all the checks have passed.
    m_descriptorText = std::move(text);
    m_descriptorPath = descriptorFile;
    m_programPath = program;
    m_port = descriptor->port;
    m_autoStart = descriptor->autoStart;
    m_mode = descriptor->mode;
    std::copy(std::begin(descriptor->position), std::end(descriptor->position), m_position);
    std::copy(std::begin(descriptor->size), std::end(descriptor->size), m_size);
    m_embedded = descriptor->IsEmbedded();
    m_owner = m_embedded ? owner : 0;
    m_state = kLoaded;
    return true;
}

bool CPluginHost::Launch(PluginOwnerWindow owner)
{
    if (m_programPath.isEmpty() || m_descriptorPath.isEmpty() || m_state < kLoaded)
        return false;
    // A port the loopback address cannot have: nothing the plugin could find.
    if (m_port < 1 || m_port > 0xFFFF)
        return false;
    // Allocated by the first launch and kept, so a host that is never started does not hold the
    // buffer.
    if (m_receiveBuffer.empty())
        m_receiveBuffer.resize(kReceiveBytes);
    // Listening comes before the start of the process, so that the plugin finds the port open when
    // it connects.
    if (!m_listener.Listen(static_cast<uint16_t>(m_port))) {
        if (m_state == kListening)
            m_state = kLoaded;
        return false;
    }
    const QString token = NewToken();
    const auto process = m_launcher.Start(m_programPath, {QDir::toNativeSeparators(m_descriptorPath)}, token);
    if (!process) {
        m_listener.Close();
        if (m_state == kListening)
            m_state = kLoaded;
        return false;
    }
    // A candidate left from an earlier launch goes, since the token it would be measured against
    // is replaced here.
    m_candidate.Close();
    m_token = token;
    m_launchedProcess = process;
    m_owner = owner;
    m_state = kListening;
    return true;
}

void CPluginHost::Poll(IPluginServices& services)
{
    // A request may run a modal confirmation, whose message loop must not serve this host again.
    if (m_polling)
        return;
    m_polling = true;
    if (m_state == kListening) {
        if (m_candidate.IsConnected())
            ServeCandidate();
        else
            AcceptPeer();
    }
    // Not an else: a peer accepted above is served in the same call.
    if (m_state == kConnected)
        Serve(services);
    m_polling = false;
}

void CPluginHost::AcceptPeer()
{
    auto peer = m_listener.Accept(0);
    if (!peer)
        return;
    // Leftover bytes of an earlier peer would otherwise be read as the start of this one's first
    // frame.
    m_reader.Clear();
    if (m_launchedProcess && platform::PeerBelongsToProcess(*peer, *m_launchedProcess)) {
        Connected(std::move(*peer));
        return;
    }
    // While this candidate is connected, Poll serves it and accepts no other peer.
    m_candidate = std::move(*peer);
    m_candidateSince = platform::TickCount();
}

void CPluginHost::ServeCandidate()
{
    const int n = Receive(m_candidate);
    if (n >= 0) {
        // The first whole frame decides: a hello with the right token connects, anything else ends
        // the candidate. Without a frame it has kTokenWaitMs. The listener stays open after a
        // refusal, so another peer can still come.
        if (auto frame = m_reader.Next()) {
            if (frame->type == PluginMessage::kHello && SameToken(frame->payload, m_token)) {
                // The frames after the hello stay in the reader for the first serving.
                Connected(std::move(m_candidate));
                return;
            }
            m_candidate.Close();
        } else if (platform::TicksElapsed(m_candidateSince, kTokenWaitMs)) {
            m_candidate.Close();
        }
    } else {
        m_candidate.Close();
    }
    if (!m_candidate.IsConnected())
        m_reader.Clear();
}

void CPluginHost::Connected(platform::CTcpSocket&& socket)
{
    // ServeCandidate passes m_candidate itself, so the socket must be moved out before that member
    // is closed.
    m_connection = std::move(socket);
    m_candidate.Close();
    // One launch takes one peer; further connections are not wanted until the next launch.
    m_listener.Close();
    // The token and the process served their one launch.
    m_token.clear();
    m_launchedProcess.reset();
    m_sendQueue.clear();
    m_awaitingReply = false;
    m_nextKeepAlive = platform::TickCount() + kKeepAliveIntervalMs;
    m_state = kConnected;
}

int CPluginHost::Receive(platform::CTcpSocket& socket)
{
    const int n = socket.Receive(m_receiveBuffer.data(), m_receiveBuffer.size(), 0);
    if (n > 0)
        m_reader.Append(std::string_view(m_receiveBuffer.data(), static_cast<std::size_t>(n)));
    return n;
}

void CPluginHost::Serve(IPluginServices& services)
{
    // What the last Poll could not send goes first. A failing send closes the connection, hence
    // the state test after it.
    Flush();
    if (m_state != kConnected)
        return;
    if (Receive(m_connection) < 0) {
        CloseConnection();
        return;
    }
    bool framed = false;
    // The state is tested each round because handling a frame can close the connection or relaunch
    // the plugin.
    while (m_state == kConnected) {
        const auto frame = m_reader.Next();
        if (!frame)
            break;
        framed = true;
        Handle(*frame, services);
        // Set after Handle, so that the time a modal confirmation took does not count as silence.
        m_nextKeepAlive = platform::TickCount() + kKeepAliveIntervalMs;
    }
    // Frames are proof enough that the plugin is alive, so keep-alives and their deadline are
    // looked at on polls that brought none.
    if (!framed && m_state == kConnected)
        KeepAlive();
}

void CPluginHost::Handle(const PluginFrame& frame, IPluginServices& services)
{
    switch (frame.type) {
    case PluginMessage::kClose:
        CloseConnection();
        break;
    case PluginMessage::kGet:
        if (const auto reply = PluginRequests::AnswerGet(services, frame.payload))
            Send(PluginMessage::kValue, *reply);
        else
            Send(PluginMessage::kRefused);
        break;
    case PluginMessage::kValue:
        Send(PluginRequests::AnswerSet(services, frame.payload) ? PluginMessage::kSetDone : PluginMessage::kRefused);
        break;
    case PluginMessage::kKeepAlive:
        // The reply must be the sent byte plus one. The cast makes that wrap: after 255 the answer
        // is 0, where the int sum would be 256.
        if (frame.payload.size() == 1 &&
            static_cast<uint8_t>(frame.payload[0]) == static_cast<uint8_t>(m_keepAliveByte + 1))
            m_awaitingReply = false;
        else
            Restart();
        break;
    // Unknown types get no reply and leave the connection open.
    default:
        break;
    }
}

void CPluginHost::KeepAlive()
{
    if (!m_awaitingReply && IsPast(m_nextKeepAlive)) {
        const uint32_t now = platform::TickCount();
        // The byte changes every 100 ms: tick 123456 gives 1234, and 1234 % 256 is 210.
        const auto byte = static_cast<uint8_t>((now / 100) % 256);
        if (Send(PluginMessage::kKeepAlive, std::string(1, static_cast<char>(byte)))) {
            m_keepAliveByte = byte;
            m_awaitingReply = true;
            m_nextKeepAlive = now + kKeepAliveIntervalMs;
            m_replyDeadline = now + kKeepAliveDeadlineMs;
        }
    }
    // No right answer by the deadline: the plugin is taken for hung and started again.
    if (m_awaitingReply && IsPast(m_replyDeadline))
        Restart();
}

bool CPluginHost::Send(uint8_t type, std::string_view payload)
{
    if (m_state != kConnected)
        return false;
    const auto frame = EncodePluginFrame(type, payload);
    if (!frame)
        return false;
    // A plugin that stops reading would let the queue grow without end, so the connection is
    // closed at the limit.
    if (m_sendQueue.size() + frame->size() > kMostQueuedBytes) {
        CloseConnection();
        return false;
    }
    m_sendQueue += *frame;
    Flush();
    // Flush may have closed the connection. True means the frame was queued, not that the plugin
    // has it.
    return m_state == kConnected;
}

void CPluginHost::Flush()
{
    while (!m_sendQueue.empty()) {
        const int n = m_connection.SendSome(m_sendQueue.data(), m_sendQueue.size());
        if (n < 0) {
            CloseConnection();
            return;
        }
        // Zero means the socket takes nothing more now; the rest stays queued for the next Flush.
        if (n == 0)
            return;
        m_sendQueue.erase(0, static_cast<std::size_t>(n));
    }
}

void CPluginHost::CloseConnection()
{
    m_connection.Close();
    m_candidate.Close();
    m_listener.Close();
    m_reader.Clear();
    m_sendQueue.clear();
    m_awaitingReply = false;
    // Lowers the state only, so a host without a descriptor stays kEmpty.
    if (m_state > kLoaded)
        m_state = kLoaded;
}

void CPluginHost::Restart()
{
    // The close frame gets this one attempt, since CloseConnection empties the queue. If the
    // launch then fails, the host stays at kLoaded.
    Send(PluginMessage::kClose);
    CloseConnection();
    Launch(m_owner);
}

void CPluginHost::SendGroupName(std::string_view name)
{
    if (!name.empty() && name.size() <= PluginRequests::kLongestName)
        Send(PluginMessage::kGroupName, name);
}

void CPluginHost::OnMenuCommand(uint32_t id)
{
    // In 0xF1E20203 the byte 02 is the host index and 03 the entry, so the other hosts ignore the
    // command.
    if (!IsPluginCommand(id) || static_cast<int32_t>((id >> 8) & 0xFF) != m_hostIndex)
        return;
    const std::size_t entry = id & 0xFF;
    if (entry < m_entryTexts.size())
        Send(PluginMessage::kMenuCommand, m_entryTexts[entry]);
}

void CPluginHost::AddMenu(IPluginMenus* menus)
{
    if (m_menuAdded)
        return;
    m_menuAdded = true;
    PluginMenu menu = ReadPluginMenu(m_descriptorText, m_hostIndex);
    // Kept even when there is no menu to fill, because OnMenuCommand finds the text to send by
    // entry number.
    m_entryTexts = menu.entryTexts;
    if (menus != nullptr)
        menus->AddPluginMenu(menu);
}

void CPluginHost::Reset()
{
    // Must come before the state is set to kEmpty below, as it closes the sockets and clears the
    // reader and the queue.
    CloseConnection();
    m_token.clear();
    m_launchedProcess.reset();
    m_descriptorPath.clear();
    m_programPath.clear();
    m_port = 0;
    m_autoStart = false;
    m_mode.clear();
    m_position[0] = m_position[1] = 0;
    m_size[0] = m_size[1] = 0;
    m_descriptorText.clear();
    m_state = kEmpty;
}
