/*
 * Offers five import sources and runs the dialog of the chosen one. The button ids 0 to 4 are the
 * case labels in aOkExecute, which does all the work while this dialog is still open; it closes
 * afterwards whatever the import came to. For Thunderbird, mbox and Outlook Express,
 * StoreImportFiles files the messages once the source's dialog has ended and fills the summary
 * that sayWhatWasImported shows. Single mails fill the summary from the dialog's own count, and
 * Windows Mail shows none from here.
 */
#include "store/TfmXEDialogImportMessages.h"

#include "core/MsgDlgTypes.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "store/SpoolStore.h"
#include "store/TfmXEDialogImportMessagesMBOX.h"
#include "store/TfmXEDialogImportMessagesMails.h"
#include "store/TfmXEDialogImportMessagesThunderbird.h"
#include "store/TfmXEDialogImportMessagesWindowsMail.h"
#include "store/TfmXEDialogImportOEExpress.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmXEDialogImportMessages::TfmXEDialogImportMessages(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogImportMessages"));
    setWindowTitle(QStringLiteral("Nachrichten importieren"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Wählen Sie das zu importierende Format:"), this));
    auto *box = new QGroupBox(QStringLiteral("Auswahl"), this);
    box->setObjectName(QStringLiteral("RadioGroup1"));
    auto *boxLayout = new QVBoxLayout(box);
    group = new QButtonGroup(this);
    // The order is binding: an entry's position becomes its button id and selects the case in
    // aOkExecute, so a moved entry needs its case moved too.
    const char *const items[] = {"Datei-Format TXT oder EML von einzelnen Nachrichten", "Mailprogramm Thunderbird",
                                 "Format MBX und MBOX von Nachrichten", "Outlook Express", "Windows mail ( Vista )"};
    for (int i = 0; i < 5; ++i) {
        RadioGroup1[i] = new QRadioButton(QString::fromUtf8(items[i]), box);
        RadioGroup1[i]->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
        group->addButton(RadioGroup1[i], i);
        boxLayout->addWidget(RadioGroup1[i]);
    }
    // One button is checked from the start, so checkedId() gives a valid source even if the user
    // just presses OK.
    RadioGroup1[0]->setChecked(true);
    layout->addWidget(box);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The import runs before accept(), so this dialog stays open behind the one it starts, and it
    // also closes when that one was cancelled.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        aOkExecute();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    StyleForm(this);
}

namespace {

// An import ends with one line of what arrived where; a wizard left by "Abbrechen" that filed nothing
// says nothing.
void sayWhatWasImported(const ImportFilingSummary &summary, bool finished)
{
    // A cancelled wizard still reports when something was filed or summary.known is not 0; a
    // finished one reports even with nothing filed.
    if (!finished && summary.filed.isEmpty() && summary.known == 0)
        return;
    Services().messageBox(ImportSummaryText(summary), MsgKind::Information, mbOK);
}

} // namespace

void TfmXEDialogImportMessages::aOkExecute()
{
    ImportFilingSummary summary;
    switch (group->checkedId()) {
    case 0: {
        TfmXEDialogImportMessagesMails dialog(this);
        // The file choice comes first: if it gives nothing, the dialog is not shown and the case
        // ends without a message.
        if (dialog.ChooseMailFiles() && dialog.exec() == QDialog::Accepted) {
            // The target node travels as an integer, so the receiver has to cast it back to a
            // pointer.
            Services().mainCommand(413, reinterpret_cast<qintptr>(dialog.target()), false);
            // No spool files are filed here, so the summary entry is made by hand, and only if the
            // target has data and at least one message arrived.
            if (const TOrdnerData *data = OrdnerDataOf(dialog.target()); data && dialog.importedCount() > 0)
                summary.filed.append({data->sOrgText, dialog.importedCount()});
            sayWhatWasImported(summary, true);
        }
        break;
    }
    case 1: {
        TfmXEDialogImportMessagesThunderbird wizard(QApplication::activeWindow());
        bool finished = false;
        if (wizard.ReadProfiles())
            finished = wizard.exec() == QDialog::Accepted;
        else
            Services().messageBox(QStringLiteral("Kann die Profile von Mozilla nicht finden.\nKein Import möglich."),
                                  MsgKind::Custom, mbOK);
        // Runs after a cancelled wizard too, so what was filed does not depend on how the wizard
        // ended; finished only decides whether an empty result is mentioned.
        StoreImportFiles(FolderTree, {}, {}, &summary);
        sayWhatWasImported(summary, finished);
        break;
    }
    case 2: {
        TfmXEDialogImportMessagesMBOX wizard(QApplication::activeWindow());
        // Has to come before exec(), as it sets the source name used for the target folders and
        // fills the list with a first folder.
        wizard.ReadFolderMBoxProgram(QStringLiteral("MBOX"));
        const bool finished = wizard.exec() == QDialog::Accepted;
        StoreImportFiles(FolderTree, {}, {}, &summary);
        sayWhatWasImported(summary, finished);
        break;
    }
    case 3: {
        // Without a store named in the registry (the usual case here) the user picks the folder.
        QString store = GetOEStoreRoot();
        if (store.isEmpty()
            && Services().messageBox(QStringLiteral("Kann den Profilordner nicht finden.\nMöchten Sie selbst danach suchen?"),
                                     MsgKind::Error, mbYes | mbNo)
                   == mrYes) {
            // The variable is both the starting folder and the answer. It is cleared on cancel,
            // otherwise the home folder would be taken for the mail store.
            store = QDir::homePath();
            if (!SelectFolderDialog(store, false))
                store.clear();
        }
        // Opens even when no folder is known, after a "No" or a cancelled choice, and then gets an
        // empty path.
        TfmXEDialogImportOEExpress dialog(store, QApplication::activeWindow());
        const bool finished = dialog.exec() == QDialog::Accepted;
        StoreImportFiles(FolderTree, {}, {}, &summary);
        sayWhatWasImported(summary, finished);
        break;
    }
    case 4: {
        TfmXEDialogImportMessagesWindowsMail wizard(QApplication::activeWindow());
        // The result of exec() is not used: this source has no filing step and no summary here.
        if (wizard.ReadProfiles())
            wizard.exec();
        else
            Services().messageBox(QStringLiteral("Kein Profil von Windows Mail gefunden.\nKein Import möglich."),
                                  MsgKind::Custom, mbOK);
        break;
    }
    default:
        break;
    }
}
