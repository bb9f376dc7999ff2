#pragma once
// The two ways to a language packet file: from a translation text file, and from the texts of the
// device model that is open. Each reports its outcome in one message: the file it created, or
// what failed. The packet file is replaced only when it was written whole.

#include <QString>

#include <string>

class CDevice;

class CLanguagePacketTool {
public:
    struct Files {
        QString workFolder;
        QString firmware;  // supplies the loader part and the program header
        QString packet;    // the .zlf written
    };

    // "<text file> (<language>, <version>) created", or "Could not ..." with the path at fault.
    static std::string ConvertTextFile(const Files& files, const QString& textFile, const QString& version,
                                       const QString& language);
    // The packet of the model's item texts in the language "External": "<packet> (External)
    // created", or what failed.
    static std::string GenerateFromDevice(const Files& files, const CDevice& device);
};
