/*
 * Recognises objects in the simulated flash purely from the bytes that CSimLoader::Peek returns.
 * SectorKind classifies one 64 KB sector, while ListFlashObjects walks a range sector by sector
 * and also follows fonts packed behind an object. Both rely on the same two header tests, which
 * fill the object only when they match. Nothing is cached, so a result reflects the memory at the
 * time of the call.
 */
#include "device/SimFlashObjects.h"

#include "device/SimLoader.h"

namespace sim {
namespace {

constexpr uint32_t kSector = 0x10000;
constexpr uint32_t kStep = 0x1000;

uint32_t Be32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

unsigned Byte(const std::string& b, size_t at)
{
    return static_cast<uint8_t>(b[at]);
}

// Without a zero, find gives npos and the whole input is kept.
std::string ZeroEnded(const std::string& bytes)
{
    return bytes.substr(0, bytes.find('\0'));
}

bool Erased(const std::string& bytes)
{
    return bytes.find_first_not_of('\xFF') == std::string::npos;
}

// The language packet at `address`, when its header has the packet's shape.
bool LanguagePacket(const CSimLoader& loader, uint32_t address, SimFlashObject& object)
{
    const std::string h = loader.Peek(address, 256);
    const uint32_t name = Be32(h, 104);
    const uint32_t names = Be32(h, 108);
    const uint32_t table = Be32(h, 112);
    const unsigned year = Byte(h, 8) << 8 | Byte(h, 9);
    const bool shape = name >= 256 && name < 4096 && names >= 256 && names < 4096 && name < names &&
                       table >= 256 && table < 0x150000 && Byte(h, 98) >= 1 && Byte(h, 98) <= 20 &&
                       Byte(h, 11) <= 33 && Byte(h, 10) >= 1 && Byte(h, 10) <= 12 && year >= 2004 && year <= 2200;
    if (!shape)
        return false;
    const std::string text = ZeroEnded(loader.Peek(address + name, 100));
    // The name has to end before the offset at 108: with name 256 and names 276, at most 19
    // characters and the zero fit. This rejects data whose numbers happen to fall in range.
    if (text.size() >= names - name)
        return false;
    object = {address, "language", text.substr(0, 19), Be32(h, 2)};
    return true;
}

bool Tagged(const CSimLoader& loader, uint32_t address, SimFlashObject& object)
{
    // 268 bytes cover the longer of the two layouts, the file name field at 12 to 266.
    const std::string h = loader.Peek(address, 268);
    if (h.starts_with("RIVIZIVI"))
        object = {address, "font", ZeroEnded(h.substr(16, 19)), Be32(h, 8)};
    else if (h.starts_with("ZOLTFILE"))
        object = {address, "file", ZeroEnded(h.substr(12, 255)), Be32(h, 8)};
    else
        return false;
    return true;
}

} // namespace

std::string SectorKind(const CSimLoader& loader, uint32_t address)
{
    SimFlashObject object;
    if (Erased(loader.Peek(address, 256))) {
        // Samples 100 bytes at each of the 15 further 4 KB steps. Data lying wholly between the
        // samples goes unnoticed.
        for (uint32_t at = address + kStep; at < address + kSector; at += kStep) {
            if (!Erased(loader.Peek(at, 100)))
                return "used";
        }
        return "erased";
    }
    if (Tagged(loader, address, object) || LanguagePacket(loader, address, object))
        return object.kind;
    return "used";
}

std::vector<SimFlashObject> ListFlashObjects(const CSimLoader& loader, uint32_t from, uint32_t to)
{
    std::vector<SimFlashObject> objects;
    for (uint32_t at = from; at < to; at += kSector) {
        SimFlashObject object;
        if (LanguagePacket(loader, at, object)) {
            objects.push_back(object);
            continue;
        }
        if (!Tagged(loader, at, object))
            continue;
        objects.push_back(object);
        // Fonts may follow a file or a font directly.
        for (uint32_t next = at + object.size; object.size != 0 && next < to;) {
            SimFlashObject font;
            // A chain goes on only through fonts. A file at 0x20000 of size 0x1800 has its first
            // font looked for at 0x21800.
            if (!Tagged(loader, next, font) || font.kind != "font")
                break;
            objects.push_back(font);
            next += font.size;
            // Hands the font's size to the loop condition: a font of size 0 would leave next where
            // it is and the loop would not end.
            object = font;
        }
    }
    return objects;
}

} // namespace sim
