/*
 * Turns the bytes of a log into numbered lines: loading decodes the whole content into the line
 * store, and the list is built from that store on request.
 */
#include "app/view/LogViewText.h"

#include "common/Utf8Check.h"

#include <QFile>

bool CLogViewText::LoadFile(const QString& path)
{
    m_text.SetText({});
    // The title changes even when the open or the read then fails.
    m_title = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    SetText(bytes);
    return true;
}

void CLogViewText::SetText(const QByteArray& bytes)
{
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const QString text = IsValidUtf8(view) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    m_text.SetText(text.toStdU16String());
}

QStringList CLogViewText::BuildList(const std::function<void()>& step)
{
    QStringList list;
    const int count = m_text.CountLines();
    int number = 0;
    for (int i = 0; i < count; ++i) {
        if (step)
            step();
        // The number counts towards the length: "1.\t" takes 3 characters, so the first line needs
        // 8 of its own to reach 11.
        const QString text = QStringLiteral("%1.\t").arg(number + 1) + QString::fromStdU16String(m_text.GetLine(i));
        if (text.size() < kShortestShown)
            continue;
        ++number;
        list.append(text);
    }
    return list;
}
