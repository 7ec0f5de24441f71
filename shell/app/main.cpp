#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "shell/TfmBrisel.h"
#include "shell/frame/TfmDataModule.h"
#include "shell/main/CheckPrevious.h"
#include "shell/main/CommandLine.h"
#include "shell/main/ShellServices.h"

#include <QApplication>

#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

namespace {

QString exceptionClassName(const std::exception &e)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    const QString text = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
    std::free(name);
    return text;
}

int runProgram(TInstanceGuard &guard)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TfmDataModule dataModule;
    TfmDataModule48 dataModule48;
    ScopedShellServices services;
    ReadUserSettings();
    auto options = std::make_unique<Platform::IniFile>(GetMailFilePath(QStringLiteral("Options9.ini")));
    OptionsIni = options.get();
    LoadStates(*options);
    int rc = 0;
    {
        TfmBrisel w;
        if (guard.ownCommandLinePending()) {
            guard.clearOwnCommandLinePending();
            w.setOwnCommandLine(GetCommandLineText(QCoreApplication::arguments().mid(1)));
        }
        w.InitFrame();
        w.show();
        QApplication::restoreOverrideCursor();
        rc = QApplication::exec();
    }
    OptionsIni = nullptr;
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvar"));

    TInstanceGuard guard;
    switch (guard.CheckPreviousInstance(QCoreApplication::arguments().mid(1))) {
    case TInstanceGuard::Outcome::End:
        return 0;
    case TInstanceGuard::Outcome::Failed:
        NkDlg::Msg(guard.errorText() + QStringLiteral("\n\nProgramm wird beendet."), MsgDlgType::Error, mbOK);
        return 1;
    case TInstanceGuard::Outcome::Run:
        break;
    }

    try {
        return runProgram(guard);
    } catch (const std::exception &e) {
        NkDlg::Msg(QStringLiteral("Exception class name = ") + exceptionClassName(e) + QStringLiteral(".  ")
                       + QString::fromLocal8Bit(e.what()) + QStringLiteral("\n\nProgramm wird beendet."),
                   MsgDlgType::Error, mbOK);
        return 1;
    }
}
