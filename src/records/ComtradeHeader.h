#pragma once
// The fields of a record's first configuration line and its data file type.

#include "records/ComtradeFieldCode.h"

#include <cstdint>
#include <string>
#include <string_view>

enum ComtradeFileType : int {
    kComtradeUnknown = -1,
    kComtradeAscii = 1,
    kComtradeBinary = 2,
};

class CComtradeHeader {
public:
    static constexpr std::size_t kMaxNameBytes = 64;
    // A station name or device id read from a file may have this many characters.
    static constexpr std::size_t kMaxNameChars = 64;

    virtual ~CComtradeHeader() = default;

    int GetFileType() const;
    // "ASCII" or "BINARY", alone or followed only by blanks and tabs; stored as the bare word.
    bool SetFileType(std::string_view text);
    const std::string& FileTypeText() const { return m_fileType; }

    // Stored in UTF-8 when that is shorter than 64 bytes; a longer text leaves the field empty.
    void SetStationName(std::u16string_view name);
    void SetDeviceId(std::u16string_view id);

    // One comma-separated field per code of `codes`; false after a message.
    bool ParseFields(std::string_view line, const int* codes);
    // One field per code, each followed by a comma, the last comma replaced by CR LF.
    void WriteFields(std::string& out, const int* codes) const;

    uint16_t revision = 1991;
    std::string stationName;
    std::string deviceId;

private:
    bool ParseField(int code, std::string_view field);
    static bool ParseName(std::string_view field, std::string& name, const char* error);

    std::string m_fileType = "ASCII";
};
