#pragma once
// The sheets of a Qt printer's job drawn through one painter, as the parameter view's printing
// sees them; the job may end normally or be aborted.

#include "app/printing/PrintTarget.h"

#include <QPainter>

#include <memory>

class QPrinter;

namespace platform {
class CPainterCanvas;
}

class CGroupPrintTarget : public IPrintTarget {
public:
    explicit CGroupPrintTarget(QPrinter& printer);
    ~CGroupPrintTarget() override;
    CGroupPrintTarget(const CGroupPrintTarget&) = delete;
    CGroupPrintTarget& operator=(const CGroupPrintTarget&) = delete;

    // Starts the job on its first sheet; false when the printer refuses.
    bool Begin();
    void End(bool aborted);

    platform::CCanvas& Canvas() override;
    platform::Size Resolution() const override;
    bool NewPage() override;

private:
    QPrinter& m_printer;
    QPainter m_painter;
    std::unique_ptr<platform::CPainterCanvas> m_canvas;
};
