// Fuzzes the SCL import: the input is the file, plain or gzip-compressed, which the parser reads
// from an in-memory file. Besides the sanitizers it checks what the configuration relies on: a
// refused file leaves nothing, every access point's ConnectedAP belongs to the tree and carries
// its names, the lookups find what the tree holds, and the stored values keep their rules and
// their length limit.

#include "iec61850/SclConfigurator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Trimmed(const std::u16string& text)
{
    auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    return text.empty() || (!blank(text.front()) && !blank(text.back()));
}

void CheckTree(CSclConfigurator& scl)
{
    for (const auto& ap : scl.ConnectedAps()) {
        Check(ap->address.osiApTitle.find(u',') == std::u16string::npos);
        Check(Trimmed(ap->address.ip) && Trimmed(ap->address.osiApTitle));
        Check(ap->address.ip.size() <= CSclConfigurator::kMaxValueBytes &&
              ap->address.osiApTitle.size() <= CSclConfigurator::kMaxValueBytes);
        Check(scl.FindClockServerIp(ap->subNetworkName).size() < 1u << 24);
        for (SclGse& gse : ap->gses) {
            Check(gse.macAddress.find_first_of(u"abcdefghijklmnopqrstuvwxyz") == std::u16string::npos);
            Check(Trimmed(gse.macAddress) && Trimmed(gse.appId));
            SclGse* found = CSclConfigurator::FindGse(ap.get(), gse.cbName, gse.ldInst);
            Check(found != nullptr && found->cbName == gse.cbName && found->ldInst == gse.ldInst);
        }
    }
    for (const auto& ied : scl.Ieds()) {
        Check(scl.FindIed(ied->name) != nullptr);
        for (SclAccessPoint& ap : ied->accessPoints) {
            if (ap.connectedAp != nullptr) {
                Check(ap.connectedAp == scl.FindConnectedAp(ap.name, ied->name));
            }
            for (SclLDevice& ld : ap.lDevices) {
                for (const SclReportControl& rc : ld.reportControls)
                    Check(CSclConfigurator::FindReportControl(&ld, rc.name) != nullptr);
                for (const SclGseControl& gc : ld.gseControls)
                    Check(CSclConfigurator::FindGseControl(&ld, gc.name) != nullptr);
                for (const SclExtRef& ref : ld.extRefs)
                    Check(ref.intAddr.View().find(u':') == std::u16string_view::npos);
            }
        }
    }
}

// The in-memory file every input is written to.
int MemoryFile()
{
    static const int fd = memfd_create("scl", 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = MemoryFile();
    Check(fd >= 0);
    Check(ftruncate(fd, 0) == 0);
    Check(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));

    CSclConfigurator scl;
    const int result = scl.ParseFile("/proc/self/fd/" + std::to_string(fd));
    Check(result == 0 || result == -1);
    if (result != 0)
        Check(scl.Ieds().empty() && scl.ConnectedAps().empty());
    CheckTree(scl);
    return 0;
}
