/*
 * Reads and writes the first configuration line, driven by a list of field codes that sets which
 * fields appear and in what order. ParseFields splits the line and hands each piece to ParseField,
 * which checks it and stores it in a member or shows a message and stops. WriteFields walks the
 * same kind of list to build the line again. Fields accepted before a failure keep their new
 * values.
 */
#include "records/ComtradeHeader.h"

#include "common/Utf8.h"
#include "records/ChannelFields.h"
#include "records/RecordErrors.h"

#include <cstdio>

int CComtradeHeader::GetFileType() const
{
    if (m_fileType == "ASCII")
        return kComtradeAscii;
    if (m_fileType == "BINARY")
        return kComtradeBinary;
    return kComtradeUnknown;
}

bool CComtradeHeader::SetFileType(std::string_view text)
{
    for (std::string_view word : {std::string_view("ASCII"), std::string_view("BINARY")}) {
        // Blanks may follow the word but nothing else: "ASCII  " passes, "ASCIIX" and "ascii" do
        // not. Only the bare word is stored, which the exact comparisons in GetFileType need.
        if (text.substr(0, word.size()) == word
            && text.find_first_not_of(" \t", word.size()) == std::string_view::npos) {
            m_fileType = word;
            return true;
        }
    }
    return false;
}

namespace {

std::string ShortUtf8(std::u16string_view text)
{
    std::string utf8 = Utf16ToUtf8(text);
    // A name that is too long becomes empty instead of being cut, as a cut could fall inside a
    // multi-byte character.
    return utf8.size() < CComtradeHeader::kMaxNameBytes ? utf8 : std::string();
}

} // namespace

void CComtradeHeader::SetStationName(std::u16string_view name)
{
    stationName = ShortUtf8(name);
}

void CComtradeHeader::SetDeviceId(std::u16string_view id)
{
    deviceId = ShortUtf8(id);
}

bool CComtradeHeader::ParseFields(std::string_view line, const int* codes)
{
    // Every field is read, an empty one as an empty text: a 1999 header with an empty device id
    // still gives its revision.
    const std::vector<std::string_view> fields = SplitCommaFields(line);
    // The list must come from the header codes, since the sampling codes reuse the same numbers. A
    // line with fewer fields leaves the remaining members as they were.
    for (std::size_t i = 0; codes[i] != kFieldEnd; ++i) {
        if (i >= fields.size())
            break;
        if (!ParseField(codes[i], fields[i]))
            return false;
    }
    return true;
}

bool CComtradeHeader::ParseField(int code, std::string_view field)
{
    switch (code) {
    case kFieldRevision: {
        // sscanf needs a terminated string, which a view into the line is not. The width of 9
        // digits keeps the year within an int.
        const std::string text(field);
        int year = 0;
        if (std::sscanf(text.c_str(), "%9d", &year) != 1)
            return true;  // no revision: 1991
        if (year < 1991) {
            ShowRecordFileError("Illegal COMTRADE revision (" + std::to_string(year) + ")");
            return false;
        }
        if (year > 1999) {
            ShowRecordFileError("This COMTRADE revision (" + std::to_string(year) + ") is not supported!");
            return false;
        }
        // The checks above leave 1991 to 1999, so the cast loses nothing.
        revision = static_cast<uint16_t>(year);
        return true;
    }
    case kFieldStationName:
        return ParseName(field, stationName, "Illegal COMTRADE station name");
    case kFieldDeviceId:
        return ParseName(field, deviceId, "Illegal COMTRADE device id");
    case kFieldFileType:
        if (!SetFileType(field)) {
            ShowRecordFileError("Illegal COMTRADE file type");
            return false;
        }
        return true;
    default:
        return true;
    }
}

bool CComtradeHeader::ParseName(std::string_view field, std::string& name, const char* error)
{
    if (!ReadTextField(field, kMaxNameChars, name)) {
        ShowRecordFileError(error);
        return false;
    }
    return true;
}

void CComtradeHeader::WriteFields(std::string& out, const int* codes) const
{
    const std::size_t start = out.size();
    for (std::size_t i = 0; codes[i] != kFieldEnd; ++i) {
        switch (codes[i]) {
        case kFieldRevision:
            out += std::to_string(revision);
            break;
        case kFieldStationName:
            AppendTextField(out, stationName);
            break;
        case kFieldDeviceId:
            AppendTextField(out, deviceId);
            break;
        case kFieldFileType:
            out += m_fileType;
            break;
        default:
            break;
        }
        // An unknown code still gets its comma and so writes an empty field, which keeps the later
        // ones in position.
        out += ',';
    }
    // Removes the comma after the last field. With an empty list there is none, and the test
    // protects the text already in `out`.
    if (out.size() > start)
        out.pop_back();
    out += "\r\n";
}
