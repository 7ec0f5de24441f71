/*
 * Lets the user pick a program user and makes that choice current for the program. Names and
 * folders come from the users file, while the icon size is kept in the main ini file. FillUsers()
 * loads the list and marks the current user, and accept() turns the marked entry into the globals
 * CurrentUser, UserFolderName and UserBaseFolder, which are written only if the resulting folder
 * exists. SelectUserBySwitch() takes the same path without showing the dialog, so both ways apply
 * the same checks.
 */
#include "shell/settings/TfmXEDialogUserSelect.h"

#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kWindow = QStringLiteral("Window");
const QString kStyle = QStringLiteral("Style");
} // namespace

// Field 2 of a record is the name and field 3 the folder. Records that are too short or have an
// empty name are skipped; duplicates stay in the list.
QStringList UserNamesFromUsersFile()
{
    QStringList names;
    for (const QStringList &record : ReadUsersFileRecords(GetUsersFileName()))
        if (record.size() >= 3 && !record.at(2).isEmpty())
            names << record.at(2);
    return names;
}

// The name must match exactly, including case, and the first match wins. accept() passes the text
// of the list entry, which has the spelling of the file even if selectUser() found it in another
// case.
QString UserFolderFromUsersFile(const QString &userName)
{
    for (const QStringList &record : ReadUsersFileRecords(GetUsersFileName()))
        if (record.size() >= 4 && record.at(2) == userName)
            return record.at(3);
    return QString();
}

TfmXEDialogUserSelect::TfmXEDialogUserSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogUserSelect"));
    setWindowTitle(QStringLiteral("Benutzer wechseln"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowIcon(QApplication::windowIcon());
    auto *layout = new QVBoxLayout(this);
    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setResizeMode(QListView::Adjust);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListView1);
    const OkCancelButtons buttons = AddOkCancelRow(this, layout);
    buttons.ok->setText(QStringLiteral("OK"));
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListView1, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

    PopupMenu = new QMenu(this);
    QAction *icons = PopupMenu->addAction(QStringLiteral("Symbole ändern"));
    icons->setObjectName(QStringLiteral("aChangeIcons"));
    // The present view mode serves as the state, so one menu entry toggles both ways.
    connect(icons, &QAction::triggered, this, [this] { setLargeIcons(!largeIcons()); });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(ListView1->viewport()->mapToGlobal(at)); });
    TranslateForm(this);
    StyleForm(this);
    resize(420, 300);
}

void TfmXEDialogUserSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    raise();
    activateWindow();
    // Filled on the first show only: showing the dialog again keeps the list and the selection,
    // and a list already filled by a direct FillUsers() call is not loaded twice.
    if (!m_filled)
        FillUsers();
}

bool TfmXEDialogUserSelect::largeIcons() const
{
    return ListView1->viewMode() == QListView::IconMode;
}

// The choice is written at once, not on OK, so it is kept even if the dialog is cancelled.
void TfmXEDialogUserSelect::setLargeIcons(bool large)
{
    ListView1->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    const int size = large ? 48 : 16;
    ListView1->setIconSize(QSize(size, size));
    Platform::IniFile ini(GetMainIniName());
    ini.writeBool(kWindow, kStyle, large);
    ini.updateFile();
}

void TfmXEDialogUserSelect::FillUsers()
{
    m_filled = true;
    {
        Platform::IniFile ini(GetMainIniName());
        // Without a stored value large icons are used. setLargeIcons() also writes, so filling the
        // list puts the value into the ini file.
        setLargeIcons(ini.readBool(kWindow, kStyle, true));
    }
    ListView1->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DirHomeIcon);
    for (const QString &name : UserNamesFromUsersFile())
        ListView1->addItem(new QListWidgetItem(icon, name));
    ReadUserSettings();
    // If the current user is not in the list, nothing gets selected here and accept() asks for a
    // choice.
    selectUser(CurrentUser);
}

bool TfmXEDialogUserSelect::selectUser(const QString &name)
{
    for (int i = 0; i < ListView1->count(); ++i) {
        if (ListView1->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            ListView1->setCurrentRow(i);
            ListView1->scrollToItem(ListView1->item(i));
            return true;
        }
    }
    return false;
}

void TfmXEDialogUserSelect::accept()
{
    QListWidgetItem *item = ListView1->currentItem();
    // An item can be current without being selected, so both are checked. The dialog stays open
    // after the message.
    if (!item || !item->isSelected()) {
        NkDlg::Msg(QStringLiteral("Sie haben noch keinen Benutzer ausgewählt.\n\nMarkieren Sie in der Liste den Benutzer."),
                   MsgDlgType::Information, mbOK, 0, this);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The globals change before the folder is checked, and on failure they keep the new values
    // although nothing has been written.
    CurrentUser = item->text();
    // A name from the users file never reaches outside the base folder.
    UserFolderName = SafeUserFolderName(UserFolderFromUsersFile(CurrentUser));
    UserBaseFolder = ReadUserFolder(CurrentUser);
    QString base = UserBaseFolder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString folder = base + UserFolderName;
    QApplication::restoreOverrideCursor();
    // The empty test is needed: with base "/data/" and no folder name, folder would be "/data/"
    // itself, an existing directory, and the check would pass. With the name "anna" it is
    // "/data/anna".
    if (!UserFolderName.isEmpty() && QFileInfo(folder).isDir()) {
        WriteUserSettings();
        QDialog::accept();
        return;
    }
    NkDlg::Msg(QStringLiteral("Das Verzeichnis \"") + folder
                   + QStringLiteral("\" existiert nicht. \nPrüfen Sie den Namen des Hauptverzeichnisses\n\"") + base
                   + QStringLiteral("\" in der brisel.ini."),
               MsgDlgType::Warning, mbOK, 0, this);
    QDialog::reject();
}

// Returns true, so that the dialog is shown, when the switch is absent, has no usable name or
// names a user who is not listed.
bool SelectUserBySwitch(const QStringList &arguments)
{
    QString name;
    bool found = false;
    // The bound i + 1 leaves room for the parameter, so a switch in last place is ignored.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("-login") || arguments.at(i) == QStringLiteral("/login")) {
            const QString next = arguments.at(i + 1);
            // For "-login" "user=anna" the sign is at 4 and the name is "anna". The first "="
            // counts, so "user=a=b" gives "a=b"; without one the name stays empty.
            const qsizetype eq = next.indexOf(QLatin1Char('='));
            name = eq >= 0 ? next.mid(eq + 1) : QString();
            found = true;
            break;
        }
    }
    if (!found || name.isEmpty())
        return true;
    TfmXEDialogUserSelect dialog;
    dialog.FillUsers();
    bool showDialog = true;
    if (dialog.selectUser(name)) {
        // Runs the same check as the OK button. The result is false even when the folder is
        // missing, as accept() has already told the user.
        dialog.accept();
        showDialog = false;
    }
    // Loads the stored settings again, because accept() changes the globals even when it ends in
    // the warning and writes nothing.
    ReadUserSettings();
    return showDialog;
}
