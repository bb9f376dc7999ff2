/*
 * Sorts the arguments once, in the constructor, into options, numbers that belong to the option
 * before them, and paths; the queries below then read that list and do not change it. Option
 * queries go through FindOption, which matches by prefix and takes the first hit, so the order of
 * the arguments matters. TextAfter stays inside the option's own argument, while NumberText may
 * step on to the next one. ScanDecimal reads the numbers for the queries and also decides, during
 * the sorting, whether an argument can be a value.
 */
#include "app/application/CommandLine.h"

#include "app/document/FileKind.h"

#include <limits>

namespace {

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Options whose number may stand in the next argument ("-br 9600").
constexpr std::string_view kNumberOptions[] = {"-COM", "-br", "-VID", "-rw"};

// The text need only begin with a number, so that "512/256" after a separate "-rw" is accepted as
// its value.
bool StartsWithNumber(const QString& text)
{
    return ScanDecimal(text).has_value();
}

} // namespace

std::optional<int64_t> ScanDecimal(QStringView text, qsizetype* end)
{
    // The steps follow one another without backtracking: blanks, one sign, digits. A blank between
    // sign and digits therefore gives nothing.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    qsizetype digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i].unicode() - '0');
        // The limit here is 2147483648, one above the largest positive result, because the sign is
        // applied later and -2147483648 must still pass. Stopping at once also keeps a long row of
        // digits from overflowing the 64-bit value.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    value = negative ? -value : value;
    // Settles the one value the loop lets through for both signs: 2147483648 is refused here,
    // -2147483648 is kept.
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    // Written on success alone; after a failed scan the caller's index still has its old value.
    if (end != nullptr)
        *end = i;
    return value;
}

// Classification looks back one argument. With "-br", "9600", "plant.zf2" the number becomes the
// value of "-br" and the last one is a path. With "-br9600", "1200" the option is not exactly
// "-br", so "1200" is a path.
CCommandLine::CCommandLine(QStringList arguments) : m_arguments(std::move(arguments))
{
    m_parsed.reserve(static_cast<size_t>(m_arguments.size()));
    for (const QString& text : m_arguments) {
        Argument argument{text, text.startsWith('-'), false};
        if (!m_parsed.empty() && !argument.option && StartsWithNumber(text)) {
            // The number of an option written apart from it.
            const Argument& before = m_parsed.back();
            for (std::string_view option : kNumberOptions) {
                if (before.option && before.text == Latin1(option))
                    argument.value = true;
            }
        }
        m_parsed.push_back(std::move(argument));
    }
}

// Values are kept beside their options and paths are dropped: "-COM", "3", "plant.zf2", "-debug"
// gives "-COM 3 -debug".
QString CCommandLine::OptionText() const
{
    QStringList options;
    for (const Argument& argument : m_parsed) {
        if (argument.option || argument.value)
            options.push_back(argument.text);
    }
    return options.join(' ');
}

std::optional<QString> CCommandLine::FileName() const
{
    for (const Argument& argument : m_parsed) {
        if (!argument.option && !argument.value)
            return argument.text;
    }
    return std::nullopt;
}

bool CCommandLine::ShowSplash() const
{
    return !FileName() && !HasOption("-nologo");
}

// The pointer leads into m_parsed, which lets NumberText look at the argument after it. It is
// valid as long as that vector is unchanged.
const CCommandLine::Argument* CCommandLine::FindOption(std::string_view option) const
{
    const QString text = Latin1(option);
    for (const Argument& argument : m_parsed) {
        if (argument.option && argument.text.startsWith(text))
            return &argument;
    }
    return nullptr;
}

// Maintenance: what a calling script reads of the batch runs.
const char* CCommandLine::UsageText()
{
    return "Usage: Zoltcfg [file] [-locked] [-production] [-103] [-debug] [-COM<n>] [-ip<address>]\n"
           "               [-port<port>] [-br<rate>] [-VID<n> [-SN<serial>] [-OC<order code>]] [-update-safe]\n"
           "               [-rw<read>/<write>]\n"
           "\n"
           "A firmware (.zef) or language (.zlf) file runs its update on the relay of the communication\n"
           "settings after a question (none with -production) and ends the program. -VID<n> without a\n"
           "firmware file edits the relay's boot header, -update-safe runs update-safe; both end the program.\n"
           "\n"
           "Exit status: 0 when the batch run (-VID, -update-safe) succeeded, 1 when it failed or\n"
           "could not reach the relay.\n";
}

// Since the first prefix match decides, a longer option can hide an exact one: with "-debugger"
// before "-debug", asking for "-debug" gives false.
bool CCommandLine::HasOption(std::string_view option) const
{
    if (option.empty() || option.size() > kMaxOptionLength)
        return false;
    const Argument* found = FindOption(option);
    return found != nullptr && found->text.size() == static_cast<qsizetype>(option.size());
}

std::optional<QString> CCommandLine::TextAfter(std::string_view option) const
{
    const Argument* found = FindOption(option);
    if (found == nullptr)
        return std::nullopt;
    return found->text.mid(static_cast<qsizetype>(option.size()));
}

// "-COM3" gives "3" from its own argument; "-COM" followed by "3" gives the next argument. A bare
// option with no value after it gives an empty text, which ScanDecimal then turns into nothing.
std::optional<QString> CCommandLine::NumberText(std::string_view option) const
{
    const Argument* found = FindOption(option);
    if (found == nullptr)
        return std::nullopt;
    const QString rest = found->text.mid(static_cast<qsizetype>(option.size()));
    const auto next = found + 1;
    // The end check must come before next is read, because the option may be the last argument.
    if (rest.isEmpty() && next != m_parsed.data() + m_parsed.size() && next->value)
        return next->text;
    return rest;
}

std::optional<int64_t> CCommandLine::OptionNumber(std::string_view option) const
{
    const std::optional<QString> text = NumberText(option);
    return text ? ScanDecimal(*text) : std::nullopt;
}

// Takes "-rw" solely as the first argument. For "-rw512/256" the first scan stops at index 3,
// where the slash must stand, and the second scan starts at index 4 and gives 256. Text after the
// second number is ignored.
std::optional<std::pair<int, int>> CCommandLine::BlockSizes() const
{
    if (m_parsed.empty() || !m_parsed.front().option || !m_parsed.front().text.startsWith("-rw"))
        return std::nullopt;
    const std::optional<QString> text = NumberText("-rw");
    if (!text)
        return std::nullopt;
    // "%d/%d": the slash follows the first number directly.
    qsizetype end = 0;
    const std::optional<int64_t> read = ScanDecimal(*text, &end);
    // The scan may have used up the whole text, as with "-rw512", so the length is checked before
    // the character is read.
    if (!read || end >= text->size() || text->at(end) != '/')
        return std::nullopt;
    const std::optional<int64_t> write = ScanDecimal(QStringView(*text).mid(end + 1));
    if (!write)
        return std::nullopt;
    return std::pair{static_cast<int>(*read), static_cast<int>(*write)};
}

// Both numbers are read together, so a missing write size makes the read size 0 too.
int CCommandLine::GetReadBlockSizeOption() const
{
    const auto sizes = BlockSizes();
    return sizes ? sizes->first : 0;
}

int CCommandLine::GetWriteBlockSizeOption() const
{
    const auto sizes = BlockSizes();
    return sizes ? sizes->second : 0;
}

// A readable "-COM" number wins over "-ip". A "-COM" without a number falls through to the "-ip"
// test, and on false `out` is untouched.
bool CCommandLine::GetComPortOption(std::string& out) const
{
    if (const std::optional<int64_t> number = OptionNumber("-COM")) {
        out = "COM" + std::to_string(*number);
        return true;
    }
    if (FindOption("-ip") != nullptr) {
        out = "Network";
        return true;
    }
    return false;
}

bool CCommandLine::GetIpAddressOption(std::string& out) const
{
    // The address must be attached to the option. A bare "-ip" gives false here although
    // GetComPortOption still answers "Network" for it.
    const std::optional<QString> text = TextAfter("-ip");
    if (!text || text->isEmpty() || text->front() == ' ')
        return false;
    out = text->section(' ', 0, 0).toStdString();
    return true;
}

bool CCommandLine::GetTcpPortOption(std::string& out) const
{
    const std::optional<QString> text = TextAfter("-port");
    if (!text || text->isEmpty() || text->front() == ' ')
        return false;
    // A quoted argument can contain blanks, so the text is cut at the first one. It is passed on
    // as written, without a check that it is a number.
    out = text->section(' ', 0, 0).toStdString();
    return true;
}

bool CCommandLine::GetBaudRateOption(std::string& out) const
{
    const std::optional<int64_t> rate = OptionNumber("-br");
    if (!rate || *rate < kLowestBaudRate || *rate > kHighestBaudRate)
        return false;
    // Written from the number, not copied from the argument, so "-br09600" gives "9600".
    out = std::to_string(*rate);
    return true;
}

int32_t CCommandLine::GetVidOption() const
{
    const std::optional<int64_t> vid = OptionNumber("-VID");
    return vid ? static_cast<int32_t>(*vid) : -1;
}

std::string CCommandLine::EightBitText(std::string_view option, int maxLength) const
{
    const std::optional<QString> text = TextAfter(option);
    if (!text)
        return {};
    std::string out;
    for (const QChar c : *text) {
        // The length is tested before the character is added, so the result can reach maxLength
        // but not pass it.
        if (c == ' ' || static_cast<int>(out.size()) == maxLength)
            break;
        // Characters above 255 lose their high byte: U+0141 becomes 0x41, the letter A.
        out.push_back(static_cast<char>(c.unicode() & 0xFF));
    }
    return out;
}

std::string CCommandLine::GetSerialNumberOption() const
{
    return EightBitText("-SN", kMaxSerialNumber);
}

std::string CCommandLine::GetOrderCodeOption() const
{
    return EightBitText("-OC", kMaxOrderCode);
}

// Looks at each path argument, whereas FileName stops at the first. The comparison is exact, so
// FileExtensionOf has to deliver upper case without the dot for a match.
bool CCommandLine::NamesFileOfKind(std::initializer_list<const char*> extensions) const
{
    for (const Argument& argument : m_parsed) {
        if (argument.option || argument.value)
            continue;
        const QString extension = FileExtensionOf(argument.text);
        for (const char* wanted : extensions) {
            if (extension == QLatin1String(wanted))
                return true;
        }
    }
    return false;
}

int32_t CCommandLine::GetBatchVid(std::string& serialNumber, std::string& orderCode) const
{
    // Both texts are filled before the number is judged, so callers get them even when the result
    // is -1.
    serialNumber = GetSerialNumberOption();
    orderCode = GetOrderCodeOption();
    const int32_t vid = GetVidOption();
    if (vid < 0 || NamesFileOfKind({"ZEF", "ZF2"}))
        return -1;
    return vid;
}

bool CCommandLine::HasSettingsFileArgument() const
{
    return NamesFileOfKind({"ZF2"});
}
