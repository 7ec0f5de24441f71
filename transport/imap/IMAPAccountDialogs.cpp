// The account and mailbox property dialogs and the wait window at closing.
#include "transport/imap/IMAPAccountPage.h"

#include "core/AccountsFile.h"
#include "core/FolderTree.h"
#include "core/OnlineHelp.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

using namespace Platform;

namespace {

// The parent given here owns the button and deletes it, so callers may keep the raw pointer only
// as long as the owner lives. The name is read as Latin-1, so it must not hold UTF-8 text.
QPushButton *button(QWidget *owner, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, owner);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The row both property dialogs end with: Hilfe on the left, OK, Übernehmen and Abbrechen on the right.
QHBoxLayout *dialogButtons(QWidget *owner, int helpContext, QPushButton *&help, QPushButton *&ok, QPushButton *&apply,
                           QPushButton *&cancel)
{
    // The row is made without a parent: the caller must add it to its own layout, which then takes
    // ownership. The buttons themselves belong to owner. The four reference parameters are filled
    // here, so a dialog may connect its buttons only after this call.
    auto *buttons = new QHBoxLayout;
    help = button(owner, "aHelp", QStringLiteral("Hilfe"));
    help->setProperty("helpContext", helpContext);
    // Both values are captured by copy, because the lambda runs long after this function has
    // returned. With owner as the context object, the connection ends when the dialog is
    // destroyed.
    QObject::connect(help, &QPushButton::clicked, owner, [owner, helpContext] { ShowHelpTopic(helpContext, owner); });
    buttons->addWidget(help);
    buttons->addStretch();
    ok = button(owner, "aOk", QStringLiteral("OK"));
    apply = button(owner, "aApply", QStringLiteral("Übernehmen"));
    cancel = button(owner, "aCancel", QStringLiteral("Abbrechen"));
    buttons->addWidget(ok);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    return buttons;
}

QCheckBox *checkBox(QWidget *owner, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, owner);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QString lastUpdateText(const QDateTime &last)
{
    // An invalid date gives an empty label rather than the caption with nothing behind it.
    if (!last.isValid())
        return QString();
    return QStringLiteral("Letzte Aktualisierung: ") + QLocale(QLocale::German).toString(last, QLocale::ShortFormat);
}

// The protocol log of the connection as its option Protocol says, as the connection's set-up makes it.
void rebuildProtocolLog(TIMAPConnection *c)
{
    // The client holds a plain pointer to the log, so it is detached before reset() destroys the
    // object. In the other order the client would be left pointing at freed memory. With Protocol
    // off the function ends after this block, and the connection has no log.
    if (c->Log) {
        c->Log->Close();
        c->Client->SetIntercept(nullptr);
        c->Log.reset();
    }
    if (c->Protocol) {
        // The connection owns the log and the client only borrows it through get(). The file name
        // is set before the log is attached, so that nothing can reach it without a file.
        c->Log = std::make_unique<TIMAPLogEvent>();
        c->Log->SetFilename(AccountFilePath(QString(), c->AccountName, QStringLiteral(".log")));
        c->Client->SetIntercept(c->Log.get());
    }
}

// The one wait window shared by the closing checks. As a QPointer it turns null by itself when the
// window is destroyed in some other way, for example together with its parent.
QPointer<TfmXEDialogImapCanClose> g_waitWindow;

} // namespace

// ---- account dialog ----

TfmXEDialogPropertiesMainEdit9::TfmXEDialogPropertiesMainEdit9(TTreeNode *accountNode,
                                                               const QList<TIMAPSentCandidate> &candidates, QWidget *owner)
    : QDialog(owner), m_node(accountNode), m_candidates(candidates)
{
    setObjectName(QStringLiteral("fmXEDialogPropertiesMainEdit9"));
    setWindowTitle(QStringLiteral("Eigenschaften IMAP Konto") + QStringLiteral(" - ") + GetAccountNameOfNode(accountNode));
    auto *column = new QVBoxLayout(this);

    cbRename = checkBox(this, "cbRename", QStringLiteral("Mailboxnamen ersetzen"));
    column->addWidget(cbRename);
    auto *names = new QFormLayout;
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    eLngInbox = edit("eLngInbox");
    eLngSent = edit("eLngSent");
    eLngDraft = edit("eLngDraft");
    eLngTrash = edit("eLngTrash");
    names->addRow(QStringLiteral("Posteingang (INBOX)"), eLngInbox);
    names->addRow(QStringLiteral("Gesendete Mails (INBOX.SENT, SENTS, SENT ITEMS)"), eLngSent);
    names->addRow(QStringLiteral("Entwurf (INBOX.DRAFT, DRAFT)"), eLngDraft);
    names->addRow(QStringLiteral("gelöschte Mails (INBOX.TRASH, TRASH)"), eLngTrash);
    column->addLayout(names);

    auto *sentGroup = new QGroupBox(QStringLiteral("Gesendete Nachrichten"), this);
    auto *sentColumn = new QVBoxLayout(sentGroup);
    auto *copyRow = new QHBoxLayout;
    cbCopySent = checkBox(sentGroup, "cbCopySent", QStringLiteral("Kopie gesendete Nachricht in Mailbox:"));
    cbMBoxSent = new QComboBox(sentGroup);
    cbMBoxSent->setObjectName(QStringLiteral("cbMBoxSent"));
    copyRow->addWidget(cbCopySent);
    copyRow->addWidget(cbMBoxSent, 1);
    sentColumn->addLayout(copyRow);
    cbLocalSent = checkBox(sentGroup, "cbLocalSent", QStringLiteral("In lokalen Ordner \"gesendete Mails\" verschieben"));
    sentColumn->addWidget(cbLocalSent);
    column->addWidget(sentGroup);

    auto *trashGroup = new QGroupBox(QStringLiteral("Zu löschende Nachricht"), this);
    auto *trashColumn = new QVBoxLayout(trashGroup);
    cbLocalTrash = checkBox(trashGroup, "cbLocalTrash", QStringLiteral("In lokalen Ordner \"gelöschte Mails\" verschieben"));
    cbCopyTrash = checkBox(trashGroup, "cbCopyTrash", QStringLiteral("Kopie gelöschte Nachricht in Mailbox:"));
    // No server mailbox takes deleted messages (a delete expunges; the copy goes to the local trash):
    // the box is not for ticking.
    cbCopyTrash->setEnabled(false);
    trashColumn->addWidget(cbLocalTrash);
    trashColumn->addWidget(cbCopyTrash);
    column->addWidget(trashGroup);

    auto *protocolRow = new QHBoxLayout;
    cbProtocol = checkBox(this, "cbProtocol", QStringLiteral("Protokoll aktivieren"));
    aShowProtocol = button(this, "aShowProtocol", QStringLiteral("Protokoll anzeigen"));
    protocolRow->addWidget(cbProtocol);
    protocolRow->addWidget(aShowProtocol);
    protocolRow->addStretch();
    column->addLayout(protocolRow);

    auto *facts = new QFormLayout;
    LFolderPath = new QLabel(this);
    LLastAccess = new QLabel(this);
    LSize = new QLabel(this);
    LFolderPath->setObjectName(QStringLiteral("LFolderPath"));
    LLastAccess->setObjectName(QStringLiteral("LLastAccess"));
    LSize->setObjectName(QStringLiteral("LSize"));
    facts->addRow(QStringLiteral("Ordner gespeichert in:"), LFolderPath);
    facts->addRow(QStringLiteral("Letzter Zugriff"), LLastAccess);
    facts->addRow(QStringLiteral("Grösse"), LSize);
    column->addLayout(facts);

    column->addLayout(dialogButtons(this, 1900, aHelp, aOk, aApply, aCancel));

    // The dialog closes only when Save() returns true. Answering No to its question leaves the
    // window open with the entries untouched.
    connect(aOk, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    // The result can be ignored here: a refused Save() returns before it disables the button, so
    // the changes can still be applied.
    connect(aApply, &QPushButton::clicked, this, [this] { Save(); });
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(aShowProtocol, &QPushButton::clicked, this, [this] {
        sendMessage(IMAPMainWindow(), WM_MAINCOMMAND, 686, m_node);
    });
    // The button follows the tick at once, before anything is saved.
    connect(cbProtocol, &QCheckBox::toggled, aShowProtocol, &QWidget::setEnabled);
    for (QCheckBox *c : {cbRename, cbCopySent, cbLocalSent, cbLocalTrash, cbProtocol})
        connect(c, &QCheckBox::toggled, this, [this] { changed(); });
    // textEdited reports typing by the user only, so the setText() calls in load() do not count as
    // changes. The check boxes and the combo box have no such distinction here and rely on
    // m_loading.
    for (QLineEdit *e : {eLngInbox, eLngSent, eLngDraft, eLngTrash})
        connect(e, &QLineEdit::textEdited, this, [this] { changed(); });
    // Without a chosen mailbox there is nowhere to copy to, so index -1 disables the copy box.
    // Disabling does not clear its tick, which is why Save() tests the index as well.
    connect(cbMBoxSent, &QComboBox::currentIndexChanged, this, [this] {
        cbCopySent->setEnabled(cbMBoxSent->currentIndex() >= 0);
        changed();
    });
    // load() runs after the signals are connected, so filling the controls fires them. changed()
    // ignores these calls while m_loading is set.
    load();
    StyleForm(this);
}

void TfmXEDialogPropertiesMainEdit9::changed()
{
    if (!m_loading)
        aApply->setEnabled(true);
}

void TfmXEDialogPropertiesMainEdit9::load()
{
    m_loading = true;
    // This comes before the pointer is read, so that a connection made by the call is seen. The
    // pointer is still tested for null below: without a connection the two local boxes are ticked,
    // and the server copy and the protocol are not.
    IMAPEnsureConnection(m_node);
    TIMAPConnection *c = OrdnerDataOf(m_node) ? OrdnerDataOf(m_node)->Connection : nullptr;
    cbRename->setChecked(States.ImapRename);
    eLngInbox->setText(States.ImapInbox);
    eLngSent->setText(States.ImapSent);
    eLngDraft->setText(States.ImapDraft);
    eLngTrash->setText(States.ImapTrash);
    cbCopySent->setChecked(c && !c->MBoxSent.isEmpty());
    cbLocalSent->setChecked(!c || c->LocalSent);
    cbLocalTrash->setChecked(!c || c->LocalTrash);
    cbProtocol->setChecked(c && c->Protocol);
    // Set explicitly, because toggled is emitted only when the state changes. A box that was
    // already unticked would stay silent, and the button would keep its initial enabled state.
    aShowProtocol->setEnabled(cbProtocol->isChecked());
    cbCopyTrash->setChecked(false);
    cbMBoxSent->clear();
    // The entries are added in the order of m_candidates, so a combo index is also an index into
    // that list. The search below and Save() depend on this; sorting the combo box would store the
    // wrong mailbox.
    for (const TIMAPSentCandidate &candidate : m_candidates)
        cbMBoxSent->addItem(candidate.DisplayName + QStringLiteral(" (") + candidate.ServerName + QLatin1Char(')'));
    // The saved mailbox is looked for first, by its exact server name. The box can be ticked only
    // if c is not null, so c needs no further test inside the loop.
    int chosen = -1;
    if (cbCopySent->isChecked())
        for (int i = 0; i < m_candidates.size() && chosen < 0; ++i)
            if (m_candidates[i].ServerName == c->MBoxSent)
                chosen = i;
    // Otherwise a usual name for sent mail is preselected, ignoring case. The outer loop runs over
    // the names, so their order decides and not that of the mailboxes: with names A, B and
    // candidates B, A, the result is index 1, the mailbox A.
    if (chosen < 0)
        for (const QString &name : IMAPSentNames()) {
            for (int i = 0; i < m_candidates.size() && chosen < 0; ++i)
                if (m_candidates[i].ServerName.compare(name, Qt::CaseInsensitive) == 0
                    || m_candidates[i].DisplayName.compare(name, Qt::CaseInsensitive) == 0)
                    chosen = i;
            if (chosen >= 0)
                break;
        }
    // If nothing matched, -1 leaves the combo box without a selection, overriding the first entry
    // that Qt selects when items are added to an empty box.
    cbMBoxSent->setCurrentIndex(chosen);
    cbCopySent->setEnabled(chosen >= 0);

    TTreeNode *selected = FolderTree ? FolderTree->selected() : nullptr;
    // The facts describe the mailbox selected in the folder tree. If an account node or a folder
    // that is not IMAP is selected, the three labels stay empty.
    if (selected && selected->level() > 0 && OrdnerDataOf(selected) && OrdnerDataOf(selected)->bImap) {
        const QString path = (GetMailRootFolder() + OrdnerDataOf(selected)->sFileName + QStringLiteral(".ms1")).toLower();
        const QFileInfo info(path);
        LFolderPath->setText(path);
        // The path is shown even if the file does not exist yet; date and size need the file.
        if (info.exists()) {
            LLastAccess->setText(QLocale(QLocale::German).toString(info.lastModified(), QLocale::ShortFormat));
            LSize->setText(InsertThousandSeparator(QString::number(info.size()), QLatin1Char('.')) + QStringLiteral(" Byte"));
        }
    }
    aApply->setEnabled(false);
    m_loading = false;
}

bool TfmXEDialogPropertiesMainEdit9::Save()
{
    if (!cbLocalSent->isChecked() && !cbCopySent->isChecked()
        && NkDlg::Msg(QStringLiteral("Sie haben keine Kopie für die gesendeten Nachrichten aktiviert.\nWollen Sie trotzdem "
                                     "fortfahren?"),
                      MsgDlgType::Confirmation, mbYesNo)
            != mrYes)
        return false;
    // The replacement names live in the global States and in one common section of the options
    // file, so a change here applies to more than this account. The settings further down belong
    // to this account's connection.
    States.ImapRename = cbRename->isChecked();
    States.ImapInbox = eLngInbox->text();
    States.ImapSent = eLngSent->text();
    States.ImapDraft = eLngDraft->text();
    States.ImapTrash = eLngTrash->text();
    // Without an options file the names still take effect through States, but they are not stored.
    if (OptionsIni) {
        const QString section = QStringLiteral("IMAP");
        OptionsIni->writeBool(section, QStringLiteral("Rename"), States.ImapRename);
        OptionsIni->writeString(section, QStringLiteral("INBOX"), States.ImapInbox);
        OptionsIni->writeString(section, QStringLiteral("SENT"), States.ImapSent);
        OptionsIni->writeString(section, QStringLiteral("DRAFT"), States.ImapDraft);
        OptionsIni->writeString(section, QStringLiteral("TRASH"), States.ImapTrash);
        OptionsIni->updateFile();
    }
    // If the node has no connection, the account's own settings are skipped and the function still
    // reports success.
    if (TIMAPConnection *c = OrdnerDataOf(m_node) ? OrdnerDataOf(m_node)->Connection : nullptr) {
        c->LocalSent = cbLocalSent->isChecked();
        c->LocalTrash = cbLocalTrash->isChecked();
        c->Protocol = cbProtocol->isChecked();
        const int chosen = cbMBoxSent->currentIndex();
        // An empty name means that no copy goes to the server; load() reads it back the same way
        // and leaves the box unticked. The index is tested against the list because it can be -1.
        c->MBoxSent = cbCopySent->isChecked() && chosen >= 0 && chosen < m_candidates.size()
            ? m_candidates[chosen].ServerName
            : QString();
        // Only the node is passed, so the connection's fields must be set before this call.
        // Writing also has to come before ReadOptions(), or the re-read would work on the previous
        // settings.
        IMAPWriteAccountOptions(m_node);
        c->ReadOptions();
        // The client is in use while an operation runs; its log is swapped only between operations.
        if (c->BusyCount <= 0)
            rebuildProtocolLog(c);
    }
    aApply->setEnabled(false);
    return true;
}

// ---- mailbox dialog ----

TfmXEDialogPropertiesMBoxEdit9::TfmXEDialogPropertiesMBoxEdit9(TTreeNode *mailboxNode, QWidget *owner)
    : QDialog(owner), m_node(mailboxNode)
{
    setObjectName(QStringLiteral("fmXEDialogPropertiesMBoxEdit9"));
    // The data can be null; the title then ends after the dash, and the controls keep their
    // initial state.
    const TOrdnerData *d = OrdnerDataOf(mailboxNode);
    setWindowTitle(QStringLiteral("Eigenschaften IMAP Konto") + QStringLiteral(" - ") + (d ? d->sOrgText : QString()));
    auto *column = new QVBoxLayout(this);
    cbActive = checkBox(this, "cbActive", QStringLiteral("Diese Mailbox synchronisieren "));
    column->addWidget(cbActive);
    auto *choice = new QGroupBox(QStringLiteral("Auswahl"), this);
    auto *choiceColumn = new QVBoxLayout(choice);
    cbSyncStatus = new QComboBox(choice);
    cbSyncStatus->setObjectName(QStringLiteral("cbSyncStatus"));
    // The row number is the stored mode: row 0 is mode 0 and row 1 is mode 1. Save() writes the
    // index directly, so the order must not change.
    cbSyncStatus->addItems({IMAPSyncModeText(0), IMAPSyncModeText(1)});
    choiceColumn->addWidget(cbSyncStatus);
    column->addWidget(choice);
    cbFirstSync = checkBox(this, "cbFirstSync", QStringLiteral("Synchronisieren beim ersten Aktivieren"));
    cbGetSize = checkBox(this, "cbGetSize", QStringLiteral("Beim Kopfzeilenempfang Grösse der E-Mail abfragen"));
    column->addWidget(cbFirstSync);
    column->addWidget(cbGetSize);
    LLastUpdate = new QLabel(this);
    LLastUpdate->setObjectName(QStringLiteral("LLastUpdate"));
    column->addWidget(LLastUpdate);
    column->addLayout(dialogButtons(this, 1901, aHelp, aOk, aApply, aCancel));

    if (d && mailboxNode->level() > 0) {
        // The stored settings are read into the node's data first; the boxes below are filled from
        // there.
        IMAPReadMailboxSettings(mailboxNode);
        cbActive->setChecked(d->Active);
        // Every mode other than 0 is shown as row 1, so a stored 2 would be written back as 1 by
        // the next Save().
        cbSyncStatus->setCurrentIndex(d->SyncStatus ? 1 : 0);
        cbFirstSync->setChecked(d->FirstSync);
        cbGetSize->setChecked(d->GetSize);
        LLastUpdate->setText(lastUpdateText(IMAPReadLastSync(GetAccountNameOfNode(mailboxNode), d->sOrgText)));
    }
    // The signals are connected only after the controls have been filled, so this dialog needs no
    // loading flag: from here on each change comes after the initial values and enables the
    // button.
    aApply->setEnabled(false);
    for (QCheckBox *c : {cbActive, cbFirstSync, cbGetSize})
        connect(c, &QCheckBox::toggled, aApply, [this] { aApply->setEnabled(true); });
    connect(cbSyncStatus, &QComboBox::currentIndexChanged, aApply, [this] { aApply->setEnabled(true); });
    // Save() asks nothing and returns no result here, so OK closes the dialog in every case.
    connect(aOk, &QPushButton::clicked, this, [this] {
        Save();
        accept();
    });
    connect(aApply, &QPushButton::clicked, this, [this] { Save(); });
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    StyleForm(this);
}

void TfmXEDialogPropertiesMBoxEdit9::Save()
{
    TOrdnerData *d = OrdnerDataOf(m_node);
    // The account node has no mailbox settings of its own.
    if (!d || m_node->level() == 0)
        return;
    d->Active = cbActive->isChecked();
    // An empty selection has index -1, which would become 255 in a quint8; qMax turns it into mode
    // 0.
    d->SyncStatus = quint8(qMax(0, cbSyncStatus->currentIndex()));
    d->FirstSync = cbFirstSync->isChecked();
    d->GetSize = cbGetSize->isChecked();
    IMAPWriteMailboxSettings(m_node);
    aApply->setEnabled(false);
}

// ---- wait window at closing ----

TfmXEDialogImapCanClose::TfmXEDialogImapCanClose(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmXEDialogImapCanClose"));
    setWindowTitle(QStringLiteral("Imap Verbindung"));
    // Closing deletes the window, while hiding keeps it for the next check. It is therefore
    // created with new and must not be placed on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(this);
    MInfo = new QPlainTextEdit(this);
    MInfo->setObjectName(QStringLiteral("MInfo"));
    MInfo->setReadOnly(true);
    column->addWidget(MInfo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    aHide = button(this, "aHide", QStringLiteral("Ausblenden"));
    aCancel = button(this, "aCancel", QStringLiteral("Abbrechen"));
    buttons->addWidget(aHide);
    buttons->addWidget(aCancel);
    column->addLayout(buttons);
    resize(380, 200);
    // The caption is also the state: cancelExecute() changes it to the closing text, and from then
    // on the button closes instead of hiding. Both strings must stay identical, including the
    // ampersand.
    connect(aHide, &QPushButton::clicked, this, [this] {
        if (aHide->text() == QStringLiteral("&Schliessen"))
            close();
        else
            hide();
    });
    connect(aCancel, &QPushButton::clicked, this, [this] { cancelExecute(); });
    StyleForm(this);
    // Closed means gone: the next check makes a new window.
    connect(this, &QDialog::finished, this, [this] {
        // Qt deletes a closed window only later, from the event loop, and until then the QPointer
        // would still be set. Clearing it at once keeps ImapCanClose() from showing a window that
        // is about to vanish. The comparison protects a newer window.
        if (g_waitWindow == this)
            g_waitWindow = nullptr;
    });
}

TfmXEDialogImapCanClose::~TfmXEDialogImapCanClose() = default;

void TfmXEDialogImapCanClose::cancelExecute()
{
    // AccountNode is set by ImapCanClose() to the account found busy. The connection is looked up
    // again at the click, since the node may no longer have one.
    TIMAPConnection *c = OrdnerDataOf(AccountNode) ? OrdnerDataOf(AccountNode)->Connection : nullptr;
    if (c)
        // The main window's disconnect request: the running operation is cut, the next one may start.
        IMAPHandleDisconnectRequest(c);
    aHide->setText(QStringLiteral("&Schliessen"));
    MInfo->setPlainText(QStringLiteral("Verbindung vom Client abgebrochen"));
    // With KeepCancel set the button stays, so the request can be sent again.
    if (!KeepCancel)
        aCancel->hide();
}

TfmXEDialogImapCanClose *ImapCanCloseWindow()
{
    // Null if no check has opened a window or the last one has been closed; a hidden window is
    // still returned.
    return g_waitWindow.data();
}

bool ImapCanClose()
{
    try {
        // One pass over the whole tree, in which only IMAP account nodes with a connection count.
        // Without a tree there is nothing to wait for, and the result is true.
        for (TTreeNode *n = FolderTree ? FolderTree->getFirstNode() : nullptr; n; n = n->getNext()) {
            TOrdnerData *d = OrdnerDataOf(n);
            if (n->level() != 0 || !d || !d->bImap || !d->Connection)
                continue;
            TIMAPConnection *c = d->Connection;
            // The first busy account ends the pass, but idle accounts before it have already been
            // disconnected. With A idle and B busy, A is closed, the window names B and the result
            // is false. The caller has to ask again later; A is then skipped if its client is
            // closed.
            if (c->BusyCount > 0) {
                // An existing window is reused, even a hidden one, and gets the account and text
                // of this check.
                if (!g_waitWindow)
                    g_waitWindow = new TfmXEDialogImapCanClose(QApplication::activeWindow());
                g_waitWindow->AccountNode = n;
                g_waitWindow->MInfo->setPlainText(
                    QStringLiteral("Konto %1 sendet/empfängt.\n\nBitte warten...").arg(c->AccountName));
                g_waitWindow->show();
                // Lets the window be painted before returning, since the caller may not get back
                // to the event loop soon. Other pending events, clicks included, are handled here
                // too.
                QApplication::processEvents();
                return false;
            }
            // The account is skipped only if both the flag and the client say it is disconnected;
            // if either still reports a connection, it is closed below.
            if (!c->Connected && !c->Client->Connected())
                continue;
            // No LOGOUT: closing must not wait on a server that does not answer.
            if (c->OperationLock.try_lock()) {
                // Reached only if the lock was free. try_lock() does not wait, so an operation
                // holding the lock cannot block closing; its client is then left alone, and only
                // the flag below is cleared.
                c->Client->CloseConnection();
                c->OperationLock.unlock();
            }
            c->Connected = false;
            // The pause applies to each account handled here and blocks the calling thread: three
            // connected accounts take at least 600 ms.
            QThread::msleep(200);
        }
    } catch (...) {
        // Whether an account still works is unknown: closing now could cut it mid-sync.
        return false;
    }
    return true;
}
