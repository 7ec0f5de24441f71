/*
 * Guides the user through three pages to import mbox files: choose a folder, tick files, start.
 * ReadFolder is the one place that changes m_folder, and it refills the list with it, so the names
 * in lbFiles belong to m_folder. The folder can come from the documents folder, the "..." button
 * or typed text, which readTypedFolder checks first. Finish sends each ticked file through
 * Get_MBX_Mails, which splits it into spool files with the shared m_writer; filing them is left to
 * the caller.
 */
#include "store/TfmXEDialogImportMessagesMBOX.h"

#include "core/MsgDlgTypes.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmXEDialogImportMessagesMBOX::TfmXEDialogImportMessagesMBOX(QWidget *owner)
    : WizardFrame(owner, QStringLiteral("Import von Nachrichten"), QStringLiteral("Fertigstellen"))
{
    setObjectName(QStringLiteral("TfmXEDialogImportMessagesMBOX"));
    QVBoxLayout *folder = addPage(QStringLiteral("Ordner"), QString());
    auto *intro = new QLabel(QStringLiteral("Die Nachrichten werden im folgenden Ordner erwartet. Wenn dieser Ordner "
                                            "falsch ist, wählen Sie bitte einen neuen Ordner"),
                             this);
    intro->setWordWrap(true);
    folder->addWidget(intro);
    auto *row = new QHBoxLayout;
    eFolderName = new QLineEdit(this);
    eFolderName->setObjectName(QStringLiteral("eFolderName"));
    spDir = new QPushButton(QStringLiteral("..."), this);
    spDir->setObjectName(QStringLiteral("spDir"));
    row->addWidget(eFolderName, 1);
    row->addWidget(spDir);
    folder->addLayout(row);
    folder->addStretch();

    QVBoxLayout *files = addPage(QStringLiteral("Dateien"), QStringLiteral("MBOX Dateien auswählen"));
    lbFiles = new QListWidget(this);
    lbFiles->setObjectName(QStringLiteral("lbFiles"));
    files->addWidget(lbFiles, 1);

    QVBoxLayout *finish = addPage(QStringLiteral("Fertigstellen"),
                                  QStringLiteral("Drücken Sie auf den Button Fertigstellen und starten Sie damit den "
                                                 "Import. Bitte haben Sie Geduld..."));
    LMailCount = new QLabel(this);
    LMailCount->setObjectName(QStringLiteral("LMailCount"));
    finish->addWidget(LMailCount);
    finish->addStretch();

    // A folder typed into the field is read as one picked with "...".
    connect(eFolderName, &QLineEdit::editingFinished, this, &TfmXEDialogImportMessagesMBOX::readTypedFolder);
    connect(spDir, &QPushButton::clicked, this, [this] {
        // The dialog starts at the text in the field and overwrites path with the choice; after a
        // cancel nothing is read.
        QString path = eFolderName->text();
        if (SelectFolderDialog(path, false))
            ReadFolder(path);
    });
    // Accepting only after Finish means the caller sees Accepted once all ticked files have been
    // gone through.
    connect(btnFinish, &QPushButton::clicked, this, [this] {
        Finish();
        accept();
    });
    TranslateForm(this);
    StyleForm(this);
    showPage(0);
}

void TfmXEDialogImportMessagesMBOX::ReadFolderMBoxProgram(const QString &source)
{
    // Set even if there is no documents folder; Get_MBX_Mails needs it for the folder name,
    // whichever folder is picked later.
    m_source = source;
    const QString documents = Platform::documentsFolder();
    if (QFileInfo(documents).isDir())
        ReadFolder(documents);
}

void TfmXEDialogImportMessagesMBOX::ReadFolder(const QString &folder)
{
    // The closing slash lets Finish append bare file names and gives readTypedFolder one form to
    // compare with.
    m_folder = folder.endsWith(u'/') ? folder : folder + u'/';
    eFolderName->setText(m_folder);
    lbFiles->clear();
    for (const QString &name : MailImport::ListMboxFiles(m_folder)) {
        auto *item = new QListWidgetItem(name, lbFiles);
        item->setCheckState(Qt::Checked);
    }
    // The new list may be empty or filled, so the finish button is set again for the page in view.
    // The field now matches m_folder, so this does not end in endless rereading.
    pageShown(currentPage());
}

void TfmXEDialogImportMessagesMBOX::readTypedFolder()
{
    QString typed = eFolderName->text().trimmed();
    if (typed.isEmpty())
        return;
    if (!typed.endsWith(u'/'))
        typed += u'/';
    // Rereading would tick all files again and lose the user's choice. "/mail" typed over "/mail/"
    // becomes the same text, so the list stays; an emptied field keeps the old folder as well.
    if (typed != m_folder)
        ReadFolder(typed);
}

void TfmXEDialogImportMessagesMBOX::pageShown(int index)
{
    if (index > 0)
        readTypedFolder(); // "Weiter" may come before the field has lost the focus
    // Comes after the reading, because the count must be that of the new list. With three pages
    // only index 2 can enable the button, and only if there is a file.
    btnFinish->setEnabled(index == pageCount() - 1 && lbFiles->count() > 0);
}

int TfmXEDialogImportMessagesMBOX::Get_MBX_Mails(const QString &file)
{
    // A file that has vanished since it was listed counts as 0 messages and gives no error.
    if (!QFileInfo::exists(file))
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MailImport::SplitResult result = MailImport::SplitMailboxToSpool(
        file, MailImport::MboxFolderName(m_source, file), -1, m_writer, [this](int count) {
            LMailCount->setText(QStringLiteral("Mail: %1").arg(count));
            // The split keeps the event loop from running, so without this the new count would not
            // be painted until it ends.
            QApplication::processEvents();
        });
    // Restored before the message box, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (result.failed)
        Services().messageBox(QStringLiteral("Die Datei %1 kann nicht gelesen werden:\n%2").arg(file, result.error),
                              MsgKind::Error, mbOK);
    // Returned after a failure too, so the total includes what the split reported up to the error.
    return result.messages;
}

int TfmXEDialogImportMessagesMBOX::Finish()
{
    int messages = 0;
    // Runs from the end because removing a row moves the later ones up: with rows 0 and 1
    // unticked, going forwards would remove 0 and then skip the old row 1. takeItem hands the item
    // over, hence the delete.
    for (int i = lbFiles->count() - 1; i >= 0; --i)
        if (lbFiles->item(i)->checkState() != Qt::Checked)
            delete lbFiles->takeItem(i);
    for (int i = 0; i < lbFiles->count(); ++i)
        messages += Get_MBX_Mails(m_folder + lbFiles->item(i)->text());
    return messages;
}
