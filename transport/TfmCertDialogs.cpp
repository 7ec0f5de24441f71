/*
 * Shows the certificate of a mail account, imports a new one from a password-protected file, and
 * imports the public certificates of recipients. The property dialog opens the import dialog for
 * the same account index and reads the certificate information again when that closes. Both reach
 * the account through the global list Konten and store changed flags with SaveAccountXML(), while
 * the certificates themselves are handled by the SMIME functions. The dialog for public
 * certificates belongs to no account and changes none.
 */
#include "transport/TfmCertDialogs.h"

#include "core/AccountsFile.h"
#include "core/ServiceHook.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "transport/SharpLibrary.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives an empty text for an index outside Konten, which the callers take as "no account". The
// sign is tested before the cast, because -1 as size_t would be a huge number.
QString addressOf(int index)
{
    return index >= 0 && size_t(index) < Konten.size() ? Konten[size_t(index)].Address : QString();
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A file field with a "..." button that opens a file dialog with the given filter.
QLineEdit *fileField(QWidget *parent, QBoxLayout *layout, const QString &filter)
{
    layout->addWidget(new QLabel(QStringLiteral("Zertifikat-Datei"), parent));
    auto *row = new QHBoxLayout;
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edFile"));
    auto *browse = new QToolButton(parent);
    browse->setText(QStringLiteral("..."));
    row->addWidget(edit);
    row->addWidget(browse);
    layout->addLayout(row);
    // The lambda outlives this function, so it copies the edit pointer and the filter text; a
    // reference to the filter would dangle by the time of the click. With parent as context the
    // connection ends together with the dialog.
    QObject::connect(browse, &QToolButton::clicked, parent, [=] {
        const QString file = QFileDialog::getOpenFileName(parent, QString(), edit->text(), filter);
        // A cancelled file dialog returns an empty text, and the path entered before is then kept.
        if (!file.isEmpty())
            edit->setText(file);
    });
    return edit;
}

} // namespace

TfmCertProperty::TfmCertProperty(int accountIndex, QWidget *owner) : QDialog(owner), m_account(accountIndex)
{
    setObjectName(QStringLiteral("TfmCertProperty"));
    setWindowTitle(QStringLiteral("Zertifikat bearbeiten"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Zertifikat Info"), this));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    reInfo = new QTextEdit(this);
    reInfo->setObjectName(QStringLiteral("reInfo"));
    reInfo->setReadOnly(true);
    layout->addWidget(reInfo);
    cbSign = new QCheckBox(QStringLiteral("Ausgehende Nachrichten dieses Konto immer signieren"), this);
    cbSign->setObjectName(QStringLiteral("cbSign"));
    cbEncrypt = new QCheckBox(QStringLiteral("Ausgehende Nachrichten dieses Konto immer verschlüsseln"), this);
    cbEncrypt->setObjectName(QStringLiteral("cbEncrypt"));
    layout->addWidget(cbSign);
    layout->addWidget(cbEncrypt);
    auto *row = new QHBoxLayout;
    aImport = button(this, "aImport", QStringLiteral("Zertfikat importieren"));
    aOk = button(this, "aOk", QStringLiteral("&OK"));
    aCancel = button(this, "aCancel", QStringLiteral("Abbrechen"));
    row->addWidget(aImport);
    row->addStretch();
    row->addWidget(aOk);
    row->addWidget(aCancel);
    layout->addLayout(row);
    connect(aOk, &QPushButton::clicked, this, &TfmCertProperty::aOkExecute);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(aImport, &QPushButton::clicked, this, &TfmCertProperty::aImportExecute);
    StyleForm(this);
    // Comes last because it fills the label, the text field, the check boxes and the OK button,
    // which all have to exist by now.
    refresh();
}

// Brings the dialog in line with the certificate now present for the account's address.
// fromAccount also resets the two check boxes; after an import it is false, so that choices the
// user has made but not yet confirmed with OK survive.
void TfmCertProperty::refresh(bool fromAccount)
{
    const QString address = addressOf(m_account);
    Label1->setText(QStringLiteral("Geben Sie unter \"Zertifikat importieren\" die Zertfikats-Datei für die E-Mail-Adresse : %1 ein.  "
                                   "Die Dateiendung der Zertifikats-Datei ist üblicherweise (.pfx oder p12). Zusätzlich ist die "
                                   "Eingabe des Passworts erforderlich.")
                        .arg(address));
    const QString info = address.isEmpty() ? QString() : SMIMECertRawData(address);
    reInfo->setPlainText(info);
    // Signing and encrypting can only be confirmed while there is certificate information to show;
    // without an account the text is empty as well.
    aOk->setEnabled(!info.isEmpty());
    if (!fromAccount)
        return;
    // The account's own flags count only when it has a certificate. Otherwise signing is preset on
    // and encrypting off, and after a first import OK stores these presets unless the user changes
    // them.
    if (!info.isEmpty() && m_account >= 0 && size_t(m_account) < Konten.size()) {
        cbSign->setChecked(Konten[size_t(m_account)].PermanentSign);
        cbEncrypt->setChecked(Konten[size_t(m_account)].PermanentEncrypt);
    } else {
        cbSign->setChecked(true);
        cbEncrypt->setChecked(false);
    }
}

void TfmCertProperty::aOkExecute()
{
    // Repeats the conditions under which OK is enabled and checks the index before Konten is
    // accessed, so a direct call without a certificate or account changes nothing.
    if (reInfo->toPlainText().isEmpty() || m_account < 0 || size_t(m_account) >= Konten.size())
        return;
    TKonto &account = Konten[size_t(m_account)];
    account.PermanentSign = cbSign->isChecked();
    account.PermanentEncrypt = cbEncrypt->isChecked();
    // The flags are set in the list first, since it is this entry that is handed over for saving;
    // Cancel never gets here, so it leaves the account as it was.
    SaveAccountXML(account);
    accept();
}

void TfmCertProperty::aImportExecute()
{
    const QString address = addressOf(m_account);
    // Also for a certificate that is not (or no longer) valid: a new import replaces the key in use.
    if ((SMIMECertVerify(address, false) || SMIMEIsCertificate(address))
        && Services().messageBox(QStringLiteral("Für die Mailaddresse %1 existiert ein Konto. Wollen Sie trotzdem ein neues "
                                                "Zertfikat für die Adresse importieren?")
                                     .arg(address),
                                 MsgKind::Confirmation, MsgButtons(mbYes | mbNo), 0, this)
               != mrYes)
        return;
    TfmCertImport dialog(m_account, this);
    dialog.exec();
    // Runs however the import dialog was closed, because a certificate may have been imported even
    // when it was not accepted, for instance one for another address.
    refresh(false);
}

TfmCertImport::TfmCertImport(int accountIndex, QWidget *owner) : QDialog(owner), m_account(accountIndex)
{
    setObjectName(QStringLiteral("TfmCertImport"));
    setWindowTitle(QStringLiteral("Zertifikat importieren"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Geben Sie die Zertfikats-Datei für die E-Mail-Adresse : %1 ein. ").arg(addressOf(accountIndex)),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    edFile = fileField(this, layout, QStringLiteral("privater Informationsaustausch (*.pfx *.p12);;Alle Dateien (*)"));
    layout->addWidget(new QLabel(QStringLiteral("(Eintrag erforderlich)"), this));
    layout->addWidget(new QLabel(QStringLiteral("Privater Schlüssel"), this));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(edPassword);
    layout->addWidget(new QLabel(QStringLiteral("(Eintrag erforderlich)"), this));
    cbKlarText = new QCheckBox(QStringLiteral("Klartext anzeigen"), this);
    cbKlarText->setObjectName(QStringLiteral("cbKlarText"));
    layout->addWidget(cbKlarText);
    auto *row = new QHBoxLayout;
    aImport = button(this, "aImport", QStringLiteral("Importieren"));
    aClose = button(this, "aClose", QStringLiteral("Schliessen"));
    row->addStretch();
    row->addWidget(aImport);
    row->addWidget(aClose);
    layout->addLayout(row);
    // Changes only how the password is displayed; the text itself stays, so the import button
    // keeps its state.
    connect(cbKlarText, &QCheckBox::toggled, this,
            [this](bool plain) { edPassword->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password); });
    connect(edFile, &QLineEdit::textChanged, this, &TfmCertImport::updateActions);
    connect(edPassword, &QLineEdit::textChanged, this, &TfmCertImport::updateActions);
    connect(aImport, &QPushButton::clicked, this, &TfmCertImport::aImportExecute);
    connect(aClose, &QPushButton::clicked, this, &QDialog::reject);
    StyleForm(this);
    // Both fields start empty and have sent no textChanged yet, so the button has to be disabled
    // by hand.
    updateActions();
}

// Runs on each change of either field; the import needs both a file and a password, so an empty
// password is not accepted.
void TfmCertImport::updateActions()
{
    aImport->setEnabled(!edFile->text().isEmpty() && !edPassword->text().isEmpty());
}

// Imports the chosen file in three steps: ask if it would replace another address's certificate,
// import it, then compare the address it was imported for with the account's. Only a match marks
// the account and closes the dialog.
void TfmCertImport::aImportExecute()
{
    // Stands for the test of both fields, since updateActions() keeps the button's state in step
    // with them.
    if (!aImport->isEnabled())
        return;
    const QString address = addressOf(m_account);
    const QString password = edPassword->text();
    // A file made out for another address would replace that address's certificate: asked first, as the
    // certificate page asks for the account's own address.
    const QString inFile = SMIMECertFileAddress(edFile->text(), password);
    if (!address.isEmpty() && !inFile.isEmpty() && inFile.compare(address, Qt::CaseInsensitive) != 0
        && SMIMEIsCertificate(inFile)
        && Services().messageBox(QStringLiteral("Das Zertifikat der Datei ist für %1 ausgestellt, nicht für %2. Für die "
                                                "Mailaddresse %1 ist schon ein Zertifikat vorhanden; es würde ersetzt. "
                                                "Wollen Sie das Zertifikat trotzdem importieren?")
                                     .arg(inFile, address),
                                 MsgKind::Confirmation, MsgButtons(mbYes | mbNo), 0, this)
               != mrYes)
        return;
    const QString result = SMIMEImportCertificate(edFile->text(), password, QStringLiteral("Kann Zertifikat nicht importieren"));
    // Without an account address there is nothing to compare and no account to mark, so this ends
    // silently even if the import succeeded.
    if (address.isEmpty() || result.isEmpty())
        return; // the library showed why
    if (result.compare(address, Qt::CaseInsensitive) != 0) {
        Services().messageBox(QStringLiteral("Das Zertifikat wurde für %1 importiert. Es gehört nicht zur Adresse %2 dieses "
                                             "Kontos.")
                                  .arg(result, address),
                              MsgKind::Information, mbOK, 0, this);
        // The certificate stays imported, but the account is not marked and the dialog stays open,
        // so that another file can be chosen.
        return;
    }
    // Also disables the import button, because clearing the field triggers updateActions().
    edPassword->clear();
    Services().messageBox(QStringLiteral("Zertifikat für %1 erfolgreich importiert").arg(address), MsgKind::Information,
                          mbOK, 0, this);
    // The address is not empty here, so m_account was a valid index when addressOf() read it; the
    // list must not shrink while the message boxes are open.
    TKonto &account = Konten[size_t(m_account)];
    account.OwnCertImported = true;
    SaveAccountXML(account);
    accept();
}

TfmCertImportPublic::TfmCertImportPublic(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmCertImportPublic"));
    setWindowTitle(QStringLiteral("Zertifikat importieren"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Geben Sie die Zertfikats-Datei (öffentlicher Schlüssel) des E-Mail-Empfängers ein:"), this));
    edFile = fileField(this, layout, QStringLiteral("Sicherheitszertifikat (*.cer *.crt);;Alle Dateien (*)"));
    auto *row = new QHBoxLayout;
    aImport = button(this, "aImport", QStringLiteral("Importieren"));
    aClose = button(this, "aClose", QStringLiteral("Schliessen"));
    row->addStretch();
    row->addWidget(aImport);
    row->addWidget(aClose);
    layout->addLayout(row);
    // No password is involved here, so the file name alone decides whether the import is possible.
    connect(edFile, &QLineEdit::textChanged, this, [this](const QString &text) { aImport->setEnabled(!text.isEmpty()); });
    connect(aImport, &QPushButton::clicked, this, &TfmCertImportPublic::aImportExecute);
    connect(aClose, &QPushButton::clicked, this, &QDialog::reject);
    StyleForm(this);
    // The field starts empty without sending textChanged, so the first state is set here.
    aImport->setEnabled(false);
}

void TfmCertImportPublic::aImportExecute()
{
    // The dialog is not closed afterwards, so further recipients' files can be imported one after
    // the other.
    if (!edFile->text().isEmpty())
        SMIMECertImportPublic(edFile->text(), QStringLiteral("Kann Zertifikats-Datei (öffentlicher Schlüssel) nicht importieren"));
}
