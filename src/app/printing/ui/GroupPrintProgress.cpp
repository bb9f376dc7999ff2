/*
 * Shows what is printing and turns Cancel into a flag. The constructor stacks the texts, the page
 * line and the button; a click runs reject, which sets m_cancelled instead of closing, and the job
 * reads it through IsCancelled.
 */
#include "app/printing/ui/GroupPrintProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CGroupPrintProgress::CGroupPrintProgress(const QString& documentName, const QString& printer,
                                         const QString& output, QWidget* over)
{
    setObjectName(QStringLiteral("printingProgress"));
    setWindowTitle(QCoreApplication::applicationName());
    auto* layout = new QVBoxLayout(this);
    // Without an output file the fifth text is empty, and its label stays as a blank row.
    for (const QString& text : {QStringLiteral("Printing"), documentName, QStringLiteral("on the"), printer,
                                output.isEmpty() ? QString() : QStringLiteral("on %1").arg(output)}) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    m_pageLine = new QLabel(this);
    m_pageLine->setObjectName(QStringLiteral("pageLine"));
    m_pageLine->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_pageLine);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &CGroupPrintProgress::reject);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    // The size must be final before centring: over a window centred at (500, 400), a 200 by 100
    // dialog has its own centre at (99, 49) and moves to (401, 351).
    adjustSize();
    if (over != nullptr)
        move(over->geometry().center() - rect().center());
}

void CGroupPrintProgress::SetPageLine(const QString& line)
{
    m_pageLine->setText(line);
}

QString CGroupPrintProgress::PageLine() const
{
    return m_pageLine->text();
}

void CGroupPrintProgress::reject()
{
    // Escape and Cancel only ask the job to stop; the job closes the window when it ends.
    m_cancelled = true;
}
