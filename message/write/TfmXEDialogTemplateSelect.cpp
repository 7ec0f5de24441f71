/*
 * Lets the user pick a template by name and turns it, filled from a message, into HTML. The dialog
 * takes the folder once when it is built and keeps it, so the listed names and the resulting path
 * belong together. SelectAndGenerateTemplate runs the dialog modally, takes the path from the
 * selection, fills the template and converts the text; leaving early gives an empty string.
 */
#include "message/write/TfmXEDialogTemplateSelect.h"

#include "core/uToolsCompStyle.h"
#include "message/compose/Templates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmXEDialogTemplateSelect::TfmXEDialogTemplateSelect(QWidget *parent) : QDialog(parent), m_folder(GetTemplateDir())
{
    setObjectName(QStringLiteral("TfmXEDialogTemplateSelect"));
    setWindowTitle(QStringLiteral("Vorlage auswählen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Wählen Sie die Vorlage für diese Nachricht aus:"), this));
    lbTemplate = new QListWidget(this);
    lbTemplate->setObjectName(QStringLiteral("lbTemplate"));
    lbTemplate->addItems(ListTemplateNames(m_folder, false));
    layout->addWidget(lbTemplate, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    layout->addLayout(row);
    // OK starts disabled and follows the selection, so it cannot be clicked without an entry.
    btnOk->setEnabled(false);
    connect(lbTemplate, &QListWidget::itemSelectionChanged, this, [this] { btnOk->setEnabled(!lbTemplate->selectedItems().isEmpty()); });
    connect(lbTemplate, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    StyleForm(this);
    resize(380, 320);
}

QString TfmXEDialogTemplateSelect::templateFile() const
{
    const QList<QListWidgetItem *> items = lbTemplate->selectedItems();
    // Folder and name are joined without a separator, so m_folder must end in one: "T/" and
    // "Brief" give "T/Brief.txt".
    return items.isEmpty() ? QString() : m_folder + items.first()->text() + QStringLiteral(".txt");
}

QString SelectAndGenerateTemplate(QWidget *owner, const QByteArray &messageText)
{
    TfmXEDialogTemplateSelect dialog(owner);
    if (dialog.lbTemplate->count() == 0) {
        NkDlg::Msg(QStringLiteral("Es sind keine Vorlagen verfügbar."), MsgDlgType::Information, mbOK);
        return QString();
    }
    // templateFile looks only at the selection, which survives a cancel, so the dialog's result is
    // tested first.
    if (dialog.exec() != QDialog::Accepted || dialog.templateFile().isEmpty())
        return QString();
    bool missing = false;
    EnsureTemplateIni();
    const QString text = FillTemplate(GetTemplateIniFile(), dialog.templateFile(), messageText, &missing);
    // A missing file is reported, while an empty text further down returns empty without a
    // message.
    if (missing) {
        NkDlg::Msg(QStringLiteral("Datei %1 fehlt").arg(dialog.templateFile()), MsgDlgType::Error, mbOK);
        return QString();
    }
    return text.isEmpty() ? QString() : TemplateTextToHtml(text);
}
