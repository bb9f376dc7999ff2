#pragma once
// "Export to ASCII": the save dialog for a text file and the device's report written into it.

class CDevice;
class IFileChooser;

class CAsciiExportCommand {
public:
    enum class Outcome { NotChosen, Written, WriteFailed };
    // Asks for the file and writes the report; a failed write leaves an older file as it was.
    static Outcome Run(IFileChooser& chooser, CDevice& device);
};
