#pragma once
// The single-instance guard. The running instance holds a lock file in the per-user runtime folder
// (only a live process holds it: a crash leaves a lock that the next start takes over) and listens on
// the local socket "TfmBrisel". A second start hands its parameters over as copy-data 12600 and ends;
// "-StartApp" (the change of user) waits until the old instance has let the lock go and then runs.
#include "platform/LocalIpc.h"

#include <QLockFile>
#include <QObject>
#include <QStringList>

#include <memory>

class TInstanceGuard
{
public:
    enum class Outcome { Run, End, Failed };

    TInstanceGuard();
    ~TInstanceGuard();

    // parameters: the command line without the program. waitMs: how long "-StartApp" waits.
    Outcome CheckPreviousInstance(const QStringList &parameters, int waitMs = 60000);
    QString errorText() const { return m_error; }
    // Set when this process became the instance; the first idle call runs the own command line.
    bool ownCommandLinePending() const { return m_pending; }
    void clearOwnCommandLinePending() { m_pending = false; }

private:
    bool becomeInstance();

    std::unique_ptr<QLockFile> m_lock;
    Platform::LocalIpcServer m_server;
    QString m_error;
    bool m_pending = false;
};

// The lock on the mail folder itself, held as long as the window that works on it lives. The runtime
// folder's guard keeps one instance per login on one machine; a mail folder on a network disk (a home
// used from two machines) is guarded only by a lock in it. It is a record lock of the operating system
// (fcntl, which NFS and SMB carry to the server): it goes with the process, however that ends.
// Made a child of the window, it goes with it.
class TMailFolderLock : public QObject
{
public:
    explicit TMailFolderLock(QObject *owner = nullptr) : QObject(owner) {}
    ~TMailFolderLock() override;

    // False with errorText() when another process holds the folder or the lock cannot be made.
    bool take(const QString &mailFolder);
    void release();
    QString errorText() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

// The program's instance guard while it runs (null before the check).
extern TInstanceGuard *InstanceGuard;
