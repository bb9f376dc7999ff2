#pragma once
// The main window's placement as the ".pos" file keeps it: 44 bytes, the platform's
// window-placement record, every field 32-bit little-endian:
//   0 length (44), 4 flags, 8 show command, 12/16 minimised x/y, 20/24 maximised x/y,
//   28/32/36/40 normal rectangle left/top/right/bottom (right and bottom exclusive).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

struct WindowPlacement {
    static constexpr uint32_t kSize = 44;
    // Show commands of the record.
    static constexpr uint32_t kShowNormal = 1;
    static constexpr uint32_t kShowMinimized = 2;
    static constexpr uint32_t kShowMaximized = 3;

    uint32_t length = kSize;
    uint32_t flags = 0;
    uint32_t showCmd = kShowNormal;
    int32_t minX = -1;
    int32_t minY = -1;
    int32_t maxX = -1;
    int32_t maxY = -1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    QByteArray ToBytes() const;
    // The record of exactly 44 bytes.
    static std::optional<WindowPlacement> FromBytes(const QByteArray& bytes);

    bool operator==(const WindowPlacement&) const = default;
};

// "<program name>.pos" in the user's data folder; nothing when that name cannot be a file there.
std::optional<QString> GetPlacementFilePath(const QString& programName);

// Reads 44 bytes from the start of the file; true only when 44 bytes were read.
bool LoadWindowPlacementFile(const QString& path, WindowPlacement& record);
// Leaves a file that already holds these 44 bytes alone; otherwise writes it anew (the old file
// stays whole when writing fails). False when it cannot be written.
bool SaveWindowPlacementFile(const QString& path, const WindowPlacement& record);
