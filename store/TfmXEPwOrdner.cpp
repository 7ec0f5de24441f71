/*
 * Asks the user for a folder password in a modal dialog and returns the typed text together with
 * the choice whether to drop it after the operation. The static ask() builds the dialog on the
 * stack, runs it and reads the widgets before the dialog goes away. OK leads to aOkExecute, which
 * keeps the dialog open while the field is empty.
 */
#include "store/TfmXEPwOrdner.h"

#include "core/uToolsCompStyle.h"
#include "core/ServiceHook.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmXEPwOrdner::TfmXEPwOrdner(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEPwOrdner"));
    setWindowTitle(QStringLiteral("Passwort eingeben"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Passwort:"), this));
    editPassword = new QLineEdit(this);
    editPassword->setObjectName(QStringLiteral("editPassword"));
    editPassword->setEchoMode(QLineEdit::Password);
    // Typing and pasting stop at the limit OrdnerFile sets, so no longer text reaches the caller
    // from here.
    editPassword->setMaxLength(OrdnerFile::kMaxPasswordLength);
    layout->addWidget(editPassword);
    cbKlarText = new QCheckBox(QStringLiteral("Klartext anzeigen"), this);
    cbKlarText->setObjectName(QStringLiteral("cbKlarText"));
    layout->addWidget(cbKlarText);
    cbclearPassphrase = new QCheckBox(QStringLiteral("Passwort nach Operation sofort löschen"), this);
    cbclearPassphrase->setObjectName(QStringLiteral("cbclearPassphrase"));
    cbclearPassphrase->setChecked(true);
    layout->addWidget(cbclearPassphrase);
    const auto [ok, cancel] = AddOkCancelRow(this, layout);

    connect(cbKlarText, &QCheckBox::toggled, this, [this](bool plain) {
        editPassword->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(ok, &QPushButton::clicked, this, &TfmXEPwOrdner::aOkExecute);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmXEPwOrdner::showEvent(QShowEvent *event)
{
    // Every show starts blank and masked. Unchecking the box fires toggled when it was checked,
    // and that puts the echo mode back to Password.
    editPassword->clear();
    cbKlarText->setChecked(false);
    editPassword->setFocus();
    QDialog::showEvent(event);
}

void TfmXEPwOrdner::aOkExecute()
{
    // The text is not trimmed, so a password of blanks counts as one.
    if (editPassword->text().isEmpty()) {
        Services().messageBox(QStringLiteral("Passwort fehlt"), MsgDlgType::Warning, mbOK, 0, this);
        return;
    }
    accept();
}

std::optional<FolderPasswordAnswer> TfmXEPwOrdner::ask()
{
    TfmXEPwOrdner dialog(QApplication::activeWindow());
    dialog.raise();
    // Cancelling gives no value at all, which callers can tell apart from an answer.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return FolderPasswordAnswer{dialog.editPassword->text(), dialog.cbclearPassphrase->isChecked()};
}
