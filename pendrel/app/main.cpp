#include "pendrel/uWebCopyMain.h"
#include "platform/LocalIpc.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

// The download helper: a hidden window driven by copy-data messages of the user's own processes.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));

    QPointer<Pendrel::TfmWebCopyMain> form;
    // A session end closes the window as the user would, so the report still goes out.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&form] {
            char byte;
            [[maybe_unused]] const auto n = ::read(signalPipe[0], &byte, 1);
            if (form)
                form->close();
        });
        std::signal(SIGTERM, onTerminate);
        std::signal(SIGINT, onTerminate);
    }

    Platform::LocalIpcServer server;
    if (!server.listen(Pendrel::WindowClass)) {
        qWarning("Pendrel: another instance is running or the runtime folder cannot be used");
        return 1;
    }

    form = new Pendrel::TfmWebCopyMain;
    QObject::connect(form, &QObject::destroyed, &app, &QCoreApplication::quit);

    const int rc = app.exec();
    delete form.data();
    server.close();
    return rc;
}
