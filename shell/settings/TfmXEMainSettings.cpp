/*
 * Builds the settings page with its left list, task buttons and ribbon around one set of eight
 * actions, so that each area has a single state and a single way in. A click on any of these
 * triggers the action, which calls runArea(); that opens a dialog known here or calls an opener
 * installed by another part of the program. THubArea, kAreas, m_actions and the rows of AdvPL
 * share one index. A single page is held in a QPointer; ShowSettingsHub() creates it, docks its
 * panels into the main window and shows it, and the show and hide events swap the navigation
 * column's content.
 */
#include "shell/settings/TfmXEMainSettings.h"

#include "core/OnlineHelp.h"
#include "core/Translation.h"
#include "platform/WindowMessages.h"
#include "shell/frame/QuickBand.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/settings/TfmXESettingsOptions.h"
#include "shell/settings/TfmXESettingsProtocols.h"
#include "shell/settings/TfmXESettingsUser.h"

#include <QAction>
#include <QApplication>
#include <QCommandLinkButton>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Platform;

namespace {

struct AreaText
{
    const char *name;
    const char *caption;
    const char *hint;
};
// The order must follow THubArea, because the constructor casts the index to the enum and
// runArea() uses the enum value as the list row. Captions and hints are read as UTF-8.
const AreaText kAreas[8] = {
    {"aSettingsUser", "Benutzer", "Benutzer verwalten, Datenordner verschieben"},
    {"aSettingsAccounts", "E-Mail Konten", "eMail Konten neu erstellen, bearbeiten und löschen"},
    {"aSettingsFreeText", "Textbausteine", "beliebige Textbausteine erstellen und bearbeiten"},
    {"aSettingsSign", "Signaturen", "Signaturen verwalten"},
    {"aSettingsRules", "Filterregeln", "Filterregeln für den Empfang und Versand von POP3-Konten"},
    {"aSettingsTemplate", "Vorlagen", "Vorlagen fuer das Schreiben von Nachrichten verwalten"},
    {"aSettingsOptions", "Optionen", "detaillierte Einstellung diverser Optionen"},
    {"aSettingsProtocols", "Protokolle", "Sende- und Empfangsprotokolle"},
};

AccountSettingsOpener &accountsOpener()
{
    static AccountSettingsOpener o;
    return o;
}

// One slot per enum value. runArea() consults only those of the text blocks, rules and templates;
// the other areas have their own branches there.
SettingsDialogOpener &dialogOpener(THubArea area)
{
    static SettingsDialogOpener openers[8];
    return openers[int(area)];
}

// The QPointer turns null when the page is destroyed, also when its parent deletes it, so
// ShowSettingsHub() can then build a new one instead of using a dead pointer.
QPointer<TfmXEMainSettings> &hub()
{
    static QPointer<TfmXEMainSettings> h;
    return h;
}

// Looked up for each message, so no handle is kept that could outlive the window.
WindowHandle mainWindow()
{
    return findWindow(QStringLiteral("TfmBrisel"));
}

// Decides whether an area can be run. Three areas have their dialogs here and are always on;
// accounts and signatures share one opener, since they are two pages of the same dialog; the
// remaining ones each need their own.
bool areaAvailable(THubArea area)
{
    switch (area) {
    case THubArea::Users:
    case THubArea::Options:
    case THubArea::Protocols:
        return true;
    case THubArea::Accounts:
    case THubArea::Signatures:
        return bool(accountsOpener());
    default:
        return bool(dialogOpener(area));
    }
}

} // namespace

// Works before and after the page exists: before, the constructor asks areaAvailable() itself;
// after, the actions are updated here, and their changed signal carries the state to the buttons
// and the list. An empty opener disables both areas again.
void SetAccountSettingsOpener(AccountSettingsOpener opener)
{
    accountsOpener() = std::move(opener);
    if (hub())
        for (THubArea a : {THubArea::Accounts, THubArea::Signatures})
            hub()->areaAction(a)->setEnabled(areaAvailable(a));
}

void SetSettingsDialogOpener(THubArea area, SettingsDialogOpener opener)
{
    dialogOpener(area) = std::move(opener);
    if (hub())
        hub()->areaAction(area)->setEnabled(areaAvailable(area));
}

TfmXEMainSettings::TfmXEMainSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmXEMainSettings"));
    for (int i = 0; i < 8; ++i) {
        auto *a = new QAction(QString::fromUtf8(kAreas[i].caption), this);
        a->setObjectName(QString::fromLatin1(kAreas[i].name));
        a->setToolTip(QString::fromUtf8(kAreas[i].hint));
        a->setEnabled(areaAvailable(THubArea(i)));
        // i is captured by value; a reference would refer to the loop counter, which is gone when
        // the action fires.
        connect(a, &QAction::triggered, this, [this, i] { runArea(THubArea(i)); });
        m_actions[i] = a;
    }
    auto *info = new QAction(QStringLiteral("Info über..."), this);
    info->setObjectName(QStringLiteral("cHelpInfo"));
    info->setToolTip(QStringLiteral("Info über Tolvar"));
    // The info dialog is opened by the main window, not here. This message and the one for the FAQ
    // differ only in the last number, 652 against 653.
    connect(info, &QAction::triggered, this, [] { sendMessage(mainWindow(), WM_MAINCOMMAND, 650, 652); });
    auto *help = new QAction(QStringLiteral("Hilfe Online"), this);
    help->setObjectName(QStringLiteral("cHelp"));
    help->setToolTip(QStringLiteral("Hilfe im Web"));
    connect(help, &QAction::triggered, this, [this] { ShowHelpTopic(0, this); });
    auto *faq = new QAction(QStringLiteral("Online FAQ"), this);
    faq->setObjectName(QStringLiteral("aInfoFAQ"));
    connect(faq, &QAction::triggered, this, [] { sendMessage(mainWindow(), WM_MAINCOMMAND, 650, 653); });

    // The page: caption panel and the task items.
    auto *column = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("<h3>Einstellungen und Optionen verwalten</h3>"), this);
    caption->setObjectName(QStringLiteral("CaptionPanel"));
    column->addWidget(caption);
    auto *tasks = new QGridLayout;
    // The order on the page is independent of the enum, as the action is looked up by area. Two
    // columns are filled row by row: Options has n = 3 and lands in row 1, column 1.
    const THubArea order[] = {THubArea::Signatures, THubArea::Accounts, THubArea::TextBlocks, THubArea::Options,
                              THubArea::Rules,      THubArea::Templates, THubArea::Users,     THubArea::Protocols};
    int n = 0;
    for (THubArea area : order) {
        QAction *a = m_actions[int(area)];
        auto *item = new QCommandLinkButton(a->text(), a->toolTip(), this);
        item->setObjectName(QStringLiteral("Task_") + a->objectName());
        item->setEnabled(a->isEnabled());
        // The button is not bound to the action by Qt, so its enabled state is copied on each
        // change. The text is taken once, when the button is made.
        connect(a, &QAction::changed, item, [item, a] { item->setEnabled(a->isEnabled()); });
        connect(item, &QCommandLinkButton::clicked, a, &QAction::trigger);
        tasks->addWidget(item, n / 2, n % 2);
        ++n;
    }
    column->addLayout(tasks);
    column->addStretch(1);

    // The left list.
    PanelLeft = new QWidget;
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    auto *left = new QVBoxLayout(PanelLeft);
    left->setContentsMargins(0, 0, 0, 0);
    AdvPL = new QListWidget(PanelLeft);
    AdvPL->setObjectName(QStringLiteral("AdvPL"));
    for (QAction *a : m_actions) {
        auto *entry = new QListWidgetItem(a->text(), AdvPL);
        entry->setToolTip(a->toolTip());
        // The entry follows its action: its state, and its texts in the interface language.
        auto follow = [entry, a] {
            entry->setText(a->text());
            entry->setToolTip(a->toolTip());
            entry->setFlags(a->isEnabled() ? entry->flags() | Qt::ItemIsEnabled : entry->flags() & ~Qt::ItemIsEnabled);
        };
        follow();
        // AdvPL is the context object, so the connection ends together with the list that owns the
        // captured entry.
        connect(a, &QAction::changed, AdvPL, follow);
    }
    left->addWidget(AdvPL);
    // A click runs the entry; the arrow keys only move the mark (each entry opens a dialog of its own),
    // and Enter or Space runs the marked entry.
    connect(AdvPL, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { runEntry(AdvPL->row(item)); });
    // Key presses go to the list, not to the page, so the page has to filter them there.
    AdvPL->installEventFilter(this);

    // The ribbon.
    MenuPager = new TToolbarPager;
    MenuPager->setObjectName(QStringLiteral("MenuPagerSettings"));
    QToolBar *file = MenuPager->addPage(QStringLiteral("PageFile"), QStringLiteral("Datei"));
    Q_UNUSED(file);
    // The file page takes index 0 although it is hidden, which makes "Start" page 1 in the
    // setCurrentPage() call below.
    MenuPager->setPageVisible(0, false);
    QToolBar *start = MenuPager->addPage(QStringLiteral("PageStart"), QStringLiteral("Start"));
    for (THubArea area : {THubArea::Users, THubArea::Options, THubArea::Rules, THubArea::Signatures,
                          THubArea::TextBlocks, THubArea::Accounts, THubArea::Templates})
        start->addAction(m_actions[int(area)]);
    start->addSeparator();
    start->addAction(m_actions[int(THubArea::Protocols)]);
    QToolBar *extra = MenuPager->addPage(QStringLiteral("PageExtra"), QStringLiteral("Extra"));
    extra->addAction(info);
    extra->addAction(help);
    extra->addAction(faq);
    MenuPager->setCurrentPage(1);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PMMainMenu"));
    QMenu *startMenu = menu->addMenu(QStringLiteral("Start"));
    for (THubArea area : {THubArea::Users, THubArea::Accounts, THubArea::TextBlocks, THubArea::Signatures,
                          THubArea::Rules, THubArea::Templates, THubArea::Options})
        startMenu->addAction(m_actions[int(area)]);
    startMenu->addSeparator();
    startMenu->addAction(m_actions[int(THubArea::Protocols)]);
    QMenu *extraMenu = menu->addMenu(QStringLiteral("Extra"));
    extraMenu->addAction(faq);
    extraMenu->addAction(help);
    extraMenu->addAction(info);
    MenuPager->mainMenuButton()->setMenu(menu);
    MenuPager->mainMenuButton()->setPopupMode(QToolButton::InstantPopup);
    MenuPager->setHelpAction(help);
    connect(MenuPager, &TToolbarPager::expandedChanged, this, [this] { SaveToolbarPagerState(MenuPager, this); });
    // Both panels stay hidden until showEvent(), when they have a place in the main window.
    MenuPager->setVisible(false);
    PanelLeft->setVisible(false);

    TranslateForm(this);
    // PanelLeft and MenuPager are not children of the page, so each needs its own call. List
    // entries receive translated action texts through the changed signal.
    TranslateForm(PanelLeft);
    TranslateForm(MenuPager);
    LoadToolbarPagerState(MenuPager, this);
}

TfmXEMainSettings::~TfmXEMainSettings()
{
    // Docked into the main window's containers: they go with the page.
    delete PanelLeft;
    delete MenuPager;
}

QAction *TfmXEMainSettings::areaAction(THubArea area) const
{
    return m_actions[int(area)];
}

void TfmXEMainSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget without a parent would open as a window of its own, so the ribbon is shown only
    // once docked.
    MenuPager->setVisible(MenuPager->parentWidget() != nullptr);
    if (PanelLeft->parentWidget()) {
        // The list takes the place of the navigation column's other content while the hub is shown.
        for (QWidget *sibling : PanelLeft->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (sibling != PanelLeft && sibling->objectName() == QLatin1String("PnlFolder") && sibling->isVisible()) {
                sibling->setVisible(false);
                // The mark records that the panel was visible and was hidden here. hideEvent()
                // brings back only marked panels, so one that was already hidden stays hidden.
                sibling->setProperty("hiddenBySettingsHub", true);
            }
        PanelLeft->setVisible(true);
    }
}

void TfmXEMainSettings::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    MenuPager->setVisible(false);
    PanelLeft->setVisible(false);
    if (QWidget *nav = PanelLeft->parentWidget())
        for (QWidget *sibling : nav->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (sibling->property("hiddenBySettingsHub").toBool()) {
                // The mark is cleared first, so the next round starts from the panel's real state.
                sibling->setProperty("hiddenBySettingsHub", false);
                sibling->setVisible(true);
            }
}

// Row -1, meaning no current entry, and disabled areas are ignored.
void TfmXEMainSettings::runEntry(int row)
{
    if (row >= 0 && row < 8 && m_actions[row]->isEnabled())
        m_actions[row]->trigger();
}

bool TfmXEMainSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == AdvPL && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, which is masked out so that it
        // counts as a plain key. Ctrl+Enter and the like pass on to the list.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            // A held key must not open the dialog again and again. The repeats are still consumed,
            // so the list does not act on them either.
            if (!key->isAutoRepeat())
                runEntry(AdvPL->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The opener runs the dialog and returns true for OK; only then is the main window told. After a
// cancel no message is sent.
void TfmXEMainSettings::ShowAccountSettings(int page)
{
    if (!accountsOpener())
        return;
    if (accountsOpener()(page))
        sendMessage(mainWindow(), WM_MAINCOMMAND, 654);
}

void TfmXEMainSettings::runArea(THubArea area)
{
    // An area can also be started from the ribbon or a button, so the mark in the list is moved
    // along. The blocker keeps this from being reported as a change made by the user.
    if (AdvPL->currentRow() != int(area)) {
        const QSignalBlocker block(AdvPL);
        AdvPL->setCurrentRow(int(area));
    }
    QWidget *owner = window();
    switch (area) {
    case THubArea::Users: {
        TfmXESettingsUser dialog(owner);
        dialog.exec();
        break;
    }
    case THubArea::Accounts:
        ShowAccountSettings(0);
        break;
    case THubArea::Signatures:
        ShowAccountSettings(1);
        break;
    case THubArea::Options:
        ShowOptionsDialog(owner);
        break;
    case THubArea::Protocols: {
        // With WA_DeleteOnClose the viewer is gone when exec() returns, so it must be on the heap
        // and must not be touched afterwards.
        auto *viewer = new TfmXESettingsProtocols(owner);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->exec();
        break;
    }
    // Text blocks, rules and templates end here. Without an opener nothing happens, which matters
    // because runArea() is public and can be called past the disabled action.
    default:
        if (dialogOpener(area))
            dialogOpener(area)(owner);
        break;
    }
}

// Returns null until ShowSettingsHub() has created the page, and again after the page is
// destroyed, so callers must check.
TfmXEMainSettings *SettingsHub()
{
    return hub();
}

namespace {

// Does nothing when the widget is already there, so it can run on each show. A negative index
// appends in a box layout; other layouts ignore index and stretch, and without a layout the widget
// is only given its new parent. setParent() hides the widget, and showEvent() makes it visible
// again.
void dockInto(QWidget *widget, QWidget *container, int index, int stretch)
{
    if (!container || widget->parentWidget() == container)
        return;
    widget->setParent(container);
    if (auto *box = qobject_cast<QBoxLayout *>(container->layout()))
        box->insertWidget(index < 0 ? box->count() : index, widget, stretch);
    else if (container->layout())
        container->layout()->addWidget(widget);
}

} // namespace

TfmXEMainSettings *ShowSettingsHub(bool show, QWidget *clientPanel, QWidget *navPanel, QWidget *toolbarParent)
{
    // While the application object is being torn down no new widget may be created, so the result
    // is the existing page or null.
    if (QCoreApplication::closingDown())
        return hub();
    if (!hub())
        hub() = new TfmXEMainSettings;
    TfmXEMainSettings *page = hub();
    if (!show)
        return page;
    // Docking must come before show(), because showEvent() displays the two panels only if they
    // have a parent.
    dockInto(page->PanelLeft, navPanel, 0, 1);
    dockInto(page->MenuPager, toolbarParent, 0, 0);
    if (clientPanel && page->parentWidget() != clientPanel) {
        page->setParent(clientPanel);
        if (clientPanel->layout())
            clientPanel->layout()->addWidget(page);
    }
    // Needed after a first docking too, as setParent() leaves the page hidden.
    if (!page->isVisible())
        page->show();
    return page;
}

// Deleting null does nothing, so a call without a page is harmless. The QPointer clears itself,
// and a later ShowSettingsHub() starts with a new page.
void FreeSettingsHub()
{
    delete hub().data();
}
