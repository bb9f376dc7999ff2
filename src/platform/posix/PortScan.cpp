// The serial ports present on Linux: the kernel's tty class (a built-in UART whose type is 0 has
// no hardware behind it), the stable links of USB adapters and the overrides that exist.

#include "platform/PortNameMap.h"

#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A folder that cannot be opened gives an empty list, so the scan goes on with its other sources.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

// stat follows links, so a link whose target is gone counts as absent.
bool Exists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

bool HasHardware(const std::string& ttyFolder, const std::string& name)
{
    const std::string base = ttyFolder + "/" + name;
    if (!Exists(base + "/device"))
        return false;
    if (name.rfind("ttyS", 0) == 0) {
        std::ifstream type(base + "/type");
        int t = 0;
        // A type that cannot be read is treated like 0.
        if (!(type >> t) || t == 0)
            return false;
    }
    return true;
}

} // namespace

// Merges three sources into a set, which removes duplicates and returns the numbers in ascending
// order. The overrides must come last, since they can also take a number away.
std::vector<int> CPortNameMap::ScanPresentPorts(const std::string& root) const
{
    // An empty prefix for "/" keeps the paths below from starting with two slashes.
    const std::string prefix = root == "/" ? std::string() : root;
    std::set<int> present;

    const std::string ttyFolder = prefix + "/sys/class/tty";
    for (const std::string& name : Entries(ttyFolder)) {
        // ComNumber gives 0 for a device without a port number.
        const int n = ComNumber("/dev/" + name);
        if (n != 0 && HasHardware(ttyFolder, name))
            present.insert(n);
    }

    const std::string byId = prefix + "/dev/serial/by-id";
    for (const std::string& link : Entries(byId)) {
        char target[PATH_MAX];
        // readlink adds no terminator, so one byte is kept free for it.
        const ssize_t len = readlink((byId + "/" + link).c_str(), target, sizeof target - 1);
        if (len <= 0)
            continue;
        target[len] = '\0';
        const std::string t = target;
        // Only the last part of the link target counts: "../../ttyUSB0" gives "ttyUSB0".
        const std::string device = t.substr(t.find_last_of('/') == std::string::npos ? 0 : t.find_last_of('/') + 1);
        if (const int n = ComNumber("/dev/" + device); n != 0)
            present.insert(n);
    }

    // An override decides for its number: if its path is missing, the number is dropped even when
    // found above.
    for (const auto& [n, path] : m_overrides) {
        if (Exists(path))
            present.insert(n);
        else
            present.erase(n);
    }
    return {present.begin(), present.end()};
}

} // namespace platform
