/*
 * Builds the dialog in code and prefills its input when the clipboard holds an IP address. Start
 * hands the input to ResolveIpOrName and shows the returned text in the read-only result field;
 * the call runs in the click handler, so the dialog does not react until it returns.
 */
#include "XEDialogResolveIpOrName.h"

#include "transport/OnlineState.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmXEDialogResolveIpOrName::TfmXEDialogResolveIpOrName(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmXEDialogResolveIpOrName"));
    setWindowTitle(QStringLiteral("IP oder Adresse auflösen"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Geben Sie die Adresse oder IP ein:"), this));
    eInput = new QLineEdit(this);
    eInput->setObjectName(QStringLiteral("eInput"));
    layout->addWidget(eInput);
    layout->addWidget(new QLabel(QStringLiteral("Ergebnis"), this));
    eResult = new QLineEdit(this);
    eResult->setObjectName(QStringLiteral("eResult"));
    eResult->setReadOnly(true);
    layout->addWidget(eResult);
    auto *buttons = new QDialogButtonBox(this);
    // ActionRole leaves the dialog open for further lookups; RejectRole below raises rejected(),
    // which closes it.
    QPushButton *bStart = buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::ActionRole);
    bStart->setObjectName(QStringLiteral("bStart"));
    QPushButton *bClose = buttons->addButton(QStringLiteral("Schließen"), QDialogButtonBox::RejectRole);
    bClose->setObjectName(QStringLiteral("bClose"));
    layout->addWidget(buttons);
    connect(bStart, &QPushButton::clicked, this, &TfmXEDialogResolveIpOrName::start);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The viewer's "DNS-Abfrage" copies a selected address to the clipboard before opening us.
    const QString clip = QApplication::clipboard()->text().trimmed();
    // QHostAddress parses literal addresses without a lookup, so a host name or other clipboard
    // text leaves the input empty.
    if (!QHostAddress(clip).isNull())
        eInput->setText(clip);
}

void TfmXEDialogResolveIpOrName::start()
{
    eResult->clear();
    // Override cursors stack, so each one set needs its restore; a return in between would leave
    // the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    eResult->setText(ResolveIpOrName(eInput->text()));
    QApplication::restoreOverrideCursor();
}
