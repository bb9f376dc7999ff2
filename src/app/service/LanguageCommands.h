#pragma once
// The language packet commands: the database texts dumped for translators (all, or only those
// still in English), a translation text file converted into a packet, and a packet generated from
// the texts of the open device model.

class CFrameCommandHandlers;
class CMainFrame;
class CMorvex3Doc;
class CProgressLogDlg;

class CLanguageCommands {
public:
    static constexpr int kReadingDbTextsOperation = 27;
    static constexpr int kServicePortMode = 2;

    explicit CLanguageCommands(CMainFrame& frame);

    void OnReadAllDbTexts() { ReadDbTextsToFile(false); }
    void OnReadEnglishDbTexts() { ReadDbTextsToFile(true); }
    void OnConvertAsciiToLanguagePacket();
    void OnGenerateLanguagePacket();
    void ReadDbTextsToFile(bool englishOnly);

private:
    CMainFrame& m_frame;
    CMorvex3Doc& m_document;
    CProgressLogDlg& m_progress;
};

void RegisterLanguageCommands(CFrameCommandHandlers& handlers, CLanguageCommands& commands);
