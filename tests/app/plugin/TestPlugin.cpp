// A plugin program for the tests, written from the plugin protocol alone (it shares no code with
// the host, so that a misreading of the frames on one side cannot hide behind the other).
//
// It is started with its descriptor's path as its only argument and reads what to do from the
// descriptor: the port from <Port>, and from <Test> the script (<Script>serve</Script> or
// <Script>intruder</Script>), whether to send the launch token first (<Token>True</Token>) and
// the file it reports to (<Report>path</Report>), one line per event, and how long to wait
// before connecting (<Delay>ms</Delay>).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string g_report;

void Report(const std::string& line)
{
    std::ofstream out(g_report, std::ios::app | std::ios::binary);
    out << line << '\n';
}

std::string Element(const std::string& text, const std::string& name)
{
    const std::string open = "<" + name + ">";
    const size_t from = text.find(open);
    if (from == std::string::npos)
        return {};
    const size_t start = from + open.size();
    const size_t end = text.find('<', start);
    return text.substr(start, end - start);
}

// type, length (4 bytes, most significant first), payload, then ~sum of all of them, low 16 bits.
std::string Frame(int type, const std::string& payload)
{
    std::string f;
    f.push_back(static_cast<char>(type));
    const uint32_t n = static_cast<uint32_t>(payload.size());
    f.push_back(static_cast<char>(n >> 24));
    f.push_back(static_cast<char>(n >> 16));
    f.push_back(static_cast<char>(n >> 8));
    f.push_back(static_cast<char>(n));
    f += payload;
    uint32_t sum = 0;
    for (unsigned char c : f)
        sum += c;
    const uint32_t check = ~sum & 0xFFFF;
    f.push_back(static_cast<char>(check >> 8));
    f.push_back(static_cast<char>(check));
    return f;
}

class Link {
public:
    bool Connect(int port)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(static_cast<uint16_t>(port));
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
                int one = 1;
                setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                return true;
            }
            m_refused = errno == ECONNREFUSED;
            close(m_fd);
            m_fd = -1;
            if (m_giveUpWhenRefused)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void GiveUpWhenRefused() { m_giveUpWhenRefused = true; }
    bool Refused() const { return m_refused; }

    void Write(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }

    // The next whole frame within `ms`: 1 with a frame, 0 on time-out, -1 when the host closed.
    int Read(int ms, int& type, std::string& payload)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (m_in.size() >= 5) {
                const uint32_t n = (uint32_t(uint8_t(m_in[1])) << 24) | (uint32_t(uint8_t(m_in[2])) << 16) |
                                   (uint32_t(uint8_t(m_in[3])) << 8) | uint32_t(uint8_t(m_in[4]));
                if (m_in.size() >= n + 7) {
                    type = uint8_t(m_in[0]);
                    payload = m_in.substr(5, n);
                    m_in.erase(0, n + 7);
                    return 1;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return 0;
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return -1;
            m_in.append(buffer, static_cast<size_t>(got));
        }
    }

private:
    int m_fd = -1;
    bool m_refused = false;
    bool m_giveUpWhenRefused = false;
    std::string m_in;
};

std::string Printable(int type, const std::string& payload)
{
    return std::to_string(type) + (payload.empty() ? "" : " " + payload);
}

class Session {
public:
    explicit Session(Link& link) : m_link(link) {}

    // Keep-alives are answered, group names and menu commands noted, until another frame comes.
    int Reply(int ms, std::string& payload)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return -2;
            int type = 0;
            const int got = m_link.Read(static_cast<int>(left.count()), type, payload);
            if (got < 0)
                return -1;
            if (got == 0)
                return -2;
            if (type == 10 && payload.size() == 1) {
                m_link.Write(Frame(10, std::string(1, static_cast<char>(uint8_t(payload[0]) + 1))));
                ++keepAlives;
            } else if (type == 3) {
                group = payload;
                Report("group " + payload);
            } else if (type == 9) {
                menu = payload;
                Report("menu " + payload);
            } else {
                return type;
            }
        }
    }

    void Ask(const std::string& label, const std::string& bytes)
    {
        m_link.Write(bytes);
        std::string payload;
        const int type = Reply(5000, payload);
        Report(label + " -> " + (type == -2 ? std::string("none") : type == -1 ? "closed" : Printable(type, payload)));
    }

    int keepAlives = 0;
    std::string group;
    std::string menu;

private:
    Link& m_link;
};

int Serve(Link& link, bool sendToken)
{
    if (sendToken) {
        const char* token = std::getenv("ZOLTCFG_PLUGIN_TOKEN");
        link.Write(Frame(1, token != nullptr ? token : ""));
    }
    Session s(link);
    s.Ask("get Iset", Frame(5, "Iset"));
    s.Ask("get Nothing", Frame(5, "Nothing"));
    s.Ask("get empty", Frame(5, ""));
    // A frame in three chunks, the host polling in between.
    const std::string split = Frame(5, "Mode");
    link.Write(split.substr(0, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    link.Write(split.substr(3, 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    s.Ask("get split", split.substr(7));
    // Two frames in one chunk.
    link.Write(Frame(5, "Iset") + Frame(5, "Mode"));
    std::string payload;
    int type = s.Reply(5000, payload);
    Report("joined 1 -> " + Printable(type, payload));
    type = s.Reply(5000, payload);
    Report("joined 2 -> " + Printable(type, payload));
    // One bit of the check value changed: no answer.
    std::string bad = Frame(5, "Iset");
    bad.back() = static_cast<char>(bad.back() ^ 1);
    link.Write(bad);
    type = s.Reply(600, payload);
    Report("bad check -> " + (type == -2 ? std::string("none") : Printable(type, payload)));
    s.Ask("set Iset[1]", Frame(6, "Iset[1]=5.5"));
    s.Ask("set Note", Frame(6, "Note=plugin"));
    s.Ask("set Status", Frame(6, "Status=1"));
    s.Ask("set no equals", Frame(6, "Iset"));
    s.Ask("set Iset[9]", Frame(6, "Iset[9]=1"));
    Report("requests done");

    // The host announces the group and sends a menu command; the command runs: it sets a value.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((s.group.empty() || s.menu.empty()) && std::chrono::steady_clock::now() < until) {
        if (s.Reply(100, payload) == -1) {
            Report("closed early");
            return 1;
        }
    }
    const std::string entry = s.menu.substr(s.menu.rfind('/') + 1);
    s.Ask("command " + entry, Frame(6, "Note=ran " + entry + " in " + s.group));
    Report("keep-alives " + std::string(s.keepAlives > 0 ? "answered" : "none"));
    link.Write(Frame(0, ""));
    Report("done");
    return 0;
}

int Intrude(Link& link)
{
    link.Write(Frame(1, "not-the-token"));
    link.Write(Frame(5, "Iset"));
    int type = 0;
    std::string payload;
    const int got = link.Read(4000, type, payload);
    Report(got == 1 ? "answered " + Printable(type, payload) : got < 0 ? "closed" : "silent");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    alarm(90); // never outlive a test run
    if (argc != 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string descriptor = text.str();
    g_report = Element(descriptor, "Report");
    const int port = std::atoi(Element(descriptor, "Port").c_str());
    const std::string script = Element(descriptor, "Script");
    Report("started " + std::string(argv[1]));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(Element(descriptor, "Delay").c_str())));

    Link link;
    if (script == "intruder")
        link.GiveUpWhenRefused();
    if (!link.Connect(port)) {
        Report(link.Refused() ? "refused" : "no connection");
        return 0;
    }
    Report("connected");
    if (script == "intruder")
        return Intrude(link);
    return Serve(link, Element(descriptor, "Token") == "True");
}
