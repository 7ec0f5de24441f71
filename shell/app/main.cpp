#include "core/Protocol.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "platform/LateParts.h"
#include "platform/MemoryTuning.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/base/TfmDataModule.h"
#include "shell/app/CheckPrevious.h"
#include "shell/actions/AccountActions.h"
#include "shell/app/CommandLine.h"
#include "shell/app/SessionEvents.h"
#include "shell/settings/SettingsPage.h"
#include "shell/app/ShellServices.h"
#include "core/unitGlobal.h"
#include "shell/app/TrayIcon.h"
#include "shell/app/UpdateCheck.h"
#include "shell/pages/ContactsPage.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/NotesPage.h"
#include "shell/app/AppEvents.h"
#include "shell/app/FirstPaintTrigger.h"
#include "shell/app/TimingProbe.h"
#include "shell/actions/EditorActions.h"
#include "shell/app/WebModule.h"
#include "shell/list/MailListPane.h"
#include "store/MailListModel.h"
#include "store/StartIndexRead.h"
#include "core/UnitMainIni.h"
#include "shell/actions/SenderActions.h"
#include "shell/frame/ViewOptions.h"
#include "transport/SharpLibrary.h"

#include <QApplication>
#include <QTimer>
#include <QTreeView>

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

int runProgram(TInstanceGuard &guard, TSessionEvents &session, const QStringList &arguments)
{
    // The folder the start will show has the largest file to read: begun now, on a thread, it is read
    // while the window is made. Its mail folder is a guess until the window's start knows the user; the
    // list takes the read only when it is of the file it opens itself.
    StartIndexRead::start(QString(), CurrentUser, UserFolderName);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LocalizeEveryFileDialog();
    TfmDataModule dataModule;
    TfmDataModule48 dataModule48;
    ScopedShellServices services;
    TimingProbe::mark("modules");
    TfmBrisel w;
    TimingProbe::mark("form-create");
    switch (w.FormCreate(arguments)) {
    case TfmBrisel::StartResult::Cancelled:
        return 0;
    case TfmBrisel::StartResult::Failed:
        return 1;
    case TfmBrisel::StartResult::Run:
        break;
    }
    TimingProbe::mark("form-created");
    InstallTrayIcon(&w);
    InstallAppEvents(&w);
    InstallSenderActions(&w);
    InstallViewOptions(&w);
    InstallUpdateCheck(&w);
    InstallContactsPage(&w);
    InstallCalendarPage(&w);
    InstallNotesPage(&w);
    InstallSettingsPage(&w);
    QObject::connect(&session, &TSessionEvents::sessionEnding, &w, &TfmBrisel::SessionEnd);
    QObject::connect(&session, &TSessionEvents::suspending, &w, &TfmBrisel::Suspend);
    QObject::connect(&session, &TSessionEvents::resuming, &w, &TfmBrisel::Resume);
    if (guard.ownCommandLinePending()) {
        guard.clearOwnCommandLinePending();
        w.setOwnCommandLine(GetCommandLineText(arguments));
    }
    PlaceEditorActions(&w);
    TimingProbe::mark("installed");
    // The browser parts (preview, editors, message pages, printing) come from their module once the list
    // has painted: the engine's start takes longer than everything before that paint together, and an end
    // signal meanwhile is served by the window. A window that does not paint (started into the tray) gets
    // them a little later all the same; a command line that needs an editor loads them first.
    w.setCommandLinePreparation([&w] { WebModule::install(&w); });
    // The private keys' settle after a cut-short password change waits for the list's paint as well (its
    // library's load alone takes longer than making the window); a command that needs the library first
    // settles before its own call.
    auto *engineStart = new TFirstPaintTrigger(&w, [&w] {
        WebModule::installSoon(&w);
        QTimer::singleShot(0, &w, [] { SMIMESettleOwedKeySecret(); });
    });
    if (TMailListPane *list = w.listPane())
        engineStart->watch(list->view()->viewport(), 3000,
                           [list] { return list->view()->model() && !list->model().rows().empty(); });
    else
        engineStart->watch(&w, 3000);
    // Its stamp of the list's paint comes before the engine's start (filters installed later run first).
    TimingProbe::install(&w);
    TimingProbe::mark("show");
    w.show();
    TimingProbe::mark("shown");
    OfferAccountWizardAtStart(&w);
    QApplication::restoreOverrideCursor();
    const int result = QApplication::exec();
    WebModule::finishLoading();
    LateParts::finishLoading();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    Platform::keepLargeBlocksInHeap();
    TimingProbe::mark("main");
    QApplication app(argc, argv);
    TimingProbe::mark("app");
    QApplication::setApplicationName(QStringLiteral("Tolvar"));
    // Before any window exists: what a person typed is never translated.
    RegisterTranslationIgnores();
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    // Before others can find this instance: an end signal from then on is served, never fatal.
    TSessionEvents session;
    TInstanceGuard guard;
    switch (guard.CheckPreviousInstance(arguments)) {
    case TInstanceGuard::Outcome::End:
        return 0;
    case TInstanceGuard::Outcome::Failed:
        NkDlg::Msg(guard.errorText() + QStringLiteral("\n\nProgramm wird beendet."), MsgDlgType::Error, mbOK);
        return 1;
    case TInstanceGuard::Outcome::Run:
        break;
    }

    TimingProbe::mark("guard");
    try {
        return runProgram(guard, session, arguments);
    } catch (const std::exception &e) {
        NkDlg::Msg(QStringLiteral("Exception class name = ") + exceptionClassName(e) + QStringLiteral(".  ")
                       + QString::fromLocal8Bit(e.what()) + QStringLiteral("\n\nProgramm wird beendet."),
                   MsgDlgType::Error, mbOK);
        return 1;
    }
}
