#pragma once
// The messages of SPA-bus framing, built and read without a line: read and write requests of a
// slave address with their checksum, and the data reply of a slave. The checksum is the XOR of
// the message's characters but CR, LF and '&', 7 bits, as two upper-case hexadecimal digits.

#include <cstdint>
#include <string>
#include <string_view>

class CSpaMessage {
public:
    static uint8_t Checksum(std::string_view message);
    // ">" address "R" channel category number ":" checksum CR.
    static std::string ReadRequest(int address, int channel, std::string_view category, int number);
    // ">" address "W" channel category number ":" data ":" checksum CR.
    static std::string WriteRequest(int address, int channel, std::string_view category, int number,
                                    std::string_view data);

    enum class ReplyKind {
        Data,         // a data reply of this slave
        NotData,      // another slave's, no "D:", no closing ':' or no room for data
        BadChecksum,
    };
    struct DataReply {
        ReplyKind kind = ReplyKind::NotData;
        std::string data;  // still "$XX"-escaped
    };
    // A reply line without its line end: "<" address ... "D:" data ":" checksum, the checksum
    // (either case) over everything before it.
    static DataReply ParseDataReply(std::string_view line, int address);
};
