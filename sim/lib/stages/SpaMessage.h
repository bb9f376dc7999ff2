#pragma once
// SPA-bus messages as a slave sees them: the master's read and write requests, the slave's data
// replies and acknowledgements, their checksum and the "$XX" escapes of data.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct SpaRequest {
    int address = 0;
    bool write = false;
    std::optional<int> channel;  // absent in the short form ">1RF:"
    std::string category;        // "M", "F", ...
    std::optional<int> number;   // absent in the short form
    std::string data;            // of a write, still escaped
};

// The exclusive-or of the characters other than CR, LF and "&", masked to 7 bits.
uint8_t SpaChecksum(std::string_view text);

// A request from its ">" up to its CR (neither CR nor LF in it): nothing when it is no request
// or its checksum is wrong. The checksum "XX" passes unchecked.
std::optional<SpaRequest> ParseSpaRequest(std::string_view message);

// The reply of slave `address` with `body` ("D:" data ":" or "A:"), from its leading LF to its
// CR LF. `checksumOffset` is added to the true checksum, to make a wrong one.
std::string SpaReply(int address, std::string_view body, uint8_t checksumOffset = 0);

// Bytes that cannot travel in data (1 to 8, 127 to 255, "&", "/", "<", ">") as "$XX".
std::string SpaEscape(std::string_view text);
// "$" and two upper-case hexadecimal digits of a nonzero value become that byte; any other "$"
// stays as it is.
std::string SpaUnescape(std::string_view data);

} // namespace sim
