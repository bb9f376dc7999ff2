#include "platform/PeerProcess.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

struct Endpoint {
    uint32_t address = 0; // as the socket address holds it
    uint16_t port = 0;    // host order
};

std::optional<Endpoint> AddressOf(int fd, bool peer)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len)
                        : getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    if (rc != 0 || sa.sin_family != AF_INET)
        return std::nullopt;
    return Endpoint{sa.sin_addr.s_addr, ntohs(sa.sin_port)};
}

// The inode of the socket whose local end is `local` and remote end `remote`, from the IPv4
// socket table: "sl local rem st ... uid timeout inode", addresses as "%08X:%04X" of the
// address word as stored and the port.
std::optional<unsigned long> SocketInode(const Endpoint& local, const Endpoint& remote)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // heading
    while (std::getline(table, line)) {
        unsigned int la = 0, lp = 0, ra = 0, rp = 0, state = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), " %*d: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %*u %*u %lu", &la, &lp, &ra,
                        &rp, &state, &inode) != 6)
            continue;
        if (la == local.address && lp == local.port && ra == remote.address && rp == remote.port && inode != 0)
            return inode;
    }
    return std::nullopt;
}

std::vector<int64_t> ProcessIds()
{
    std::vector<int64_t> ids;
    DIR* dir = opendir("/proc");
    if (dir == nullptr)
        return ids;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long long id = std::strtoll(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && id > 0)
            ids.push_back(id);
    }
    closedir(dir);
    return ids;
}

// The parent of a process: the fourth field of its stat line, after the name in parentheses
// (which may itself hold blanks and parentheses).
std::optional<int64_t> ParentOf(int64_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long long parent = 0;
    if (!(rest >> state >> parent))
        return std::nullopt;
    return parent;
}

// `pid` and every process below it.
std::set<int64_t> ProcessTree(int64_t pid)
{
    std::multimap<int64_t, int64_t> children;
    for (const int64_t id : ProcessIds()) {
        if (const auto parent = ParentOf(id))
            children.emplace(*parent, id);
    }
    std::set<int64_t> tree{pid};
    std::vector<int64_t> open{pid};
    while (!open.empty()) {
        const int64_t next = open.back();
        open.pop_back();
        const auto [from, to] = children.equal_range(next);
        for (auto it = from; it != to; ++it) {
            if (tree.insert(it->second).second)
                open.push_back(it->second);
        }
    }
    return tree;
}

bool HoldsSocket(int64_t pid, unsigned long inode)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[64];
        const std::string link = folder + "/" + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == wanted) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

int64_t CurrentProcessId()
{
    return static_cast<int64_t>(getpid());
}

bool PeerBelongsToProcess(const CTcpSocket& connection, int64_t pid)
{
    if (!connection.IsConnected() || pid <= 0)
        return false;
    const auto ours = AddressOf(connection.Handle(), false);
    const auto theirs = AddressOf(connection.Handle(), true);
    if (!ours || !theirs || theirs->address != htonl(INADDR_LOOPBACK))
        return false;
    // The peer's own socket has the two ends the other way round.
    const auto inode = SocketInode(*theirs, *ours);
    if (!inode)
        return false;
    for (const int64_t id : ProcessTree(pid)) {
        if (HoldsSocket(id, *inode))
            return true;
    }
    return false;
}

} // namespace platform
