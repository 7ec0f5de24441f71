#include "shell/app/CheckPrevious.h"

#include "platform/MessageNumbers.h"
#include "shell/app/CommandLine.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TInstanceGuard *InstanceGuard = nullptr;

namespace {
const QString kWindowClass = QStringLiteral("TfmBrisel");
}

TInstanceGuard::TInstanceGuard()
{
    if (!InstanceGuard)
        InstanceGuard = this;
}

TInstanceGuard::~TInstanceGuard()
{
    m_server.close();
    if (m_lock)
        m_lock->unlock();
    if (InstanceGuard == this)
        InstanceGuard = nullptr;
}

bool TInstanceGuard::becomeInstance()
{
    if (!m_server.listen(kWindowClass)) {
        m_error = QStringLiteral("Die Verbindung für weitere Programmstarts kann nicht eingerichtet werden.");
        m_lock->unlock();
        return false;
    }
    // Other processes may only hand over a command line; the other codes carry in-process data.
    m_server.setCodeFilter([](quintptr code) { return code == Platform::CD_SECONDINSTANCE; });
    m_pending = true;
    return true;
}

TInstanceGuard::Outcome TInstanceGuard::CheckPreviousInstance(const QStringList &parameters, int waitMs)
{
    const QString folder = Platform::ipcFolder();
    if (folder.isEmpty()) {
        m_error = QStringLiteral("Der private Laufzeitordner kann nicht angelegt werden.");
        return Outcome::Failed;
    }
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("Tolvar.lock")));
    // A lock is stale only when its process is gone, never by its age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return becomeInstance() ? Outcome::Run : Outcome::Failed;

    if (parameters.value(0) == QStringLiteral("-StartApp")) {
        // The old instance is closing for the change of user: never two instances on one mail folder.
        if (m_lock->tryLock(waitMs))
            return becomeInstance() ? Outcome::Run : Outcome::Failed;
        m_error = QStringLiteral("Tolvar läuft noch und wurde nicht beendet.");
        return Outcome::Failed;
    }

    // The running instance restores its window and runs the parameters; without an answer (it is
    // just starting or closing) this start ends all the same.
    Platform::sendCopyDataToInstance(kWindowClass, Platform::CD_SECONDINSTANCE, 0, BuildCopyDataParams(parameters));
    return Outcome::End;
}

TMailFolderLock::~TMailFolderLock()
{
    release();
}

void TMailFolderLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // lets go of the lock
    m_fd = -1;
}

bool TMailFolderLock::take(const QString &mailFolder)
{
    release();
    m_error.clear();
    const QString path = QDir(mailFolder).filePath(QStringLiteral("Tolvar.lock"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("Die Sperrdatei %1 kann nicht angelegt werden (%2).")
                      .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EACCES || error == EAGAIN)
            m_error = QStringLiteral("Tolvar arbeitet bereits mit dem Mailordner %1, auf diesem oder einem anderen "
                                     "Rechner. Zwei Programme auf einem Mailordner würden Nachrichten doppelt senden "
                                     "und Ordner beschädigen.")
                          .arg(QDir::toNativeSeparators(QDir::cleanPath(mailFolder)));
        else
            m_error = QStringLiteral("Der Mailordner %1 kann nicht gesperrt werden (%2).")
                          .arg(QDir::toNativeSeparators(QDir::cleanPath(mailFolder)), QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    m_fd = fd;
    return true;
}
