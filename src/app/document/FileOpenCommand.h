#pragma once
// The headless part of the frame's "&Open...": its file dialog, and which opened files become
// the document's path. Only a settings document that opened is one: a log, record, script,
// firmware or language file shown or run from here is no document to save over, nor is a file
// that failed to open.

#include <QString>

struct FileDialogRequest;

class CFileOpenCommand {
public:
    static FileDialogRequest OpenRequest();
    // Whether the document takes `path` as its own after OpenDocumentFile returned `opened`.
    static bool TakesDocumentPath(const QString& path, bool opened);
};
