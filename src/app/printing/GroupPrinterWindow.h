#pragma once
// What the frame's print commands ask of the window: the active view printed or previewed, and
// a job for printing groups. The window implements it (ui/GroupPrintWindow); tests fake it.

#include "app/printing/GroupPrinter.h"

#include <QString>

#include <memory>

class IGroupPrinterWindow {
public:
    virtual ~IGroupPrinterWindow() = default;

    // The parameter view's current group: printed after the print dialog, or previewed.
    virtual void PrintActiveView() = 0;
    virtual void PreviewActiveView() = 0;
    // A job that prints groups through the window's printer and the parameter view.
    virtual std::unique_ptr<IGroupPrintJob> CreateGroupPrintJob() = 0;
    // The title the job is named after.
    virtual QString DocumentTitle() const = 0;
};
