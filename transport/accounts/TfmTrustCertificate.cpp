/*
 * Puts one refused certificate before the user and asks whether this account may accept it. The
 * constructor builds the complete dialog from the texts it receives, and AskTrustCertificate()
 * runs it modally and turns its outcome into a bool. Nothing is stored here: the caller learns
 * just yes or no and has to keep the decision itself.
 */
#include "transport/accounts/TfmTrustCertificate.h"

#include "core/uToolsCompStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmTrustCertificate::TfmTrustCertificate(const QString &accountName, const QString &server, const QString &summary,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTrustCertificate"));
    setWindowTitle(QStringLiteral("Zertifikat prüfen"));
    resize(620, 320);
    auto *layout = new QVBoxLayout(this);
    // Both values go in through a single arg() call, so a percent sign with a digit inside the
    // server or account name is not taken for a further placeholder.
    lbQuestion = new QLabel(
        QStringLiteral("Das Zertifikat des Servers %1 konnte nicht geprüft werden: keine bekannte Zertifizierungsstelle "
                       "bestätigt es, oder es ist nicht für diesen Namen oder nicht mehr gültig.\n\n"
                       "Vertrauen Sie genau diesem Zertifikat für das Konto \"%2\"? Vergleichen Sie den Fingerabdruck "
                       "vorher mit dem, den Ihr Anbieter oder Verwalter nennt.")
            .arg(server, accountName),
        this);
    lbQuestion->setObjectName(QStringLiteral("lbQuestion"));
    lbQuestion->setWordWrap(true);
    layout->addWidget(lbQuestion);
    mmCertificate = new QPlainTextEdit(summary, this);
    mmCertificate->setObjectName(QStringLiteral("mmCertificate"));
    mmCertificate->setReadOnly(true);
    // Wrapping at the widget's width keeps a long fingerprint readable in full without scrolling
    // sideways.
    mmCertificate->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(mmCertificate, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnTrust = new QPushButton(QStringLiteral("Diesem Zertifikat vertrauen"), this);
    btnTrust->setObjectName(QStringLiteral("btnTrust"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Trusting must be a choice, never what Enter does by default.
    btnTrust->setAutoDefault(false);
    btnCancel->setDefault(true);
    buttons->addWidget(btnTrust);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnTrust, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    StyleForm(this);
}

bool AskTrustCertificate(const QString &accountName, const QString &server, const QString &summary, QWidget *parent)
{
    // Escape and the title bar's close button end in reject() too, so everything except btnTrust
    // yields false.
    TfmTrustCertificate dialog(accountName, server, summary, parent);
    return dialog.exec() == QDialog::Accepted;
}
