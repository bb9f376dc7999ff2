#pragma once
// The relay's IEC 61850 model, gathered from the settings document's device model for the length
// of one command (Create ICD File, Get ICD File, Get CID/IID File). It also holds the files that
// the ICD transfer fetches from the relay. Lives on the stack of the command, on the
// user-interface thread.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class CComPort;
class CDevice;
class CProgressLogDlg;

class CSclModel {
public:
    // Reads everything at once from `device` (none: every item falls back to its default).
    explicit CSclModel(const CDevice* device);
    ~CSclModel();
    CSclModel(const CSclModel&) = delete;
    CSclModel& operator=(const CSclModel&) = delete;

    // Sets the IID mode and runs the "SCL Generation Options" dialog: false when the user cancels.
    bool RunOptionsDialog(bool iidMode);

    // Reads the relay's master ICD file and, in IID mode, its external references, over the
    // locked port: true when everything was received and checked.
    bool ReadIcdFromDevice(CComPort& port, CProgressLogDlg* progress);
    // Decodes one hexadecimal data line into `buffer` from `received` on, up to `size` bytes:
    // false at a character that is not a hexadecimal digit.
    static bool DecodeHexLine(std::string_view line, uint8_t* buffer, size_t& received, size_t size);

    // Asks for the target file (.icd, or .cid/.iid in IID mode) and writes it from what was read.
    bool SaveFromDevice();
    // Create ICD File without a relay: the template of the program folder, the save dialog and
    // the transformation.
    bool CreateIcdFromTemplate();

    bool IidMode() const { return m_iidMode; }
    const std::vector<uint8_t>& MasterFile() const { return m_masterFile; }
    const std::vector<uint8_t>& ExtRefFile() const { return m_extRefFile; }

private:
    bool m_iidMode = false;
    std::vector<uint8_t> m_masterFile;  // the master ICD file as the relay sent it
    std::vector<uint8_t> m_extRefFile;  // its external references (IID mode)
};
