/*
 * Brings three outside sources together as Qt signals. The signal handler only writes to a
 * process-wide pipe, whose read end a socket notifier watches; the session manager and logind are
 * connected directly. SIGTERM and the commit-data request both emit sessionEnding, so a receiver
 * may get it more than once.
 */
#include "shell/app/SessionEvents.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

void onTerm(int)
{
    // Only async-signal-safe calls such as write() are allowed here, and emitting a Qt signal is
    // not one.
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

TSessionEvents::TSessionEvents(QObject *parent) : QObject(parent)
{
    // O_NONBLOCK keeps the handler from stalling on a full pipe and lets the read loop below end
    // once the pipe is empty.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction action{};
        action.sa_handler = onTerm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
    }
    if (g_pipe[0] >= 0) {
        m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            char buffer[16];
            while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
            }
            emit sessionEnding();
        });
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { emit sessionEnding(); });
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                         this, SLOT(prepareForSleep(bool)));
}

TSessionEvents::~TSessionEvents()
{
    signal(SIGTERM, SIG_DFL);
}

void TSessionEvents::prepareForSleep(bool start)
{
    if (start)
        emit suspending();
    else
        emit resuming();
}
