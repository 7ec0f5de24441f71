#pragma once
// The main window: ribbon tool-bar pager on top, navigation bar on the left, the content pager whose
// first page is the mail page (folder tree, quick band and message list, preview), and the status bar.
// Pages of other subsystems are created on first use and docked into the containers passed to them.
#include "platform/WindowMessages.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeView;
class TNavBar;
class TToolbarPager;
class TfmDataModule;
class TFolderTree;
class TFolderTreePane;
class TMailListPane;
namespace Platform {
class IniFile;
}
class TMessageHub;
class TMainTimers;
class TReceiveSendActions;
class TImapActions;
class TFlagActions;
class QTimer;
class TPreviewPane;

// Where a content page docks: the content panel of the pager, the navigation panel and the main window
// (for the page's own tool-bar pager).
struct TContentContainers
{
    QWidget *clientPanel;
    QWidget *navPanel;
    QWidget *mainWindow;
};

class TfmBrisel : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmBrisel(QWidget *parent = nullptr);
    ~TfmBrisel() override;

    Platform::WindowHandle handle() const { return m_handle; }

    // The content pages by number: 0 mail, 1 contacts, 2 calendar, 3 notes, 4 settings hub. A page
    // whose subsystem has not registered its creator is not offered.
    using PageCreator = std::function<QWidget *(const TContentContainers &)>;
    struct TContentPage
    {
        QString navCaption;
        int navImage;
        PageCreator create;
        QPointer<QWidget> page;
    };
    static constexpr int ContentPageCount = 5;
    void setPageCreator(int number, PageCreator creator);
    bool hasContentPage(int number) const;
    QWidget *contentPage(int number) const;
    int currentContentPage() const { return m_currentPage; }
    void SetContentPage(int number);
    // The page made and docked (hidden) when it does not exist yet; the shown page stays.
    QWidget *CreateContentPage(int number);
    // The window title of the shown page: the folder and its account on the mail page, else the page's name.
    void ShowPageTitle();

    // The frame's start steps, in the order of the window's start-up; OptionsIni and States must be read.
    void InitFrame();
    bool multiUser() const { return m_multiUser; }
    void setMultiUser(bool on);

    void ReadFormSize();
    void SaveFormSize();
    void ApplyStartLayout();
    void InitNavBar();
    void InitListGlyphs();
    void InitPnlMail();
    // Whether the mail page shows its folder pane: "PreViewFolder" as the layout was last built.
    bool folderPaneShown() const { return m_folderPaneShown; }
    void SetupListColumns();
    void StoreListColumns(); // WM_MAINCOMMAND 643
    void LoadListColumns();  // WM_MAINCOMMAND 661
    void ApplyFolderIcons();
    // Without a width the user gave it, the folder pane grows to show its labels whole (up to a third
    // of the window).
    void FitFolderPane();
    void UpdateMenu();
    void ApplyZoom();
    void BuildAppStyleMenus();
    void AppStyleClick(QAction *item);
    void ApplyAppStyle();
    void BuildQuickBand();
    void ClearQuickBand();
    void UpdateQuickBandActions();
    void QuickBandDummyClick(QAction *entry);
    void SetSearchButtonClosing(bool closing);

    // The frame's messages; the hub dispatches through this table.
    Platform::MessageDispatcher &dispatcher() { return m_dispatcher; }
    Platform::MessageResult handleMessage(const Platform::Message &message);

    // Command lines: a text runs at most one item; an item is a jump-list argument, a mail link, a file
    // to attach, a Simple MAPI request or a message file.
    void RunCommandLine(const QString &text);
    void SendMailToExecute(const QString &item);
    bool HandleJumpListArgument(const QString &item);
    // A second start's parameters (copy-data 12600): before the first idle call they wait for it.
    void HandOver(const QStringList &parameters);
    // Runs before a command line is carried out: the program loads the browser parts there (most items
    // open an editor), unless they are in already.
    void setCommandLinePreparation(std::function<void()> prepare) { m_prepareCommandLine = std::move(prepare); }
    // The own command line of this instance, run by the first idle call.
    void setOwnCommandLine(const QString &text);
    // Serves the idle flags in their order; hand-overs that waited for the first idle call follow.
    void AppIdle();
    bool firstIdleDone() const { return m_firstIdleDone; }

    // Start-up. FormCreate chooses the user, loads the accounts and reads the settings; Cancelled and
    // Failed mean the window is not shown and the program ends (Failed: with an error).
    enum class StartResult { Run, Cancelled, Failed };
    StartResult FormCreate(const QStringList &arguments);
    bool GetStartUser(const QStringList &arguments);
    void ReadStart();
    void CheckBuildChange();
    void ApplyStartOptions();
    void ReadStartonIdle();
    void ApplyStartSwitchS();
    bool startFailed() const { return m_startFailed; }
    bool started() const { return m_started; }
    TFolderTree *folderTree() const { return m_tree.get(); }
    // The folder tree pane and the message list (selectedMailChanged: the message the user selected).
    TFolderTreePane *treePane() const { return m_treePane; }
    TMailListPane *listPane() const { return m_listPane; }

    // Closing. Every way out deletes the registered temporary files; an error in the close guard keeps
    // the window open.
    bool FormCloseQuery();
    bool HandleCloseLockWindow();
    bool AskCloseConfirm();
    bool CheckBeforeCloseQuery();
    // Closes the editors and every other window of the program; false when one refused (it stays shown).
    bool CloseOtherWindows();
    void DoBeforFormClose();
    // Closing steps: the backup when it is due, old or all messages of "gelöschte Mails" deleted for
    // good, the view nodes of restored backups and archives removed with their files.
    void CheckAutoBackup();
    void CleanDeletedFolder();
    void RemoveViewNodes();
    void DeleteTempFiles();
    void FormDestroy();
    // The session ends (SIGTERM, the session manager): no settings, tree or backup are written.
    void SessionEnd();
    void Suspend();
    void Resume();
    void cUserChangeExecute();
    // Files dropped from the desktop: message files (".eml", ".nws") go into the selected folder (an
    // IMAP mailbox by an append). The names that are left.
    QStringList DropFiles(QStringList files);
    // How long the close waits for copy threads (they report to this window meanwhile).
    void setCopyWaitLimit(int ms) { m_copyWaitMs = ms; }
    // The program the change of user starts (the running program's own file unless set).
    void setRestartProgram(const QString &path) { m_restartProgram = path; }
    bool SkipCloseConfirm = false;
    bool EndSessionRequested = false;

    // Idle flags.
    bool FirstIdlePending = false;
    bool OwnCommandLinePending = false;
    bool ActionRefreshPending = false;
    bool ReceiveAtStart = false;
    void requestIdle();
    // A file of the user's mail folder; empty once that folder has gone (moved or deleted meanwhile).
    QString mailFile(const QString &name) const;
    TMessageHub *hub() const { return m_hub.get(); }
    // The timers (automatic receive, read mark, reminders) and the action groups others call into;
    // null until installed.
    TMainTimers *timers() const { return m_timers.get(); }
    TReceiveSendActions *receiveSend() const { return m_receiveSend; }
    TImapActions *imapActions() const { return m_imapActions; }
    TFlagActions *flagActions() const { return m_flagActions; }
    // The options were applied: "Autom. Empfang" and the timer intervals taken, the automatic receive
    // started.
    void ApplyReceiveOptions();
    // 138: the progress bar shown and moving, or hidden.
    void SetProgress(bool on);
    // 713: while the list is busy the delete shortcuts are off.
    void SetDeleteShortcuts(bool off);
    void ApplyDeleteShortcuts();
    bool listBusy() const { return m_listBusy; }
    // Brings the window back from being minimised or hidden.
    void RestoreWindow();
    // "-t": the window onto the screen the user works on (keeping its place on the screen).
    void MoveToWorkingScreen();
    // The same through the user lock: while it is set the master password comes first, and a refusal
    // keeps the window hidden (false).
    bool CheckRestore() { return m_restoreCheck ? m_restoreCheck() : (RestoreWindow(), true); }
    void setRestoreCheck(std::function<bool()> check) { m_restoreCheck = std::move(check); }
    // Runs the work once the window is open through the user lock: a refusal drops it, and while the
    // password is being asked the work waits for that one answer (no second question).
    void WhenOpen(std::function<void()> work)
    {
        if (m_whenOpen)
            m_whenOpen(std::move(work));
        else if (CheckRestore())
            work();
    }
    void setWhenOpen(std::function<void(std::function<void()>)> run) { m_whenOpen = std::move(run); }

    // Widgets by their design names.
    TToolbarPager *MenuPager = nullptr;
    TNavBar *AdvNavBar1 = nullptr;
    QTabWidget *PagerShow = nullptr;
    QStackedWidget *PnlClient = nullptr;
    QWidget *PnlMail = nullptr;
    QWidget *PnlFolder = nullptr;
    QTreeView *Ordner = nullptr;
    QSplitter *SplitterFolder = nullptr;
    QSplitter *SplitterHeader = nullptr;
    QWidget *PnlList = nullptr;
    QWidget *PnlQuickBand = nullptr;
    QWidget *PnlQuickButtons = nullptr;
    QTreeView *Mails = nullptr;
    QWidget *PnlPreview = nullptr;
    QLineEdit *EditBtnSearch = nullptr;
    QToolButton *BtnSearch = nullptr;
    QLabel *StatusLabel1 = nullptr;
    QLabel *StatusLabel2 = nullptr;
    QToolButton *BtnZoom = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QMenu *PMMainMenu = nullptr;
    QMenu *AppStyle1 = nullptr;
    QMenu *PMAppStyle = nullptr;
    QMenu *PMNavPane = nullptr;
    QMenu *PMQuickBand = nullptr;
    QWidget *PnlNav = nullptr;

    // The preview pane; null in a window built without browser views.
    TPreviewPane *Preview = nullptr;

    // The shared zoom of the previews and whether it differs from 100.
    int zoom() const { return m_zoom; }
    bool zoomed() const { return m_zoom != 100; }

signals:
    void contentPageChanged(int number);
    // The shared zoom changed (percent): the message pages follow it.
    void zoomChanged(int percent);
    // Enter in the search box (or its button) with a text: the message shown and the list are searched.
    void quickSearchRequested(const QString &text);
    // Files dropped on the window that are no messages: they go to a new mail as attachments.
    void otherFilesDropped(const QStringList &files);
    // The window is closing: every open editor closes now.
    void closingEditors();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QAction *addAction(const QString &name, const QString &caption, int image = -1, bool enabled = false);
    QAction *action(const QString &name) const;
    void buildActions();
    void buildRibbon();
    void buildMailPage();
    void buildStatusBar();
    void buildMenus();
    void sendPageCommand(int code, int page);
    void storeSplitter();
    void startSearch();

    TfmDataModule *m_data;
    Platform::WindowHandle m_handle = 0;
    Platform::MessageDispatcher m_dispatcher;
    std::array<TContentPage, ContentPageCount> m_pages;
    int m_currentPage = 0;
    bool m_folderPaneShown = true;
    bool m_multiUser = false;
    bool m_searchClosing = false;
    int m_zoom = 100;
    bool m_applyingLayout = false;
    bool m_folderWidthGiven = false; // "Splitter Folder" is set
    QTimer *m_fitFolderTimer = nullptr;
    std::unique_ptr<TMessageHub> m_hub;
    QString m_ownCommandLine;
    QList<QStringList> m_handOvers;
    std::function<bool()> m_restoreCheck;
    std::function<void(std::function<void()>)> m_whenOpen;
    bool m_firstIdleDone = false;
    bool m_idleQueued = false;
    std::unique_ptr<Platform::IniFile> m_options;
    std::unique_ptr<TFolderTree> m_tree;
    TFolderTreePane *m_treePane = nullptr;
    TMailListPane *m_listPane = nullptr;
    QString m_mailRoot;
    QStringList m_arguments;
    bool m_started = false;
    bool m_startFailed = false;
    bool m_closeDone = false;
    bool m_endWritten = false; // the folder tree of the end is written
    bool m_mailFolderGone = false;
    bool m_destroyed = false;
    bool m_resumed = true;
    bool m_suspendedInterval = true;
    int m_copyWaitMs = 30000;
    QString m_restartProgram;
    std::function<void()> m_prepareCommandLine;
    bool m_listBusy = false;
    QTimer *m_progressTimer = nullptr;
    std::unique_ptr<TMainTimers> m_timers;
    TReceiveSendActions *m_receiveSend = nullptr; // children of the window
    TImapActions *m_imapActions = nullptr;
    TFlagActions *m_flagActions = nullptr;
};
