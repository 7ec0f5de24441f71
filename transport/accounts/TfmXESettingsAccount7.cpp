/*
 * Shows the mail accounts and their signatures on two pages and lets the user create, edit, test,
 * delete, import and export them. The window works directly on the global table Konten: an account
 * row carries its table index, and selectedIndex() checks it before use. An operation changes the
 * table or lets a wizard do so, then the list is filled anew and the row is selected again by
 * name, because refilling drops the selection. The main window hears of changes through posted
 * messages.
 */
#include "transport/accounts/TfmXESettingsAccount7.h"

#include "core/Translation.h"
#include "core/OnlineHelp.h"

#include "core/AccountTable.h"
#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/MessageCipher.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "store/MessageParts.h"
#include "transport/accounts/AccountRecords.h"
#include "transport/accounts/TfmAccountAddExpress7.h"
#include "transport/accounts/TfmAccountCheck.h"
#include "transport/accounts/TfmTrustCertificate.h"
#include "transport/accounts/TfmXESettingsAccountEdit.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// markPending() sets this when an included IMAP account is added, edited or imported. It is never
// cleared here, so whoever acts on it has to reset it.
bool NewImapAccountPending = false;
TfmXESettingsAccount7 *fmXESettingsAccount7 = nullptr;

namespace {

// Remembers "do not show again" for the running program, until ResetAccountsHint() clears it; it
// is not written to the settings here.
bool s_hintOff = false;
// Item data role under which column 0 of an account row keeps the account's position in Konten.
constexpr int kIndexRole = Qt::UserRole + 1;

// The main window is looked up by name at each call. When there is none the message is dropped
// silently, so callers must not depend on it having arrived.
void postMain(unsigned id, quintptr code, const QString &text = QString())
{
    if (const Platform::WindowHandle main = Platform::findWindow(QStringLiteral("TfmBrisel"))) {
        if (text.isEmpty())
            Platform::postMessage(main, id, code);
        else
            Platform::postMessage(main, id, code, text);
    }
}

// ServerType 1 is IMAP throughout this window; other values are treated as POP3. An IMAP account
// that is not included leaves the flag as it was.
void markPending(const TKonto &k)
{
    if (k.ServerType == 1 && k.Include)
        NewImapAccountPending = true;
}

// The signature's plain text on one line, for the preview: the stored message is MIME, its text is
// what the user wrote.
QString signaturePreview(const QString &path)
{
    QFile f(path);
    // An account without a signature file ends here with an empty preview. The limit of 32 MB
    // keeps an oversized file from being read into memory just for 40 characters.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 32 * 1024 * 1024)
        return QString();
    const QByteArray raw = f.readAll();
    TIdMessage msg;
    if (!LoadMessageFromStrings(msg, raw, 0))
        return QString();
    // The message is loaded twice into the same object, with 0 and then with 1. The first result
    // decides whether there is a preview at all; the text is taken after the second call.
    LoadMessageFromStrings(msg, raw, 1);
    QString text = GetMessagePlainText(msg);
    // The pair CR LF has to go first: "A\r\nB" becomes "A B", whereas replacing the single
    // characters first would leave two blanks.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A text of exactly 40 characters stays whole; one of 41 is cut to 40 and gets three dots, 43
    // in all.
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("...");
    return text;
}

} // namespace

// One shared set of callbacks, handed out by reference so that other code can fill it in.
// UpdateActions() hides the action of a service that is not set.
TAccountListServices &AccountListServices()
{
    static TAccountListServices services;
    return services;
}

// Creates the window at the first call, without a parent, and returns the same one afterwards. The
// destructor resets the pointer, so a call after the window was destroyed makes a new one.
TfmXESettingsAccount7 *AccountListWindow()
{
    if (!fmXESettingsAccount7)
        fmXESettingsAccount7 = new TfmXESettingsAccount7;
    return fmXESettingsAccount7;
}

void ResetAccountsHint()
{
    s_hintOff = false;
}

// True means "go on", not "there is an account": it is also returned once the user has switched
// the hint off. After the question was shown the result is false even if the wizard has just
// created an account, so the caller has to ask again.
bool CheckAccountsExist()
{
    if (!Konten.empty() || s_hintOff)
        return true;
    bool doNotShow = false;
    const int answer = MessageDlgWithCheck(QStringLiteral("Information"),
                                           QStringLiteral("Sie haben noch kein Internetkonto (E-Mail-Konto beim Provider) angelegt!\n\n"
                                                          "Wollen Sie den Assistenten für das Anlegen eines Internetkontos jetzt starten?"),
                                           MsgDlgType::Information, doNotShow, 0, mrYes, mbYesNo);
    // Taken over whatever the answer was, so ticking the box and choosing Yes also silences later
    // calls.
    if (doNotShow)
        s_hintOff = true;
    if (answer == mrYes) {
        // The window may never have been shown at this point. NewExpress() copes with that by
        // giving the wizard no parent while the window is invisible.
        TfmXESettingsAccount7 *w = AccountListWindow();
        w->FillAccountList();
        w->NewExpress();
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------

// A window of its own with the usual buttons, yet marked as belonging to the window it is opened from
// (WM_TRANSIENT_FOR, which X gives only to dialogs): a window manager keeps it with that one.
TfmXESettingsAccount7::TfmXESettingsAccount7(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmXESettingsAccount7"));
    setWindowTitle(QStringLiteral("Konteneinstellungen"));
    auto *layout = new QVBoxLayout(this);
    lCaption = new QLabel(this);
    lCaption->setObjectName(QStringLiteral("lCaption"));
    QFont f = lCaption->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 2);
    lCaption->setFont(f);
    lHint = new QLabel(this);
    lHint->setObjectName(QStringLiteral("lHint"));
    layout->addWidget(lCaption);
    layout->addWidget(lHint);

    tbAccounts = new QToolBar(this);
    tbAccounts->setObjectName(QStringLiteral("tbAccounts"));
    tbAccounts->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbSignature = new QToolBar(this);
    tbSignature->setObjectName(QStringLiteral("tbSignature"));
    tbSignature->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(tbAccounts);
    layout->addWidget(tbSignature);

    QAction *express = makeAction("aNewExpress", QStringLiteral("Express (empfohlen)"));
    QAction *detailed = makeAction("aNewDetailed", QStringLiteral("Detailliert"));
    detailed->setToolTip(QStringLiteral("Neues Konto anlegen"));
    QAction *edit = makeAction("aEdit", QStringLiteral("Bearbeiten"));
    QAction *remove = makeAction("aDelete", QStringLiteral("Löschen"));
    QAction *standard = makeAction("aStandard", QStringLiteral("Standard"));
    QAction *leave = makeAction("aLeaveOnServer", QStringLiteral("Mails auf Server"));
    leave->setCheckable(true);
    QAction *test = makeAction("aTest", QStringLiteral("Testen"));
    QAction *card = makeAction("aBusinessCard", QStringLiteral("Visitenkarte"));
    QAction *spam = makeAction("aSpamFilter", QStringLiteral("Spam-Filter"));
    QAction *exportAction = makeAction("aExport", QStringLiteral("Export"));
    QAction *importAction = makeAction("aImport", QStringLiteral("Import"));
    QAction *help = makeAction("aHelp", QStringLiteral("Hilfe Online"));
    // helpContext() is evaluated at the click, so the single help action, which sits in both
    // toolbars, opens the topic of the page then in front.
    connect(help, &QAction::triggered, this, [this] { ShowHelpTopic(helpContext(), this); });
    QAction *sigEdit = makeAction("aSignatureEdit", QStringLiteral("Bearbeiten"));
    QAction *sigDelete = makeAction("aSignatureDelete", QStringLiteral("Löschen"));
    connect(express, &QAction::triggered, this, &TfmXESettingsAccount7::NewExpress);
    connect(detailed, &QAction::triggered, this, &TfmXESettingsAccount7::NewDetailed);
    connect(edit, &QAction::triggered, this, &TfmXESettingsAccount7::EditAccount);
    connect(remove, &QAction::triggered, this, &TfmXESettingsAccount7::DeleteAccount);
    connect(standard, &QAction::triggered, this, &TfmXESettingsAccount7::SetStandard);
    connect(leave, &QAction::triggered, this, &TfmXESettingsAccount7::ToggleLeaveOnServer);
    connect(test, &QAction::triggered, this, &TfmXESettingsAccount7::TestAccount);
    connect(exportAction, &QAction::triggered, this, &TfmXESettingsAccount7::ExportAccount);
    connect(importAction, &QAction::triggered, this, &TfmXESettingsAccount7::ImportAccount);
    connect(sigDelete, &QAction::triggered, this, &TfmXESettingsAccount7::DeleteSignature);
    // Builds the handler for an action that runs one of the services on the selected account. It
    // keeps the pointer to the member, not the service itself, so a service set after this window
    // was built is still found when the action is triggered.
    auto accountDialog = [this](auto member) {
        return [this, member] {
            const int i = selectedIndex();
            const auto &service = AccountListServices().*member;
            if (i < 0 || !service)
                return;
            // A copy, since the service may run a dialog and change Konten before the name is
            // needed again for the message. That message is posted for the spam settings alone,
            // and just when the service returns true.
            const QString name = Konten[size_t(i)].AccountName;
            if (service(name, this) && member == &TAccountListServices::spamSettings)
                postMain(Platform::WM_IMAPCOMMAND, 208, name);
        };
    };
    connect(spam, &QAction::triggered, this, accountDialog(&TAccountListServices::spamSettings));
    connect(card, &QAction::triggered, this, accountDialog(&TAccountListServices::businessCard));
    connect(sigEdit, &QAction::triggered, this, [this] {
        QTreeWidgetItem *item = lvSignature->currentItem();
        if (item && AccountListServices().editSignature && AccountListServices().editSignature(item->text(0), this))
            FillSignatureList();
    });

    // Menus, toolbars and the row menu share the same QAction objects, so UpdateActions() enables,
    // hides or checks an entry everywhere at once.
    auto *newMenu = new QMenu(this);
    newMenu->setObjectName(QStringLiteral("PMNew"));
    newMenu->addAction(express);
    newMenu->addAction(detailed);
    auto *extras = new QMenu(this);
    extras->setObjectName(QStringLiteral("PMExtras"));
    for (QAction *a : {standard, leave, spam, card, importAction, exportAction})
        extras->addAction(a);
    auto menuButton = [this](const QString &caption, const char *name, QMenu *menu) {
        auto *b = new QToolButton(tbAccounts);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setMenu(menu);
        // The button has no action of its own, so a plain click has to open the menu at once.
        b->setPopupMode(QToolButton::InstantPopup);
        tbAccounts->addWidget(b);
    };
    menuButton(QStringLiteral("Neu"), "btnNew", newMenu);
    for (QAction *a : {edit, remove, test})
        tbAccounts->addAction(a);
    menuButton(QStringLiteral("Extras"), "btnExtras", extras);
    tbAccounts->addAction(help);
    tbSignature->addAction(sigEdit);
    tbSignature->addAction(sigDelete);
    tbSignature->addAction(help);

    pcPages = new QTabWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    lvAccounts = new QTreeWidget(pcPages);
    lvAccounts->setObjectName(QStringLiteral("lvAccounts"));
    lvAccounts->setRootIsDecorated(false);
    lvAccounts->setHeaderLabels({QStringLiteral("Konto"), QStringLiteral("E-Mail-Adresse"), QStringLiteral("Typ"),
                                 QStringLiteral("Posteingang"), QStringLiteral("Postausgang")});
    lvAccounts->setContextMenuPolicy(Qt::CustomContextMenu);
    lvSignature = new QTreeWidget(pcPages);
    lvSignature->setObjectName(QStringLiteral("lvSignature"));
    lvSignature->setRootIsDecorated(false);
    lvSignature->setHeaderLabels({QStringLiteral("Konto"), QStringLiteral("E-Mail-Adresse"), QStringLiteral("Signatur")});
    pcPages->addTab(lvAccounts, QStringLiteral("Konten"));
    pcPages->addTab(lvSignature, QStringLiteral("Signaturen"));
    layout->addWidget(pcPages, 1);
    const int widths[] = {150, 210, 60, 170, 170};
    for (int c = 0; c < 5; ++c)
        lvAccounts->setColumnWidth(c, widths[c]);
    lvSignature->setColumnWidth(0, 150);
    lvSignature->setColumnWidth(1, 210);
    BindListViewColumns(lvAccounts, QStringLiteral("lvAccounts"), false);
    BindListViewColumns(lvSignature, QStringLiteral("lvSignature"), false);
    // Connected after the initial widths are set, so that setting them does not already run the
    // handler, which passes true where the calls above pass false.
    for (QTreeWidget *list : {lvAccounts, lvSignature})
        connect(list->header(), &QHeaderView::sectionResized, this,
                [list] { BindListViewColumns(list, list->objectName(), true); });

    auto *rowMenu = new QMenu(this);
    rowMenu->setObjectName(QStringLiteral("PMAccountRow"));
    for (QAction *a : {edit, remove, standard, spam, card, leave, test})
        rowMenu->addAction(a);
    // A scroll area reports the position in coordinates of its viewport, not of the whole widget.
    // Mapping from lvAccounts itself would shift the menu by the height of the header.
    connect(lvAccounts, &QWidget::customContextMenuRequested, this,
            [this, rowMenu](const QPoint &p) { rowMenu->popup(lvAccounts->viewport()->mapToGlobal(p)); });
    connect(lvAccounts, &QTreeWidget::itemDoubleClicked, this, [this] { EditAccount(); });
    // Going through the action instead of a method means that a double click does nothing while
    // the action is disabled.
    connect(lvSignature, &QTreeWidget::itemDoubleClicked, sigEdit, &QAction::trigger);
    // This signal also fires when code changes an item, not just on a user's click; m_filling
    // tells the two apart.
    connect(lvAccounts, &QTreeWidget::itemChanged, this, &TfmXESettingsAccount7::itemChanged);
    connect(lvAccounts, &QTreeWidget::currentItemChanged, this, &TfmXESettingsAccount7::UpdateActions);
    connect(lvSignature, &QTreeWidget::currentItemChanged, this, &TfmXESettingsAccount7::UpdateActions);
    connect(pcPages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0)
            RefreshAccounts(false);
        else
            FillSignatureList();
        UpdateActions();
    });
    resize(780, 460);
    StyleForm(this, true);
    // Has to come after all actions, toolbars and lists exist, since it looks the actions up by
    // name and reads both lists.
    UpdateActions();
}

TfmXESettingsAccount7::~TfmXESettingsAccount7()
{
    // Another instance of this class may be destroyed without taking the shared pointer away from
    // the one that AccountListWindow() hands out.
    if (fmXESettingsAccount7 == this)
        fmXESettingsAccount7 = nullptr;
}

int TfmXESettingsAccount7::helpContext() const
{
    return pcPages->currentIndex() == 0 ? 4060 : 4030;
}

QAction *TfmXESettingsAccount7::makeAction(const char *name, const QString &caption)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    return a;
}

// Returns null for an unknown name, and UpdateActions() uses the result untested. A name changed
// in makeAction() must therefore be changed there as well.
QAction *TfmXESettingsAccount7::action(const char *name) const
{
    return findChild<QAction *>(QLatin1String(name));
}

// The list in front is filled at each show because Konten may have changed while the window was
// hidden. The other page is filled when the user turns to it.
void TfmXESettingsAccount7::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (pcPages->currentIndex() == 0)
        RefreshAccounts(false);
    else
        FillSignatureList();
}

// Returns -1 for no row or a stale one. Example: the rows are A, B, C and B has left the table
// elsewhere. Row C still says 2, but the size is now 2, so it is refused; row B says 1, where C
// now stands, so the name comparison refuses it.
int TfmXESettingsAccount7::selectedIndex() const
{
    QTreeWidgetItem *item = lvAccounts->currentItem();
    if (!item)
        return -1;
    const int i = item->data(0, kIndexRole).toInt();
    // Rows and table share one order; a row whose account is no longer there is stale.
    if (i < 0 || size_t(i) >= Konten.size() || Konten[size_t(i)].AccountName != item->text(0))
        return -1;
    return i;
}

void TfmXESettingsAccount7::UpdateActions()
{
    const bool accounts = pcPages->currentIndex() == 0;
    lCaption->setText(ShownText(accounts ? QStringLiteral("e-Mail-Konten") : QStringLiteral("Signaturen")));
    lHint->setText(ShownText(accounts ? QStringLiteral("Konten hinzufügen, bearbeiten, löschen oder als Standard festlegen.")
                                      : QStringLiteral("Signaturen hinzufügen, bearbeiten oder löschen.")));
    tbAccounts->setVisible(accounts);
    tbSignature->setVisible(!accounts);
    const int i = selectedIndex();
    const bool row = i >= 0;
    // With no valid row the left side is false and Konten is not indexed with -1. The same order
    // protects the LeaveOnServer access below.
    const bool pop3 = row && Konten[size_t(i)].ServerType != 1;
    for (const char *name : {"aDelete", "aTest", "aExport", "aEdit", "aStandard"})
        action(name)->setEnabled(row);
    action("aBusinessCard")->setEnabled(row);
    action("aBusinessCard")->setVisible(bool(AccountListServices().businessCard));
    action("aSpamFilter")->setEnabled(pop3);
    action("aSpamFilter")->setVisible(bool(AccountListServices().spamSettings));
    action("aLeaveOnServer")->setEnabled(pop3);
    // setChecked() does not emit triggered(), so showing the state does not run
    // ToggleLeaveOnServer().
    action("aLeaveOnServer")->setChecked(pop3 && Konten[size_t(i)].LeaveOnServer);
    const bool signature = lvSignature->currentItem() != nullptr;
    action("aSignatureEdit")->setEnabled(signature);
    action("aSignatureEdit")->setVisible(bool(AccountListServices().editSignature));
    action("aSignatureDelete")->setEnabled(signature);
}

void TfmXESettingsAccount7::FillAccountList()
{
    // Each item is in the tree from its creation, so setting its check state and icon emits
    // itemChanged. Without this flag filling the list would be handled like clicks of the user.
    m_filling = true;
    lvAccounts->setUpdatesEnabled(false);
    lvAccounts->clear();
    const QString standard = StandardKontoAddress(true);
    const QStyle *s = style();
    for (size_t i = 0; i < Konten.size(); ++i) {
        const TKonto &k = Konten[i];
        const bool imap = k.ServerType == 1;
        auto *item = new QTreeWidgetItem(lvAccounts, {k.AccountName, k.Address, imap ? QStringLiteral("IMAP") : QStringLiteral("POP3"),
                                                      imap ? k.HostIMAP : k.HostPop3, k.HostSMTP});
        item->setData(0, kIndexRole, int(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, k.Include ? Qt::Checked : Qt::Unchecked);
        // One icon per row: leaving mail on the server wins over being the standard account.
        if (k.LeaveOnServer)
            item->setIcon(0, s->standardIcon(QStyle::SP_DriveNetIcon));
        else if (k.Standard)
            item->setIcon(0, s->standardIcon(QStyle::SP_DialogApplyButton));
        // The bold row is found by address, ignoring case, and not by the Standard flag, so two
        // accounts with the same address would both be bold. The test for an empty standard
        // address keeps accounts without an address from matching.
        if (!standard.isEmpty() && k.Address.compare(standard, Qt::CaseInsensitive) == 0) {
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int c = 0; c < 5; ++c)
                item->setFont(c, bold);
        }
    }
    lvAccounts->setUpdatesEnabled(true);
    m_filling = false;
    if (isVisible() && lvAccounts->focusPolicy() != Qt::NoFocus)
        lvAccounts->setFocus();
    UpdateActions();
}

// Reads and parses a signature file for each account. The rows carry no table index; the account
// name in column 0 identifies them for editing and deleting.
void TfmXESettingsAccount7::FillSignatureList()
{
    if (Konten.empty())
        LoadKonten();
    lvSignature->clear();
    for (const TKonto &k : Konten) {
        const QString file = SignatureFile(k.AccountName);
        auto *item = new QTreeWidgetItem(lvSignature, {k.AccountName, k.Address, signaturePreview(file)});
        // Tested apart from the preview: a signature file that yields no text still gets the icon
        // and so differs from an account without one.
        if (QFileInfo::exists(file))
            item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
    UpdateActions();
}

void TfmXESettingsAccount7::announce()
{
    postMain(Platform::WM_MAINCOMMAND, 128);
}

// With save the table is written first. If that fails the user is told, but the list is still
// filled from the table in memory and the main window is informed just the same.
void TfmXESettingsAccount7::RefreshAccounts(bool save)
{
    if (save && !SaveAccountsXML())
        NkDlg::Msg(QStringLiteral("Die Kontendatei kann nicht geschrieben werden."), MsgDlgType::Error, mbOK, 0, this);
    FillAccountList();
    announce();
}

// Expects the exact name and takes the first match. When there is none, the current row stays as
// it is and just the actions are brought up to date.
void TfmXESettingsAccount7::SelectAccountByName(const QString &name)
{
    for (int r = 0; r < lvAccounts->topLevelItemCount(); ++r) {
        QTreeWidgetItem *item = lvAccounts->topLevelItem(r);
        if (item->text(0) == name) {
            lvAccounts->setCurrentItem(item);
            lvAccounts->scrollToItem(item);
            lvAccounts->setFocus();
            break;
        }
    }
    UpdateActions();
}

void TfmXESettingsAccount7::NewExpress()
{
    TfmAccountAddExpress7 wizard(isVisible() ? this : nullptr);
    if (wizard.exec() != QDialog::Accepted)
        return;
    // The table is read anew from the accounts file before the list is filled, so the row for the
    // new account exists when it is selected by name.
    LoadAccountsXML();
    RefreshAccounts(false);
    SelectAccountByName(wizard.accountName());
    if (const int i = KontoIndex(wizard.accountName()); i >= 0)
        markPending(Konten[size_t(i)]);
    // RefreshAccounts() has announced already; this second message follows once
    // NewImapAccountPending may have been set.
    announce();
}

void TfmXESettingsAccount7::NewDetailed()
{
    TfmXESettingsAccountEdit wizard(isVisible() ? this : nullptr);
    if (wizard.exec() != QDialog::Accepted)
        return;
    const QString name = wizard.account().AccountName;
    LoadAccountsXML();
    RefreshAccounts(false);
    SelectAccountByName(name);
    if (!Konten.empty())
        markPending(Konten.back());
    announce();
}

void TfmXESettingsAccount7::EditAccount()
{
    const int i = selectedIndex();
    if (i < 0) {
        NkDlg::Msg(QStringLiteral("Fehler: Kann Konto nicht finden."), MsgDlgType::Custom, mbOK, 0, this);
        return;
    }
    // The wizard gets the table index along with the record. The row is later selected by the name
    // in the wizard's record, since the user may have renamed the account.
    TfmXESettingsAccountEdit wizard(this);
    wizard.SetAccount(Konten[size_t(i)], i);
    if (wizard.exec() != QDialog::Accepted)
        return;
    const TKonto k = wizard.account(); // written to the table and the file by the wizard
    RefreshAccounts(false);
    markPending(k);
    announceChanged(k);
    SelectAccountByName(k.AccountName);
}

// Used after an edit and after a test that altered the account. A POP3 account causes no message.
void TfmXESettingsAccount7::announceChanged(const TKonto &k)
{
    // The account's IMAP connection is cut and takes the new settings, and IDLE starts anew.
    if (k.ServerType == 1)
        postMain(Platform::WM_IMAPCOMMAND, 208, k.AccountName);
}

void TfmXESettingsAccount7::DeleteAccount()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    if (NkDlg::Msg(QStringLiteral("Konto löschen?"), MsgDlgType::Warning, mbYesNo, 0, this) != mrYes)
        return;
    QString error;
    // The leading colons are needed because the member of the same name hides the global function.
    // The list is refilled after a failure too, so it shows what the table really holds.
    if (!::DeleteAccount(i, &error))
        NkDlg::Msg(error, MsgDlgType::Error, mbOK, 0, this);
    FillAccountList();
    announce();
}

void TfmXESettingsAccount7::SetStandard()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    const QString name = Konten[size_t(i)].AccountName;
    // Clearing has to come before setting, or the new flag would be cleared with the old one.
    ClearStandardKonto();
    Konten[size_t(i)].Standard = true;
    RefreshAccounts(true);
    SelectAccountByName(name);
}

void TfmXESettingsAccount7::ToggleLeaveOnServer()
{
    const int i = selectedIndex();
    if (i < 0 || Konten[size_t(i)].ServerType == 1)
        return;
    const QString name = Konten[size_t(i)].AccountName;
    // Flips the value in the table and ignores the action's own check mark, which UpdateActions()
    // sets again from the table after the refill.
    Konten[size_t(i)].LeaveOnServer = !Konten[size_t(i)].LeaveOnServer;
    RefreshAccounts(true);
    SelectAccountByName(name);
}

// Reacts to the user's click on the check box in column 0. The comparison with Include lets other
// changes of that column pass without writing the file.
void TfmXESettingsAccount7::itemChanged(QTreeWidgetItem *item, int column)
{
    if (m_filling || column != 0)
        return;
    const int i = KontoIndex(item->text(0));
    if (i < 0)
        return;
    TKonto &k = Konten[size_t(i)];
    const bool on = item->checkState(0) == Qt::Checked;
    if (k.Include == on)
        return;
    k.Include = on;
    // An IMAP account switched on without a folder node in the tree needs one message more, which
    // names the account. If the node is there already, saving is enough.
    if (on && k.ServerType == 1 && !FindKontoFolderNode(FolderTree, k.AccountName, 0))
        postMain(Platform::WM_IMAPCOMMAND, 672, k.AccountName);
    // Saves directly instead of calling RefreshAccounts(), which would clear the tree and delete
    // the very item whose signal is being handled.
    SaveAccountsXML();
}

void TfmXESettingsAccount7::TestAccount()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    const QString name = Konten[size_t(i)].AccountName;
    TAccountCheckResult result;
    // The return value is not used: TLS modes found and certificates trusted during the test are
    // taken over even when the test as a whole failed.
    ShowAccountCheck(AccountCheckParamsOf(Konten[size_t(i)]), this, &result);
    // What the servers were found to speak is kept, and the account's connections take it up.
    const int now = KontoIndex(name);
    // The index is looked up again by name because the table may have changed while the window was
    // open; an account that is gone by now ends the method.
    if (now < 0)
        return;
    TKonto k = Konten[size_t(now)];
    bool changed = TakeFoundTlsModes(k, result);
    // Certificates the user chose to trust in the test window stay trusted for this account.
    for (const QString &fingerprint : std::as_const(result.trusted)) {
        // Each round builds on the list of the round before, so several fingerprints add up. One
        // that leaves the list as it was does not count as a change.
        const QString trusted = WithTrustedFingerprint(k.TrustedCertificates, fingerprint);
        changed = changed || trusted != k.TrustedCertificates;
        k.TrustedCertificates = trusted;
    }
    QString error;
    // All changes were made on a copy. It is written back once, and just when something differs;
    // connections are told to restart after the update has succeeded.
    if (changed && UpdateAccount(now, k, &error))
        announceChanged(k);
}

void TfmXESettingsAccount7::ExportAccount()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    const TKonto k = Konten[size_t(i)];
    TMySaveDialog dialog(this);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.selectFile(k.AccountName);
    dialog.setOverwritePrompt(true);
    if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
        return;
    bool withPasswords = false;
    // The question is asked just when the account has a password to export; otherwise
    // withPasswords stays false.
    if (!k.Password.isEmpty() || !k.AuthPassword.isEmpty())
        withPasswords = NkDlg::Msg(QStringLiteral("Sollen die Passwörter des Kontos mit exportiert werden?\nSie stehen in der Datei nur "
                                                  "verschleiert, nicht sicher verschlüsselt: wer die Datei hat, kann sie lesen."),
                                   MsgDlgType::Confirmation, mbYesNo, 0, this)
                         == mrYes;
    if (!ExportAccountXML(ExportRecord(k, withPasswords), dialog.fileName()))
        NkDlg::Msg(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(dialog.fileName()), MsgDlgType::Error, mbOK, 0, this);
}

void TfmXESettingsAccount7::ImportAccount()
{
    TMyOpenDialog dialog(this);
    dialog.setNameFilter(QStringLiteral("Import Konto (*.xml *.kts)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
        return;
    const QString path = dialog.fileName();
    // The suffix decides the format, ignoring case: "KONTO.XML" is read as XML, and a file with
    // another suffix goes to the line format.
    if (QFileInfo(path).suffix().toLower() != QLatin1String("xml")) {
        importLineFormat(path);
        return;
    }
    // The callback settles the name while the import is running; an empty string from it means
    // that the user cancelled.
    if (!ImportAccountXML(path, [this](const QString &name) { return importedName(name); })) {
        QString address;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll();
            const qsizetype at = text.indexOf("Address=\"");
            // 9 is the length of the searched text with its quotation mark. With at = 20 the value
            // starts at 29; a closing quote at 43 gives a length of 43 - 20 - 9 = 14.
            if (at >= 0)
                address = QString::fromUtf8(text.mid(at + 9, text.indexOf('"', at + 9) - at - 9));
        }
        NkDlg::Msg(QStringLiteral("Die Mail-Adresse %1 existiert schon in der Kontenliste. Dieses Konto wird nicht importiert.").arg(address),
                   MsgDlgType::Error, mbOK, 0, this);
        return;
    }
    const size_t before = Konten.size();
    LoadAccountsXML();
    RefreshAccounts(true);
    // If the reload has made the table longer, its last entry is taken as the imported account.
    if (Konten.size() > before)
        markPending(Konten.back());
}

// The name an imported account gets: its own when the account dialog would take it, else one the
// user types (proposed: the name without blanks at its ends, numbered until it is free). Empty: the
// import is cancelled.
QString TfmXESettingsAccount7::importedName(const QString &given) const
{
    QString name = given;
    for (;;) {
        const QString problem = AccountNameProblem(name);
        if (problem.isEmpty())
            return name;
        QString proposal = name.trimmed();
        // The number is added to the trimmed name, not to the previous proposal. With "Privat" and
        // "Privat 2" taken, the user is offered "Privat 3". The search stops at 999, and the last
        // proposal is then shown even if it is not free.
        for (int n = 2; n < 1000 && !AccountNameProblem(proposal).isEmpty(); ++n)
            proposal = name.trimmed() + QLatin1Char(' ') + QString::number(n);
        name = proposal;
        // The input replaces name and is checked in the next round like the original one, so a
        // name with a problem cannot leave the loop. Cancelling or an empty input ends it.
        if (!InputQueryStyled(QStringLiteral("Konto importieren"),
                              problem + QStringLiteral("\nKontoname für das importierte Konto:"), name)
            || name.isEmpty())
            return QString();
    }
}

void TfmXESettingsAccount7::importLineFormat(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QStringList lines;
    // Splitting at LF and removing CR handles both kinds of line ends. The bytes are converted
    // from the ANSI code page line by line.
    for (const QByteArray &l : f.readAll().split('\n'))
        lines << Platform::fromAnsi(l).remove(QLatin1Char('\r'));
    // value() returns an empty string beyond the last line, so a file that is too short gives
    // empty fields instead of an access out of range.
    auto line = [&lines](int n) { return lines.value(n); };
    const quint16 key = scramblerSettings().accountKey;
    TKonto k = NewAccountRecord();
    k.LegacyText1 = CurrentUser;
    k.LegacyText2 = GetMailRootFolder();
    // The account's fields follow three leading lines: field 0 is the fourth line of the file,
    // field 5 the ninth. Passwords are decoded with the key before they enter the record.
    ReadLegacyAccountFields(k, [&line](int i) { return line(3 + i); },
                            [key](const QString &s) { return Platform::fromAnsi(DecodeAccountPassword(s, key)); });
    for (const TKonto &other : Konten) {
        if (other.Address.toLower() == k.Address.toLower()) {
            NkDlg::Msg(QStringLiteral("Die Mail-Adresse %1 existiert schon in der Kontenliste. Dieses Konto wird nicht importiert.").arg(k.Address),
                       MsgDlgType::Error, mbOK, 0, this);
            return;
        }
    }
    // Asked after the address check, so the user does not have to choose a name for an account
    // that is then refused.
    k.AccountName = importedName(k.AccountName);
    if (k.AccountName.isEmpty())
        return;
    QString error;
    if (!AddAccount(k, &error)) {
        NkDlg::Msg(error, MsgDlgType::Error, mbOK, 0, this);
        return;
    }
    // Set before RefreshAccounts() posts its message, so the flag already stands when the main
    // window handles it.
    if (k.Include)
        markPending(k);
    RefreshAccounts(false);
}

void TfmXESettingsAccount7::DeleteSignature()
{
    QTreeWidgetItem *item = lvSignature->currentItem();
    if (!item)
        return;
    // Deletes the file without asking; the account itself stays. If there was no file, nothing
    // happens, and the refilled row shows neither icon nor preview.
    QFile::remove(SignatureFile(item->text(0)));
    FillSignatureList();
}
