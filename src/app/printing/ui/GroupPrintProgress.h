#pragma once
// The window shown while a job prints: "Printing", the document's name, "on the" printer and
// "on" its output, the page line and Cancel. It is a window of its own, so that it stays usable
// while the main window is disabled; it is centred over the main window.

#include <QDialog>

class QLabel;

class CGroupPrintProgress : public QDialog {
    Q_OBJECT
public:
    CGroupPrintProgress(const QString& documentName, const QString& printer, const QString& output,
                        QWidget* over);

    void SetPageLine(const QString& line);
    QString PageLine() const;
    bool IsCancelled() const { return m_cancelled; }

protected:
    void reject() override;

private:
    QLabel* m_pageLine = nullptr;
    bool m_cancelled = false;
};
