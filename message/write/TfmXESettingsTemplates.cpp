/*
 * Manages the template text files of one folder: each row is a file name without ".txt", and the
 * file itself is read or written only when an action needs it. New and edit share editText, which
 * runs the template editor on a string and leaves saving to the caller. Actions that may change
 * the folder end in FillList, which rereads it and restores the selection by name. The
 * placeholders in m_patterns are built from the ini file and a sample mail, serve every editor
 * opened here, and are rebuilt after the keys dialog reports a change.
 */
#include "message/write/EditorDialogs.h"
#include "message/write/TfmXESettingsTemplates.h"

#include "core/SystemTools.h"
#include "core/OnlineHelp.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/Templates.h"
#include "message/write/SettingsDialogs.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

// Headers only, each ended by CRLF; the last empty line closes the header block, so the message
// has an empty body.
QByteArray TemplateSampleMessage()
{
    return "From: Max Mustermann <max.mustermann@example.org>\r\n"
           "Subject: Test von Vorlagen\r\n"
           "To: Erika Musterfrau <erika.musterfrau@example.org>\r\n"
           "CC: \r\n"
           "BCC: \r\n"
           "Content-Type: text/plain; charset=\"utf-8\"\r\n"
           "Content-Transfer-Encoding: 8bit\r\n"
           "Date: Tue, 25 Dec 2012 23:37:17 +0200\r\n"
           "X-Priority: 3\r\n"
           "MIME-Version: 1.0\r\n"
           "X-Mailer: Tolvar 9.0.0.0\r\n"
           "Message-ID: <vorlage-beispiel@example.org>\r\n"
           "\r\n";
}

TfmXESettingsTemplates::TfmXESettingsTemplates(QWidget *parent) : QDialog(parent)
{
    EnsureTemplateIni();
    m_patterns = std::make_unique<TPatterns>(GetTemplateIniFile(), TemplateSampleMessage());
    setObjectName(QStringLiteral("TfmXESettingsTemplates"));
    setWindowTitle(QStringLiteral("Vorlagen"));
    auto *layout = new QVBoxLayout(this);
    QToolBar *bar = SettingsPageHead(this, layout, QStringLiteral("Vorlagen"), QStringLiteral("Vorlagen hinzufügen, verwalten, oder löschen"), "tbTemplates");
    auto add = [this, bar](const char *name, const QString &caption, void (TfmXESettingsTemplates::*run)()) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    add("aNew", QStringLiteral("Neu"), &TfmXESettingsTemplates::aNewExecute);
    QAction *edit = add("aEdit", QStringLiteral("Bearbeiten"), &TfmXESettingsTemplates::aEditExecute);
    QAction *rename = add("aRename", QStringLiteral("Umbenennen"), &TfmXESettingsTemplates::aRenameExecute);
    QAction *remove = add("aDelete", QStringLiteral("Löschen"), &TfmXESettingsTemplates::aDeleteExecute);
    add("aKeys", QStringLiteral("Werte bearbeiten"), &TfmXESettingsTemplates::aKeysExecute);
    QAction *help = bar->addAction(QStringLiteral("Hilfe"));
    help->setObjectName(QStringLiteral("aHelp"));
    connect(help, &QAction::triggered, this, [] { ShowHelpTopic(HelpContext); });
    lvTemplates = new QListWidget(this);
    lvTemplates->setObjectName(QStringLiteral("lvTemplates"));
    layout->addWidget(lvTemplates, 1);
    SettingsPageCloseRow(this, layout);
    connect(lvTemplates, &QListWidget::itemDoubleClicked, this, &TfmXESettingsTemplates::aEditExecute);
    // Connected before the first FillList below, so that fill also sets the starting state of the
    // three actions. Neu and Werte bearbeiten need no selection and stay enabled.
    connect(lvTemplates, &QListWidget::currentRowChanged, this, [edit, rename, remove](int row) {
        for (QAction *a : {edit, rename, remove})
            a->setEnabled(row >= 0);
    });
    StyleForm(this);
    FillList();
    // Wide enough for every command of its bar in the font it got: none behind the bar's "»".
    const QMargins margins = layout->contentsMargins();
    // With margins of 11 and a bar 560 wide this gives 11 + 560 + 11 = 582; a bar of 400 gives
    // 422, so 520 is used. It must follow StyleForm, which can change what the bar asks for.
    resize(std::max(520, margins.left() + bar->sizeHint().width() + margins.right()), 420);
}

// Defined here, not in the header, because the unique_ptr needs the complete TPatterns to delete
// it and the header only declares the class.
TfmXESettingsTemplates::~TfmXESettingsTemplates() = default;

// File names are appended to this directly, so the path has to end with a separator.
QString TfmXESettingsTemplates::folder() const
{
    return GetTemplateDir();
}

void TfmXESettingsTemplates::FillList()
{
    // Taken before clear removes the items; empty when nothing was selected.
    const QString current = selectedName();
    lvTemplates->clear();
    lvTemplates->addItems(ListTemplateNames(folder(), false));
    const QList<QListWidgetItem *> found = lvTemplates->findItems(current, Qt::MatchExactly);
    lvTemplates->setCurrentItem(found.isEmpty() ? nullptr : found.first());
    // Sent by hand because the list reports only changes: if the row was already -1, as on the
    // first fill, the actions would otherwise keep their old state.
    if (found.isEmpty())
        emit lvTemplates->currentRowChanged(-1);
}

QString TfmXESettingsTemplates::selectedName() const
{
    const QListWidgetItem *item = lvTemplates ? lvTemplates->currentItem() : nullptr;
    return item ? item->text() : QString();
}

// The text is replaced only on OK, so a cancel leaves the caller's string as it was. The editor
// gets the shared placeholders and lives only for this call, so it is gone before aKeysExecute can
// replace them.
bool TfmXESettingsTemplates::editText(const QString &name, QString &text, bool modified)
{
    TfmXEDialogTemplateAdd editor(*m_patterns, this);
    editor.setWindowTitle(QStringLiteral("Vorlage bearbeiten") + QLatin1Char(' ') + name);
    editor.setText(text);
    editor.setModified(modified);
    if (editor.exec() != QDialog::Accepted)
        return false;
    text = editor.text();
    return true;
}

void TfmXESettingsTemplates::aNewExecute()
{
    QString name = QStringLiteral("Standard");
    if (!InputQueryStyled(windowTitle(), QStringLiteral("Geben Sie den Namen für die Vorlage ein:"), name))
        return;
    // Cleaned before the checks below, since cleaning may leave nothing and the cleaned name is
    // the one the file gets.
    name = MakeValidFileName(name.trimmed());
    if (name.isEmpty())
        return;
    if (TemplateExists(name)) {
        NkDlg::Msg(QStringLiteral("Name der Vorlage schon vorhanden"), MsgDlgType::Error, mbOK);
        return;
    }
    // Nothing is written until the editor is closed with OK; a cancel leaves no empty template
    // behind.
    QString text;
    if (!editText(name, text, false))
        return;
    QString error;
    if (!SaveTemplateText(folder() + name + QStringLiteral(".txt"), text, &error))
        NkDlg::Msg(error.isEmpty() ? QStringLiteral("Die Vorlage konnte nicht gespeichert werden.") : error, MsgDlgType::Error, mbOK);
    FillList();
    // FillList restores the earlier selection, so the new template is selected afterwards. After a
    // failed save the name is normally not in the list and the selection stays.
    const QList<QListWidgetItem *> found = lvTemplates->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        lvTemplates->setCurrentItem(found.first());
}

void TfmXESettingsTemplates::aEditExecute()
{
    const QString name = selectedName();
    if (name.isEmpty() || !TemplateExists(name))
        return;
    const QString path = folder() + name + QStringLiteral(".txt");
    // The file's own attribute, not whether this user could write anyway.
    const QFile::Permissions permissions = QFile::permissions(path);
    // Looks at the owner's write bit alone: mode 0444 counts as protected, 0644 does not.
    const bool readOnly = !(permissions & QFile::WriteOwner);
    if (readOnly) {
        if (NkDlg::Msg(QStringLiteral("Diese Datei ist eine Standardvorlgae und schreibgeschützt.\nWollen Sie diese Vorlage wirklich verändern?"),
                       MsgDlgType::Confirmation, mbYesNo)
            != mrYes)
            return;
        // From here on there must be no early return: the protection lifted here is put back at
        // the end of the method.
        QFile::setPermissions(path, permissions | QFile::WriteOwner);
    }
    bool ok = false;
    QString text = ReadTemplateText(path, &ok);
    // A file that could not be read never reaches the editor, so an empty text cannot be saved
    // over it.
    if (ok && editText(name, text, false)) {
        QString error;
        if (!SaveTemplateText(path, text, &error))
            NkDlg::Msg(error.isEmpty() ? QStringLiteral("Die Vorlage konnte nicht gespeichert werden.") : error, MsgDlgType::Error, mbOK);
    }
    // A standard template stays protected, also after a cancelled edit.
    if (readOnly)
        QFile::setPermissions(path, QFile::permissions(path) & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
}

void TfmXESettingsTemplates::aRenameExecute()
{
    const QString old = selectedName();
    if (old.isEmpty() || !TemplateExists(old))
        return;
    QString name = old;
    if (!InputQueryStyled(windowTitle(), QStringLiteral("Geben Sie den Namen für die Vorlage ein:"), name))
        return;
    // The field starts with the old name, so OK without a change ends up equal to old and renames
    // nothing.
    name = MakeValidFileName(name.trimmed());
    // Onto an existing name nothing happens: the list shows what is there.
    if (!name.isEmpty() && name != old && !TemplateExists(name))
        QFile::rename(folder() + old + QStringLiteral(".txt"), folder() + name + QStringLiteral(".txt"));
    // Looks for the old name, so after a successful rename no row is selected and the actions for
    // a selected template go off.
    FillList();
}

void TfmXESettingsTemplates::aDeleteExecute()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    const QString path = folder() + name + QStringLiteral(".txt");
    if (NkDlg::Msg(QStringLiteral("Sind Sie sicher das Sie die Datei:\n%1\nlöschen wollen?").arg(path), MsgDlgType::Warning,
                   mbYesNo)
        != mrYes)
        return;
    // A file already gone is no error; the refill below then just drops its row.
    if (QFileInfo::exists(path))
        QFile::remove(path);
    FillList();
}

void TfmXESettingsTemplates::aKeysExecute()
{
    // The placeholders were read when m_patterns was built, so a changed ini file needs a new set.
    // Editors opened later get it.
    if (RunTemplateKeysDialog(this, GetTemplateIniFile()))
        m_patterns = std::make_unique<TPatterns>(GetTemplateIniFile(), TemplateSampleMessage());
}
