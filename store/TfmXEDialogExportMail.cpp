/*
 * Leads through three wizard pages, for the format, the target folder and the start, and then
 * exports the messages in records. Nothing here fills records or LSourceFolder, so the caller has
 * to do that before the export starts. The pages only collect input; the finish button runs
 * aFinishExecute, which reads the widgets, calls MailExport, keeps the outcome in m_result and
 * reports it.
 */
#include "store/TfmXEDialogExportMail.h"

#include "core/uToolsCompStyle.h"

#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QDir>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmXEDialogExportMail::TfmXEDialogExportMail(QWidget *owner)
    : WizardFrame(owner, QStringLiteral("Nachrichten exportieren"), QStringLiteral("Fertigstellen"))
{
    setObjectName(QStringLiteral("TfmXEDialogExportMail"));
    QVBoxLayout *format = addPage(QStringLiteral("Format"), QStringLiteral("Das zu exportierende Format auswählenl"));
    auto *from = new QHBoxLayout;
    from->addWidget(new QLabel(QStringLiteral("Von"), this));
    LSourceFolder = new QLabel(this);
    LSourceFolder->setObjectName(QStringLiteral("LSourceFolder"));
    from->addWidget(LSourceFolder, 1);
    format->addLayout(from);
    auto *group = new QGroupBox(QStringLiteral("Exportformat "), this);
    group->setObjectName(QStringLiteral("RGExportFormat"));
    auto *groupLayout = new QVBoxLayout(group);
    const QString captions[3] = {QStringLiteral("txt - Datei(en) im Textformat"),
                                 QStringLiteral("mbx - Eine Datei im MBOX Format"),
                                 QStringLiteral("eml - Datei(en) im Outlook Express Format")};
    // The index of a button is also its MailExport::Format value, since format() casts it back.
    // The captions must therefore stay in the order of that enum.
    for (int i = 0; i < 3; ++i) {
        formatButtons[i] = new QRadioButton(captions[i], group);
        groupLayout->addWidget(formatButtons[i]);
    }
    formatButtons[0]->setChecked(true);
    format->addWidget(group);
    format->addStretch();

    QVBoxLayout *target = addPage(QStringLiteral("Ziel"), QStringLiteral("Auswählen in welches Verzeichnis exportiert werden soll"));
    target->addWidget(new QLabel(QStringLiteral("Wählen Sie das Zielverzeichnis aus"), this));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("In Verzeichnis:"), this));
    eFolderName = new QLineEdit(Platform::documentsFolder(), this);
    eFolderName->setObjectName(QStringLiteral("eFolderName"));
    row->addWidget(eFolderName, 1);
    auto *pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QStringLiteral("btnFolder"));
    row->addWidget(pick);
    target->addLayout(row);
    target->addStretch();
    // The current text goes in as the starting folder and comes back as the chosen one; the field
    // changes only when the dialog returns true.
    connect(pick, &QPushButton::clicked, this, [this] {
        QString path = eFolderName->text();
        if (SelectFolderDialog(path, true))
            eFolderName->setText(path);
    });

    QVBoxLayout *finish = addPage(QStringLiteral("Fertigstellen"), QStringLiteral("Bitte warten. Der Vorgang kann einige Minuten dauern..."));
    auto *hint = new QLabel(QStringLiteral("Drücken Sie auf den Button Fertigstellen und starten Sie damit den Export. "
                                           "Bitte haben Sie etwas Geduld..."),
                            this);
    hint->setWordWrap(true);
    finish->addWidget(hint);
    finish->addStretch();
    // accept() follows a failed export as well: the wizard closes once the error has been shown,
    // and the failure stays recorded in m_result.
    connect(btnFinish, &QPushButton::clicked, this, [this] {
        aFinishExecute();
        accept();
    });
    TranslateForm(this);
    // The program's look (a smaller plain font), and the size and place of the last time.
    StyleForm(this);
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogExportMail"), QSize(360, 260));
    showPage(0);
}

// Txt is the answer when no button is checked. The constructor checks the first one and the group
// keeps one checked, so this is only a fallback.
MailExport::Format TfmXEDialogExportMail::format() const
{
    for (int i = 0; i < 3; ++i) {
        if (formatButtons[i]->isChecked())
            return MailExport::Format(i);
    }
    return MailExport::Txt;
}

void TfmXEDialogExportMail::aFinishExecute()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The label's text is passed on as an argument, so LSourceFolder is input to the export and
    // not just display. The callback ignores its two numbers and only keeps the window drawn while
    // the call blocks.
    m_result = MailExport::ExportMessages(records, format(), eFolderName->text(), LSourceFolder->text(),
                                          [](int, int) { QApplication::processEvents(); });
    // The wait cursor goes before any message box opens, or it would lie over the box while the
    // user has to answer it.
    QApplication::restoreOverrideCursor();
    if (m_result.failed) {
        Services().messageBox(m_result.error, MsgKind::Error, mbOK);
        return;
    }
    // The export ends with one line of what went where.
    const int n = int(records.size());
    const QString messages = n == 1 ? QStringLiteral("1 Nachricht") : QStringLiteral("%1 Nachrichten").arg(n);
    // MBOX puts the messages into one file, so the text names that file. The other formats, or a
    // result without file names, name the folder instead; the isEmpty test also guards the call of
    // first().
    const QString text = format() == MailExport::Mbx && !m_result.files.isEmpty()
                             ? QStringLiteral("%1 in die Datei \"%2\" exportiert.").arg(messages, QDir::toNativeSeparators(m_result.files.first()))
                             : QStringLiteral("%1 in den Ordner \"%2\" exportiert.").arg(messages, QDir::toNativeSeparators(eFolderName->text()));
    Services().messageBox(text, MsgKind::Information, mbOK);
}
