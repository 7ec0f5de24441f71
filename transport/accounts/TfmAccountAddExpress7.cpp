/*
 * Two dialogs create a mail account from little more than a name, an address and a password. Check
 * validates the entries and looks up the domain, if need be through the provider list, and copies
 * the global StandardProvider into m_provider. showSettings then fills the server panel from
 * m_provider and m_imap. record reads the widgets back into a TKonto for both Test and Take, so
 * the connection test works on the same values that are saved. Test and Take sit on a panel that
 * stays hidden until a Check has succeeded, because both rely on m_provider.
 */
#include "transport/accounts/TfmAccountAddExpress7.h"

#include "core/AccountTable.h"
#include "core/TextHtml.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "transport/accounts/AccountRecords.h"
#include "transport/accounts/ExpressAccount.h"
#include "transport/accounts/TfmAccountCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The parent owns the new widget, so nothing is deleted by hand; box and button work the same way.
QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox *box(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The pattern also accepts the empty text, so a port can be cleared while typing. The validator is
// a child of the field and goes with it.
void digitsOnly(QLineEdit *e)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), e));
}

} // namespace

// ---------------------------------------------------------------------------------------------------

TfmXESettingsAccountProviderList::TfmXESettingsAccountProviderList(const QString &domain, QWidget *parent)
    : QDialog(parent), m_domain(domain)
{
    setObjectName(QStringLiteral("fmXESettingsAccountProviderList"));
    setWindowTitle(QStringLiteral("Liste von Providern mit eigener Domainvergabe"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Die Domain %1 gehört zu keinem der bekannten Mail-Provider (wie GMX, WEB.DE oder "
                                            "Gmail).\nKreuzen Sie den Hosting-Provider an, der den Mailserver Ihrer Domain "
                                            "betreibt; seine Einstellungen werden übernommen.\nFehlt Ihr Provider, wählen Sie "
                                            "eine der Standardeinstellungen.")
                                 .arg(domain),
                             this);
    label->setObjectName(QStringLiteral("lExplanation"));
    label->setWordWrap(true);
    layout->addWidget(label);
    clbProvider = new QListWidget(this);
    clbProvider->setObjectName(QStringLiteral("clbProvider"));
    QStringList names;
    // take() searches the same "domain" kind by the caption of the row, so the captions must stay
    // exactly as they are listed here.
    ListProviders(QStringLiteral("domain"), names);
    for (const QString &n : std::as_const(names)) {
        auto *item = new QListWidgetItem(n, clbProvider);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Without an explicit check state Qt draws no check box at all. The rows are filled before
        // itemChanged is connected, so the handler does not run during filling.
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(clbProvider, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = button(this, "btnOK", QStringLiteral("Übernehmen"));
    btnCancel = button(this, "btnCancel", QStringLiteral("Abbrechen"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The handler below runs only when an item changes, so the initial state has to be set by
    // hand.
    btnOK->setEnabled(false);
    // The whole list is counted again on each change: with two rows ticked, unticking one leaves
    // the button enabled, unticking the second disables it.
    connect(clbProvider, &QListWidget::itemChanged, this, [this] {
        bool any = false;
        for (int i = 0; i < clbProvider->count(); ++i)
            any = any || clbProvider->item(i)->checkState() == Qt::Checked;
        btnOK->setEnabled(any);
    });
    connect(btnOK, &QPushButton::clicked, this, &TfmXESettingsAccountProviderList::take);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 420);
    StyleForm(this);
}

// The first ticked row from the top decides: with rows 2 and 5 ticked, only row 2 is looked up.
// The dialog is accepted only when that lookup succeeds, so Accepted tells the caller that
// StandardProvider can be read.
void TfmXESettingsAccountProviderList::take()
{
    for (int i = 0; i < clbProvider->count(); ++i) {
        if (clbProvider->item(i)->checkState() != Qt::Checked)
            continue;
        if (FindProviderByDomain(QStringLiteral("domain"), clbProvider->item(i)->text(), m_domain))
            accept();
        return;
    }
}

// ---------------------------------------------------------------------------------------------------

TfmAccountAddExpress7::TfmAccountAddExpress7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAccountAddExpress7"));
    setWindowTitle(QStringLiteral("Konto einrichten (Express-Methode)"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto *form = new QFormLayout(top);
    eAccountName = edit(top, "eAccountName");
    eCreateSignOn = edit(top, "eCreateSignOn");
    eCreateAddress = edit(top, "eCreateAddress");
    eCreatePassword = edit(top, "eCreatePassword");
    eCreatePassword->setEchoMode(QLineEdit::Password);
    cbShowPassword = box(top, "cbShowPassword", QStringLiteral("Im Klartext anzeigen"));
    cbStandard = box(top, "cbStandard", QStringLiteral("Als Standardkonto festlegen"));
    form->addRow(QStringLiteral("Interner Kontoname *"), eAccountName);
    form->addRow(QStringLiteral("Ihr Name (empfohlen)"), eCreateSignOn);
    form->addRow(QStringLiteral("E-Mail-Adresse *"), eCreateAddress);
    form->addRow(QStringLiteral("Passwort (empfohlen)"), eCreatePassword);
    form->addRow(QString(), cbShowPassword);
    form->addRow(QString(), cbStandard);
    layout->addWidget(top);
    // Key presses for the account name pass through eventFilter before the field sees them.
    eAccountName->installEventFilter(this);
    connect(cbShowPassword, &QCheckBox::toggled, this,
            [this](bool on) { eCreatePassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });

    auto *checkRow = new QHBoxLayout;
    checkRow->addStretch();
    btnCheck = button(this, "btnCheck", QStringLiteral("Überprüfen"));
    btnCancel = button(this, "btnCancel", QStringLiteral("Abbrechen"));
    checkRow->addWidget(btnCheck);
    checkRow->addWidget(btnCancel);
    layout->addLayout(checkRow);

    pnlServer = new QWidget(this);
    pnlServer->setObjectName(QStringLiteral("pnlServer"));
    auto *grid = new QGridLayout(pnlServer);
    cbDoAuth = box(pnlServer, "cbDoAuth", QStringLiteral("SMTP-Server erfordert Authentifizierung"));
    cbDoIMAP = box(pnlServer, "cbDoIMAP", QStringLiteral("IMAP anstatt POP3 als Eingangsserver"));
    lServerOut = new QLabel(QStringLiteral("Ausgangsserver(SMTP)"), pnlServer);
    lServerIn = new QLabel(QStringLiteral("Eingangsserver(POP3)"), pnlServer);
    eServerOut = edit(pnlServer, "eServerOut");
    eServerOutPort = new TDigitsEdit(5, pnlServer);
    eServerOutPort->setObjectName(QStringLiteral("eServerOutPort"));
    eServerIn = edit(pnlServer, "eServerIn");
    eServerInPort = new TDigitsEdit(5, pnlServer);
    eServerInPort->setObjectName(QStringLiteral("eServerInPort"));
    digitsOnly(eServerOutPort);
    digitsOnly(eServerInPort);
    cbSSL = box(pnlServer, "cbSSL", QStringLiteral("Verschlüsselte Verbindung"));
    btnTest = button(pnlServer, "btnTest", QStringLiteral("Verbindung testen"));
    btnTake = button(pnlServer, "btnTake", QStringLiteral("Übernehmen"));
    grid->addWidget(cbDoAuth, 0, 0, 1, 3);
    grid->addWidget(cbDoIMAP, 1, 0, 1, 3);
    grid->addWidget(lServerOut, 2, 0);
    grid->addWidget(eServerOut, 2, 1);
    grid->addWidget(eServerOutPort, 2, 2);
    grid->addWidget(lServerIn, 3, 0);
    grid->addWidget(eServerIn, 3, 1);
    grid->addWidget(eServerInPort, 3, 2);
    grid->addWidget(cbSSL, 4, 0, 1, 3);
    auto *serverButtons = new QHBoxLayout;
    serverButtons->addStretch();
    serverButtons->addWidget(btnTest);
    serverButtons->addWidget(btnTake);
    grid->addLayout(serverButtons, 5, 0, 1, 3);
    layout->addWidget(pnlServer);

    pnlUsername = new QWidget(this);
    pnlUsername->setObjectName(QStringLiteral("pnlUsername"));
    auto *userLayout = new QFormLayout(pnlUsername);
    eCreateUsername = edit(pnlUsername, "eCreateUsername");
    auto *userHint = new QLabel(QStringLiteral("Normalerweise wird die Mailadresse als Benutzername bei der Anmeldung an das "
                                               "Mailkonto verwendet.  Werden bei diesem Konto andere  Benutzernamen erwartet, "
                                               "so tragen Sie diesen hier ein."),
                                pnlUsername);
    userHint->setWordWrap(true);
    userLayout->addRow(userHint);
    userLayout->addRow(QStringLiteral("Benutzername *"), eCreateUsername);
    layout->addWidget(pnlUsername);
    layout->addStretch();
    // Both panels stay hidden until showSettings has a provider to show, which keeps Test and Take
    // out of reach before a successful Check.
    pnlServer->hide();
    pnlUsername->hide();

    // textChanged does not fire for the empty field at the start, so the button is disabled here.
    // Later an address of blanks alone counts as empty, just as Check trims it.
    btnCheck->setEnabled(false);
    connect(eCreateAddress, &QLineEdit::textChanged, this, [this](const QString &t) { btnCheck->setEnabled(!t.trimmed().isEmpty()); });
    connect(btnCheck, &QPushButton::clicked, this, &TfmAccountAddExpress7::Check);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnTest, &QPushButton::clicked, this, &TfmAccountAddExpress7::Test);
    connect(btnTake, &QPushButton::clicked, this, &TfmAccountAddExpress7::Take);
    // showSettings sets this box itself, and m_filling keeps that from calling it a second time. A
    // click by the user goes through the whole of showSettings, so hosts, ports and the other
    // boxes return to the provider's values for the chosen protocol.
    connect(cbDoIMAP, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        m_imap = on;
        showSettings();
    });
    // Only the four server fields are refreshed. Calling showSettings here would set the box back
    // to SSLOffered and undo the click that led here.
    connect(cbSSL, &QCheckBox::toggled, this, [this] {
        if (m_filling)
            return;
        const TExpressServers s = ExpressServers(m_provider, m_imap, cbSSL->isChecked());
        eServerOut->setText(s.outHost);
        eServerOutPort->setText(s.outPort);
        eServerIn->setText(s.inHost);
        eServerInPort->setText(s.inPort);
    });
    resize(520, 330);
    StyleForm(this);
}

// A digit cannot be typed into the account name: names never start with one, and keeping them out
// altogether is what the window has always done.
bool TfmAccountAddExpress7::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eAccountName && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrow and modifier keys carry no text, so the length is tested before at(0) is read.
        // Returning true consumes the event and the field never receives the digit.
        if (key->text().size() == 1 && key->text().at(0).isDigit()) {
            QApplication::beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The checks run in a fixed order: domain, account name, address format, password, duplicate
// address, provider. Each one that fails returns with both panels hidden; only a provider that was
// found leads to showSettings. The user may override the format warning and the missing password,
// but not the others.
void TfmAccountAddExpress7::Check()
{
    // After an earlier successful Check the panels show the servers of the previous address.
    // Hiding them first keeps Take from using those if this run stops early.
    pnlServer->hide();
    pnlUsername->hide();
    // The derived name is filled in before the KontoIndex test, so it is checked for duplicates
    // like a typed one. It stays in the field if a later check fails.
    if (eAccountName->text().trimmed().isEmpty())
        eAccountName->setText(AddressUserName(eCreateAddress->text().trimmed()));
    const QString cannot = QStringLiteral("Kann Domainnamen aus Mailadresse nicht identifizieren.\nWechseln Sie zur "
                                          "Standardeinrichtung eines Kontos.");
    if (AddressDomain(eCreateAddress->text().trimmed()).isEmpty()) {
        NkDlg::Msg(cannot, MsgDlgType::Error, mbOK, 0, this);
        return;
    }
    if (KontoIndex(eAccountName->text()) >= 0) {
        NkDlg::Msg(QStringLiteral("Dieser Kontoname %1 existiert schon.\nWählen Sie einen anderen Namen.").arg(eAccountName->text()),
                   MsgDlgType::Error, mbOK, 0, this);
        eAccountName->setFocus();
        return;
    }
    // The question appears only when the format looks wrong. Answering no goes on with the address
    // as it is.
    if (IsInvalidMailAddress(eCreateAddress->text().trimmed())
        && NkDlg::Msg(QStringLiteral("Adressformat ist vermutlich falsch.\nBeispiel: Hans Muster <hans.muster@beispiel.de>\n"
                                     "Wollen Sie den Eintrag korrigieren?"),
                      MsgDlgType::Warning, mbYesNo, 0, this)
               == mrYes) {
        eCreateAddress->setFocus();
        return;
    }
    if (eCreatePassword->text().isEmpty()) {
        // The file is enciphered only with a master password; without one the text promises nothing.
        const QString stored = MasterPassword.isEmpty() ? QString() : QStringLiteral(" Es wird verschlüsselt abgespeichert.");
        // Yes returns to the password field, while no continues with an empty password, which the
        // account may have.
        if (NkDlg::Msg(QStringLiteral("Sie haben das Passwort nicht eingegeben.\nWir empfehlen Ihnen das Passwort einzugeben.%1\n "
                                      "Wenn Sie das Passwort nicht eingeben, wird bei jeder Verbindung zu ihrem Mailserver\nnach "
                                      "dem Password gefragt. Wollen Sie das Passwort jetzt eingeben?")
                           .arg(stored),
                       MsgDlgType::Information, mbYesNo, 0, this)
            == mrYes) {
            eCreatePassword->setFocus();
            return;
        }
    }
    // The entry is kept as typed because the sender name is taken from it, while the field itself
    // is overwritten with the stripped address. Everything below works on the stripped form.
    const QString typed = eCreateAddress->text().trimmed();
    if (eCreateSignOn->text().trimmed().isEmpty())
        eCreateSignOn->setText(AddressNamePart(typed));
    eCreateAddress->setText(StripAngleBrackets(typed).trimmed());
    const QString address = eCreateAddress->text();
    for (const TKonto &k : Konten) {
        if (k.Address.compare(address, Qt::CaseInsensitive) == 0) {
            NkDlg::Msg(QStringLiteral("Sie haben für diese Mailadresse: %1\n schon ein Konto unter dem Kontennamen: %2 erstellt.\n"
                                      "Beenden Sie das Express-Setup und ändern Sie\ndas Konto mit dem Befehl bearbeiten.")
                           .arg(address, k.AccountName),
                       MsgDlgType::Error, mbOK, 0, this);
            return;
        }
    }
    // The first domain test saw the entry as typed; the address has been stripped since, so the
    // domain is derived again.
    const QString domain = AddressDomain(address);
    if (domain.isEmpty()) {
        NkDlg::Msg(cannot, MsgDlgType::Error, mbOK, 0, this);
        return;
    }
    // The hit is read from the global StandardProvider and copied at once, so a later lookup
    // elsewhere cannot change the settings of this dialog.
    if (FindProviderByDomain(QStringLiteral("item"), domain, QString())) {
        m_provider = StandardProvider;
        // IMAP is preselected wherever the provider offers it; the user can still switch in the
        // panel.
        m_imap = m_provider.IMAPOffered;
        showSettings();
        return;
    }
    // The second attempt needs the provider file, since the list is made from it. If the file is
    // absent or the list is cancelled, control falls through to the final message and no panel is
    // shown.
    if (QFileInfo::exists(GetProviderFileName())) {
        TfmXESettingsAccountProviderList list(domain, this);
        if (list.exec() == QDialog::Accepted) {
            m_provider = StandardProvider;
            m_imap = m_provider.IMAPOffered;
            showSettings();
            return;
        }
    }
    NkDlg::Msg(QStringLiteral("Für die Domain %1 liegen keine Stammdaten vor.\nSie können das Konto nicht mit der Expressmethode "
                              "erstellen.\nTragen Sie das neue Konto mit der Standardsetupmethode ein.")
                   .arg(domain),
               MsgDlgType::Error, mbOK, 0, this);
}

// Shows m_provider and m_imap in the widgets. It runs after a successful Check and again whenever
// the user switches between POP3 and IMAP, so whatever it sets replaces earlier edits.
void TfmAccountAddExpress7::showSettings()
{
    // The setChecked calls below fire toggled; while this flag is set, the handlers of cbDoIMAP
    // and cbSSL return at once.
    m_filling = true;
    btnTake->setEnabled(false);
    const TStandardProvider &p = m_provider;
    const bool ssl = p.SSLOffered;
    cbDoIMAP->setChecked(m_imap);
    // The choice is open only if the provider has an IMAP host in at least one of the two fields;
    // otherwise the box stays fixed at m_imap.
    cbDoIMAP->setEnabled(!p.sIMAP.isEmpty() || !p.IMAP.isEmpty());
    cbSSL->setChecked(ssl);
    cbSSL->setEnabled(!p.OnlySSL);
    cbDoAuth->setChecked(p.Auth);
    // The box is ticked only while no account carries the standard mark: with an empty account
    // list it is on, with one marked account it is off.
    bool standardTaken = false;
    for (const TKonto &k : Konten)
        standardTaken = standardTaken || k.Standard;
    cbStandard->setChecked(!standardTaken);
    lServerIn->setText(m_imap ? QStringLiteral("Eingangsserver(IMAP)") : QStringLiteral("Eingangsserver(POP3)"));
    const TExpressServers s = ExpressServers(p, m_imap, ssl);
    eServerOut->setText(s.outHost);
    eServerOutPort->setText(s.outPort);
    eServerIn->setText(s.inHost);
    eServerInPort->setText(s.inPort);
    // Servers of a provider found by its mail domain are fixed. Those taken through the provider
    // list can be edited.
    for (QLineEdit *e : {eServerOut, eServerOutPort, eServerIn, eServerInPort})
        e->setReadOnly(!p.FoundAsDomain);
    const QString user = ExpressUsername(p, eCreateAddress->text());
    // With Other set, a name the user has already typed survives a switch of protocol. Otherwise
    // the derived name goes into the hidden field, from which record() still reads it.
    eCreateUsername->setText(p.Other ? eCreateUsername->text() : user);
    pnlServer->show();
    pnlUsername->setVisible(p.Other);
    m_filling = false;
    btnTake->setEnabled(true);
    // Hidden widgets do not count in the layout, so the size is adjusted after both panels have
    // their final visibility.
    adjustSize();
    // The message is modal and therefore comes last, when the form behind it is completely filled.
    if (p.Other) {
        NkDlg::Msg(QStringLiteral("Dieser Mailserver erfordert einen separaten Benutzernamen.\nGeben Sie den Benutzernamen ein."),
                   MsgDlgType::Information, mbOK, 0, this);
        eCreateUsername->setFocus();
    }
}

// Builds the account from what the widgets show now, so edits made after showSettings count. It
// changes nothing in the dialog, and Test and Take can call it any number of times.
TKonto TfmAccountAddExpress7::record() const
{
    TExpressInput in;
    in.accountName = eAccountName->text().trimmed();
    in.signOn = eCreateSignOn->text();
    in.address = eCreateAddress->text().trimmed();
    // The password is taken untrimmed, because blanks may belong to it.
    in.password = eCreatePassword->text();
    in.username = eCreateUsername->text().trimmed();
    in.standard = cbStandard->isChecked();
    in.imap = cbDoIMAP->isChecked();
    in.ssl = cbSSL->isChecked();
    // The order matters: outgoing host and port first, then incoming host and port.
    in.servers = {eServerOut->text(), eServerOutPort->text(), eServerIn->text(), eServerInPort->text()};
    TKonto k = BuildExpressRecord(m_provider, in);
    // This comes after BuildExpressRecord so that the user's tick has the last word over the
    // provider's setting.
    k.DoAuth = cbDoAuth->isChecked();
    k.TrustedCertificates = m_trusted;
    // A TLS mode found by a test applies only to the server it was found on. Tested on "imap
    // mail.beispiel.de:993" and then changed to port 143, the keys differ and the mode from
    // BuildExpressRecord stays; back on 993 the found mode applies again.
    if (!m_foundIn.isEmpty() && m_foundInServer == incomingServer(k))
        k.TLSModeIn = m_foundIn;
    if (!m_foundSmtp.isEmpty() && m_foundSmtpServer == smtpServer(k))
        k.TLSModeSMTP = m_foundSmtp;
    return k;
}

// Makes the key under which Test stores a found mode and record() looks for it. The leading kind
// keeps POP3 and IMAP on the same host and port apart.
QString TfmAccountAddExpress7::incomingServer(const TKonto &k)
{
    return k.ServerType == 1 ? QStringLiteral("imap ") + k.HostIMAP + u':' + k.HostIMAPPort
                             : QStringLiteral("pop3 ") + k.HostPop3 + u':' + k.HostPop3Port;
}

// Outgoing mail knows just one protocol here, so host and port are enough for the key.
QString TfmAccountAddExpress7::smtpServer(const TKonto &k)
{
    return k.HostSMTP + u':' + k.HostSMTPPort;
}

// The record is built once, so the keys stored below name exactly the servers that were tested. If
// the user declines the test, the result is empty and nothing here changes.
void TfmAccountAddExpress7::Test()
{
    const TKonto k = record();
    TAccountCheckResult result;
    ShowAccountCheck(AccountCheckParamsOf(k), this, &result);
    // Fingerprints are merged whether or not the test passed, since the user's consent to a
    // certificate does not depend on the outcome.
    for (const QString &fingerprint : std::as_const(result.trusted))
        m_trusted = WithTrustedFingerprint(m_trusted, fingerprint);
    // What the servers were found to speak is what the account keeps.
    if (result.incomingPassed && !result.incomingTlsMode.isEmpty()) {
        // Mode and key are always set as a pair. A test that fails leaves the pair of an earlier
        // success in place.
        m_foundIn = result.incomingTlsMode;
        m_foundInServer = incomingServer(k);
    }
    // Each direction counts on its own: the SMTP mode is kept even if the incoming server failed.
    if (result.smtpPassed && !result.smtpTlsMode.isEmpty()) {
        m_foundSmtp = result.smtpTlsMode;
        m_foundSmtpServer = smtpServer(k);
    }
    raise();
    activateWindow();
}

void TfmAccountAddExpress7::Take()
{
    // The message in showSettings is only a reminder, so the missing name is refused here.
    if (m_provider.Other && eCreateUsername->text().trimmed().isEmpty()) {
        NkDlg::Msg(QStringLiteral("Dieser Mailserver erfordert einen separaten Benutzernamen.\nGeben Sie den Benutzernamen ein."),
                   MsgDlgType::Information, mbOK, 0, this);
        eCreateUsername->setFocus();
        return;
    }
    TKonto k = record();
    const QString problem = AccountNameProblem(k.AccountName);
    if (!problem.isEmpty()) {
        // The beep depends on how the message text begins, so rewording it in AccountNameProblem
        // changes this behaviour.
        if (problem.startsWith(QLatin1String("KontoName")))
            QApplication::beep();
        NkDlg::Msg(problem, MsgDlgType::Error, mbOK, 0, this);
        eAccountName->setFocus();
        return;
    }
    // The old marks are cleared before the new account is added, so that two accounts never carry
    // the mark. It has to follow the checks above, because their early returns do not restore the
    // marks.
    if (k.Standard)
        ClearStandardKonto();
    QString error;
    if (!AddAccount(k, &error)) {
        LoadAccountsXML(); // the standard marks as they were
        NkDlg::Msg(error, MsgDlgType::Error, mbOK, 0, this);
        return;
    }
    // Set only after a successful write, so accountName() stays empty when the dialog is
    // cancelled. The name comes from the record and is therefore trimmed.
    m_savedName = k.AccountName;
    accept();
}
