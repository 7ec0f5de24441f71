/*
 * Asks how one account archives its messages and stores the answer in that account. The
 * constructor turns the account's values into checked radio buttons, and aOkExecute turns the
 * buttons back into values and saves them. The button ids are the stored values, so both
 * directions depend on the order of the entries. ShowArchiveFolderDialog runs the dialog modally,
 * or skips it once the user has ticked cbNoOptionsChange and confirmed.
 */
#include "store/TfmDialogArchive9.h"

#include "core/AccountsFile.h"
#include "core/OnlineHelp.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Entry i gets id i, which for ORGDest is the number kept in ArchiveDest: new entries belong at
// the end, or saved accounts change their meaning. The group is a child of the box and goes with
// it.
QButtonGroup *radioGroup(QWidget *parent, QBoxLayout *layout, const char *name, const QString &caption,
                         const QStringList &entries)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    auto *inner = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name));
    for (int i = 0; i < entries.size(); ++i) {
        auto *radio = new QRadioButton(entries[i], box);
        inner->addWidget(radio);
        // The id is given explicitly because QButtonGroup would otherwise assign negative ones.
        group->addButton(radio, i);
    }
    layout->addWidget(box);
    return group;
}

} // namespace

TfmDialogArchive9::TfmDialogArchive9(int accountIndex, QWidget *owner) : QDialog(owner), m_account(accountIndex)
{
    setObjectName(QStringLiteral("TfmDialogArchive9"));
    setWindowTitle(QStringLiteral("Archivordner einrichten"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("Es ist kein Archivordner vorhanden. Stellen Sie die Optionen für den Archivordner dieses "
                                           "Kontos ein."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    ORGDest = radioGroup(this, layout, "ORGDest", QStringLiteral("Einstellung des Archivordners für dieses Konto"),
                         {QStringLiteral("Die Nachrichten auf dem Server in der Mailbox \"Archivordner\" speichern"),
                          QStringLiteral("Die Nachrichten lokal in den Ordner \"Archivordner\" speichern"),
                          QStringLiteral("Die Nachrichten lokal und auf dem Server archivieren")});
    ORGMove = radioGroup(this, layout, "ORGMove", QStringLiteral("Auswahl Nachrichten verschieben oder kopieren"),
                         {QStringLiteral("Nachrichten nach dem Archivieren aus dem Quellordner entfernen"),
                          QStringLiteral("Nachrichten nach dem Archivieren im Quellordner belassen")});
    cbNoOptionsChange = new QCheckBox(QStringLiteral("Optionen bis zum nächsten Programm-Start nicht mehr ändern"), this);
    cbNoOptionsChange->setObjectName(QStringLiteral("cbNoOptionsChange"));
    layout->addWidget(cbNoOptionsChange);
    auto *row = new QHBoxLayout;
    aOk = new QPushButton(QStringLiteral("OK"), this);
    aOk->setObjectName(QStringLiteral("aOk"));
    aOk->setDefault(true);
    aCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    aCancel->setObjectName(QStringLiteral("aCancel"));
    aHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    aHelp->setObjectName(QStringLiteral("aHelp"));
    row->addStretch();
    row->addWidget(aOk);
    row->addWidget(aCancel);
    row->addWidget(aHelp);
    layout->addLayout(row);
    connect(aOk, &QPushButton::clicked, this, &TfmDialogArchive9::aOkExecute);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(aHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(1030, this); });
    StyleForm(this);

    // The sign is tested before the cast, as -1 would become a huge size_t. An index outside the
    // list still opens the dialog, with the first entry of each group checked.
    const TKonto *account = accountIndex >= 0 && size_t(accountIndex) < Konten.size() ? &Konten[size_t(accountIndex)] : nullptr;
    const int dest = account ? account->ArchiveDest : 0;
    // For a value such as 5 button() would return null, so anything outside 0 to 2 selects entry
    // 0.
    ORGDest->button(dest >= 0 && dest <= 2 ? dest : 0)->setChecked(true);
    // The first entry means move: ArchiveMove true checks button 0, false checks button 1.
    ORGMove->button(!account || account->ArchiveMove ? 0 : 1)->setChecked(true);
}

void TfmDialogArchive9::aOkExecute()
{
    // Checked again because the list can change while the dialog is open; for the same reason the
    // index is kept and not a pointer. Without an account OK does nothing and the dialog stays.
    if (m_account < 0 || size_t(m_account) >= Konten.size())
        return;
    States.NoArchiveOptions9 = cbNoOptionsChange->isChecked();
    TKonto &account = Konten[size_t(m_account)];
    // checkedId is -1 when no button is checked, which is stored as 0.
    account.ArchiveDest = ORGDest->checkedId() < 0 ? 0 : ORGDest->checkedId();
    account.ArchiveMove = ORGMove->checkedId() == 0;
    // When saving fails the dialog stays open, so Accepted tells the caller that the options were
    // saved.
    if (SaveAccountXML(account))
        accept();
}

bool ShowArchiveFolderDialog(int accountIndex, QWidget *owner)
{
    // True without a dialog means the caller may go on with the options the account already has,
    // just as after OK; false is left for a cancelled dialog.
    if (States.NoArchiveOptions9)
        return true;
    TfmDialogArchive9 dialog(accountIndex, owner ? owner : QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}
