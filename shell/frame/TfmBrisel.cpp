#include "shell/frame/TfmBrisel.h"
#include "shell/frame/PageKeys.h"

#include "core/Translation.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "platform/IniFile.h"
#include "shell/frame/MainLayout.h"
#include "shell/frame/NavBar.h"
#include "shell/frame/PaneHosts.h"
#include "shell/frame/QuickBand.h"
#include "shell/base/TfmDataModule.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/actions/ImapAccountPage.h"
#include "shell/actions/RulesActions.h"
#include "shell/actions/AccountActions.h"
#include "shell/actions/ActionsInstall.h"
#include "shell/actions/ArchiveActions.h"
#include "shell/actions/DeleteActions.h"
#include "shell/actions/FlagActions.h"
#include "shell/actions/ImapActions.h"
#include "shell/actions/ReceiveSendActions.h"
#include "shell/app/AlertWindow.h"
#include "shell/app/MainTimers.h"
#include "shell/app/MessageHub.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreeModel.h"
#include "shell/tree/FolderTreePane.h"
#include "shell/frame/TreeListMessages.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QHelpEvent>
#include <QToolTip>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

using namespace Platform;

namespace {

constexpr int kQuickBandNormalHeight = 26;
constexpr int kQuickBandLargeHeight = 34;
constexpr int kQuickBandSymbolImage = 261;
constexpr int kSearchImage = 155;
constexpr int kCloseImage = 173;
constexpr int kFixedQuickBandEntries = 5;
constexpr QRgb kTreeBackground = 0xF9F9F9; // 16382457

QString userSection()
{
    return CurrentUser;
}

int readUserInt(const QString &key, int def)
{
    return OptionsIni ? OptionsIni->readInteger(userSection(), key, def) : def;
}

void writeUserInt(const QString &key, int value)
{
    if (OptionsIni) {
        OptionsIni->writeInteger(userSection(), key, value);
        OptionsIni->updateFile();
    }
}

void writeUserBool(const QString &key, bool value)
{
    if (OptionsIni) {
        OptionsIni->writeBool(userSection(), key, value);
        OptionsIni->updateFile();
    }
}

// "Alle anzeigen" and "Alle ausblenden" as the stored number of large buttons says.
void checkNavBarActions(TfmBrisel *w)
{
    if (QAction *all = w->findChild<QAction *>(QStringLiteral("aNavShowAll")))
        all->setChecked(States.NavBarIndex == w->AdvNavBar1->panelCount());
    if (QAction *none = w->findChild<QAction *>(QStringLiteral("aNavHideAll")))
        none->setChecked(States.NavBarIndex == 0);
}

} // namespace

TfmBrisel::TfmBrisel(QWidget *parent) : QMainWindow(parent), m_data(EnsureDataModule())
{
    setObjectName(QStringLiteral("fmBrisel"));
    setWindowTitle(QStringLiteral("Tolvar 9"));
    resize(1024, 700);

    m_pages[0] = {QStringLiteral("Nachrichten"), 0, nullptr, nullptr};
    m_pages[1] = {QStringLiteral("Kontakte"), 1, nullptr, nullptr};
    m_pages[2] = {QStringLiteral("Kalender"), 2, nullptr, nullptr};
    m_pages[3] = {QStringLiteral("Notizen"), 3, nullptr, nullptr};
    m_pages[4] = {QStringLiteral("Extras"), 4, nullptr, nullptr};

    buildActions();
    buildMenus();

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("PnlCentral"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildRibbon();
    column->addWidget(MenuPager);

    auto *body = new QSplitter(Qt::Horizontal, central);
    body->setObjectName(QStringLiteral("SplitterNav"));
    body->setHandleWidth(4);
    PnlNav = new QWidget(body);
    PnlNav->setObjectName(QStringLiteral("PnlNav"));
    auto *navColumn = new QVBoxLayout(PnlNav);
    navColumn->setContentsMargins(0, 0, 0, 0);
    buildMailPage(); // the folder pane sits in the navigation column above the bar
    navColumn->addWidget(PnlFolder, 1);
    AdvNavBar1 = new TNavBar(PnlNav);
    AdvNavBar1->setObjectName(QStringLiteral("AdvNavBar1"));
    AdvNavBar1->setPopupMenu(PMNavPane);
    navColumn->addWidget(AdvNavBar1);

    PagerShow = new QTabWidget(body);
    PagerShow->setObjectName(QStringLiteral("PagerShow"));
    PagerShow->setDocumentMode(true);
    PnlClient = new QStackedWidget(PagerShow);
    PnlClient->setObjectName(QStringLiteral("PnlClient"));
    PnlClient->addWidget(PnlMail);
    PagerShow->addTab(PnlClient, QStringLiteral("Nachrichten"));
    PagerShow->tabBar()->setVisible(false);
    body->addWidget(PnlNav);
    body->addWidget(PagerShow);
    PnlNav->setMinimumWidth(80);
    PagerShow->setMinimumWidth(240);
    body->setStretchFactor(1, 1);
    body->setSizes({220, 800});
    SplitterFolder = body;
    // The width the user gives the folder pane is kept ("Splitter Folder"), written once the drag rests;
    // the calendar and notes pages keep their navigation bar wide enough for its month calendar.
    auto *storeFolderWidth = new QTimer(this);
    storeFolderWidth->setObjectName(QStringLiteral("storeFolderWidth"));
    storeFolderWidth->setSingleShot(true);
    storeFolderWidth->setInterval(300);
    connect(storeFolderWidth, &QTimer::timeout, this, [this] {
        const QList<int> sizes = SplitterFolder->sizes();
        if (m_currentPage == 0 && sizes.size() >= 2 && sizes.first() > 0) {
            writeUserInt(QStringLiteral("Splitter Folder"), sizes.first());
            m_folderWidthGiven = true;
        }
    });
    connect(body, &QSplitter::splitterMoved, this, [this, storeFolderWidth] {
        const QList<int> sizes = SplitterFolder->sizes();
        if (sizes.size() < 2)
            return;
        if ((m_currentPage == 2 || m_currentPage == 3) && sizes.first() < 180) {
            SplitterFolder->setSizes({190, qMax(0, sizes.first() + sizes.at(1) - 190)});
            return;
        }
        if (m_currentPage == 0)
            storeFolderWidth->start();
    });
    column->addWidget(body, 1);
    setCentralWidget(central);
    buildStatusBar();

    for (int page = 0; page < ContentPageCount; ++page)
        if (hasContentPage(page))
            AdvNavBar1->addPanel(page, m_pages[page].navCaption, m_data->NavBarImageList24.icon(m_pages[page].navImage),
                                 m_data->NavBarImageList16.icon(m_pages[page].navImage));
    connect(AdvNavBar1, &TNavBar::panelActivated, this, [this](int position) {
        postMessage(m_handle, WM_MAINCOMMAND, 664, AdvNavBar1->panelPage(position));
    });
    connect(AdvNavBar1, &TNavBar::largeButtonCountChanged, this, [this](int count) {
        States.NavBarIndex = count;
        writeUserInt(QStringLiteral("NavBarIndex"), count);
        InitNavBar();
    });
    connect(MenuPager, &TToolbarPager::expandedChanged, this, [this](bool expanded) {
        SaveToolbarPagerState(MenuPager, this);
        if (expanded)
            postMessage(m_handle, WM_MAINCOMMAND, 702);
    });
    connect(m_data, &TfmDataModule::appStyleChanged, this, [this] {
        // The band and the pager both take the application's palette; the pager repaints its tabs.
        MenuPager->update();
    });

    m_hub = std::make_unique<TMessageHub>(this);
    // The folder tree pane and the message list.
    m_treePane = new TFolderTreePane(FolderTreeHostOf(this), Ordner);
    m_listPane = new TMailListPane(MailListHostOf(this), Mails);
    m_treePane->setListPane(m_listPane);
    m_listPane->setTreePane(m_treePane);
    // Labels change with new folders, counts and opened branches: the pane is fitted once they settle.
    m_fitFolderTimer = new QTimer(this);
    m_fitFolderTimer->setSingleShot(true);
    m_fitFolderTimer->setInterval(0);
    connect(m_fitFolderTimer, &QTimer::timeout, this, [this] { FitFolderPane(); });
    if (QAbstractItemModel *folders = m_treePane->model()) {
        const auto fit = [this] { m_fitFolderTimer->start(); };
        connect(folders, &QAbstractItemModel::rowsInserted, m_fitFolderTimer, fit);
        connect(folders, &QAbstractItemModel::dataChanged, m_fitFolderTimer, fit);
        connect(folders, &QAbstractItemModel::modelReset, m_fitFolderTimer, fit);
        connect(folders, &QAbstractItemModel::layoutChanged, m_fitFolderTimer, fit);
        connect(Ordner, &QTreeView::expanded, m_fitFolderTimer, fit);
    }
    InstallTreeAndListHandlers(*m_hub, this);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(400);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (ProgressBar1->value() >= 100)
            ProgressBar1->setValue(0);
        ProgressBar1->setValue(ProgressBar1->value() + 5);
    });
    m_handle = registerWindow(this, [this](const Message &m) { return handleMessage(m); }, QStringLiteral("TfmBrisel"));
    // The mail page's action groups, each installing its own actions and hub codes. The IMAP routes come
    // before the others (a folder change reaches the engine before their enabled states follow it) and
    // put "IMAP Konto aktivieren" at the top of the main menu, where the receive-one menu goes above it.
    m_timers = InstallMainTimers(this);
    InstallImapRoutes(this);
    InstallAlertWindow(*m_hub, this);
    m_receiveSend = new TReceiveSendActions(this);
    new TDeleteActions(this);
    new TArchiveActions(this);
    new TAccountActions(this);
    InstallMailActions(this);
    m_imapActions = new TImapActions(this);
    m_flagActions = new TFlagActions(this);
    InstallImapAccountPage(*m_hub, this);
    InstallRulesActions(*m_hub, this);
    InstallPageKeys(this);
}

TfmBrisel::~TfmBrisel()
{
    FormDestroy();
    unregisterWindow(m_handle);
}

QString TfmBrisel::mailFile(const QString &name) const
{
    // A mail folder that was moved or deleted while the program ran is not made again by a write.
    if (!m_mailRoot.isEmpty() && !QFileInfo(m_mailRoot).isDir())
        return QString();
    return GetMailFilePath(name);
}

// ---- actions, menus, widgets ----

QAction *TfmBrisel::addAction(const QString &name, const QString &caption, int image, bool enabled)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setEnabled(enabled);
    if (image >= 0) {
        a->setIcon(m_data->ToolbarImages24.icon(image));
        a->setProperty("imageIndex", image);
    }
    return a;
}

QAction *TfmBrisel::action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TfmBrisel::buildActions()
{
    // Mail actions; each is switched on by the part of the window that carries it out.
    addAction(QStringLiteral("cSend"), QStringLiteral("Neue Mail"), 270);
    addAction(QStringLiteral("cPopThread"), QStringLiteral("Alle empfangen"), 0);
    addAction(QStringLiteral("cAnswer"), QStringLiteral("Antworten"), 268);
    addAction(QStringLiteral("cAnswerAll1"), QStringLiteral("Allen antworten"), 267);
    addAction(QStringLiteral("cWeiterleiten"), QStringLiteral("Weiterleiten"), 269);
    addAction(QStringLiteral("aImapReceiveshort"), QStringLiteral("Synchronisieren"), 271);
    addAction(QStringLiteral("cDelete"), QStringLiteral("Löschen"), 6)->setShortcut(QKeySequence(Qt::Key_Delete));
    addAction(QStringLiteral("cDeleteDirect"), QStringLiteral("Sofort löschen"), 6)
        ->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    addAction(QStringLiteral("cPrint"), QStringLiteral("Drucken"), 15);
    addAction(QStringLiteral("cPrintPreview"), QStringLiteral("Druckvorschau"), 229);
    addAction(QStringLiteral("cInFolderArchiv9"), QStringLiteral("In Archivordner"), 260);
    addAction(QStringLiteral("cShowRaw"), QStringLiteral("Quelltext"), 266);
    addAction(QStringLiteral("aSaveMail"), QStringLiteral("Speichern unter ..."), 272);
    QAction *closeAction = addAction(QStringLiteral("cClose"), QStringLiteral("Beenden"), 5);
    connect(closeAction, &QAction::triggered, this, [this] {
        SkipCloseConfirm = true; // "Beenden" never asks
        if (!close())
            SkipCloseConfirm = false;
    });
    addAction(QStringLiteral("cSearch"), QStringLiteral("Suchen"), kSearchImage, true);
    QAction *userChange = addAction(QStringLiteral("cUserChange"), QStringLiteral("Benutzer wechseln"), 7);
    connect(userChange, &QAction::triggered, this, [this] { cUserChangeExecute(); });
    userChange->setVisible(false);

    // Navigation: the content pages.
    const struct { const char *name; const char *caption; int page; } nav[] = {
        {"aMainWindowMessage", "Mails", 0},
        {"aMainWindowContacts", "Kontakte", 1},
        {"aMainWindowCalendar", "Kalender", 2},
        {"aMainWindowSettings", "Einstellungen", 4},
    };
    for (const auto &n : nav) {
        QAction *a = addAction(QString::fromLatin1(n.name), QString::fromUtf8(n.caption), -1, hasContentPage(n.page));
        a->setVisible(hasContentPage(n.page));
        connect(a, &QAction::triggered, this, [this, page = n.page] { sendPageCommand(664, page); });
    }

    // Settings pages of the settings hub.
    // Each with a picture of its own, so that the Extras page never shows a row of equal buttons.
    const struct { const char *name; const char *caption; int code; int image; } settings[] = {
        {"aShowSettings", "Einstellungen", 151, 8}, {"aShowAccounts", "Konten", 152, 9},
        {"aShowUsers", "Benutzer", 153, 7},         {"aShowTextBlocks", "Textbausteine", 154, 266},
        {"aShowSignature", "Signatur", 155, 4},     {"aShowRules", "Filterregeln", 156, 155},
        {"aShowTemplates", "Vorlagen", 157, 260},   {"aShowLogs", "Protokolle", 158, 11},
    };
    for (const auto &s : settings) {
        QAction *a = addAction(QString::fromLatin1(s.name), QString::fromUtf8(s.caption), s.image, hasContentPage(4));
        a->setToolTip(QString::fromUtf8(s.caption));
        connect(a, &QAction::triggered, this, [this, code = s.code] { sendMessage(m_handle, WM_SHOWPAGE, quintptr(code), 0); });
    }

    // View.
    QAction *preview = addAction(QStringLiteral("cNoPreview"), QStringLiteral("Vorschaufenster aktivieren"), -1);
    preview->setCheckable(true);
    QAction *detail = addAction(QStringLiteral("aDetailView"), QStringLiteral("Nachrichten-Liste links"), -1);
    detail->setCheckable(true);
    QAction *folderWindow = addAction(QStringLiteral("cToggleFolderWindow"), QStringLiteral("Ordnerfenster"), -1);
    folderWindow->setCheckable(true);
    QAction *header = addAction(QStringLiteral("aShowHeader"), QStringLiteral("Anzeige Kopfzeilen ein-/ausschalten"), -1, true);
    header->setCheckable(true);
    connect(header, &QAction::triggered, this, [](bool on) {
        States.ShowHeader = on;
        writeUserBool(QStringLiteral("ShowHeader"), on);
    });

    // Quick band.
    QAction *normal = addAction(QStringLiteral("aQuickbandNormal"), QStringLiteral("Schnellband normal"), -1, true);
    QAction *large = addAction(QStringLiteral("aQuickbandLarge"), QStringLiteral("Schnellband groß"), -1, true);
    normal->setCheckable(true);
    large->setCheckable(true);
    auto size = [this](bool isNormal) {
        States.QuickBandNormal9 = isNormal;
        action(QStringLiteral("aQuickbandNormal"))->setChecked(isNormal);
        action(QStringLiteral("aQuickbandLarge"))->setChecked(!isNormal);
        writeUserBool(QStringLiteral("QuickBandNormal9"), isNormal);
        BuildQuickBand();
    };
    connect(normal, &QAction::triggered, this, [size] { size(true); });
    connect(large, &QAction::triggered, this, [size] { size(false); });
    QAction *reset = addAction(QStringLiteral("aQuickbandReset"), QStringLiteral("Schnellband zurücksetzen"), -1, true);
    connect(reset, &QAction::triggered, this, [this] {
        for (const QPointer<QAction> &a : QuickBandActions())
            delete a.data();
        QuickBandActions().clear();
        if (const QString file = mailFile(QStringLiteral("QuickBand.json")); !file.isEmpty())
            QFile::remove(file);
        BuildQuickBand();
    });

    // Navigation pane.
    QAction *showAll = addAction(QStringLiteral("aNavShowAll"), QStringLiteral("Alle anzeigen"), -1, true);
    QAction *hideAll = addAction(QStringLiteral("aNavHideAll"), QStringLiteral("Alle ausblenden"), -1, true);
    showAll->setCheckable(true);
    hideAll->setCheckable(true);
    // Chosen again, a number already set changes nothing but keeps its check mark.
    connect(showAll, &QAction::triggered, this, [this] {
        AdvNavBar1->setLargeButtonCount(AdvNavBar1->panelCount());
        checkNavBarActions(this);
    });
    connect(hideAll, &QAction::triggered, this, [this] {
        AdvNavBar1->setLargeButtonCount(0);
        checkNavBarActions(this);
    });
}

void TfmBrisel::buildMenus()
{
    PMMainMenu = new QMenu(this);
    PMMainMenu->setObjectName(QStringLiteral("PMMainMenu"));
    AppStyle1 = PMMainMenu->addMenu(QStringLiteral("Farbschema"));
    AppStyle1->setObjectName(QStringLiteral("AppStyle1"));
    PMMainMenu->addSeparator();
    PMMainMenu->addAction(action(QStringLiteral("cUserChange")));
    PMMainMenu->addAction(action(QStringLiteral("cClose")));

    PMAppStyle = new QMenu(this);
    PMAppStyle->setObjectName(QStringLiteral("PMAppStyle"));

    PMNavPane = new QMenu(this);
    PMNavPane->setObjectName(QStringLiteral("PMNavPane"));
    PMNavPane->addAction(action(QStringLiteral("aNavShowAll")));
    PMNavPane->addAction(action(QStringLiteral("aNavHideAll")));

    // The band's pop-up ends with five fixed entries; the band's own entries go before them.
    PMQuickBand = new QMenu(this);
    PMQuickBand->setObjectName(QStringLiteral("PMQuickBand"));
    PMQuickBand->addSeparator();
    PMQuickBand->addAction(action(QStringLiteral("aQuickbandNormal")));
    PMQuickBand->addAction(action(QStringLiteral("aQuickbandLarge")));
    PMQuickBand->addSeparator();
    PMQuickBand->addAction(action(QStringLiteral("aQuickbandReset")));
}

void TfmBrisel::buildRibbon()
{
    MenuPager = new TToolbarPager(this);
    MenuPager->setObjectName(QStringLiteral("MenuPager"));
    MenuPager->mainMenuButton()->setMenu(PMMainMenu);

    QToolBar *start = MenuPager->addPage(QStringLiteral("PageStart"), QStringLiteral("Start"));
    for (const char *name : {"cSend", "cPopThread", "aImapReceiveshort", "cAnswer", "cAnswerAll1", "cWeiterleiten",
                             "cDelete", "cInFolderArchiv9", "aSaveMail", "cPrint", "cPrintPreview", "cShowRaw"})
        start->addAction(action(QString::fromLatin1(name)));
    MenuPager->addPage(QStringLiteral("PageFolder"), QStringLiteral("Ordner"));

    QToolBar *view = MenuPager->addPage(QStringLiteral("PageView"), QStringLiteral("Ansicht"));
    for (const char *name : {"cNoPreview", "aDetailView", "cToggleFolderWindow", "aShowHeader"})
        view->addAction(action(QString::fromLatin1(name)));
    view->addSeparator();
    auto *styleButton = new QToolButton(view);
    styleButton->setObjectName(QStringLiteral("BtnAppStyle"));
    styleButton->setText(QStringLiteral("Farbschema"));
    styleButton->setMenu(PMAppStyle);
    styleButton->setPopupMode(QToolButton::InstantPopup);
    view->addWidget(styleButton);
    view->addSeparator();
    for (const char *name : {"aQuickbandNormal", "aQuickbandLarge", "aQuickbandReset"})
        view->addAction(action(QString::fromLatin1(name)));

    QToolBar *extras = MenuPager->addPage(QStringLiteral("PageExtras"), QStringLiteral("Extras"));
    for (const char *name : {"aShowSettings", "aShowAccounts", "aShowUsers", "aShowTextBlocks", "aShowSignature",
                             "aShowRules", "aShowTemplates", "aShowLogs", "cUserChange"})
        extras->addAction(action(QString::fromLatin1(name)));
    // Every button carries its caption (under the symbol with "SymbolCaption", else beside it): a bare
    // symbol names nothing, least of all in the bar's overflow menu.
    for (int i = 0; i < MenuPager->pageCount(); ++i)
        MenuPager->page(i)->setToolButtonStyle(SymbolCaption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
}

void TfmBrisel::buildMailPage()
{
    PnlMail = new QWidget(this);
    PnlMail->setObjectName(QStringLiteral("PnlMail"));
    auto *mailLayout = new QVBoxLayout(PnlMail);
    mailLayout->setContentsMargins(0, 0, 0, 0);
    mailLayout->setSpacing(0);

    PnlFolder = new QWidget(this);
    PnlFolder->setObjectName(QStringLiteral("PnlFolder"));
    auto *folderLayout = new QVBoxLayout(PnlFolder);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    Ordner = new QTreeView(PnlFolder);
    Ordner->setObjectName(QStringLiteral("Ordner"));
    Ordner->setHeaderHidden(true);
    folderLayout->addWidget(Ordner);

    SplitterHeader = new QSplitter(Qt::Horizontal, PnlMail);
    SplitterHeader->setObjectName(QStringLiteral("SplitterHeader"));
    SplitterHeader->setHandleWidth(4);
    SplitterHeader->setChildrenCollapsible(false);

    PnlList = new QWidget(SplitterHeader);
    PnlList->setObjectName(QStringLiteral("PnlList"));
    auto *listLayout = new QVBoxLayout(PnlList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);

    PnlQuickBand = new QWidget(PnlList);
    PnlQuickBand->setObjectName(QStringLiteral("PnlQuickBand"));
    PnlQuickBand->setAutoFillBackground(true);
    auto *bandLayout = new QHBoxLayout(PnlQuickBand);
    bandLayout->setContentsMargins(0, 0, 2, 0);
    bandLayout->setSpacing(0);
    PnlQuickButtons = new QWidget(PnlQuickBand);
    PnlQuickButtons->setObjectName(QStringLiteral("PnlQuickButtons"));
    auto *buttons = new QHBoxLayout(PnlQuickButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch();
    bandLayout->addWidget(PnlQuickButtons, 1);
    EditBtnSearch = new QLineEdit(PnlQuickBand);
    EditBtnSearch->setObjectName(QStringLiteral("EditBtnSearch"));
    EditBtnSearch->setToolTip(QStringLiteral("Suche im aktueller Nachricht und Nachrichtenliste"));
    EditBtnSearch->setPlaceholderText(QStringLiteral("Suchen"));
    EditBtnSearch->setMaximumWidth(220);
    bandLayout->addWidget(EditBtnSearch);
    BtnSearch = new QToolButton(PnlQuickBand);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    BtnSearch->setAutoRaise(true);
    bandLayout->addWidget(BtnSearch);
    connect(EditBtnSearch, &QLineEdit::returnPressed, this, [this] {
        if (!(QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            startSearch();
    });
    connect(BtnSearch, &QToolButton::clicked, this, [this] {
        if (!m_searchClosing) {
            startSearch();
            return;
        }
        EditBtnSearch->clear();
        SetSearchButtonClosing(false);
        Mails->setFocus();
    });
    connect(EditBtnSearch, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            SetSearchButtonClosing(false);
    });
    listLayout->addWidget(PnlQuickBand);

    Mails = new QTreeView(PnlList);
    Mails->setObjectName(QStringLiteral("Mails"));
    Mails->setRootIsDecorated(false);
    Mails->setUniformRowHeights(true);
    Mails->setModel(new QStandardItemModel(0, 0, Mails)); // the columns until the list brings its model
    listLayout->addWidget(Mails, 1);
    // A stretched column follows the window and the others: its width is stored with theirs. Saved on
    // each of its own resizes, every start wrote the file (with a disk barrier) before the list painted.
    connect(Mails->header(), &QHeaderView::sectionResized, this, [this](int logical) {
        if (!m_applyingLayout && Mails->header()->sectionResizeMode(logical) != QHeaderView::Stretch)
            postMessage(m_handle, WM_MAINCOMMAND, 643);
    });

    auto *previewFrame = new QFrame(SplitterHeader);
    previewFrame->setFrameShape(QFrame::StyledPanel);
    PnlPreview = previewFrame;
    PnlPreview->setObjectName(QStringLiteral("PnlPreview"));
    auto *previewLayout = new QVBoxLayout(PnlPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    SplitterHeader->addWidget(PnlList);
    SplitterHeader->addWidget(PnlPreview);
    SplitterHeader->setStretchFactor(1, 1);
    // A set minimum keeps what a message holds (a long subject, a wide HTML table) from widening its
    // pane: the splitters keep the widths the user gave the tree, the list and the preview.
    PnlList->setMinimumWidth(120);
    PnlPreview->setMinimumWidth(120);
    connect(SplitterHeader, &QSplitter::splitterMoved, this, [this] {
        if (!m_applyingLayout)
            storeSplitter();
    });
    mailLayout->addWidget(SplitterHeader, 1);
}

namespace {

class StatusTextTip : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *label = qobject_cast<QLabel *>(watched);
        if (!label || event->type() != QEvent::ToolTip || !label->toolTip().isEmpty())
            return false;
        if (label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width())
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), label->text(), label);
        return true;
    }
};

} // namespace

void TfmBrisel::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    StatusLabel1 = new QLabel(bar);
    StatusLabel1->setObjectName(QStringLiteral("StatusLabel1"));
    StatusLabel2 = new QLabel(bar);
    StatusLabel2->setObjectName(QStringLiteral("StatusLabel2"));
    bar->addWidget(StatusLabel1, 1);
    bar->addWidget(StatusLabel2, 1);
    // A text cut by the field's width is read whole in its tooltip.
    auto *wholeText = new StatusTextTip(bar);
    StatusLabel1->installEventFilter(wholeText);
    StatusLabel2->installEventFilter(wholeText);
    ProgressBar1 = new QProgressBar(bar);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setMaximumWidth(150);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setVisible(false);
    bar->addPermanentWidget(ProgressBar1);
    BtnZoom = new QToolButton(bar);
    BtnZoom->setObjectName(QStringLiteral("BtnZoom"));
    BtnZoom->setAutoRaise(true);
    bar->addPermanentWidget(BtnZoom);
}

// ---- content pages ----

void TfmBrisel::setPageCreator(int number, PageCreator creator)
{
    if (number <= 0 || number >= ContentPageCount)
        return;
    const bool had = hasContentPage(number);
    m_pages[number].create = std::move(creator);
    if (!had && hasContentPage(number)) {
        const TContentPage &p = m_pages[number];
        AdvNavBar1->addPanel(number, p.navCaption, m_data->NavBarImageList24.icon(p.navImage),
                             m_data->NavBarImageList16.icon(p.navImage));
        const char *navAction[] = {"aMainWindowMessage", "aMainWindowContacts", "aMainWindowCalendar", nullptr,
                                   "aMainWindowSettings"};
        if (QAction *a = navAction[number] ? action(QString::fromLatin1(navAction[number])) : nullptr)
            a->setVisible(true), a->setEnabled(true);
        checkNavBarActions(this); // "Alle anzeigen" counts the panels there are now
    }
}

bool TfmBrisel::hasContentPage(int number) const
{
    return number == 0 || (number > 0 && number < ContentPageCount && m_pages[number].create);
}

QWidget *TfmBrisel::contentPage(int number) const
{
    if (number == 0)
        return PnlMail;
    return number > 0 && number < ContentPageCount ? m_pages[number].page.data() : nullptr;
}

QWidget *TfmBrisel::CreateContentPage(int number)
{
    if (!hasContentPage(number))
        return nullptr;
    QWidget *page = contentPage(number);
    if (!page) {
        page = m_pages[number].create(TContentContainers{PnlClient, PnlNav, this});
        if (!page)
            return nullptr;
        m_pages[number].page = page;
        if (PnlClient->indexOf(page) < 0)
            PnlClient->addWidget(page);
    }
    return page;
}

void TfmBrisel::SetContentPage(int number)
{
    if (number == m_currentPage)
        return;
    QWidget *page = CreateContentPage(number);
    if (!page)
        return;
    m_currentPage = number;
    ApplyDeleteShortcuts();
    MenuPager->setVisible(number == 0);
    PnlClient->setCurrentWidget(page);
    PagerShow->setCurrentWidget(PnlClient);
    // The status bar speaks of the page shown: a list's position stays with the mail page.
    StatusLabel1->clear();
    StatusLabel2->clear();
    if (number == 0 && m_listPane)
        m_listPane->UpdateStatusBarCountMails();
    const int position = AdvNavBar1->positionOfPage(number);
    if (position >= 0 && AdvNavBar1->activePanel() != position) {
        const QSignalBlocker block(AdvNavBar1);
        AdvNavBar1->setActivePanel(position);
    }
    ShowPageTitle();
    emit contentPageChanged(number);
}

void TfmBrisel::ShowPageTitle()
{
    // The mail page names the shown folder and its account; another page names itself.
    if (m_currentPage == 0) {
        if (m_treePane && FolderTree && FolderTree->selected())
            m_treePane->ShowWindowTitle(FolderTree->selected());
        return;
    }
    const QWidget *page = contentPage(m_currentPage);
    const QString caption = page && !page->windowTitle().isEmpty() ? page->windowTitle() : ShownText(m_pages[m_currentPage].navCaption);
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") + caption);
}

void TfmBrisel::sendPageCommand(int code, int page)
{
    sendMessage(m_handle, WM_MAINCOMMAND, quintptr(code), page);
}

// ---- start steps ----

void TfmBrisel::setMultiUser(bool on)
{
    m_multiUser = on;
    if (QAction *a = action(QStringLiteral("cUserChange")))
        a->setVisible(on), a->setEnabled(on);
}

void TfmBrisel::InitFrame()
{
    ReadFormSize();
    ApplyStartLayout();
    InitNavBar();
    InitListGlyphs();
    InitPnlMail();
    ApplyFolderIcons();
    UpdateMenu();
    ApplyZoom();
    SetSearchButtonClosing(false);
    BuildAppStyleMenus();
    ApplyAppStyle();
    BuildQuickBand();
}

void TfmBrisel::ReadFormSize()
{
    const QString file = mailFile(QStringLiteral("FormSize9.ini"));
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    if (!QFile::exists(file) && (available.width() < width() || available.height() < height()))
        resize(available.width() - 120, available.height() - 60);
    const TFormSize stored = file.isEmpty() ? TFormSize{} : ::ReadFormSize(file, QStringLiteral("fmMain"));
    if (!stored.valid)
        return;
    QList<QRect> screens;
    for (QScreen *s : QGuiApplication::screens())
        screens << s->availableGeometry();
    if (QGuiApplication::primaryScreen())
        screens.prepend(QGuiApplication::primaryScreen()->availableGeometry());
    setGeometry(BoundedGeometry(stored.geometry, screens, QSize(400, 300)));
    if (stored.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmBrisel::SaveFormSize()
{
    TFormSize size;
    size.geometry = normalGeometry().isValid() ? normalGeometry() : geometry();
    size.maximized = isMaximized();
    const QString file = mailFile(QStringLiteral("FormSize9.ini"));
    if (!file.isEmpty())
        WriteFormSize(file, QStringLiteral("fmMain"), size);
}

void TfmBrisel::ApplyStartLayout()
{
    // Without a stored width the left panel takes the width it was laid out for, wide enough for the
    // special folders' names (the widget's own width before the first show is only Qt's default).
    constexpr int kDesignedNavWidth = 200;
    const int folderWidth = readUserInt(QStringLiteral("Splitter Folder"), kDesignedNavWidth);
    m_folderWidthGiven = readUserInt(QStringLiteral("Splitter Folder"), -1) > 0;
    SplitterFolder->setSizes({folderWidth > 0 ? folderWidth : 220, qMax(100, width() - folderWidth)});
    action(QStringLiteral("aDetailView"))->setChecked(States.DetailView);
    action(QStringLiteral("cToggleFolderWindow"))->setChecked(States.PreViewFolder);
    action(QStringLiteral("aShowHeader"))->setChecked(States.ShowHeader);
}

void TfmBrisel::InitNavBar()
{
    {
        // The stored number is shown, not written back.
        const QSignalBlocker block(AdvNavBar1);
        AdvNavBar1->setLargeButtonCount(States.NavBarIndex);
        if (AdvNavBar1->activePanel() < 0)
            AdvNavBar1->setActivePanel(0);
    }
    checkNavBarActions(this);
    action(QStringLiteral("aQuickbandNormal"))->setChecked(States.QuickBandNormal9);
    action(QStringLiteral("aQuickbandLarge"))->setChecked(!States.QuickBandNormal9);
}

void TfmBrisel::InitListGlyphs()
{
    // The list draws these: sort arrows down and up, check boxes unchecked and checked.
    Mails->setProperty("sortDownImage", 3);
    Mails->setProperty("sortUpImage", 2);
    Mails->setProperty("uncheckedImage", 264);
    Mails->setProperty("checkedImage", 265);
    QPalette p = Ordner->palette();
    p.setColor(QPalette::Base, QColor(kTreeBackground));
    Ordner->setPalette(p);
}

void TfmBrisel::InitPnlMail()
{
    m_applyingLayout = true;
    m_folderPaneShown = States.PreViewFolder;
    if (m_currentPage == 0)
        PnlFolder->setVisible(m_folderPaneShown);
    const bool preview = States.PreviewWindow;
    action(QStringLiteral("cNoPreview"))->setChecked(preview);
    PnlPreview->setVisible(preview);
    SplitterHeader->setHandleWidth(4);
    if (preview) {
        if (States.DetailView) {
            SplitterHeader->setOrientation(Qt::Horizontal);
            const int total = qMax(SplitterHeader->width(), PnlMail->width());
            const int list = CompactListWidth(readUserInt(QStringLiteral("Splitter Header Width"), 380));
            SplitterHeader->setSizes({list, qMax(1, total - list)});
        } else {
            SplitterHeader->setOrientation(Qt::Vertical);
            const int total = qMax(SplitterHeader->height(), PnlMail->height());
            const int list = ClassicListHeight(readUserInt(QStringLiteral("Splitter Header Height"), 140), total);
            SplitterHeader->setSizes({list, qMax(1, total - list)});
        }
    }
    m_applyingLayout = false;
    SetupListColumns();
}

void TfmBrisel::storeSplitter()
{
    if (!States.PreviewWindow)
        return;
    const QList<int> sizes = SplitterHeader->sizes();
    if (sizes.isEmpty())
        return;
    if (SplitterHeader->orientation() == Qt::Horizontal)
        writeUserInt(QStringLiteral("Splitter Header Width"), SplitterListWidth(sizes.first()));
    else
        writeUserInt(QStringLiteral("Splitter Header Height"), SplitterListHeight(sizes.first()));
    StoreListColumns();
}

void TfmBrisel::SetupListColumns()
{
    const TListLayout layout = ListLayout(States.DetailView);
    const QString columnsFile = mailFile(QStringLiteral("Columns7.ini"));
    QList<int> widths;
    if (columnsFile.isEmpty())
        for (const TListColumn &column : layout.columns)
            widths << column.width;
    else
        widths = ReadColumnWidths(columnsFile, layout);
    m_applyingLayout = true;
    if (auto *model = qobject_cast<QStandardItemModel *>(Mails->model())) {
        model->setColumnCount(int(layout.columns.size()));
        for (int i = 0; i < layout.columns.size(); ++i) {
            model->setHeaderData(i, Qt::Horizontal, layout.columns.at(i).caption);
            model->setHeaderData(i, Qt::Horizontal,
                                 QVariant::fromValue(layout.columns.at(i).rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                                                                      : Qt::AlignLeft | Qt::AlignVCenter),
                                 Qt::TextAlignmentRole);
        }
    }
    // The compact layout's date column holds a picture (attachment, mark) beside the longest date text
    // (bold while unread): its first width shows both whole.
    if (layout.detailLine && widths.size() > 1 && widths.at(1) == layout.columns.at(1).width) {
        QFont bold = Mails->font();
        bold.setBold(true);
        const int margin = Mails->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Mails) + 1;
        const int picture = Mails->iconSize().isValid() && Mails->iconSize().width() > 0 ? Mails->iconSize().width() : 16;
        const QFontMetrics metrics(bold);
        int text = 0;
        const QDateTime now = QDateTime::currentDateTime();
        for (int days : {0, 1, 3, 40})
            text = std::max(text, metrics.horizontalAdvance(FormatMailDate(QDateTime(now.date().addDays(-days), QTime(23, 58)))));
        const int needed = text + picture + 6 * margin + 8;
        widths[1] = std::max(widths.at(1), needed);
    }
    QHeaderView *header = Mails->header();
    header->setStretchLastSection(false);
    for (int i = 0; i < layout.columns.size() && i < header->count(); ++i) {
        header->setSectionResizeMode(i, layout.columns.at(i).fills ? QHeaderView::Stretch : QHeaderView::Interactive);
        header->resizeSection(i, widths.at(i));
    }
    Mails->setProperty("itemHeight", layout.itemHeight);
    Mails->setProperty("detailLine", layout.detailLine);
    Mails->setProperty("sortColumn", layout.sortColumn);
    Mails->setProperty("sortValue", layout.sortValue);
    m_applyingLayout = false;
}

void TfmBrisel::StoreListColumns()
{
    const TListLayout layout = ListLayout(States.DetailView);
    QList<int> widths;
    for (int i = 0; i < layout.columns.size() && i < Mails->header()->count(); ++i)
        widths << Mails->header()->sectionSize(i);
    const QString file = mailFile(QStringLiteral("Columns7.ini"));
    if (!file.isEmpty())
        WriteColumnWidths(file, layout, widths);
}

void TfmBrisel::LoadListColumns()
{
    // Narrowing and widening by one pixel makes the list lay itself out again.
    PnlList->resize(PnlList->width() - 1, PnlList->height());
    PnlList->resize(PnlList->width() + 1, PnlList->height());
    SetupListColumns();
}

void TfmBrisel::ApplyFolderIcons()
{
    const bool icons = States.ShowFolderIcons;
    Ordner->setProperty("showFolderIcons", icons);
    Ordner->setRootIsDecorated(icons);
    Ordner->setIndentation(icons ? 27 : 19);
    Ordner->viewport()->update();
    if (m_fitFolderTimer)
        m_fitFolderTimer->start();
}

void TfmBrisel::FitFolderPane()
{
    if (m_folderWidthGiven || !Ordner || !Ordner->model() || !SplitterFolder)
        return;
    // The widest label as the tree's delegate lays it out, with its indentation.
    int needed = 0;
    const QAbstractItemModel *model = Ordner->model();
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex idx = model->index(row, 0, parent);
            needed = qMax(needed, (depth + (Ordner->rootIsDecorated() ? 1 : 0)) * Ordner->indentation()
                                      + Ordner->sizeHintForIndex(idx).width());
            if (Ordner->isExpanded(idx))
                walk(idx, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    // The frame, and room for the vertical scroll bar a longer tree brings.
    needed += 2 * Ordner->frameWidth() + Ordner->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Ordner) + 4;
    const QList<int> sizes = SplitterFolder->sizes();
    if (sizes.size() < 2 || sizes.at(0) >= needed)
        return;
    const int total = sizes.at(0) + sizes.at(1);
    const int left = qMin(needed, qMax(sizes.at(0), total / 3));
    if (left > sizes.at(0))
        SplitterFolder->setSizes({left, total - left});
}

void TfmBrisel::UpdateMenu()
{
    MenuPager->setCurrentPage(0);
    LoadToolbarPagerState(MenuPager, this);
    action(QStringLiteral("cUserChange"))->setVisible(m_multiUser);
    const int folderPage = MenuPager->pageIndex(QStringLiteral("PageFolder"));
    if (folderPage >= 0)
        MenuPager->setPageVisible(folderPage, false);
}

void TfmBrisel::ApplyZoom()
{
    m_zoom = States.Zoom > 0 ? States.Zoom : 100;
    BtnZoom->setText(QStringLiteral("%1 %").arg(m_zoom));
    emit zoomChanged(m_zoom);
}

// ---- colour schemes ----

void TfmBrisel::BuildAppStyleMenus()
{
    const QList<TAppStyleEntry> list = TfmDataModule::GetStyleList();
    for (QMenu *menu : {AppStyle1, PMAppStyle}) {
        menu->clear();
        for (int i = 0; i < list.size(); ++i) {
            QAction *item = menu->addAction(list.at(i).caption);
            item->setObjectName(QStringLiteral("%1Item%2").arg(menu->objectName()).arg(i));
            item->setCheckable(true);
            item->setData(i); // the tag
            item->setChecked(i == States.AppStyleIndex);
            connect(item, &QAction::triggered, this, [this, item] { AppStyleClick(item); });
        }
    }
}

void TfmBrisel::AppStyleClick(QAction *item)
{
    const int tag = item->data().toInt();
    if (tag == States.AppStyleIndex) {
        item->setChecked(true);
        return;
    }
    if (auto *menu = qobject_cast<QMenu *>(item->parent()))
        for (QAction *a : menu->actions())
            a->setChecked(a == item);
    // Both menus show the one scheme.
    for (QMenu *menu : {AppStyle1, PMAppStyle})
        for (QAction *a : menu->actions())
            a->setChecked(a->data().toInt() == tag);
    States.AppStyleIndex = tag;
    if (OptionsIni) {
        OptionsIni->writeInteger(QStringLiteral("AppStyle"), QStringLiteral("AppStyleIndex"), tag);
        OptionsIni->updateFile();
    }
    ApplyAppStyle();
}

void TfmBrisel::ApplyAppStyle()
{
    m_data->applyAppStyle();
}

// ---- quick band ----

void TfmBrisel::ClearQuickBand()
{
    auto *layout = static_cast<QHBoxLayout *>(PnlQuickButtons->layout());
    for (QToolButton *b : PnlQuickButtons->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        layout->removeWidget(b);
        delete b;
    }
    const QList<QAction *> entries = PMQuickBand->actions();
    for (qsizetype i = 0; i + kFixedQuickBandEntries < entries.size(); ++i) {
        PMQuickBand->removeAction(entries.at(i));
        delete entries.at(i);
    }
    for (const QPointer<QAction> &a : QuickBandActions())
        delete a.data();
    QuickBandActions().clear();
}

void TfmBrisel::BuildQuickBand()
{
    ClearQuickBand();
    const bool normal = States.QuickBandNormal9;
    const int height = normal ? kQuickBandNormalHeight : kQuickBandLargeHeight;
    PnlQuickBand->setFixedHeight(height);
    PnlQuickButtons->setFixedHeight(height);
    QuickBandTarget target;
    target.menu = PMQuickBand;
    target.panel = PnlQuickButtons;
    target.actionOwner = this;
    target.menuClick = [this](QAction *entry) { QuickBandDummyClick(entry); };
    target.normalSize = normal;
    target.images = m_data;
    if (const QString file = mailFile(QStringLiteral("QuickBand.json")); !file.isEmpty())
        LoadQuickBand(target, file);

    auto *symbol = new QToolButton(PnlQuickButtons);
    symbol->setObjectName(QStringLiteral("gb_aQuickband"));
    symbol->setAutoRaise(true);
    const int size = normal ? 16 : 24;
    symbol->setIcon(m_data->toolbarImages(size).icon(kQuickBandSymbolImage));
    symbol->setIconSize(QSize(size, size));
    symbol->setFixedSize(27, height);
    symbol->setMenu(PMQuickBand);
    symbol->setPopupMode(QToolButton::InstantPopup);
    auto *layout = static_cast<QHBoxLayout *>(PnlQuickButtons->layout());
    layout->insertWidget(layout->count() - 1, symbol); // after the built buttons, before the stretch
    symbol->show();
    UpdateQuickBandActions();
}

void TfmBrisel::QuickBandDummyClick(QAction *entry)
{
    QString name = entry->objectName();
    if (name.startsWith(QStringLiteral("me")))
        name.remove(0, 2);
    if (!FindActionByName(QStringLiteral("ac") + name, this))
        return;
    const QString file = mailFile(QStringLiteral("QuickBand.json"));
    if (!file.isEmpty())
        SetQuickBandItemEnabled(file, name, entry->isChecked());
    // Rebuilding frees the menu entry that is being handled: wait until its signal has returned.
    QMetaObject::invokeMethod(this, [this] { BuildQuickBand(); }, Qt::QueuedConnection);
}

void TfmBrisel::UpdateQuickBandActions()
{
    for (const QPointer<QAction> &copy : QuickBandActions()) {
        if (!copy)
            continue;
        QString name = copy->objectName();
        if (name.startsWith(QStringLiteral("ac")))
            name.remove(0, 2);
        if (QAction *original = action(name))
            copy->setEnabled(original->isEnabled());
    }
}

// ---- search box ----

void TfmBrisel::SetSearchButtonClosing(bool closing)
{
    m_searchClosing = closing;
    BtnSearch->setIcon(m_data->ToolbarImages.icon(closing ? kCloseImage : kSearchImage));
    BtnSearch->setToolTip(closing ? action(QStringLiteral("cClose"))->text() : action(QStringLiteral("cSearch"))->text());
}

void TfmBrisel::startSearch()
{
    if (EditBtnSearch->text().isEmpty())
        return;
    SetSearchButtonClosing(true);
    emit quickSearchRequested(EditBtnSearch->text());
}

// ---- messages ----

MessageResult TfmBrisel::handleMessage(const Message &message)
{
    return m_dispatcher.dispatch(message);
}

bool TfmBrisel::event(QEvent *event)
{
    // A child that needs another kind of surface (the browser's views) makes Qt replace the window's
    // platform window, and the new one would come up in the normal state: a minimised window (the start
    // switch "-s") stays minimised.
    if (event->type() == QEvent::WinIdChange && isWindow() && (windowState() & Qt::WindowMinimized))
        if (QWindow *native = windowHandle(); native && !(native->windowStates() & Qt::WindowMinimized))
            native->setWindowStates(windowState() & ~Qt::WindowActive);
    return QMainWindow::event(event);
}

void TfmBrisel::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_firstIdleDone)
        requestIdle();
}

void TfmBrisel::closeEvent(QCloseEvent *event)
{
    if (m_started && !m_closeDone && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (!m_started && OptionsIni)
        SaveFormSize();
}
