#pragma once
// A temporary folder for one test, removed with everything in it when the test ends.

#include <QString>
#include <QTemporaryDir>

#include <string>

class TempFolder {
public:
    TempFolder() : m_dir(QDir::tempPath() + "/zolt-test-XXXXXX") {}
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    std::string PathStd() const { return Path().toStdString(); }

private:
    QTemporaryDir m_dir;
};

// Folders of fixtures.
inline QString TestDataPath(const QString& name)
{
    return QString(ZOLT_TEST_DATA_DIR) + '/' + name;
}
inline QString SharedTestDataPath(const QString& name)
{
    return QString(ZOLT_SHARED_TESTDATA_DIR) + '/' + name;
}
