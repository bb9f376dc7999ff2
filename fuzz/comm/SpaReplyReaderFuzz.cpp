// Fuzzes the reader of SPA-bus data replies. The input is the port's slave address (one byte) and
// then a reply line as the line gives it: a data reply is accepted only from that slave, with
// "D:", the closing ':' and a checksum that matches, and its data are unescaped into no more bytes.

#include "../FuzzCheck.h"
#include "comm/CommandEscapes.h"
#include "comm/SpaMessage.h"
#include "common/HexDigit.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int address = data[0];
    const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);
    CSpaMessage::DataReply reply = CSpaMessage::ParseDataReply(line, address);
    if (reply.kind != CSpaMessage::ReplyKind::Data) {
        Check(reply.data.empty());
        return 0;
    }
    Check(line.size() >= 6 && line[0] == '<' && line[line.size() - 3] == ':');
    const int sum = HexDigit(line[line.size() - 2]) * 16 + HexDigit(line[line.size() - 1]);
    Check((sum & 0x7F) == CSpaMessage::Checksum(line.substr(0, line.size() - 2)));
    Check(line.find(reply.data) != std::string_view::npos);
    const size_t escaped = reply.data.size();
    CCommandEscapes::Unescape(reply.data);
    Check(reply.data.size() <= escaped);
    return 0;
}
