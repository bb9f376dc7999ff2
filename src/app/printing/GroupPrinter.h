#pragma once
// Groups printed as the sheets of one job: all groups of the device or the selected ones, one
// sheet each, with the parameter view's drawing of the group page below the caption pane's header.
// The document's current group changes sheet by sheet and is made current again at the end, also
// after a cancel. The printer, the print dialog and the progress window are the job's (Qt side:
// ui/GroupPrintJob), so the loop runs in tests without a printer.

#include "app/printing/PrintTarget.h"

#include <QString>

#include <vector>

class CMainFrame;

class IGroupPrintJob {
public:
    virtual ~IGroupPrintJob() = default;

    // The print dialog and, for printing to a file, the output file; false when the user cancels.
    virtual bool Setup() = 0;
    // Starts the job under the name `documentName` on its first sheet: the progress window shows
    // and the main window is disabled. None when the job cannot start.
    virtual IPrintTarget* Begin(const QString& documentName) = 0;
    // The progress window's page line.
    virtual void ShowPageLine(const QString& line) = 0;
    // The user cancelled in the progress window (the events waiting are served first).
    virtual bool IsCancelled() = 0;
    // The current group (already made current and scrolled home) onto the sheet as the parameter
    // view prints it.
    virtual void PrintCurrentGroup(IPrintTarget& target) = 0;
    // Ends the job (or aborts it): the main window is enabled again and the progress window goes.
    virtual void End(bool aborted) = 0;
};

class CGroupPrinter {
public:
    // The job's name is the document's title cut to this length.
    static constexpr int kJobNameLength = 31;

    enum class Result { NoModel, Declined, SetupCancelled, CouldNotStart, Cancelled, Aborted, Printed };

    CGroupPrinter(CMainFrame& frame, IGroupPrintJob& job, QString documentTitle);

    // Groups 1 .. count - 1 but a comparison's result, after the question "OK to print %d pages ?".
    Result PrintAllGroups();
    // Every group, from group 0, whose selected flag is set.
    Result PrintSelectedGroups();

    // The groups each prints, in menu order.
    std::vector<int> AllGroups() const;
    std::vector<int> SelectedGroups() const;
    // The sheets printed by the last run.
    int PagesPrinted() const { return m_printed; }

    static QString JobName(const QString& documentTitle) { return documentTitle.left(kJobNameLength); }
    static QString PageLine(unsigned page, unsigned pages);

private:
    bool ConfirmPrintAll(int pages) const;
    Result Print(const std::vector<int>& groups);
    // The sheets of the job; false when the job ended early (cancelled or a sheet refused).
    Result PrintPages(IPrintTarget& target, const std::vector<int>& groups);
    void MakeCurrent(int group);

    CMainFrame& m_frame;
    IGroupPrintJob& m_job;
    QString m_title;
    int m_printed = 0;
};
