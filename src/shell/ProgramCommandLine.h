#pragma once
// What code below the application asks of the program's command line (the maintenance tools: the
// production mode, the loader's block sizes, the boot-header values). Every caller asks the
// application, which installs itself here at start-up; none parses the command line itself.
// Until one is installed, the answers are those of an empty command line.

#include <cstdint>
#include <string>
#include <string_view>

class IProgramCommandLine {
public:
    // The command line in use; never null.
    static const IProgramCommandLine& Current();
    // Installs one (null: back to the empty command line). The caller keeps it alive while installed.
    static void SetCurrent(const IProgramCommandLine* commandLine);

    virtual ~IProgramCommandLine() = default;

    // The whole-argument option test ("-update-safe").
    virtual bool HasOption(std::string_view option) const = 0;
    virtual bool IsProductionMode() const = 0;
    // The numbers of "-rw%d/%d" at the start of the command line; 0 when absent.
    virtual int GetReadBlockSizeOption() const = 0;
    virtual int GetWriteBlockSizeOption() const = 0;
    // The number after "-VID"; -1 when absent.
    virtual int32_t GetVidOption() const = 0;
    // Up to 15 and 31 8-bit characters after "-SN" and "-OC".
    virtual std::string GetSerialNumberOption() const = 0;
    virtual std::string GetOrderCodeOption() const = 0;
};

