#include "shell/app/CheckPrevious.h"

#include "platform/MessageNumbers.h"
#include "shell/app/CommandLine.h"

#include <QDir>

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
