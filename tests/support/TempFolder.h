#pragma once
// A temporary folder for one test, removed with everything in it when the test ends.

#include <QDir>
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
// The team's folder of outside files (../shared/testdata); the environment variable
// ZOLT_SHARED_TESTDATA names another one.
inline QString SharedTestDataPath(const QString& name)
{
    const QByteArray folder = qgetenv("ZOLT_SHARED_TESTDATA");
    return (folder.isEmpty() ? QString(ZOLT_SHARED_TESTDATA_DIR) : QString::fromLocal8Bit(folder)) + '/' + name;
}

// For a test of outside files: without the folder `name` of the shared test data the test is
// skipped, except in CI (CI=true), where the folder must be there and its absence is a failure.
enum class SharedData { Present, Skip, Fail };
inline SharedData CheckSharedData(const QString& folder)
{
    if (QDir(folder).exists())
        return SharedData::Present;
    return qgetenv("CI") == "true" ? SharedData::Fail : SharedData::Skip;
}

#define REQUIRE_SHARED_TESTDATA(name)                                                               \
    switch (CheckSharedData(SharedTestDataPath(name))) {                                             \
    case SharedData::Fail:                                                                           \
        FAIL() << "the shared test data " << SharedTestDataPath(name).toStdString() << " is missing"; \
    case SharedData::Skip:                                                                           \
        GTEST_SKIP() << "no shared test data " << SharedTestDataPath(name).toStdString();            \
    case SharedData::Present:                                                                        \
        break;                                                                                       \
    }
