/*
 * Simulates the relay's boot loader: it takes command frames, acts on a simulated memory and
 * answers with timed bytes. Execute records a frame, checks it, applies planned faults and passes
 * the payload to Run, which does the command and returns output, a possible new bit rate and a
 * flag for booting firmware. Reads go through ByteAt and loader writes through Program, which
 * apply the configured regions' rules. Waiting times are only reported in the answer and summed
 * up, not slept. Entry points that use shared state take m_mutex; the private helpers expect it to
 * be held already.
 */
#include "device/SimLoader.h"

#include "device/BlockExpander.h"

#include <algorithm>
#include <fstream>
#include <utility>

namespace sim {

namespace {

constexpr uint8_t kQuery = 0x0D;
constexpr uint8_t kRead = 0x11;
constexpr uint8_t kCfi = 0x53;
constexpr uint8_t kFlashId = 0x55;
constexpr uint8_t kWrite = 0xAD;
constexpr uint8_t kLeave = 0xB0;
constexpr uint8_t kCrc = 0xCC;
constexpr uint8_t kStart = 0xCE;
constexpr uint8_t kErase = 0xEE;
constexpr uint8_t kAlloc = 0xF1;
constexpr uint8_t kAllocReply = 0xF2;
constexpr uint8_t kBurn = 0xF3;
constexpr uint8_t kUnpack = 0xF4;
constexpr uint8_t kBitRate = 0xF5;
constexpr uint8_t kValidate = 0xF7;
constexpr uint8_t kUpdateSafe = 0xFA;

// Modes, commands and statuses are separate sets whose values overlap: 0x11 is both kRead and
// kBootCodeMode, and 0xCE is both kStart and kBadChecksum. Which one is meant depends on the place
// in the frame.
constexpr uint8_t kNothingRuns = 0x00;
constexpr uint8_t kBootCodeMode = 0x11;
constexpr uint8_t kRamLoaderMode = 0x22;
constexpr uint8_t kBusy = 0x80;

constexpr uint8_t kOk = 0x00;
constexpr uint8_t kUnknownCommand = 0x8E;
constexpr uint8_t kNotErased = 0x92;
constexpr uint8_t kOddAddress = 0x93;
constexpr uint8_t kIllegalAddress = 0xAA;
constexpr uint8_t kBadChecksum = 0xCE;
constexpr uint8_t kCommandError = 0xFF;

uint32_t Be32(std::string_view p, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<uint8_t>(p[at + i]);
    return v;
}

void AppendBe(std::string& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// The complement of the sum's low byte: 0x02 and 0x0D add up to 0x0F, giving 0xF0. Requests and
// reply frames both use it.
uint8_t NotSum(std::string_view bytes)
{
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<uint8_t>(c);
    return static_cast<uint8_t>(~sum & 0xFF);
}

// What the Q47 loader prints as it starts: the rate its line runs at.
std::string RateLine(uint32_t rate)
{
    return "*  Bitrate: " + std::to_string(rate) + "\r\n";
}

} // namespace

CSimLoader::CSimLoader(LoaderConfig config) : m_config(std::move(config))
{
    // Fills the memory directly, past Program's flash rules and without Fold. Since ByteAt folds
    // an address before looking it up, contents have to be given at a region's real addresses, not
    // in a repeated part of its window.
    for (const auto& [address, bytes] : m_config.contents) {
        for (size_t i = 0; i < bytes.size(); ++i)
            m_memory.Set(address + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
    }
}

uint16_t CSimLoader::ModbusCrc(std::string_view bytes)
{
    // Works on the lowest bit first: a bit shifted out as 1 mixes in 0xA001. The start value means
    // that an empty input gives 0xFFFF.
    uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>(crc >> 1 ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint8_t CSimLoader::Mode() const
{
    std::lock_guard lock(m_mutex);
    return m_config.mode;
}

void CSimLoader::SetMode(uint8_t mode)
{
    std::lock_guard lock(m_mutex);
    m_config.mode = mode;
}

void CSimLoader::AnnounceStart(uint32_t afterMs, uint32_t rate)
{
    std::lock_guard lock(m_mutex);
    // There is one slot, so a second announcement replaces one that was not yet taken.
    // TakeStartMark empties it, which makes the line appear once.
    m_startMark = COutput{{CTimedBytes{afterMs, RateLine(rate)}}, false};
}

std::optional<COutput> CSimLoader::TakeStartMark()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_startMark, std::nullopt);
}

void CSimLoader::SetFirmwareBitRate(uint32_t rate)
{
    std::lock_guard lock(m_mutex);
    m_config.firmwareBitRate = rate;
}

// Faults queue up, and TakeFault uses the oldest one for a command until its times run out. Faults
// for other commands don't hold it up.
void CSimLoader::FailNext(uint8_t command, LoaderFault fault, int times)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back({command, fault, times});
}

void CSimLoader::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// Sets bytes whatever the region's rules say: flash needs no erase, odd addresses work, and the
// address does not count as the lowest RAM write that StartProgram looks at.
void CSimLoader::Poke(uint32_t address, std::string_view bytes)
{
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < bytes.size(); ++i)
        m_memory.Set(Fold(address + static_cast<uint32_t>(i)), static_cast<uint8_t>(bytes[i]));
}

// Obeys the same rules as a write frame, but records no frame, uses up no fault and adds no busy
// time.
uint8_t CSimLoader::Write(uint32_t address, std::string_view bytes)
{
    std::lock_guard lock(m_mutex);
    return Program(address, bytes);
}

std::string CSimLoader::Peek(uint32_t address, size_t count) const
{
    std::lock_guard lock(m_mutex);
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<char>(ByteAt(address + static_cast<uint32_t>(i))));
    return out;
}

std::vector<std::string> CSimLoader::Frames() const
{
    std::lock_guard lock(m_mutex);
    return m_frames;
}

std::vector<std::string> CSimLoader::FramesOf(uint8_t command) const
{
    std::vector<std::string> of;
    // Frames takes the lock and returns a copy, so the filtering runs without holding it.
    for (const std::string& frame : Frames()) {
        if (frame.size() >= 2 && static_cast<uint8_t>(frame[1]) == command)
            of.push_back(frame);
    }
    return of;
}

int CSimLoader::Count(uint8_t command) const
{
    return static_cast<int>(FramesOf(command).size());
}

void CSimLoader::ClearFrames()
{
    std::lock_guard lock(m_mutex);
    m_frames.clear();
}

std::optional<std::string> CSimLoader::Greeting()
{
    std::lock_guard lock(m_mutex);
    const uint8_t plain = m_config.mode & 0x7F;
    if (plain == 0x44 || plain == 0x55)
        return std::string("\r\nQ47 loader running\r\n");
    return std::nullopt;
}

// The region that holds the whole range, or null; a range across two regions is not found. With
// overlapping regions the first configured one wins.
const LoaderRegion* CSimLoader::RegionOf(uint32_t address, uint32_t count) const
{
    for (const LoaderRegion& r : m_config.regions) {
        const uint32_t span = std::max(r.size, r.window);
        // Compares offsets instead of address + count, which could wrap at 32 bits. With a span of
        // 0x10000, offset 0xFFFE leaves room for 2 bytes, so a count of 3 fails.
        if (address >= r.start && address - r.start < span && count <= span - (address - r.start))
            return &r;
    }
    return nullptr;
}

// A window larger than the memory shows it repeatedly: with size 0x1000 and window 0x4000, offset
// 0x2345 becomes 0x345. Addresses outside the regions, or already in the real part, come back
// unchanged.
uint32_t CSimLoader::Fold(uint32_t address) const
{
    const LoaderRegion* region = RegionOf(address, 1);
    if (region == nullptr || region->size == 0 || address - region->start < region->size)
        return address;
    return region->start + (address - region->start) % region->size;
}

uint8_t CSimLoader::ByteAt(uint32_t address) const
{
    address = Fold(address);
    // A stored byte comes first, then the region's fill value unless that is negative, then 0xFF
    // for flash and 0x00 for anything else, including addresses outside the regions.
    if (const std::optional<uint8_t> byte = m_memory.Find(address))
        return *byte;
    const LoaderRegion* region = RegionOf(address, 1);
    if (region != nullptr && region->fill >= 0)
        return static_cast<uint8_t>(region->fill);
    return region != nullptr && region->flash ? 0xFF : 0x00;
}

// Checks everything before storing anything, so a refused write leaves the memory as it was. The
// whole range has to lie in one region.
uint8_t CSimLoader::Program(uint32_t address, std::string_view bytes)
{
    const LoaderRegion* region = RegionOf(address, static_cast<uint32_t>(bytes.size()));
    if (region == nullptr)
        return kIllegalAddress;
    // The write is reported as done although nothing is stored.
    if (region->discardsWrites)
        return kOk;
    if (region->flash) {
        // A 16-bit NOR flash: even addresses only, and programming can only clear bits.
        if (address % 2 != 0)
            return kOddAddress;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto wanted = static_cast<uint8_t>(bytes[i]);
            // A bit may stay or go from 1 to 0. Over 0xF0, 0x30 can be programmed, but 0x0F can't,
            // because it needs bits that are already 0.
            if ((ByteAt(address + static_cast<uint32_t>(i)) & wanted) != wanted)
                return kNotErased;
        }
    } else if (!bytes.empty() && (!m_lowestRamWrite || address < *m_lowestRamWrite)) {
        // Kept for StartProgram, which derives the loader's start address from it. Flash writes
        // and empty writes don't count.
        m_lowestRamWrite = address;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        m_memory.Set(Fold(address + static_cast<uint32_t>(i)), static_cast<uint8_t>(bytes[i]));
    return kOk;
}

// The boot code starts a loader only where one was written: at 0x8000 of the 64 KB block of the
// lowest RAM address written, with bytes there. No code runs; the mode changes.
CSimLoader::Answer CSimLoader::StartProgram(std::string_view payload)
{
    if (payload.size() != 4 || m_config.mode != kBootCodeMode || !m_lowestRamWrite)
        return {};
    const uint32_t start = Be32(payload, 0);
    // A lowest write at 0x00201000 lies in the block at 0x00200000, so only a start at 0x00208000
    // is accepted. Any other start gets no reply and leaves the mode alone.
    const uint32_t expected = (*m_lowestRamWrite & 0xFFFF0000u) | 0x8000u;
    if (start != expected || !m_memory.Has(start))
        return {};
    m_config.mode = kRamLoaderMode;
    Answer answer;
    if (m_config.ramLoaderBitRate != 0)
        answer.newBitRate = m_config.ramLoaderBitRate;
    return answer;
}

std::string CSimLoader::Frame(uint8_t command, std::string_view payload)
{
    std::string frame;
    // The length counts itself, the command and the payload but not the checksum, so it is also
    // the checksum's index. A 2-byte payload gives 4 in a frame of 5 bytes. One byte has to hold
    // it, which limits the payload to 253 bytes.
    frame.push_back(static_cast<char>(payload.size() + 2));
    frame.push_back(static_cast<char>(command));
    frame.append(payload);
    frame.push_back(static_cast<char>(NotSum(frame)));
    return frame;
}

std::string CSimLoader::Status(uint8_t status)
{
    // A status is two bytes without a checksum, unlike a frame. Apply tells them apart by size.
    return std::string{'\x01', static_cast<char>(status)};
}

std::optional<LoaderFault> CSimLoader::TakeFault(uint8_t command)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->command != command)
            continue;
        const LoaderFault fault = it->fault;
        // A count of 1 or less serves once. The fault was copied above because erasing ends the
        // entry's life.
        if (--it->times <= 0)
            m_faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

// Damages a finished reply. Apart from Truncate, the kinds need more than two bytes, so a plain
// status passes unchanged.
void CSimLoader::Apply(const LoaderFault& fault, std::string& reply)
{
    switch (fault.kind) {
    case LoaderFaultKind::BadChecksum:
        if (reply.size() > 2)
            reply.back() = static_cast<char>(reply.back() + 1);
        break;
    case LoaderFaultKind::ErrorInReply:
        if (reply.size() > 2) {
            reply[1] = static_cast<char>(fault.code);
            // The checksum is made anew so that the client meets the wrong command byte and not a
            // checksum error. The two cases below do the same for their changes.
            reply.back() = static_cast<char>(NotSum(std::string_view(reply).substr(0, reply.size() - 1)));
        }
        break;
    case LoaderFaultKind::WrongLength:
        if (reply.size() > 2) {
            reply[0] = static_cast<char>(reply[0] + 1);
            reply.back() = static_cast<char>(NotSum(std::string_view(reply).substr(0, reply.size() - 1)));
        }
        break;
    case LoaderFaultKind::OtherAddress:
        if (reply.size() > 6) {
            // In a read reply, bytes 2 to 5 repeat the address, so this raises its lowest byte by
            // 2.
            reply[5] = static_cast<char>(reply[5] + 2);
            reply.back() = static_cast<char>(NotSum(std::string_view(reply).substr(0, reply.size() - 1)));
        }
        break;
    case LoaderFaultKind::Truncate:
        // The minimum keeps resize from padding a reply that is already shorter.
        reply.resize(std::min(reply.size(), fault.keep));
        break;
    default:
        break;
    }
}

// Expects a complete frame: at least two bytes, and with a length n above 1 also the checksum at
// index n. A smaller length marks a short command that has neither payload nor checksum.
CSimLoader::Answer CSimLoader::Execute(std::string_view frame)
{
    std::lock_guard lock(m_mutex);
    // Recorded before any check, so frames that get no answer or fail the checksum show up in
    // Frames and Count too.
    m_frames.emplace_back(frame);
    if (m_config.mode == kNothingRuns)
        return {};
    const auto n = static_cast<uint8_t>(frame[0]);
    const auto command = static_cast<uint8_t>(frame[1]);
    if (n > 1 && static_cast<uint8_t>(frame[n]) != NotSum(frame.substr(0, n)))
        return {COutput::Bytes(Status(kBadChecksum)), std::nullopt, false};
    // Taken only after the checksum has passed, so a damaged frame does not use up a planned
    // fault.
    const std::optional<LoaderFault> fault = TakeFault(command);
    if (fault && fault->kind == LoaderFaultKind::Silence)
        return {};
    if (fault && fault->kind == LoaderFaultKind::ErrorStatus)
        return {COutput::Bytes(Status(fault->code)), std::nullopt, false};
    // A copy without the checksum, which the write faults below can alter after the check has been
    // made. Data starts at index 6, behind length, command and address.
    std::string taken(frame.substr(0, n > 1 ? size_t{n} : frame.size()));
    if (fault && fault->kind == LoaderFaultKind::CorruptWrite && command == kWrite && taken.size() > 6) {
        const LoaderRegion* region = RegionOf(Be32(taken, 2), 1);
        if (region != nullptr && region->flash)
            Corrupt(taken);
    }
    // The size is tested before TakeWeakWrite because that call uses up one of the sector's
    // planned failures.
    if (command == kWrite && taken.size() > 6 && TakeWeakWrite(Be32(taken, 2)))
        Corrupt(taken);
    // The payload lies between command and checksum: a read frame has n = 7 and so 5 bytes, the
    // address and a count.
    Answer answer = Run(command, n > 1 ? std::string_view(taken).substr(2, n - 2) : std::string_view());
    if (fault && fault->kind == LoaderFaultKind::IgnoreBitRate)
        answer.newBitRate.reset();
    if (fault) {
        for (CTimedBytes& step : answer.output.steps)
            Apply(*fault, step.bytes);
    }
    return answer;
}

CSimLoader::Answer CSimLoader::Run(uint8_t command, std::string_view p)
{
    const auto reply = [](std::string bytes) { return Answer{COutput::Bytes(std::move(bytes)), std::nullopt, false}; };
    const auto needs = [&p](size_t size) { return p.size() == size; };
    switch (command) {
    case kQuery:
        // Only in these two modes does a query report busy, with the top bit set on the mode,
        // until the configured number of queries is used up.
        if (m_config.busyQueries > 0 && ((m_config.mode & 0x7F) == 0x44 || (m_config.mode & 0x7F) == 0x55)) {
            --m_config.busyQueries;
            return reply(Status(m_config.mode | kBusy));
        }
        return reply(Status(m_config.mode));
    case kRead: {
        if (!needs(5))
            return reply(Status(kCommandError));
        const uint32_t address = Be32(p, 0);
        const auto count = static_cast<uint8_t>(p[4]);
        // The reply's length byte is 4 address bytes plus the count plus 2, so at most 249 bytes
        // can be read at once.
        if (count + 6 > 0xFF)
            return reply(Status(kCommandError));
        if (RegionOf(address, count) == nullptr)
            return reply(Status(kIllegalAddress));
        std::string payload = std::string(p.substr(0, 4));
        for (uint32_t i = 0; i < count; ++i)
            payload.push_back(static_cast<char>(ByteAt(address + i)));
        return reply(Frame(kRead, payload));
    }
    case kCfi: {
        if (!needs(5))
            return reply(Status(kCommandError));
        const uint32_t address = Be32(p, 0);
        const auto count = static_cast<uint8_t>(p[4]);
        std::string payload;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = address + i;
            // Entries are sent as 16-bit words, so the payload is twice the count; words past the
            // configured table read as 0.
            AppendBe(payload, at < m_config.cfi.size() ? m_config.cfi[at] : 0, 2);
        }
        return reply(Frame(kCfi, payload));
    }
    case kFlashId: {
        if (!needs(4))
            return reply(Status(kCommandError));
        std::string payload;
        AppendBe(payload, m_config.flashManufacturer, 2);
        AppendBe(payload, m_config.flashType, 2);
        return reply(Frame(kFlashId, payload));
    }
    case kWrite: {
        if (p.size() < 5)
            return reply(Status(kCommandError));
        const uint32_t address = Be32(p, 0);
        Answer written = reply(Status(Program(address, p.substr(4))));
        const LoaderRegion* region = RegionOf(address, 1);
        // Only flash takes time. At 8 ms per KB, 128 data bytes cost 1 ms; fractions are cut off
        // for each write.
        if (region != nullptr && region->flash) {
            const double ms = m_config.programMsPerKB * static_cast<double>(p.size() - 4) / 1024.0;
            written.output.steps.front().delayMs = static_cast<uint32_t>(ms);
            m_busyMs += static_cast<uint32_t>(ms);
        }
        return written;
    }
    case kLeave: {
        // The mode changes at once, while the reply still carries the OK status. The caller learns
        // from the answer that the firmware boots and at which rate, if one is configured.
        m_config.mode = 0x0D;
        Answer left = reply(Status(kOk));
        left.bootsFirmware = true;
        if (m_config.firmwareBitRate != 0)
            left.newBitRate = m_config.firmwareBitRate;
        return left;
    }
    case kCrc: {
        if (!needs(8))
            return reply(Status(kCommandError));
        const uint32_t start = Be32(p, 0);
        const uint32_t length = Be32(p, 4);
        // The error stands in the command's place of a normal frame with two zero bytes, so it is
        // as long as a good CRC reply.
        if (RegionOf(start, length) == nullptr)
            return reply(Frame(kIllegalAddress, std::string(2, '\0')));
        const uint16_t crc = RangeCrc(start, length);
        std::string payload;
        // Low byte first, unlike the addresses and sizes in this protocol. The program header
        // stores its CRC in the same order.
        payload.push_back(static_cast<char>(crc & 0xFF));
        payload.push_back(static_cast<char>(crc >> 8));
        return reply(Frame(kCrc, payload));
    }
    case kStart:
        return StartProgram(p);
    case kErase: {
        if (!needs(4))
            return reply(Status(kCommandError));
        const uint32_t address = Be32(p, 0);
        const LoaderRegion* region = RegionOf(address, 1);
        if (region == nullptr || !region->flash)
            return reply(Status(kIllegalAddress));
        EraseAt(address);
        Answer erased = reply(Status(kOk));
        erased.output.steps.front().delayMs = m_config.eraseMsPerSector;
        m_busyMs += m_config.eraseMsPerSector;
        return erased;
    }
    case kAlloc: {
        if (!needs(4))
            return reply(Status(kCommandError));
        // Only the size is remembered; the buffer's place comes from the configuration. Burn later
        // uses both, so this command has to come before it.
        m_bufferSize = Be32(p, 0);
        std::string payload;
        AppendBe(payload, m_config.bufferAddress, 4);
        return reply(Frame(kAllocReply, payload));
    }
    case kBurn:
        return needs(4) ? Burn(p) : reply(Status(kCommandError));
    case kUnpack:
        return needs(4) ? Unpack(p) : reply(Status(kCommandError));
    case kBitRate:
        if (!needs(4))
            return {};
        // Changes the rate without sending a reply. A payload of the wrong size is passed over
        // just as silently.
        return {COutput{}, Be32(p, 0)};
    case kValidate:
        return reply(Status(m_config.mode == 0x55 ? kOk : kUnknownCommand));
    case kUpdateSafe: {
        Answer answer = reply(Status(kOk));
        answer.output.steps.front().delayMs = m_config.updateSafeMs;
        if (m_config.updateSafeRestarts)
            answer.output.steps.push_back(CTimedBytes{20, "*\r\n"});
        return answer;
    }
    default:
        return reply(Status(kUnknownCommand));
    }
}

uint16_t CSimLoader::RangeCrc(uint32_t start, uint32_t length) const
{
    std::string bytes;
    bytes.reserve(length);
    for (uint32_t i = 0; i < length; ++i)
        bytes.push_back(static_cast<char>(ByteAt(start + i)));
    return ModbusCrc(bytes);
}

// One data byte of a write frame loses its lowest set bit: the flash takes it, the CRC will not.
bool CSimLoader::TakeWeakWrite(uint32_t address)
{
    for (auto& [start, writes] : m_config.weakSectors) {
        uint32_t size = m_config.sectorSize;
        // A weak sector listed in sectors has the length given there; otherwise the general sector
        // size applies. The start must match exactly.
        for (const auto& [first, length] : m_config.sectors)
            size = first == start ? length : size;
        if (writes > 0 && address >= start && address - start < size) {
            --writes;
            return true;
        }
    }
    return false;
}

void CSimLoader::Corrupt(std::string& frame)
{
    for (size_t i = 6; i < frame.size(); ++i) {
        auto b = static_cast<uint8_t>(frame[i]);
        if (b != 0) {
            // b & (b - 1) clears the lowest set bit: 0x0C & 0x0B gives 0x08. Zero bytes are
            // skipped, so a frame with only zeros as data stays intact.
            frame[i] = static_cast<char>(b & (b - 1));
            return;
        }
    }
}

// Erases the sector around the address and returns the bytes from the address to the sector's end,
// 0 if it isn't flash. With 64 KB sectors from 0, address 0x12345 erases from 0x10000 and returns
// 0xDCBB.
uint32_t CSimLoader::EraseAt(uint32_t address)
{
    const LoaderRegion* region = RegionOf(address, 1);
    if (region == nullptr || !region->flash)
        return 0;
    uint32_t first = address - (address - region->start) % m_config.sectorSize;
    uint32_t size = m_config.sectorSize;
    // Sectors listed one by one take precedence over the even grid worked out above.
    for (const auto& [start, length] : m_config.sectors) {
        if (address >= start && address - start < length) {
            first = start;
            size = length;
        }
    }
    // The end is computed in 64 bits so that a sector reaching the top of the address space does
    // not wrap to 0.
    m_memory.Erase(Fold(first), uint64_t{Fold(first)} + size);
    return first + size - address;
}

// The buffer goes into flash: the sectors it covers are erased first, then programmed, which
// takes the datasheet's time.
CSimLoader::Answer CSimLoader::Burn(std::string_view p)
{
    const uint32_t address = Be32(p, 0);
    const LoaderRegion* region = RegionOf(address, m_bufferSize);
    if (region == nullptr || !region->flash)
        return {COutput::Bytes(Status(kIllegalAddress)), std::nullopt, false};
    std::string bytes;
    for (uint32_t i = 0; i < m_bufferSize; ++i)
        bytes.push_back(static_cast<char>(ByteAt(m_config.bufferAddress + i)));
    uint32_t sectors = 0;
    // Steps from sector to sector by what EraseAt returns. From 0x10000, a buffer of 0x18000 bytes
    // erases two 64 KB sectors, the second one whole although only half of it is programmed.
    for (uint32_t at = address; at < address + m_bufferSize; ++sectors) {
        const uint32_t left = EraseAt(at);
        if (left == 0)
            break;
        at += left;
    }
    const bool restarts = region->restarts;
    const uint8_t status = Program(address, bytes);
    const auto took = static_cast<uint32_t>(m_config.programMsPerKB * m_bufferSize / 1024.0) +
                      sectors * m_config.eraseMsPerSector;
    Answer answer;
    // After a successful burn into a restarting region, the printed rate line takes the place of
    // the status and the line moves to the new rate. A refused burn still gets its status there.
    if (status != kOk || !restarts) {
        answer.output = COutput::Bytes(Status(status));
    } else {
        answer.output = COutput::Bytes(RateLine(m_config.restartBitRate));
        answer.newBitRate = m_config.restartBitRate;
    }
    answer.output.steps.front().delayMs = took;
    m_busyMs += took;
    return answer;
}

// The block written at the RAM address is expanded there, over itself.
CSimLoader::Answer CSimLoader::Unpack(std::string_view p)
{
    const uint32_t address = Be32(p, 0);
    const LoaderRegion* region = RegionOf(address, 1);
    if (region == nullptr || region->flash)
        return {COutput::Bytes(Status(kIllegalAddress)), std::nullopt, false};
    // Stops at the end of the region's real memory and at twice the largest expanded block, as the
    // packed block's own length is not known here.
    const uint32_t available = std::min<uint32_t>(region->start + region->size - address, 2 * kMaxExpandedBlock);
    std::vector<uint8_t> block(available);
    for (uint32_t i = 0; i < available; ++i)
        block[i] = ByteAt(address + i);
    const std::optional<std::vector<uint8_t>> bytes = ExpandBlock(block);
    if (!bytes)
        return {COutput::Bytes(Status(kCommandError)), std::nullopt, false};
    // The input was copied out before, so writing over it does no harm. If expanding fails, the
    // memory stays as it was.
    for (size_t i = 0; i < bytes->size(); ++i)
        m_memory.Set(Fold(address + static_cast<uint32_t>(i)), (*bytes)[i]);
    return {COutput::Bytes(Status(kOk)), std::nullopt, false};
}

// The sum of the flash programming and erase times reported so far; the delay of kUpdateSafe is
// not part of it.
double CSimLoader::BusyMs() const
{
    std::lock_guard lock(m_mutex);
    return m_busyMs;
}

bool CSimLoader::SaveImage(const std::string& path, uint32_t start, uint32_t size) const
{
    std::lock_guard lock(m_mutex);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Goes through ByteAt, so unwritten addresses are saved as the loader would read them. The
    // loop ends at the first failed write.
    for (uint32_t i = 0; i < size && out; ++i)
        out.put(static_cast<char>(ByteAt(start + i)));
    return static_cast<bool>(out);
}

namespace {
uint32_t Be(const std::string& bytes, size_t at, int count)
{
    uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}
} // namespace

// Returns the first reason against booting, or an empty text if the checks pass. They run from the
// boot header to the program header to the CRCs, since the later ones use sizes read earlier.
std::string CSimLoader::WouldBoot(int generation) const
{
    std::lock_guard lock(m_mutex);
    const bool q47 = generation == 1;
    const uint32_t boot = q47 ? 0x400000 : 0x3F00;
    const uint32_t program = q47 ? 0x400100 : 0x10000;
    const uint32_t codeFrom = q47 ? 0x400200 : 0x10100;
    const uint32_t flashStart = q47 ? 0x400000 : 0;
    std::string bootHeader;
    std::string header;
    for (uint32_t i = 0; i < 128; ++i)
        header.push_back(static_cast<char>(ByteAt(program + i)));
    for (uint32_t i = 0; i < 6; ++i)
        bootHeader.push_back(static_cast<char>(ByteAt(boot + i)));
    if (Be(bootHeader, 2, 4) == 0xFFFFFFFF)
        return "no serial number in the boot header";
    const uint32_t usage = Be(header, 2, 4);
    if (usage == 0xFFFFFFFF || usage == 0)
        return "no program header";
    // The usage counts from the start of the flash. For the first generation, 0x20000 ends the
    // code at 0x1FFFF, and the CRC covers 0xFF00 bytes from 0x10100 on.
    const uint32_t codeEnd = flashStart + usage - 1;
    if (codeEnd < codeFrom)
        return "program header FLASH usage below the code";
    const uint16_t crc = RangeCrc(codeFrom, codeEnd - codeFrom + 1);
    if (static_cast<uint8_t>(header[0]) != (crc & 0xFF) || static_cast<uint8_t>(header[1]) != crc >> 8)
        return "code CRC differs from the program header";
    if (q47) {
        const uint32_t cpuSize = Be(header, 104, 4);
        // An erased or zero size means that there is no CPU flash to check. ProgramHeaderBytes
        // leaves this field at 0xFF, so its headers skip the test.
        if (cpuSize != 0xFFFFFFFF && cpuSize != 0) {
            const uint16_t cpu = RangeCrc(0, cpuSize);
            if (static_cast<uint8_t>(header[102]) != (cpu & 0xFF) || static_cast<uint8_t>(header[103]) != cpu >> 8)
                return "CPU flash CRC differs from the program header";
        }
    }
    return {};
}

} // namespace sim
