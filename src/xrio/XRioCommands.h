#pragma once
// What the main frame's commands "Import XRio file..." and "Export XRio file..." do, headless:
// the file dialog through the chooser, the frame's option dialog through the dialog host, the
// converter on the active settings document, and the result in a message box through the host.
// The frame keeps the two dialogs for its lifetime and passes them in.

#include <string>
#include <vector>

class CXRioExportDlg;
class CXRioImportDlg;
class IFileChooser;

enum class XRioCommandOutcome { Cancelled, Succeeded, Failed };

inline constexpr const char* kXRioImportSucceeded = "Import successful!";
inline constexpr const char* kXRioImportFailed = "Import failed!";
inline constexpr const char* kXRioExportSucceeded = "Export successful!";
inline constexpr const char* kXRioExportFailed = "Export failed!";

XRioCommandOutcome RunXRioImport(IFileChooser& chooser, CXRioImportDlg& dialog);
XRioCommandOutcome RunXRioExport(IFileChooser& chooser, CXRioExportDlg& dialog);

// The message of a successful import: the parameters stored at a limit of their range follow it.
std::string XRioImportSuccessText(const std::vector<std::string>& clamped);
