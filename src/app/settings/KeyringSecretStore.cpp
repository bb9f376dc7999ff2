/*
 * Makes QtKeychain's asynchronous jobs look like plain calls. Read, Write and Remove create a job,
 * hand it to a JobOwner and let Run wait for it in a local event loop. Run's time-out flag lives
 * in the owner, which uses it on return to choose between deleting the job and leaving it to
 * finish alone.
 */
#include "app/settings/KeyringSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace {

// Runs a job to its end (or the time-out) and gives its error; a job that timed out deletes
// itself when it finishes.
QKeychain::Error Run(QKeychain::Job& job, bool& timedOut)
{
    QEventLoop loop;
    bool finished = false;
    // The loop is the receiver, so the connection ends with it. A job finishing after the time-out
    // therefore cannot reach these local variables.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(CKeyringSecretStore::kTimeoutMs, &loop, &QEventLoop::quit);
    // Otherwise the job would delete itself on finishing, and error() and textData() would be read
    // from a dead object.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    // If the job finished inside start(), quit() came before exec() and would have no effect;
    // entering the loop would then wait the full 10 seconds.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timedOut = !finished;
    return finished ? job.error() : QKeychain::OtherError;
}

template <class J>
struct JobOwner {
    // A job that has not finished yet is left to delete itself once it does.
    ~JobOwner()
    {
        if (timedOut) {
            QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        } else {
            delete job;
        }
    }
    J* job;
    bool timedOut = false;
};

} // namespace

CKeyringSecretStore::CKeyringSecretStore(const QString& programName) : m_service("ZOLT " + programName) {}

ISecretStore::ReadResult CKeyringSecretStore::Read(const QString& key)
{
    JobOwner<QKeychain::ReadPasswordJob> owner{new QKeychain::ReadPasswordJob(m_service)};
    owner.job->setKey(key);
    const QKeychain::Error error = Run(*owner.job, owner.timedOut);
    if (error == QKeychain::NoError)
        return {Status::Found, owner.job->textData()};
    if (error == QKeychain::EntryNotFound)
        return {Status::NotFound, {}};
    return {Status::Unavailable, {}};
}

bool CKeyringSecretStore::Write(const QString& key, const QString& value)
{
    JobOwner<QKeychain::WritePasswordJob> owner{new QKeychain::WritePasswordJob(m_service)};
    owner.job->setKey(key);
    owner.job->setTextData(value);
    return Run(*owner.job, owner.timedOut) == QKeychain::NoError;
}

bool CKeyringSecretStore::Remove(const QString& key)
{
    JobOwner<QKeychain::DeletePasswordJob> owner{new QKeychain::DeletePasswordJob(m_service)};
    owner.job->setKey(key);
    const QKeychain::Error error = Run(*owner.job, owner.timedOut);
    // A missing entry counts as success, since the wanted state is already there.
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
