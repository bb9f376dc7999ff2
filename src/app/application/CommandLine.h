#pragma once
// The program's command line: the arguments after the program's path (Text() joins them with
// blanks into one line). An option is recognised only as a whole argument that begins with '-';
// every other argument is a path (a leading '/' included), and nothing inside a path is ever taken
// for an option, so a file named "feeder -COM3.zf2" changes no port. Where a query looks at "the
// first occurrence" of an option, that is the first option argument that begins with its text. Options whose number may follow after a blank ("-COM", "-br", "-VID",
// "-rw") take the next argument as that number, so it is not mistaken for a file.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CCommandLine {
public:
    static constexpr int kMaxOptionLength = 32;
    static constexpr int kMaxSerialNumber = 15;
    static constexpr int kMaxOrderCode = 31;
    static constexpr int kLowestBaudRate = 1200;
    static constexpr int kHighestBaudRate = 250000;

    CCommandLine() = default;
    // `arguments`: the program's arguments without the program's own path.
    explicit CCommandLine(QStringList arguments);

    const QStringList& Arguments() const { return m_arguments; }
    // The arguments joined with blanks.
    QString Text() const { return m_arguments.join(' '); }
    // The option arguments joined with blanks: what device code reads of the command line.
    QString OptionText() const;
    // The file the command line names: its first path argument.
    std::optional<QString> FileName() const;
    // No file is named and "-nologo" is not given.
    bool ShowSplash() const;

    // `option` (1 to 32 characters): the first option argument that begins with it is exactly it.
    bool HasOption(std::string_view option) const;
    bool IsLocked() const { return HasOption("-locked"); }
    bool IsProductionMode() const { return HasOption("-production"); }
    bool IsUpdateSafe() const { return HasOption("-update-safe"); }
    // Maintenance: "--help" prints the usage with the batch runs' exit statuses and ends.
    bool WantsHelp() const { return HasOption("--help"); }
    static const char* UsageText();
    bool IsIec103Mode() const { return HasOption("-103"); }
    bool HasDebugOption() const { return HasOption("-debug"); }

    // The two numbers of "-rw%d/%d" as the first argument; 0 unless both read.
    int GetReadBlockSizeOption() const;
    int GetWriteBlockSizeOption() const;
    // "COM" n for "-COM" n; else "Network" when "-ip" is given; else false.
    bool GetComPortOption(std::string& out) const;
    // The text after "-ip" or "-port" in the same argument; false when there is none.
    bool GetIpAddressOption(std::string& out) const;
    bool GetTcpPortOption(std::string& out) const;
    // The number after "-br" as decimal text, when it is from 1200 to 250000.
    bool GetBaudRateOption(std::string& out) const;
    // The number after "-VID", else -1.
    int32_t GetVidOption() const;
    // Up to 15 (serial number) or 31 (order code) characters after "-SN" or "-OC", to a blank,
    // as 8-bit characters (the low byte of each).
    std::string GetSerialNumberOption() const;
    std::string GetOrderCodeOption() const;
    // Fills both texts; the "-VID" number, or -1 when it is absent or the command line names a
    // firmware or settings file (either case: those jobs take the values themselves).
    int32_t GetBatchVid(std::string& serialNumber, std::string& orderCode) const;
    // A settings document (".zf2", any case) is named.
    bool HasSettingsFileArgument() const;

private:
    struct Argument {
        QString text;
        bool option = false;
        bool value = false;  // the number of the option before it
    };

    // The first option argument that begins with `option`, if any.
    const Argument* FindOption(std::string_view option) const;
    // The text after `option` in its argument, or in the next argument when the option stands
    // alone and is followed by one that was taken as its value.
    std::optional<QString> NumberText(std::string_view option) const;
    std::optional<int64_t> OptionNumber(std::string_view option) const;
    std::optional<QString> TextAfter(std::string_view option) const;
    std::string EightBitText(std::string_view option, int maxLength) const;
    bool NamesFileOfKind(std::initializer_list<const char*> extensions) const;
    std::optional<std::pair<int, int>> BlockSizes() const;

    QStringList m_arguments;
    std::vector<Argument> m_parsed;
};

// Reads a decimal number the way "%d" does: optional blanks, an optional sign, digits, and stops
// at the first other character (its index in `end`). Nothing when no digit follows or the number
// leaves 32 bits.
std::optional<int64_t> ScanDecimal(QStringView text, qsizetype* end = nullptr);
