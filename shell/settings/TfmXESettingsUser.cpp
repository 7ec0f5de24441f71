/*
 * Lists the program users and carries out the commands on them, with lvUser as the working copy:
 * FillUserList loads it, rows() reads it back and SaveUserList stores it. Adding, importing,
 * deleting and moving ask or check first, then do the work and record it, and end the program as
 * their last step. The running user is held in the globals CurrentUser, UserFolderName and
 * UserBaseFolder, which NewUser and ImportUserFolder set before they write the settings. The
 * password commands concern only that user, and updateActions derives what is enabled from the
 * current row and MasterPassword.
 */
#include "shell/settings/TfmXESettingsUser.h"

#include "core/AccountsFile.h"
#include "core/OnlineHelp.h"
#include "core/Protocol.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/WindowMessages.h"
#include "shell/settings/PasswordDialogs.h"
#include "store/CopyThreads.h"
#include "store/SpoolStore.h"
#include "store/TfmXEToolsCompressThread.h"
#include "transport/SharpIMAPThread.h"
#include "transport/SharpSMTPThread.h"
#include "transport/receive/ReceiveRun.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Platform;

namespace {

// Threads that write into the mail folder.
bool mailWritersRunning()
{
    // Compression is tested as a flag, the others as counts above zero. A new kind of thread that
    // writes mail has to be added here, or MoveUserFolder would copy the folder while it runs.
    return CopyThreadRunning > 0 || CompressThreadRunning || SpoolThreadRunning > 0 || SharpSMTPThreadRunning > 0
           || ReceiveThreadsRunning > 0 || SharpIMAPThreadRunning > 0;
}

} // namespace

// The rows are kept as a copy, so the name is checked against the list as it stood when the dialog
// was opened.
TfmXEDialogUserAdd::TfmXEDialogUserAdd(const QList<TUserRow> &rows, const QString &baseFolder, QWidget *parent)
    : QDialog(parent), m_rows(rows), m_base(baseFolder)
{
    setObjectName(QStringLiteral("fmXEDialogUserAdd"));
    setWindowTitle(QStringLiteral("Benutzername"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Name des neuen Benutzers:"), this));
    eBenutzer = new QLineEdit(this);
    eBenutzer->setObjectName(QStringLiteral("eBenutzer"));
    eBenutzer->setMaxLength(64);
    column->addWidget(eBenutzer);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    // The connection names QDialog::accept, but the method is virtual: the override below runs and
    // can keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    TranslateForm(this);
}

QString TfmXEDialogUserAdd::name() const
{
    return eBenutzer->text();
}

// The cleaned name goes back into the field before it is checked, so name() later returns exactly
// the text that passed. An empty answer from CheckNewUserName means the name can be used;
// otherwise the answer is the text shown to the user.
void TfmXEDialogUserAdd::accept()
{
    const QString cleaned = CleanUserName(eBenutzer->text());
    eBenutzer->setText(cleaned);
    const QString why = CheckNewUserName(cleaned, m_rows, m_base);
    if (!why.isEmpty()) {
        NkDlg::Msg(why, MsgDlgType::Information, mbOK);
        return; // stays open
    }
    QDialog::accept();
}

TfmXESettingsUser::TfmXESettingsUser(QWidget *parent) : QDialog(parent)
{
    // The name has to be set before the columns are bound further down, because objectName() is
    // the key their widths are kept under.
    setObjectName(QStringLiteral("fmXESettingsUser"));
    setWindowTitle(QStringLiteral("Benutzer-Einstellungen"));
    resize(680, 420);
    auto *column = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("<b>Benutzer</b><br>Benutzer hinzufügen, bearbeiten oder löschen"), this);
    caption->setObjectName(QStringLiteral("CaptionPanel"));
    column->addWidget(caption);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(bar);
    // The captions hold umlauts and are read as UTF-8; the object names are plain ASCII, for which
    // Latin-1 is enough. The dialog owns the actions.
    auto action = [this](const char *name, const char *text) {
        auto *a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    aNew = action("aNew", "Neu");
    aNew->setToolTip(QStringLiteral("Neuer Benutzer"));
    aDelete = action("aDelete", "Löschen");
    aDelete->setToolTip(QStringLiteral("Eintrag löschen"));
    aPassword = action("aPassword", "Passwort eingeben");
    aPasswordRemove = action("aPasswordRemove", "Passwort entfernen");
    aMove = action("aMove", "Datenordner verschieben");
    aImport = action("aImport", "Datenordner importieren");
    bar->addAction(aNew);
    bar->addAction(aDelete);
    auto *extras = new QMenu(QStringLiteral("Extras"), this);
    extras->setObjectName(QStringLiteral("PMExtras"));
    extras->addAction(aPassword);
    extras->addAction(aPasswordRemove);
    extras->addSeparator();
    extras->addAction(aMove);
    extras->addSeparator();
    extras->addAction(aImport);
    auto *extrasButton = new QToolButton(bar);
    extrasButton->setText(QStringLiteral("Extras"));
    extrasButton->setMenu(extras);
    extrasButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(extrasButton);
    QAction *help = action("aHelp", "Hilfe");
    bar->addAction(help);
    connect(help, &QAction::triggered, this, [this] { ShowHelpTopic(4010, this); });
    connect(aNew, &QAction::triggered, this, &TfmXESettingsUser::NewUser);
    connect(aDelete, &QAction::triggered, this, &TfmXESettingsUser::DeleteUser);
    connect(aPassword, &QAction::triggered, this, &TfmXESettingsUser::SetPassword);
    connect(aPasswordRemove, &QAction::triggered, this, &TfmXESettingsUser::RemovePassword);
    connect(aMove, &QAction::triggered, this, &TfmXESettingsUser::MoveUserFolder);
    connect(aImport, &QAction::triggered, this, &TfmXESettingsUser::ImportUserFolder);

    lvUser = new QTreeWidget(this);
    lvUser->setObjectName(QStringLiteral("lvUser"));
    lvUser->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Ordner")});
    lvUser->setColumnWidth(0, 300);
    lvUser->setRootIsDecorated(false);
    // The widths the user gives the columns are kept (Columns7.ini, under the form's name), written once
    // the drag rests.
    BindListViewColumns(lvUser, objectName(), false);
    auto *storeWidths = new QTimer(this);
    storeWidths->setSingleShot(true);
    storeWidths->setInterval(300);
    connect(storeWidths, &QTimer::timeout, this, [this] { BindListViewColumns(lvUser, objectName(), true); });
    // Connected only after the stored widths were applied, so opening the dialog does not write
    // them again. Each resize restarts the timer: resizes at 0, 100 and 200 ms lead to one write
    // at 500 ms.
    connect(lvUser->header(), &QHeaderView::sectionResized, storeWidths, qOverload<>(&QTimer::start));
    column->addWidget(lvUser, 1);
    connect(lvUser, &QTreeWidget::currentItemChanged, this, &TfmXESettingsUser::updateActions);

    auto *buttons = new QDialogButtonBox(this);
    // Closing has nothing to save or discard, since each command stores its own result at once.
    buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    TranslateForm(this);
    // Comes after the translation, so the form holds no user names yet while its texts are
    // translated.
    FillUserList();
}

// The order is that of the tree, so an index from indexOfTopLevelItem also fits this list;
// DeleteUser relies on that.
QList<TUserRow> TfmXESettingsUser::rows() const
{
    QList<TUserRow> list;
    for (int i = 0; i < lvUser->topLevelItemCount(); ++i)
        list.append({lvUser->topLevelItem(i)->text(0), lvUser->topLevelItem(i)->text(1)});
    return list;
}

void TfmXESettingsUser::FillUserList()
{
    lvUser->clear();
    for (const TUserRow &row : LoadUserRows()) {
        auto *item = new QTreeWidgetItem(lvUser, {row.name, row.folder});
        // Names are compared without regard to case, here and wherever else a row is matched with
        // the running user.
        if (row.name.compare(CurrentUser, Qt::CaseInsensitive) == 0)
            lvUser->setCurrentItem(item);
    }
    // Needed even though a change of the current item calls it too: when no row matches
    // CurrentUser, no item becomes current and no such signal follows the filling.
    updateActions();
}

// An empty list is not written and gives no message, so the stored users are not replaced by
// nothing.
void TfmXESettingsUser::SaveUserList()
{
    if (lvUser->topLevelItemCount() > 0 && !SaveUserRows(rows()))
        NkDlg::Msg(QStringLiteral("Die Benutzerliste konnte nicht gespeichert werden."), MsgDlgType::Error, mbOK);
}

void TfmXESettingsUser::updateActions()
{
    // -1 stands for no current row, 0 for the first user in the list.
    const int index = lvUser->currentItem() ? lvUser->indexOfTopLevelItem(lvUser->currentItem()) : -1;
    const bool current = index >= 0 && lvUser->currentItem()->text(0).compare(CurrentUser, Qt::CaseInsensitive) == 0;
    // The first user and the running user cannot be deleted. With A (running) and B in the list, A
    // gives index 0 and Delete stays off; B gives index 1 and turns it on.
    aDelete->setEnabled(index > 0 && !current);
    aMove->setEnabled(index >= 0);
    // The password guards the accounts of the user who runs the program: not offered for another row.
    const bool own = index < 0 || current;
    // At most one of the two password actions is enabled: setting needs an empty MasterPassword,
    // removing a filled one. With no row selected they count as meant for the running user.
    aPassword->setEnabled(MasterPassword.isEmpty() && own);
    aPasswordRemove->setEnabled(!MasterPassword.isEmpty() && own);
}

// A callback set with setTerminate replaces the message to the main window altogether. Callers
// come here last, when their changes are already written.
void TfmXESettingsUser::terminateProgram()
{
    if (m_terminate)
        m_terminate();
    else
        sendMessage(findWindow(QStringLiteral("TfmBrisel")), WM_MAINCOMMAND, 115);
}

// The new user becomes the running user at once. UserBaseFolder is left as it is, so the new data
// folder is recorded under the same base as the present one.
void TfmXESettingsUser::NewUser()
{
    TfmXEDialogUserAdd add(rows(), UserBaseFolder, this);
    if (add.exec() != QDialog::Accepted)
        return;
    const QString name = add.name();
    // The folder takes the user's name, so both columns show the same text.
    auto *item = new QTreeWidgetItem(lvUser, {name, name});
    lvUser->setCurrentItem(item);
    SaveUserList();
    // WriteUserSettings takes no arguments, so the globals must already name the new user when it
    // is called.
    CurrentUser = name;
    UserFolderName = name;
    WriteUserFolder(CurrentUser, UserBaseFolder);
    WriteUserSettings();
    GetMailRootFolder();
    NkDlg::Msg(QStringLiteral("Das Programm wird beendet und muss neu gestartet werden."), MsgDlgType::Information, mbOK);
    terminateProgram();
}

void TfmXESettingsUser::DeleteUser()
{
    const int index = lvUser->currentItem() ? lvUser->indexOfTopLevelItem(lvUser->currentItem()) : -1;
    // Covers both no selection (-1) and the first user (0), as the method is public and can be
    // called without the action.
    if (index <= 0)
        return;
    if (NkDlg::Msg(QStringLiteral("Alle Mails und Konten des Benutzers werden gelöscht.\n\nSind Sie sicher, dass Sie "
                                  "diesen Benutzer löschen wollen?"),
                   MsgDlgType::Warning, mbYesNo)
        != mrYes)
        return;
    // Taken before anything changes, so the index still fits and the name can be read after the
    // data are gone.
    const QList<TUserRow> list = rows();
    const TUserResult result = DeleteUserData(list, index, CurrentUser);
    // On failure the row and the stored list stay as they were, and the program goes on.
    if (!result.ok) {
        NkDlg::Msg(result.reason, MsgDlgType::Error, mbOK);
        return;
    }
    const QString name = list.at(index).name;
    // takeTopLevelItem hands the item over to the caller, which therefore has to delete it.
    delete lvUser->takeTopLevelItem(index);
    DeleteUserFolder(name);
    SaveUserList();
    // Reads the list back from where it is stored, so the dialog shows what was really saved.
    FillUserList();
    NkDlg::Msg(QStringLiteral("Der Benutzer und die zugehörigen Daten wurden gelöscht.\nDas Programm wird beendet."),
               MsgDlgType::Information, mbOK);
    terminateProgram();
}

void TfmXESettingsUser::MoveUserFolder()
{
    QTreeWidgetItem *item = lvUser->currentItem();
    if (!item)
        return;
    const QString name = item->text(0), folder = item->text(1);
    const QString base = UserBaseOf(name);
    if (NkDlg::Msg(QStringLiteral("Die Daten des Benutzers \"%1\" befinden sich im Verzeichnis \"%2\".\nSoll der "
                                  "Datenordner verschoben werden?")
                       .arg(name, base),
                   MsgDlgType::Confirmation, mbYesNo)
        != mrYes)
        return;
    // Passed by reference: the present base folder goes in and the chosen one comes back.
    QString target = base;
    if (!SelectFolderDialog(target, true))
        return;
    // A base folder ends with a slash: "/data/mail" becomes "/data/mail/", while a target that
    // already has one is left alone.
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    const bool current = name.compare(CurrentUser, Qt::CaseInsensitive) == 0;
    // The copy runs on this thread, so no new work starts meanwhile; work already running would
    // write into the folder while it is copied.
    if (current && mailWritersRunning()) {
        NkDlg::Msg(QStringLiteral("Der Datenordner kann nicht verschoben werden, solange Nachrichten empfangen, "
                                  "gesendet, kopiert oder komprimiert werden."),
                   MsgDlgType::Information, mbOK);
        return;
    }
    if (current)
        FreeLogs(); // the logs write into the folder: on disk before it is copied
    // The copy blocks this thread, so the wait cursor is set around it alone and is gone before a
    // message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TUserResult result = MoveUserData(base, folder, target);
    QApplication::restoreOverrideCursor();
    if (!result.ok) {
        NkDlg::Msg(result.reason, MsgDlgType::Error, mbOK);
        return;
    }
    // Recorded only after the move succeeded; after a failure the user's entry still points to the
    // old folder.
    WriteUserFolder(name, target);
    if (current) // what is still written before the end goes to the new place
        UserBaseFolder = target;
    // A successful move can also carry a remark in result.reason; it is added after a blank line.
    NkDlg::Msg(QStringLiteral("Der Datenordner des Benutzers ist verschoben worden.\nDas Programm wird beendet.\n\nDie "
                              "Daten stehen nach einem Neustart im neuen Verzeichnis zur Verfügung.")
                   + (result.reason.isEmpty() ? QString() : QStringLiteral("\n\n") + result.reason),
               MsgDlgType::Information, mbOK);
    terminateProgram();
}

void TfmXESettingsUser::ImportUserFolder()
{
    QString folder = UserBaseFolder;
    if (!SelectFolderDialog(folder, false))
        return;
    // Runs before the list or a global is touched, so a refused folder leaves everything
    // unchanged. The existing rows are passed along for the check.
    const TImportCheck check = CheckImportFolder(folder, rows());
    if (!check.ok) {
        NkDlg::Msg(check.reason, MsgDlgType::Error, mbOK);
        return;
    }
    auto *item = new QTreeWidgetItem(lvUser, {check.userName, check.userName});
    lvUser->setCurrentItem(item);
    SaveUserList();
    CurrentUser = check.userName;
    UserFolderName = check.userName;
    // Unlike a new user, an imported one brings its own base folder, which must be set before it
    // is written below.
    UserBaseFolder = check.baseFolder;
    WriteUserFolder(CurrentUser, UserBaseFolder);
    WriteUserSettings();
    terminateProgram();
}

void TfmXESettingsUser::SetPassword()
{
    if (NkDlg::Msg(QStringLiteral("Sie können nur den aktuellen Benutzerzugang „%1“ mit einem Passwort versehen.\n"
                                  "Wollen Sie fortfahren?")
                       .arg(CurrentUser),
                   MsgDlgType::Information, mbOKCancel)
        != mrOk)
        return;
    // The accounts are saved again under the password, so they have to be loaded before one is
    // asked for.
    if (!LoadKonten())
        return;
    const std::optional<QString> password = AskNewPassword();
    // No value and an empty password both end here without a change.
    if (!password || password->isEmpty())
        return;
    if (!SetAccountsPassword(*password))
        NkDlg::Msg(QStringLiteral("Die Konten konnten nicht verschlüsselt gespeichert werden."), MsgDlgType::Error, mbOK);
    updateActions();
}

// Has three outcomes: the password is removed; it was right but the accounts could not be written,
// so it stays; or it was wrong, and the program ends.
void TfmXESettingsUser::RemovePassword()
{
    if (NkDlg::Msg(QStringLiteral("Sie können den Passwortschutz nur für den aktuellen Benutzerzugang „%1“ ändern.\n"
                                  "Wollen Sie fortfahren?")
                       .arg(CurrentUser),
                   MsgDlgType::Information, mbOKCancel)
        != mrOk)
        return;
    // Tells the two failures apart: filled when writing failed, empty when the password was wrong.
    QString notWritten;
    if (!RemoveAccountsPassword(&notWritten)) {
        if (!notWritten.isEmpty()) {
            // The right password, but nothing could be written: the program goes on under it.
            NkDlg::Msg(QStringLiteral("Das Passwort wurde nicht entfernt und bleibt bestehen.\n%1").arg(notWritten),
                       MsgDlgType::Error, mbOK);
            updateActions();
            return;
        }
        NkDlg::Msg(QStringLiteral("Das Passwort ist falsch. Programmende."), MsgDlgType::Error, mbOK);
        // Raised before the end is requested; the folder tree, for one, then no longer lists a
        // folder that other code selected.
        ShuttingDown = true;
        terminateProgram();
        return;
    }
    updateActions();
}
