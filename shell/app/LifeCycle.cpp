// The main window's start-up, idle work and shutdown.
#include "shell/app/CheckPrevious.h"
#include "shell/frame/TfmBrisel.h"
#include "transport/imap/IMAPAccountPage.h"
#include "transport/SharpSMTPThread.h"
#include "transport/UnsentAtStart.h"
#include "transport/receive/ReceiveRun.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include "core/FileTools.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/AccountsFile.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/PrivateFiles.h"
#include "shell/actions/ReceiveSendActions.h"
#include "shell/app/MainTimers.h"
#include "shell/base/TimingLog.h"
#include "shell/list/MailListPane.h"
#include "shell/settings/ProgramUsers.h"
#include "shell/settings/TfmXEDialogUserSelect.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/base/SearchHits.h"
#include "store/AdvancedSearch.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/StartIndexRead.h"
#include "store/MessageNotes.h"
#include "calendar/CalDM.h"
#include "store/CopyThreads.h"
#include "store/TfmXEDialogCompress.h"
#include "store/FolderConversion.h"
#include "store/FolderTreeFile.h"
#include "store/FollowUpReminders.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"
#include "store/Tfm8DialogZip.h"
#include "store/TfmXEDialogBackupSelect.h"
#include "store/ZipBackup.h"
#include "store/ZipRestore.h"
#include "store/SpoolStore.h"
#include "store/TfmXEToolsCompressThread.h"
#include "store/TreeWalks.h"
#include "shell/actions/ImapCoordination.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/XMLConfig.h"
#include "transport/SharpLibrary.h"
#include "transport/HRules.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <exception>

using namespace Platform;

namespace {

bool hasSwitch(const QStringList &arguments, const QString &name)
{
    for (const QString &a : arguments)
        if (a.size() > 1 && (a.at(0) == QLatin1Char('-') || a.at(0) == QLatin1Char('/'))
            && a.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The IMAP settings object this window made at start (a test may have set one of its own before).
TXMLConfig *s_ownImapConfig = nullptr;

void freeImapConfig()
{
    if (!s_ownImapConfig)
        return;
    if (IMAPXMLConfig == s_ownImapConfig)
        IMAPXMLConfig = nullptr;
    delete std::exchange(s_ownImapConfig, nullptr); // writes IMAPOpt.xml
}

// Mailbox nodes of the tree file carry no server name or sync settings: those live in IMAPOpt.xml.
void readMailboxSettings(TFolderTree *tree)
{
    if (!tree)
        return;
    for (TTreeNode *n = tree->getFirstNode(); n; n = n->getNext())
        if (n->level() >= 1 && OrdnerDataOf(n) && OrdnerDataOf(n)->bImap)
            IMAPReadMailboxSettings(n);
}

void forgetSpecialNodes()
{
    for (TTreeNode **n : {&NodeLocalFolders, &NodeInbox, &NodeOutbox, &NodeSent, &NodeDeleted, &NodeDrafts, &NodeAblage,
                          &NodeArchivedFolders, &NodeBackupFolders})
        *n = nullptr;
}

} // namespace

void TfmBrisel::requestIdle()
{
    if (m_idleQueued)
        return;
    m_idleQueued = true;
    // A zero timer runs once the events queued so far have been handled.
    QTimer::singleShot(0, this, [this] {
        m_idleQueued = false;
        AppIdle();
    });
}

void TfmBrisel::setOwnCommandLine(const QString &text)
{
    m_ownCommandLine = text;
    OwnCommandLinePending = !text.isEmpty();
    if (isVisible())
        requestIdle();
}

void TfmBrisel::AppIdle()
{
    if (FirstIdlePending) {
        FirstIdlePending = false;
        ReadStartonIdle();
    }
    if (ActionRefreshPending) {
        ActionRefreshPending = false;
        postMessage(m_handle, WM_MAINCOMMAND, 710);
    }
    // The list asked for its first message to be shown (option "ActivateFirstMail").
    if (m_listPane && m_listPane->ActivateFirstPending) {
        m_listPane->ActivateFirstPending = false;
        if (m_listPane->currentRow() < 0 && m_listPane->list().count() > 0)
            m_listPane->SelectMailItem(m_listPane->shownRows().value(0, -1));
    }
    if (ReceiveAtStart) {
        ReceiveAtStart = false;
        // A short pause lets the window paint and the IMAP panel settle before the run connects.
        QTimer::singleShot(2000, this, [this] {
            if (m_receiveSend && isVisible())
                m_receiveSend->ReceiveAll();
        });
    }
    if (OwnCommandLinePending) {
        OwnCommandLinePending = false;
        RunCommandLine(std::exchange(m_ownCommandLine, QString()));
    }
    if (!m_firstIdleDone) {
        m_firstIdleDone = true;
        for (const QStringList &parameters : std::exchange(m_handOvers, {}))
            HandOver(parameters);
    }
}

// ---- start-up ----

TfmBrisel::StartResult TfmBrisel::FormCreate(const QStringList &arguments)
{
    m_arguments = arguments;
    AllowImapIdleStart(); // a window of an earlier run in this process may have ended IDLE
    try {
        LoadLanguage();
        TranslateForm(this);
        StyleMainFormComponents(this);
        m_tree = std::make_unique<TFolderTree>();
        FolderTree = m_tree.get();
        m_treePane->setTree(m_tree.get());
        MainPager = PagerShow;
        InitGlobalState();
        ReadUserSettings();
        FirstIdlePending = true;
        if (!GetStartUser(arguments))
            return StartResult::Cancelled;
        m_mailRoot = GetMailRootFolder();
        // One program on a mail folder, also from another machine: two would send the same outbox.
        auto *mailFolderLock = new TMailFolderLock(this);
        if (!m_mailRoot.isEmpty() && !mailFolderLock->take(m_mailRoot)) {
            NkDlg::Msg(mailFolderLock->errorText() + QStringLiteral("\n\nProgramm wird beendet."), MsgDlgType::Error, mbOK);
            delete mailFolderLock;
            m_startFailed = true;
            return StartResult::Failed;
        }
        // Mail, archives and backups that earlier versions left open to others are closed before use. A data
        // folder the user named may hold more of theirs: there only the archive folder the program chose.
        if (!m_mailRoot.isEmpty())
            Platform::tightenFolderTree(m_mailRoot);
        const QString dataFolder = Platform::commonDataFolder();
        Platform::tightenFolderTree(dataFolder == Platform::defaultCommonDataFolder()
                                        ? dataFolder
                                        : dataFolder + QStringLiteral("/Folder Archive"));
        // A restore of a group of files that a kill cut short is made whole (or undone) before any of
        // them is read.
        if (!m_mailRoot.isEmpty())
            if (const QString settled = ZipRestore::SettleInterruptedRestore(m_mailRoot); !settled.isEmpty())
                NkDlg::Msg(settled, MsgDlgType::Warning, mbOK);
        // Index rebuilds ask which messages carry a note: answered from the notes file from now on.
        InstallNoteKeysProvider();
        if (!LoadKonten()) {
            NkDlg::Msg(LoadKontenFailureText(), MsgDlgType::Error, mbOK);
            m_startFailed = true;
            return StartResult::Failed;
        }
        SettlePasswordChangeBeforeUse();
        ReadStart();
        // The start folder's index is read beside the window's show (unless the program's start began
        // it already); the list takes it if the file is still the one read.
        if (!m_mailRoot.isEmpty())
            StartIndexRead::start(m_mailRoot, CurrentUser, UserFolderName);
        setAcceptDrops(true);
        QApplication::setStartDragDistance(15);
        if (hasSwitch(arguments, QStringLiteral("t")))
            MoveToWorkingScreen();
    } catch (const std::exception &e) {
        WriteLog(LogGeneral, QStringLiteral("Fehler"), QStringLiteral("Start: ") + QString::fromLocal8Bit(e.what()));
        m_startFailed = true;
        return StartResult::Failed;
    }
    m_started = true;
    return StartResult::Run;
}

bool TfmBrisel::GetStartUser(const QStringList &arguments)
{
    if (CheckUserParam(QStringList{QCoreApplication::applicationFilePath()} + arguments))
        return true;
    setMultiUser(UserNamesFromUsersFile().size() > 1);
    if (!multiUser())
        return true;
    bool showDialog = true;
    if (arguments.contains(QStringLiteral("-login")) || arguments.contains(QStringLiteral("/login")))
        showDialog = SelectUserBySwitch(arguments);
    if (!showDialog)
        return true;
    TfmXEDialogUserSelect dialog(this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    QCoreApplication::processEvents();
    ReadUserSettings();
    return ok;
}

void TfmBrisel::MoveToWorkingScreen()
{
    // The screen the user works on: that of the active window, and as other programs' windows are not
    // known here, the one under the mouse pointer.
    QScreen *target = QApplication::activeWindow() ? QApplication::activeWindow()->screen() : nullptr;
    if (!target)
        target = QGuiApplication::screenAt(QCursor::pos());
    QScreen *current = screen();
    if (!target || target == current)
        return;
    const QRect from = current ? current->availableGeometry() : QRect();
    const QRect to = target->availableGeometry();
    QRect placed = geometry().translated(to.topLeft() - from.topLeft());
    placed.setSize(placed.size().boundedTo(to.size()));
    placed.moveLeft(qBound(to.left(), placed.left(), to.right() + 1 - placed.width()));
    placed.moveTop(qBound(to.top(), placed.top(), to.bottom() + 1 - placed.height()));
    setGeometry(placed);
}

void TfmBrisel::ReadStart()
{
    m_currentPage = 0;
    m_options = std::make_unique<IniFile>(GetMailFilePath(QStringLiteral("Options9.ini")));
    OptionsIni = m_options.get();
    States = TStates{};
    LoadStates(*m_options);
    FixFirstBackupDate(*m_options);
    CheckBuildChange();
    ApplyStartOptions();
    InitFrame();
    if (!IMAPXMLConfig) {
        s_ownImapConfig = new TXMLConfig(IMAPOptionsFileName());
        IMAPXMLConfig = s_ownImapConfig;
    }
    // The rule engine lives from the start: the sender commands and the filing of sent mail need it
    // before the first receive run. It reads the rules before its first use.
    if (!HRules || HRules->RulesPath != GetMailFilePath(QStringLiteral("Rules.da1")))
        HRules = std::make_unique<THRules>();
    RulesChanged = true;
}

void TfmBrisel::CheckBuildChange()
{
    const QString build = ProgramVersion.isEmpty() ? QStringLiteral("0") : ProgramVersion;
    if (OptionsIni->readString(CurrentUser, QStringLiteral("Build Info"), QStringLiteral("0")) == build)
        return;
    DefaultCharset = QStringLiteral("utf-8");
    OptionsIni->writeString(CurrentUser, QStringLiteral("Build Info"), build);
    OptionsIni->writeString(CurrentUser, QStringLiteral("Next Update Check"), QString());
    States.CheckUpdate = true;
    OptionsIni->writeBool(CurrentUser, QStringLiteral("Check Update"), true);
    OptionsIni->updateFile();
}

void TfmBrisel::ApplyStartOptions()
{
    for (const char *name : {"aDetailView", "cToggleFolderWindow"})
        if (QAction *a = findChild<QAction *>(QString::fromLatin1(name)))
            a->setChecked(QLatin1String(name) == QLatin1String("aDetailView") ? States.DetailView : States.PreViewFolder);
    m_resumed = true;
    ApplyReceiveOptions();
}

void TfmBrisel::ApplyReceiveOptions()
{
    if (m_receiveSend)
        m_receiveSend->ApplyOptions();
    if (m_timers) {
        m_timers->ApplyOptions();
        m_timers->StartTimer();
    }
}

void TfmBrisel::ReadStartonIdle()
{
    try {
        TimingLog::mark("idle");
        m_treePane->ReadOrdnerVersion4();
        StartIndexRead::drop(); // the start folder is shown: a read it did not take goes
        TimingLog::mark("tree-read");
        readMailboxSettings(m_tree.get());
        // The tree's start selection came before the settings: an IMAP mailbox gets its folder change again.
        if (TTreeNode *selected = m_tree->selected(); selected && selected->level() >= 1 && OrdnerDataOf(selected)
            && OrdnerDataOf(selected)->bImap)
            IMAP_FOLDER_CHANGE(selected);
        sendMessage(m_handle, WM_MAINCOMMAND, 640, 1);
        for (const char *name : {"cSend", "cClose"})
            if (QAction *a = findChild<QAction *>(QString::fromLatin1(name)))
                a->setEnabled(true);
        if (NodeInbox) {
            const QFileInfo inbox(GetFolderFilePath(NodeInbox));
            if (inbox.exists() && !inbox.isWritable())
                NkDlg::Msg(QStringLiteral("Ihre Posteingangsdatei ist schreibgeschützt.\nStellen Sie sicher, dass diese Datei "
                                          "nicht schreibgeschützt ist\nsonst gehen Ihnen Nachrichten beim Empfang verloren."),
                           MsgDlgType::Error, mbOK);
        }
        postMessage(m_handle, WM_MAINCOMMAND, 128);
        ReadProxySettings(GetMainIniName());
    } catch (const std::exception &e) {
        WriteLog(LogGeneral, QStringLiteral("Fehler"), QString::fromLocal8Bit(e.what()));
    }
    postMessage(m_handle, WM_MAINCOMMAND, 527);
    if (States.Compress_kb_active && !CompressThreadDone)
        StartBackgroundCompaction(m_handle, m_tree.get());
    postMessage(m_handle, WM_MAINCOMMAND, 512);
    WriteLog(LogGeneral, QStringLiteral(" "), QStringLiteral("\r\n\r\n"));
    WriteLog(LogGeneral, QStringLiteral("Start"), QString(51, QLatin1Char('-')));
    WriteLog(LogGeneral, QStringLiteral("Start"), QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    postMessage(m_handle, WM_MAINCOMMAND, 661);
    if (m_timers)
        m_timers->StartAtFirstIdle();

    RecoverSpoolFiles(m_tree.get());
    // An import that a kill ended is filed now, once: its folders and read marks are in its files.
    if (ImportFilesLeft())
        StoreImportFiles(m_tree.get());
    // Attached folders are part of the tree now: written at once, so a kill does not lose them again.
    if (CheckLostFolders(m_tree.get()))
        SaveTreeToXml(m_tree.get(), m_mailRoot + QStringLiteral("Folder7.xml"));
    // A send that a kill ended: what the server took is filed as sent, the rest stays to be sent again.
    SettleSendJournals();
    // Whoever pressed "Senden" hears that it did not go out, and where the message waits.
    if (const QString unsent = UnsentMessagesText(); !unsent.isEmpty())
        NkDlg::Msg(unsent, MsgDlgType::Warning, mbOK);
    CheckDiskSpace(States.MinDiskSize, m_mailRoot);
    postMessage(m_handle, WM_MAINCOMMAND, 109);
}

void TfmBrisel::ApplyStartSwitchS()
{
    if (hasSwitch(m_arguments, QStringLiteral("s")) && CurrentUser == QStringLiteral("Hauptbenutzer")) {
        ReceiveAtStart = false;
        showMinimized();
    } else {
        ReceiveAtStart = States.StartReceipt;
    }
    if (ReceiveAtStart)
        requestIdle();
}

// ---- closing ----

bool TfmBrisel::FormCloseQuery()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!m_mailRoot.isEmpty() && !QFileInfo(m_mailRoot).isDir())
        m_mailFolderGone = true;
    bool close = false;
    if (m_timers)
        m_timers->StopTimer();
    try {
        if (TTreeNode *selected = m_tree ? m_tree->selected() : nullptr) {
            if (QThread *thread = OrdnerDataOf(selected) ? OrdnerDataOf(selected)->Thread : nullptr) {
                thread->requestInterruption();
                waitWithMessages([thread] { return thread->isFinished(); }, 1000);
            }
        }
        StopBackgroundCompaction();
        if (HandleCloseLockWindow() && AskCloseConfirm() && (EndSessionRequested || CloseOtherWindows())) {
            TTreeNode *selected = m_tree ? m_tree->selected() : nullptr;
            if (States.MaxFolderSize != -1 && !EndSessionRequested && !m_mailFolderGone && OrdnerDataOf(selected)
                && !OrdnerDataOf(selected)->bImap)
                CheckOrdnerSize(this, selected);
            // The advanced search's result folders live only for this run.
            DeleteSearchResultFiles();
            if (!EndSessionRequested)
                CheckBeforeCloseQuery();
            close = true;
        }
    } catch (const std::exception &e) {
        // An error here must not close without saving: the window stays open.
        WriteLog(LogGeneral, QStringLiteral("Fehler"), QStringLiteral("Beenden: ") + QString::fromLocal8Bit(e.what()));
        close = false;
    }
    if (close) {
        m_closeDone = true;
        DeleteTempFiles();
    }
    QApplication::restoreOverrideCursor();
    return close;
}

bool TfmBrisel::HandleCloseLockWindow()
{
    // A receive run still connecting, logging in or fetching uses the folder tree: its window is shown
    // and the close waits for the user (who can stop the run there).
    if ((fmMainReceiptWindow && fmMainReceiptWindow->isActiveWindow()) || ReceiveThreadsRunning.load() > 0) {
        if (fmMainReceiptWindow) {
            fmMainReceiptWindow->show();
            fmMainReceiptWindow->raise();
        }
        if (ReceiveThreadsRunning.load() > 0 && !EndSessionRequested)
            NkDlg::Msg(QStringLiteral("Es werden gerade Mails empfangen. Tolvar kann erst beendet werden, wenn der Empfang "
                                      "beendet oder im Empfangsfenster abgebrochen ist."),
                       MsgDlgType::Information, mbOK, 0, this);
        return false;
    }
    if (SpoolThreadRunning.load() > 0)
        return false;
    // An account still at work keeps the program open; its wait window lets the user cut it.
    if (!ImapCanClose())
        return false;
    // Copy threads report to this window while they run: wait with messages, not asleep.
    if (!waitWithMessages([] { return CopyThreadRunning.load() <= 0; }, m_copyWaitMs))
        return false;
    // Cutting a send leaves a message the server took neither marked nor filed: the next send would
    // repeat it. Only an explicit Yes closes.
    if (SharpSMTPThreadRunning.load() > 0
        && NkDlg::Msg(QStringLiteral("Es wird eine Mail versendet. Wenn Sie Tolvar schließen wird die Mail nicht versendet. "
                                     "Wollen Sie trotzdem das Programm beenden?"),
                      MsgDlgType::Warning, mbYesNo, 0, this)
               != mrYes)
        return false;
    if (m_tree)
        for (int i = 0; i < m_tree->topCount(); ++i)
            FreeImapConnections(m_tree->topItem(i));
    return true;
}

bool TfmBrisel::AskCloseConfirm()
{
    if (SkipCloseConfirm || !States.AskClose)
        return true;
    bool doNotAsk = false;
    const int answer = MessageDlgWithCheck(QStringLiteral("Bestätigung"), QStringLiteral("Wollen Sie das Programm beenden?"),
                                           MsgDlgType::Confirmation, doNotAsk, 0, mrYes, mbYesNo);
    if (answer != mrYes)
        return false;
    if (doNotAsk && States.AskClose) {
        States.AskClose = false;
        if (OptionsIni) {
            OptionsIni->writeBool(CurrentUser, QStringLiteral("AskClose"), false);
            OptionsIni->updateFile();
        }
    }
    return true;
}

bool TfmBrisel::CheckBeforeCloseQuery()
{
    // Editors first: each asks (Yes and No only) while the options and folders are still there.
    emit closingEditors();
    DoBeforFormClose();
    return true;
}

bool TfmBrisel::CloseOtherWindows()
{
    emit closingEditors();
    // Some windows are made without a parent (the account list, editors, message windows): one left on
    // screen would keep the process running after this window has gone. A window that refuses to close
    // (an editor whose text could not be stored) stops the end and stays in front with its content.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            windows << w;
    QPointer<QWidget> refused;
    for (const QPointer<QWidget> &w : std::as_const(windows))
        if (w && w->isVisible() && !w->close() && !refused)
            refused = w;
    if (!refused)
        return true;
    refused->raise();
    refused->activateWindow();
    return false;
}

void TfmBrisel::DoBeforFormClose()
{
    QCoreApplication::processEvents();
    // The mail folder may have been moved or deleted by the user settings: then nothing is written.
    if (m_mailRoot.isEmpty() || !QFileInfo(m_mailRoot).isDir())
        m_mailFolderGone = true;
    const bool folderThere = !m_mailFolderGone;
    try {
        if (folderThere) {
            CheckAutoBackup();
            SaveFormSize();
            WriteUserSettings();
            if (States.DoLastNode && OptionsIni && m_tree && m_tree->selected() && OrdnerDataOf(m_tree->selected())) {
                OptionsIni->writeString(CurrentUser, QStringLiteral("LastNode"), OrdnerDataOf(m_tree->selected())->sFileName);
            }
        }
        if (m_options) {
            if (!folderThere)
                m_options->reload(); // drops what is pending, so freeing it writes nothing
            OptionsIni = nullptr;
            m_options.reset();
        }
        DeleteTempFiles();
        States.AskDelete = false;
        if (m_tree) {
            if (folderThere)
                CleanDeletedFolder();
            RemoveViewNodes();
            if (folderThere && m_tree->topCount() > 0 && !m_startFailed)
                SaveTreeToXml(m_tree.get(), m_mailRoot + QStringLiteral("Folder7.xml"));
            m_endWritten = true;
        }
        // Transfer remains of the mail protocols.
        const QDir temp(Platform::privateTempFolder());
        if (!temp.path().isEmpty())
            for (const QString &name : temp.entryList({QStringLiteral("ind*.tmp")}, QDir::Files))
                QFile::remove(temp.filePath(name));
        ShuttingDown = true; // from here on nothing more goes into the logs
    } catch (const std::exception &e) {
        qWarning("closing: %s", e.what());
    }
}

void TfmBrisel::CheckAutoBackup()
{
    if (QCoreApplication::closingDown() || States.BackupAfterDays == -1 || m_mailRoot.isEmpty())
        return;
    const QDate today = QDate::currentDate();
    const qint64 todayNumber = QDate(1899, 12, 30).daysTo(today);
    if (double(todayNumber) < States.BackUpNextDate)
        return;
    // The close runs under the hourglass; the question and the progress want the normal cursor.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    bool skip = false;
    bool confirmed = true;
    if (States.BackupAsk) {
        NkDlg::TaskDialogParams ask;
        ask.caption = QStringLiteral("Datensicherung");
        ask.instruction = QStringLiteral("Die Datensicherung wird durchgeführt.");
        ask.content = QStringLiteral("Alle Daten werden gespeichert im Ordner:\n%1")
                          .arg(QDir::toNativeSeparators(ZipBackup::BackupFolder(m_mailRoot)));
        ask.type = MsgDlgType::Information;
        ask.buttons = mbOKCancel;
        ask.owner = this;
        ask.verificationText = QStringLiteral("Diese Datensicherung überspringen");
        ask.verificationChecked = &skip;
        confirmed = NkDlg::TaskDialog(ask) == mrOk;
    }
    bool done = confirmed && skip;
    if (confirmed && !skip) {
        const QList<Tfm8DialogZip *> before = findChildren<Tfm8DialogZip *>(Qt::FindDirectChildrenOnly);
        const ZipBackup::BackupResult result = CreateBackup(CurrentUser, m_mailRoot, false, this);
        bool cancelled = false;
        // The progress window would wait for "Schließen"; the program is ending, so it closes now.
        for (Tfm8DialogZip *progress : findChildren<Tfm8DialogZip *>(Qt::FindDirectChildrenOnly)) {
            if (before.contains(progress))
                continue;
            cancelled = cancelled || progress->cancelled();
            progress->finish();
            progress->btnClose->click();
        }
        // A backup of today that the user kept counts as done.
        done = result.ok || result.declined;
        // A failed backup keeps its date, so the next close tries again; the close goes on.
        if (!done && !cancelled)
            NkDlg::Msg(QStringLiteral("Die Datensicherung ist fehlgeschlagen.\n%1\n\nTolvar wird trotzdem beendet. Die "
                                      "Datensicherung wird beim nächsten Beenden erneut versucht.")
                           .arg(result.error),
                       MsgDlgType::Error, mbOK, 0, this);
    }
    if (done) {
        States.BackUpNextDate = double(todayNumber + States.BackupAfterDays);
        if (OptionsIni) {
            OptionsIni->writeInteger(QStringLiteral("Backup"), QStringLiteral("BackUp Next Date"),
                                     todayNumber + States.BackupAfterDays);
            OptionsIni->updateFile();
        }
    }
    QApplication::restoreOverrideCursor();
}

void TfmBrisel::CleanDeletedFolder()
{
    TOrdnerData *data = OrdnerDataOf(NodeDeleted);
    if (!data || data->bImap || data->sFileName.isEmpty() || (!States.EmptyDeleteNode && !States.DeleteAfterDays))
        return;
    // List rows point into the folder's index, which goes now.
    if (m_listPane && m_tree && m_tree->selected() == NodeDeleted) {
        emit m_listPane->selectedMailChanged(NodeDeleted, -1, -1);
        m_listPane->model().clear();
    }
    if (States.EmptyDeleteNode) {
        DeleteOrdnerFiles(data);
        {
            OrdnerLock mark(data);
            OpenOrdnerFileForAppend(GetFolderFilePath(data));
        }
        data->iCount = 0;
        data->iRead = 0;
    } else {
        TMailIndex *index = MailIndexOf(data);
        if (!index)
            return;
        const double limit = DateTimeToDays(QDateTime::currentDateTime()) - States.DeleteDays;
        struct Old
        {
            qint32 position;
            QString reminderId;
        };
        std::vector<Old> old;
        index->forEachEntry([&](const TMIdx &e) {
            if (!e.Deleted && e.Position >= 0 && e.Date <= limit)
                old.push_back({e.Position, (e.Status & msMarked) ? e.textString(TMIdx::MsgId) : QString()});
        });
        // A delete in "gelöschte Mails" is for good: the record's deleted mark, no copy elsewhere.
        for (const Old &o : old) {
            if (!o.reminderId.isEmpty())
                RemoveMessageReminder(o.reminderId);
            DeleteMailItem(data, o.position, false);
        }
        int count = 0, read = 0;
        index->forEachEntry([&](const TMIdx &e) {
            if (e.Deleted)
                return;
            ++count;
            if (!IsMailNew(e.Status))
                ++read;
        });
        data->iCount = count;
        data->iRead = read;
        FreeFolderIndex(data);
    }
    if (m_treePane) {
        m_treePane->ShowCount(NodeDeleted, data->iCount - data->iRead);
        m_treePane->SetParentBold(NodeDeleted);
    }
}

void TfmBrisel::RemoveViewNodes()
{
    const QString temp = Platform::privateTempFolder();
    for (TTreeNode **view : {&NodeBackupFolders, &NodeArchivedFolders}) {
        TTreeNode *node = *view;
        if (!node)
            continue;
        if (m_listPane && m_tree && m_tree->selected() && m_tree->selected()->isBelow(node)) {
            emit m_listPane->selectedMailChanged(m_tree->selected(), -1, -1);
            m_listPane->model().clear();
        }
        // Restored archives lie in the mail folder and would come back as lost folders at the next
        // start; restored backups lie in the private temp folder. Both go with their node.
        if (!m_mailFolderGone)
            for (TTreeNode *n = node; n && n->isBelow(node); n = n->getNext()) {
                TOrdnerData *data = n->data();
                if (!data || data->sFileName.isEmpty())
                    continue;
                if (!data->KeptOut) {
                    DeleteOrdnerFiles(data);
                    continue;
                }
                FreeFolderIndex(data);
                for (const char *ext : {".ms1", ".idx"}) {
                    const QString path = data->sFileName + QLatin1String(ext);
                    if (!temp.isEmpty() && Platform::isInsideFolder(path, temp))
                        QFile::remove(path);
                }
            }
        FreeSubtreeData(node);
        *view = nullptr;
        node->deleteNode();
    }
}

void TfmBrisel::DeleteTempFiles()
{
    // Only files of the private temp folder: a list entry can never remove a file of the user's.
    const QString temp = Platform::privateTempFolder();
    for (QStringList *list : {TempFileList, TempImageFiles}) {
        if (!list)
            continue;
        for (const QString &line : std::as_const(*list)) {
            const QString path = ListedFilePath(line);
            if (!path.isEmpty() && !temp.isEmpty() && Platform::isInsideFolder(path, temp) && QFileInfo(path).isFile())
                QFile::remove(path);
        }
        list->clear();
    }
    // The display folders of shown messages (this run's and those a crash left behind) go with the program.
    if (!temp.isEmpty())
        for (const QFileInfo &folder : QDir(temp).entryInfoList({QStringLiteral("view-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
            if (!folder.isSymLink())
                QDir(folder.filePath()).removeRecursively();
}

void TfmBrisel::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    setAcceptDrops(false);
    StartIndexRead::drop(); // a window that never filled its list leaves no read behind
    // IDLE first: its threads report to this window, and one still running when the program's statics go
    // ends the program with an abort. No start after this opens connections again.
    UnloadIdleLibrary();
    DeleteTempFiles();
    if (m_tree) {
        // Workers that use folder data end before it is freed.
        StopBackgroundCompaction();
        waitWithMessages([] { return CopyThreadRunning.load() <= 0; }, m_copyWaitMs);
        for (int i = 0; i < m_tree->topCount(); ++i)
            FreeImapConnections(m_tree->topItem(i));
        const bool folderThere = !m_mailFolderGone && !m_mailRoot.isEmpty() && QFileInfo(m_mailRoot).isDir();
        // An end past the close (the user dialog's, a session's) writes what a clean close writes; the
        // root is this window's, even when the user dialog has made another user current meanwhile.
        if (!m_endWritten && m_firstIdleDone && !m_startFailed && folderThere) {
            DeleteSearchResultFiles();
            RemoveViewNodes();
            if (m_tree->topCount() > 0)
                SaveTreeToXml(m_tree.get(), m_mailRoot + QStringLiteral("Folder7.xml"));
            m_endWritten = true;
        }
        forgetSpecialNodes();
        SearchRootNode = nullptr; // goes with the tree, which tells no one when it is freed
        // The list's rows point into the folders' indexes, which go with the tree.
        if (m_listPane)
            m_listPane->model().clear();
        if (m_treePane)
            m_treePane->setTree(nullptr);
        // Read marks and other entry changes live in the loaded indexes: each is written as it goes.
        if (folderThere && m_tree->topCount() > 0)
            FreeNodeData(m_tree->topItem(0), [](TTreeNode *n) {
                TOrdnerData *data = n->data();
                if (!IsSearchResultFolder(n) || !data->MailIndex) {
                    FreeFolderIndex(data);
                    return;
                }
                // A search result lives for this run only.
                const QString path = data->MailIndex->indexFilePath();
                data->MailIndex->ForgetChanges();
                FreeFolderIndex(data);
                if (!path.isEmpty())
                    QFile::remove(path);
            });
        if (FolderTree == m_tree.get())
            FolderTree = nullptr;
        m_tree.reset();
    }
    // After the connections: their threads no longer write into it.
    freeImapConfig();
    if (MainPager == PagerShow)
        MainPager = nullptr;
    FreeCalDM(); // writes its settings into the options, which go next
    if (m_options) {
        if (m_mailRoot.isEmpty() || !QFileInfo(m_mailRoot).isDir())
            m_options->reload(); // nothing pending may be written into a folder that has gone
        OptionsIni = nullptr;
        m_options.reset();
    }
}

void TfmBrisel::SessionEnd()
{
    try {
        WriteLog(LogGeneral, QStringLiteral("System"), QStringLiteral("abnormal terminate Tolvar"));
        FlushLogs();
        ShuttingDown = true;
        QCoreApplication::processEvents();
        EndSessionRequested = true;
        SkipCloseConfirm = true;
        close();
    } catch (...) {
    }
    DeleteTempFiles();
    QCoreApplication::exit(0);
}

void TfmBrisel::Suspend()
{
    WriteLog(LogGeneral, QStringLiteral(" Message: "), QStringLiteral("WM_POWERBROADCAST"));
    WriteLog(LogGeneral, QStringLiteral(" WParam : "), QStringLiteral("PBT_APMSUSPEND"));
    m_suspendedInterval = States.ActivateInterval;
    States.ActivateInterval = false;
    if (m_timers)
        m_timers->StopTimer();
    States.Awake = false;
    m_resumed = false;
    if (m_tree)
        for (int i = 0; i < m_tree->topCount(); ++i)
            DisconnectImapAccounts(m_tree->topItem(i));
}

void TfmBrisel::Resume()
{
    WriteLog(LogGeneral, QStringLiteral(" Message: "), QStringLiteral("WM_POWERBROADCAST"));
    WriteLog(LogGeneral, QStringLiteral(" WParam : "), QStringLiteral("PBT_APMRESUMESUSPEND"));
    if (m_resumed)
        return;
    m_resumed = true;
    States.Awake = true;
    States.ActivateInterval = m_suspendedInterval;
    if (m_timers)
        m_timers->StartTimer();
}

void TfmBrisel::cUserChangeExecute()
{
    if (!multiUser() || !HandleCloseLockWindow() || !CloseOtherWindows())
        return;
    CheckBeforeCloseQuery();
    m_closeDone = true;
    QCoreApplication::processEvents();
    QStringList arguments{QStringLiteral("-StartApp")};
    for (const QString &a : m_arguments)
        if (!a.contains(QStringLiteral("StartApp")) && !a.contains(QStringLiteral("-u"))
            && !a.contains(QStringLiteral("Hauptbenutzer")) && !a.contains(QStringLiteral("login")))
            arguments << a;
    const QString program = m_restartProgram.isEmpty() ? QCoreApplication::applicationFilePath() : m_restartProgram;
    if (!QProcess::startDetached(program, arguments))
        NkDlg::Msg(QStringLiteral("Kann Programm %1 nicht starten.").arg(QCoreApplication::applicationName()),
                   MsgDlgType::Warning, mbOK);
    QCoreApplication::exit(0);
}
