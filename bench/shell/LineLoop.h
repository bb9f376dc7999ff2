#pragma once
// The yardstick of the document benchmarks: a plain loop that splits a file's bytes into lines
// (a CR before the LF dropped) and joins them again with CR LF.

#include <QByteArray>

#include <cstring>
#include <string>
#include <vector>

inline std::vector<std::string> SplitLines(const QByteArray& bytes)
{
    std::vector<std::string> lines;
    const char* data = bytes.constData();
    const std::size_t size = std::size_t(bytes.size());
    std::size_t pos = 0;
    while (pos < size) {
        const void* found = std::memchr(data + pos, '\n', size - pos);
        const std::size_t lf = found ? std::size_t(static_cast<const char*>(found) - data) : size;
        std::size_t end = lf;
        if (end > pos && data[end - 1] == '\r')
            --end;
        lines.emplace_back(data + pos, end - pos);
        pos = lf + 1;
    }
    return lines;
}

inline QByteArray JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return QByteArray(text.data(), qsizetype(text.size()));
}
