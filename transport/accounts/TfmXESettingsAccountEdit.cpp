/*
 * Sets up and edits a mail account through two dialogs that share the record type TKonto. The main
 * dialog leads a new account from its entry page through server detection to the server page,
 * while an existing account, handed over by SetAccount, opens on the server page at once.
 * Detection runs as a job that reports back through a channel, and its findings go into the form
 * fields, the capability lists and a per-server memory of TLS modes. The fields and the record
 * m_account are kept in step by formToRecord and recordToForm, and the account table is written
 * only in Finish.
 */
#include "transport/accounts/TfmXESettingsAccountEdit.h"

#include "core/AccountTable.h"
#include "core/AccountsFile.h"
#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "transport/MailClient.h"
#include "transport/OnlineState.h"
#include "transport/ProtocolLog.h"
#include "transport/accounts/AccountRecords.h"
#include "transport/accounts/TfmAccountCheck.h"
#include "transport/accounts/TfmTrustCertificate.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The values are indexes into pcPages, so the constructor has to add its three pages in just this
// order. validate also takes such a value, to know which page to bring up for a faulty field.
enum Page { EntryPage = 0, ProgressPage = 1, ServerPage = 2 };

QLineEdit *edit(QWidget *parent, const char *name, bool password = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// The pattern accepts an empty text on purpose: an empty port means "not given yet", which prefill
// answers with a default and which keeps the test mail button off as long as both incoming ports
// are empty.
QLineEdit *portEdit(QWidget *parent, const char *name)
{
    auto *e = new TDigitsEdit(5, parent);
    e->setObjectName(QLatin1String(name));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), e));
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QCheckBox *box(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The table is indexed by the kind's number, in the order IMAP 0, POP3 1, SMTP 2, which the button
// arrays, m_found and the provider lookups follow too. Changing the order of the kinds would mix
// up all of these at once.
QString defaultPort(TServerKind kind)
{
    static const char *const ports[] = {"143", "110", "25"};
    return QString::fromLatin1(ports[int(kind)]);
}

// Looks at the account table, not at the record being edited. With an empty table it returns
// false, so the first account created is offered and saved as the standard one.
bool anyStandard()
{
    for (const TKonto &k : Konten)
        if (k.Standard)
            return true;
    return false;
}

// The bold, larger font is meant for the title, but child widgets inherit it. The main dialog
// therefore gives the contents of its groups the plain font again once they are filled.
QGroupBox *group(QWidget *parent, const QString &title)
{
    auto *g = new QGroupBox(title, parent);
    QFont f = g->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + 1);
    g->setFont(f);
    return g;
}

} // namespace

// ---------------------------------------------------------------------------------------------------

TfmXESettingsAccountEditAdvanced::TfmXESettingsAccountEditAdvanced(const TKonto &account, QWidget *parent)
    : QDialog(parent), m_account(account)
{
    // The dialog works on its own copy of the record. Nothing reaches the caller until it asks
    // account() for the result after OK, so "Abbrechen" needs no undoing.
    setObjectName(QStringLiteral("fmXESettingsAccountEditAdvanced"));
    setWindowTitle(QStringLiteral("Erweiterte Einstellungen"));
    const bool imap = account.ServerType == 1;
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    lbPages = new QListWidget(this);
    lbPages->setObjectName(QStringLiteral("lbPages"));
    lbPages->addItems({QStringLiteral("Allgemein"), QStringLiteral("Postausgang"), QStringLiteral("Posteingang")});
    pages = new QStackedWidget(this);
    row->addWidget(lbPages);
    row->addWidget(pages, 1);
    layout->addLayout(row, 1);

    auto *general = new QWidget(pages);
    auto *g = new QFormLayout(general);
    eAccountName = edit(general, "eAccountName");
    eSignOn = edit(general, "eSignOn");
    cbLeaveOnServer = box(general, "cbLeaveOnServer", QStringLiteral("Nachrichten auf dem Server belassen"));
    cbAPOP = box(general, "cbAPOP", QStringLiteral("Dieses Mailkonto unterstützt sicheres Login (APOP)"));
    cbProtocol = box(general, "cbProtocol", QStringLiteral("Protokoll aktivieren"));
    cbStandard = box(general, "cbStandard", QStringLiteral("als Standardkonto festlegen"));
    g->addRow(QStringLiteral("Kontoname: "), eAccountName);
    g->addRow(QStringLiteral("Antwortadresse (0ptional) :"), eSignOn);
    for (QCheckBox *b : {cbLeaveOnServer, cbAPOP, cbProtocol, cbStandard})
        g->addRow(b);
    // Leaving mail on the server is a choice for POP3 only. The box is hidden for IMAP but still
    // exists and may still be checked, so account() forces the value to false there instead of
    // relying on the box.
    cbLeaveOnServer->setVisible(!imap);
    pages->addWidget(general);

    auto *out = new QWidget(pages);
    auto *o = new QFormLayout(out);
    eSMTP = edit(out, "eSMTP");
    eSMTPPort = portEdit(out, "eSMTPPort");
    cbDoAuth = box(out, "cbDoAuth", QStringLiteral("SMTP-Server erfordert Authentifizierung"));
    cbTlsSmtp = box(out, "cbTlsSmtp", QStringLiteral("(SMTP) Wenn möglich mit TLS/SSL verbinden"));
    cbAuthOther = box(out, "cbAuthOther", QStringLiteral("Anmeldung mit:"));
    auto *same = new QLabel(QStringLiteral("wie Posteingangsserver"), out);
    eAuthUser = edit(out, "eAuthUser");
    eAuthPassword = edit(out, "eAuthPassword", true);
    auto *showAuth = box(out, "cbShowAuthPassword", QStringLiteral("Klartext anzeigen"));
    o->addRow(QStringLiteral("Postausgang (SMTP):"), eSMTP);
    o->addRow(QStringLiteral("Port: "), eSMTPPort);
    o->addRow(cbDoAuth);
    o->addRow(cbTlsSmtp);
    o->addRow(cbAuthOther, same);
    o->addRow(QStringLiteral("Benutzername: "), eAuthUser);
    o->addRow(QStringLiteral("Kennwort:"), eAuthPassword);
    o->addRow(showAuth);
    pages->addWidget(out);
    connect(showAuth, &QCheckBox::toggled, this, [this](bool on) { eAuthPassword->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });

    auto *in = new QWidget(pages);
    auto *i = new QFormLayout(in);
    cbTlsIn = box(in, "cbTlsIn", QStringLiteral("Sichere Verbindung (SSL) verwenden"));
    eInHost = edit(in, "eInHost");
    eInPort = portEdit(in, "eInPort");
    cbIdle = box(in, "cbIdle", QStringLiteral("IDLE-Befehl verwenden falls vorhanden"));
    i->addRow(cbTlsIn);
    i->addRow(imap ? QStringLiteral("Posteingang (IMAP):") : QStringLiteral("Posteingang (POP3):"), eInHost);
    i->addRow(QStringLiteral("Port: "), eInPort);
    i->addRow(cbIdle);
    cbIdle->setVisible(imap);
    pages->addWidget(in);
    // The row number is used directly as page index, so the names in lbPages must stand in the
    // order in which the pages are added: general, outgoing, incoming.
    connect(lbPages, &QListWidget::currentRowChanged, pages, &QStackedWidget::setCurrentIndex);
    lbPages->setCurrentRow(0);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = button(this, "btnOK", QStringLiteral("OK"));
    auto *cancel = button(this, "btnCancel", QStringLiteral("Abbrechen"));
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    eAccountName->setText(account.AccountName);
    eSignOn->setText(account.SignOn);
    cbLeaveOnServer->setChecked(account.LeaveOnServer);
    cbAPOP->setChecked(account.DoAPOP);
    cbProtocol->setChecked(account.DoProtocol);
    // The box is also preset when no account in the table is the standard one. With two accounts
    // and neither marked, it is checked here although the record's own mark is false.
    cbStandard->setChecked(account.Standard || !anyStandard());
    eSMTP->setText(account.HostSMTP);
    eSMTPPort->setText(account.HostSMTPPort);
    cbDoAuth->setChecked(account.DoAuth);
    cbTlsSmtp->setChecked(account.DoTLS_SMTP);
    cbAuthOther->setChecked(account.DoAuthOther);
    eAuthUser->setText(account.AuthUsername);
    eAuthPassword->setText(account.AuthPassword);
    cbTlsIn->setChecked(account.DoTLS_POP);
    eInHost->setText(imap ? account.HostIMAP : account.HostPop3);
    eInPort->setText(imap ? account.HostIMAPPort : account.HostPop3Port);
    cbIdle->setChecked(account.Idle);
    // Without a login of its own, the SMTP fields are only locked and greyed, not emptied, so
    // switching the box off and on again brings back what was typed. The text is dropped only when
    // account() builds the record.
    auto authFields = [this] {
        const bool own = cbAuthOther->isChecked();
        for (QLineEdit *e : {eAuthUser, eAuthPassword}) {
            e->setReadOnly(!own);
            e->setStyleSheet(own ? QString() : QStringLiteral("background: silver"));
        }
    };
    // The first call sets the look for the loaded record; the connection after it covers later
    // changes. The box was filled before it was connected, so no signal would have done this.
    authFields();
    connect(cbAuthOther, &QCheckBox::toggled, this, authFields);
    // The warning comes only on switching TLS on, and it does not undo the choice: the box stays
    // checked and the port is still adjusted.
    auto tlsWarning = [this](bool on) {
        if (on && !SSLLibsPresent())
            NkDlg::Msg(QStringLiteral("Die SSL/TLS Libraries %1 und %2 sind nicht vorhanden").arg(SSLLibPath(), CryptoLibPath()),
                       MsgDlgType::Warning, mbOK, 0, this);
    };
    // Connected after the record was loaded, so that loading neither warns nor replaces a stored
    // port. A later toggle does replace it: off gives 25, on asks the provider list with 587
    // handed in, and a port typed before, say 2525, is gone.
    connect(cbTlsSmtp, &QCheckBox::toggled, this, [this, tlsWarning](bool on) {
        tlsWarning(on);
        const QString domain = AddressDomain(m_account.Address);
        eSMTPPort->setText(on ? FillPortsFromProvider(domain, QStringLiteral("587"), 2) : QStringLiteral("25"));
    });
    // The same as for SMTP, with the numbers of the protocol in use: IMAP goes between 143 and 993
    // under index 0, POP3 between 110 and 995 under index 1. The last argument has to match the
    // number of the server kind.
    connect(cbTlsIn, &QCheckBox::toggled, this, [this, tlsWarning, imap](bool on) {
        tlsWarning(on);
        const QString domain = AddressDomain(m_account.Address);
        if (imap)
            eInPort->setText(on ? FillPortsFromProvider(domain, QStringLiteral("993"), 0) : QStringLiteral("143"));
        else
            eInPort->setText(on ? FillPortsFromProvider(domain, QStringLiteral("995"), 1) : QStringLiteral("110"));
    });

    // "OK" only after a change.
    btnOK->setEnabled(false);
    // textEdited and clicked report only what the user does, not setText or setChecked. A TLS box
    // that rewrites its port thus enables OK through the click on the box, and code that fills
    // fields does not.
    auto changed = [this] { btnOK->setEnabled(true); };
    for (QLineEdit *e : findChildren<QLineEdit *>())
        connect(e, &QLineEdit::textEdited, this, changed);
    // The box that shows the password in clear text changes only the view, not the account, so
    // using it alone must not enable OK.
    for (QCheckBox *b : findChildren<QCheckBox *>())
        if (b != showAuth)
            connect(b, &QCheckBox::clicked, this, changed);
    StyleForm(this);
    // The page list keeps the width of its longest name in the font the styler gave it; the pages take
    // the rest.
    lbPages->setMaximumWidth(QWIDGETSIZE_MAX);
    lbPages->setFixedWidth(lbPages->sizeHintForColumn(0) + 2 * lbPages->frameWidth() + 12);
    lbPages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(560, 340);
}

// Starts from the record given to the constructor, so values without a field here, such as the
// password, the address or the trusted certificates, come through unchanged. Incoming host and
// port go to the IMAP or the POP3 pair, depending on the server type; the other pair is left as it
// was.
TKonto TfmXESettingsAccountEditAdvanced::account() const
{
    TKonto k = m_account;
    const bool imap = k.ServerType == 1;
    k.AccountName = eAccountName->text().trimmed();
    k.SignOn = eSignOn->text();
    k.LeaveOnServer = !imap && cbLeaveOnServer->isChecked();
    k.DoAPOP = cbAPOP->isChecked();
    k.DoProtocol = cbProtocol->isChecked();
    k.Standard = cbStandard->isChecked();
    k.HostSMTP = eSMTP->text().trimmed();
    k.HostSMTPPort = eSMTPPort->text().trimmed();
    k.DoAuth = cbDoAuth->isChecked();
    k.DoTLS_SMTP = cbTlsSmtp->isChecked();
    k.DoAuthOther = cbAuthOther->isChecked();
    // A separate SMTP login is kept only while its box is checked. Otherwise both values are
    // emptied, so that no unused password stays in the record.
    k.AuthUsername = k.DoAuthOther ? eAuthUser->text().trimmed() : QString();
    // The password is taken as typed, unlike the user name, because blanks at its ends may belong
    // to it.
    k.AuthPassword = k.DoAuthOther ? eAuthPassword->text() : QString();
    k.DoTLS_POP = cbTlsIn->isChecked();
    (imap ? k.HostIMAP : k.HostPop3) = eInHost->text().trimmed();
    (imap ? k.HostIMAPPort : k.HostPop3Port) = eInPort->text().trimmed();
    k.Idle = cbIdle->isChecked();
    return k;
}

// ---------------------------------------------------------------------------------------------------

TfmXESettingsAccountEdit::TfmXESettingsAccountEdit(QWidget *parent)
    : QDialog(parent), m_account(NewAccountRecord()), m_channel(std::make_shared<TWorkerChannel>(this)),
      m_log(std::make_shared<TIdLogCopyData>())
{
    setObjectName(QStringLiteral("fmXESettingsAccountEdit"));
    setWindowTitle(QStringLiteral("Konto bearbeiten"));
    auto *layout = new QVBoxLayout(this);
    // The pages are added to this stack in the order entry, progress, server; the indexes of the
    // enum Page depend on it.
    pcPages = new QStackedWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    layout->addWidget(pcPages, 1);

    // Entry page.
    auto *entry = new QWidget(pcPages);
    entry->setObjectName(QStringLiteral("tsEntry"));
    auto *ef = new QFormLayout(entry);
    eSignOn = edit(entry, "eSignOn");
    eAddress = edit(entry, "eAddress");
    eUserName = edit(entry, "eUserName");
    eUserName->setToolTip(QStringLiteral("zusätzlicher Kontoname\nDen Benutzernamen müssen Sie nur eintragen, wenn Ihr eMail-Provider für "
                                         "die Anmeldung \nanstatt der Mail-Adresse eine Kombination aus Buchstaben und Zahlen erwartet"));
    ePassWord = edit(entry, "ePassWord", true);
    ePassWordAgain = edit(entry, "ePassWordAgain", true);
    cbShowPassword = box(entry, "cbShowPassword", QStringLiteral("Im Klartext anzeigen"));
    btnManual = button(entry, "btnManual", QStringLiteral("Manuelle Einstellung"));
    ef->addRow(QStringLiteral("Ihr Name:"), eSignOn);
    ef->addRow(QStringLiteral("E-Mail-Adresse:"), eAddress);
    auto *userInfo = new QLabel(QStringLiteral("Den Benutzernamen müssen Sie nur eintragen, wenn Ihr eMail-Provider für die Anmeldung "
                                               "anstatt der Mail-Adresse eine Kombination aus Buchstaben und Zahlen erwartet."),
                                entry);
    userInfo->setObjectName(QStringLiteral("lUserNameInfo"));
    userInfo->setWordWrap(true);
    ef->addRow(QStringLiteral("Zusätzlich Kontoname für Anmeldung (wenn erforderlich):"), eUserName);
    ef->addRow(userInfo);
    ef->addRow(QStringLiteral("Kennwort: "), ePassWord);
    ef->addRow(QStringLiteral("Kennwort Wiederholung: "), ePassWordAgain);
    ef->addRow(cbShowPassword);
    ef->addRow(btnManual);
    pcPages->addWidget(entry);
    // Both fields change together, so that the password and its repetition can be compared by eye.
    connect(cbShowPassword, &QCheckBox::toggled, this, [this](bool on) {
        for (QLineEdit *e : {ePassWord, ePassWordAgain})
            e->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });

    // Progress page.
    auto *progress = new QWidget(pcPages);
    progress->setObjectName(QStringLiteral("tsProgress"));
    auto *pl = new QVBoxLayout(progress);
    lbProgress = new QListWidget(progress);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    // Five rows with fixed roles: row 0 is the start message, rows 1 to 3 belong to the kinds 0 to
    // 2, and row 4 takes the closing message. progressLine gets these row numbers, so the number
    // of rows and the callers must agree.
    for (int i = 0; i < 5; ++i) {
        auto *item = new QListWidgetItem(lbProgress);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    lbProgress->setMaximumHeight(120);
    auto *busy = new QProgressBar(progress);
    busy->setObjectName(QStringLiteral("pbCircle"));
    // With minimum and maximum both 0, Qt shows a bar that moves without a percentage, which suits
    // a search of unknown length.
    busy->setRange(0, 0);
    mmProgressLog = new QPlainTextEdit(progress);
    mmProgressLog->setObjectName(QStringLiteral("mmProgressLog"));
    mmProgressLog->setReadOnly(true);
    pl->addWidget(busy);
    pl->addWidget(lbProgress);
    pl->addWidget(mmProgressLog, 1);
    pcPages->addWidget(progress);

    // Server page.
    auto *server = new QWidget(pcPages);
    server->setObjectName(QStringLiteral("tsServer"));
    auto *sl = new QVBoxLayout(server);
    auto *user = group(server, QStringLiteral("Benutzer"));
    auto *uf = new QFormLayout(user);
    eSignOn2 = edit(user, "eSignOn2");
    eAddress2 = edit(user, "eAddress2");
    eAccountName2 = edit(user, "eAccountName2");
    uf->addRow(QStringLiteral("Ihr Name: "), eSignOn2);
    uf->addRow(QStringLiteral("E-Mail-Adresse: "), eAddress2);
    uf->addRow(QStringLiteral("Interner Kontoname: "), eAccountName2);
    sl->addWidget(user);
    auto *servers = group(server, QStringLiteral("Server"));
    auto *sg = new QGridLayout(servers);
    cbServerType = new QComboBox(servers);
    cbServerType->setObjectName(QStringLiteral("cbServerType"));
    cbServerType->addItems({QStringLiteral("IMAP"), QStringLiteral("POP3")});
    eHost2IMAP = edit(servers, "eHost2IMAP");
    ePort2IMAP = portEdit(servers, "ePort2IMAP");
    eHost2POP3 = edit(servers, "eHost2POP3");
    ePort2POP3 = portEdit(servers, "ePort2POP3");
    eHost2SMTP = edit(servers, "eHost2SMTP");
    ePort2SMTP = portEdit(servers, "ePort2SMTP");
    sg->addWidget(new QLabel(QStringLiteral("Typ:"), servers), 0, 0);
    sg->addWidget(cbServerType, 0, 1);
    const char *recheckNames[] = {"btnRecheckIMAP", "btnRecheckPOP3", "btnRecheckSMTP"};
    const QString recheckCaptions[] = {QStringLiteral("Servereinstellungen (IMAP) erneut prüfen"), QStringLiteral("(POP3)"),
                                       QStringLiteral("(SMTP)")};
    const QString captions[] = {QStringLiteral("Posteingang (IMAP):"), QStringLiteral("Posteingang (POP3):"),
                                QStringLiteral("Postausgang (SMTP):")};
    // k is the number of the server kind and picks the captions, names, fields and button of one
    // row. Grid row 0 holds the type, hence k + 1. The fields must already exist here, because
    // hostField and portField return the members just created.
    for (int k = 0; k < 3; ++k) {
        sg->addWidget(new QLabel(captions[k], servers), k + 1, 0);
        sg->addWidget(hostField(TServerKind(k)), k + 1, 1);
        sg->addWidget(new QLabel(QStringLiteral("Port: "), servers), k + 1, 2);
        sg->addWidget(portField(TServerKind(k)), k + 1, 3);
        btnRecheck[k] = button(servers, recheckNames[k], recheckCaptions[k]);
        sg->addWidget(btnRecheck[k], k + 1, 4);
        // k is captured by value, so each button keeps its own kind after the loop has ended. A
        // reference would be dangling by the time of the click.
        connect(btnRecheck[k], &QPushButton::clicked, this, [this, k] { Recheck(TServerKind(k)); });
    }
    sl->addWidget(servers);
    auto *login = group(server, QStringLiteral("Anmeldung"));
    auto *lf = new QFormLayout(login);
    eUserName2 = edit(login, "eUserName2");
    ePassword2 = edit(login, "ePassword2", true);
    cbShowPassword2 = box(login, "cbShowPassword2", QStringLiteral("im Klartext anzeigen"));
    lf->addRow(QStringLiteral("Benutzername: "), eUserName2);
    lf->addRow(QStringLiteral("Kennwort:"), ePassword2);
    lf->addRow(cbShowPassword2);
    sl->addWidget(login);
    // Group titles bold and larger; their contents as usual.
    QFont plain = font();
    plain.setBold(false);
    plain.setPointSizeF(font().pointSizeF());
    for (QGroupBox *g : {user, servers, login})
        for (QWidget *w : g->findChildren<QWidget *>())
            w->setFont(plain);
    sg->setColumnStretch(1, 1);
    for (int k = 0; k < 3; ++k)
        hostField(TServerKind(k))->setMinimumWidth(220);
    connect(cbShowPassword2, &QCheckBox::toggled, this,
            [this](bool on) { ePassword2->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    auto *tools = new QHBoxLayout;
    pbBusy = new QProgressBar(server);
    pbBusy->setObjectName(QStringLiteral("pbBusy"));
    pbBusy->setRange(0, 0);
    pbBusy->hide();
    btnShowLog = button(server, "btnShowLog", QStringLiteral("Prüfprotokoll ansehen"));
    btnTestMail = button(server, "btnTestMail", QStringLiteral("Testnachricht senden"));
    btnAdvanced = button(server, "btnAdvanced", QStringLiteral("Erweiterte Einstellungen"));
    tools->addWidget(pbBusy, 1);
    tools->addWidget(btnShowLog);
    tools->addWidget(btnTestMail);
    tools->addWidget(btnAdvanced);
    sl->addLayout(tools);
    mmServerLog = new QPlainTextEdit(server);
    mmServerLog->setObjectName(QStringLiteral("mmServerLog"));
    mmServerLog->setReadOnly(true);
    mmServerLog->setMaximumHeight(90);
    sl->addWidget(mmServerLog);
    pcPages->addWidget(server);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    btnBack = button(this, "btnBack", QStringLiteral("Zurück"));
    btnNext = button(this, "btnNext", QStringLiteral("Weiter"));
    btnCancel = button(this, "btnCancel", QStringLiteral("Abbrechen"));
    bottom->addWidget(btnBack);
    bottom->addWidget(btnNext);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    btnBack->setEnabled(false);
    // The caption changes between "Weiter" and the longer "Fertigstellen". Reserving the width for
    // the longer one keeps the buttons from moving when the page changes.
    btnNext->setMinimumWidth(btnNext->fontMetrics().horizontalAdvance(QStringLiteral("Fertigstellen")) + 24);

    connect(btnNext, &QPushButton::clicked, this, &TfmXESettingsAccountEdit::Next);
    // Returning to the entry page also sets the button back to "Weiter". The caption is display
    // only: Next decides by the current page, so every place that changes the page has to set
    // caption and enabled state as well.
    connect(btnBack, &QPushButton::clicked, this, [this] {
        pcPages->setCurrentIndex(EntryPage);
        btnBack->setEnabled(false);
        btnNext->setEnabled(true);
        btnNext->setText(QStringLiteral("Weiter"));
    });
    connect(btnCancel, &QPushButton::clicked, this, &TfmXESettingsAccountEdit::reject);
    connect(btnManual, &QPushButton::clicked, this, &TfmXESettingsAccountEdit::Manual);
    // activated comes only when the user chooses an entry, not from setCurrentIndex. Detection can
    // therefore select the found protocol without prefill running over the values just found, and
    // recordToForm has to call serverTypeChanged itself.
    connect(cbServerType, &QComboBox::activated, this, &TfmXESettingsAccountEdit::serverTypeChanged);
    connect(btnTestMail, &QPushButton::clicked, this, &TfmXESettingsAccountEdit::SendTestMail);
    connect(btnAdvanced, &QPushButton::clicked, this, &TfmXESettingsAccountEdit::ShowAdvanced);
    // A test needs an incoming port, whichever protocol it belongs to. setBusy repeats this
    // condition when it enables the button again, so both places must change together.
    auto testEnabled = [this] { btnTestMail->setEnabled(!ePort2IMAP->text().isEmpty() || !ePort2POP3->text().isEmpty()); };
    connect(ePort2IMAP, &QLineEdit::textChanged, this, testEnabled);
    connect(ePort2POP3, &QLineEdit::textChanged, this, testEnabled);
    testEnabled();
    connect(btnShowLog, &QPushButton::clicked, this, [this] {
        // The file is read anew at each click, so the viewer shows the state of that moment and
        // does not follow a running check. If the file cannot be opened, the viewer comes up
        // empty.
        QFile file(m_log->Filename());
        QDialog viewer(this);
        viewer.setWindowTitle(QStringLiteral("Prüfprotokoll"));
        auto *l = new QVBoxLayout(&viewer);
        auto *text = new QPlainTextEdit(&viewer);
        text->setReadOnly(true);
        if (file.open(QIODevice::ReadOnly))
            text->setPlainText(QString::fromLatin1(file.readAll()));
        l->addWidget(text);
        viewer.resize(700, 500);
        viewer.exec();
    });

    // Every probe goes into InitAccount.txt (owner-only) and the two log views.
    m_log->SetFilename(GetDataFolderFile(QStringLiteral("InitAccount.txt")));
    TWorkerChannelPtr channel = m_channel;
    // Log lines can come from the worker, while the views belong to this window, so each line is
    // posted through the channel instead of being appended directly. The sink holds its own share
    // of the channel because the log may outlive the window.
    m_log->SetSink([channel, this](const QString &line) { channel->post([this, line] { appendLog(line); }); });
    m_log->Open();
    resize(720, 560);
    StyleForm(this);
}

// The channel is detached before the job is cancelled. The callbacks handed to the job capture
// this window, and nothing the worker still reports may reach it once it is being destroyed.
TfmXESettingsAccountEdit::~TfmXESettingsAccountEdit()
{
    m_channel->detach();
    if (m_job)
        m_job->Cancel();
    // The worker may still hold the log; it closes with the last owner.
}

// Maps a kind to its field, so that the detection code can loop over kinds. Whatever is neither
// IMAP nor POP3 gets the SMTP field; a further kind would need its own case here and in portField.
QLineEdit *TfmXESettingsAccountEdit::hostField(TServerKind kind) const
{
    return kind == TServerKind::Imap ? eHost2IMAP : kind == TServerKind::Pop3 ? eHost2POP3 : eHost2SMTP;
}

QLineEdit *TfmXESettingsAccountEdit::portField(TServerKind kind) const
{
    return kind == TServerKind::Imap ? ePort2IMAP : kind == TServerKind::Pop3 ? ePort2POP3 : ePort2SMTP;
}

// Both views get every line, so that the server page shows the whole course of the check after the
// progress page is gone.
void TfmXESettingsAccountEdit::appendLog(const QString &line)
{
    mmProgressLog->appendPlainText(line);
    mmServerLog->appendPlainText(line);
}

// index is the row in the progress list; -1 writes to the log only, and a number beyond the rows
// is harmless because item() then gives null. An empty text leaves the row's wording alone and can
// still tick it. A tick is only set here, never taken away; Next clears the rows before a new run.
// logged says that the log file already has the line, so it is not written there twice.
void TfmXESettingsAccountEdit::progressLine(int index, const QString &text, bool tick, bool logged)
{
    QListWidgetItem *item = index >= 0 ? lbProgress->item(index) : nullptr;
    if (item && !text.isEmpty())
        item->setText(text);
    if (item && tick)
        item->setCheckState(Qt::Checked);
    if (!text.isEmpty()) {
        appendLog(text);
        if (!logged)
            m_log->LogWrite(eAddress2->text(), text);
    }
}

// Checks in a fixed order and stops at the first problem: address missing, address malformed,
// password empty, and on the entry page the repetition. page names the page of the two given
// fields, which is brought up before one of them gets the focus. The server page has no repetition
// field, so that test is tied to the entry page.
bool TfmXESettingsAccountEdit::validate(int page, QLineEdit *address, QLineEdit *password)
{
    if (address->text().trimmed().isEmpty()) {
        NkDlg::Msg(QStringLiteral("Die E-Mail-Adresse fehlt. Kein Eintrag."), MsgDlgType::Error, mbOK, 0, this);
        pcPages->setCurrentIndex(page);
        address->setFocus();
        return false;
    }
    if (IsInvalidMailAddress(address->text().trimmed())) {
        if (NkDlg::Msg(QStringLiteral("Mailadressformat ist vermutlich falsch.\nBeispiel: hans.muster@beispiel.de\nMehrere Adressen "
                                      "werden durch Kommas getrennt; ein Komma darf nicht Teil des Namens sein.\nWollen Sie den "
                                      "Eintrag korrigieren?"),
                       MsgDlgType::Warning, mbYesNo, 0, this)
            == mrYes) {
            pcPages->setCurrentIndex(page);
            address->setFocus();
        }
        return false;
    }
    if (password->text().isEmpty()) {
        NkDlg::Msg(QStringLiteral("Passwort fehlt"), MsgDlgType::Error, mbOK, 0, this);
        pcPages->setCurrentIndex(page);
        password->setFocus();
        return false;
    }
    // The repetition is there to catch a typing error.
    if (page == EntryPage && ePassWord->text() != ePassWordAgain->text()) {
        NkDlg::Msg(QStringLiteral("Die beiden Kennwörter stimmen nicht überein.\nGeben Sie das Kennwort bitte noch einmal ein."),
                   MsgDlgType::Error, mbOK, 0, this);
        pcPages->setCurrentIndex(page);
        // Only the repetition is emptied. The first entry stays, so a slip in the second one costs
        // one field and not two.
        ePassWordAgain->clear();
        ePassWordAgain->setFocus();
        return false;
    }
    return true;
}

void TfmXESettingsAccountEdit::toServerPage()
{
    eSignOn2->setText(eSignOn->text());
    eAddress2->setText(eAddress->text().trimmed());
    eUserName2->setText(eUserName->text().trimmed().isEmpty() ? eAddress->text().trimmed() : eUserName->text().trimmed());
    ePassword2->setText(ePassWord->text());
    // An empty name stays empty: the account is then saved under its whole address.
}

// One button with a meaning per page: on the server page it saves, on the entry page it starts the
// check, and on the progress page it does nothing.
void TfmXESettingsAccountEdit::Next()
{
    const int page = pcPages->currentIndex();
    if (page == ServerPage) {
        Finish();
        return;
    }
    if (page != EntryPage)
        return;
    if (!validate(EntryPage, eAddress, ePassWord))
        return;
    // The question comes only when an account with this address exists, and any answer but Yes
    // ends here, before the page changes. Going on does not replace the existing account, since
    // Finish adds a new one.
    if (AccountXMLExists(eAddress->text().trimmed())
        && NkDlg::Msg(QStringLiteral("Ein Konto mit der eMail-Adresse %1 existiert schon. Soll trotzdem das Konto geprüft werden?")
                          .arg(eAddress->text().trimmed()),
                      MsgDlgType::Warning, mbYesNo, 0, this)
               != mrYes)
        return;
    pcPages->setCurrentIndex(ProgressPage);
    btnBack->setEnabled(true);
    // Rows may still hold texts and ticks from an earlier run when the user went back and started
    // again.
    for (int i = 0; i < lbProgress->count(); ++i) {
        lbProgress->item(i)->setText(QString());
        lbProgress->item(i)->setCheckState(Qt::Unchecked);
    }
    progressLine(0, QStringLiteral("Starte Online-Überprüfung der Kontoeinstellungen. Dieser Vorgang kann einige Minuten dauern..."), true);
    btnNext->setEnabled(false);
    m_cancelled = false;
    toServerPage();
    // Without a connection there is nothing to probe, so the user goes straight to the server
    // page, with the user data already filled in and the button ready to save.
    if (!IsOnline(true)) {
        progressLine(4, QStringLiteral("Keine Internetverbindung. Bitte geben Sie die Werte manuell ein."), false);
        pcPages->setCurrentIndex(ServerPage);
        btnNext->setEnabled(true);
        btnNext->setText(QStringLiteral("Fertigstellen"));
        return;
    }
    // All kinds are prefilled before the one job starts, because startDetection takes hosts and
    // ports from the fields.
    for (TServerKind kind : {TServerKind::Imap, TServerKind::Pop3, TServerKind::Smtp})
        prefill(kind);
    startDetection({TServerKind::Imap, TServerKind::Pop3, TServerKind::Smtp}, true);
}

// Hands the provider lookup the address domain together with the present text of host and port. A
// port still empty after that gets the usual one of its kind, for instance 110 for POP3. Such a
// port says nothing about the server, which startDetection takes into account.
void TfmXESettingsAccountEdit::prefill(TServerKind kind)
{
    const QString domain = AddressDomain(eAddress2->text());
    const int k = int(kind);
    hostField(kind)->setText(FillServersFromProvider(domain, hostField(kind)->text(), k));
    portField(kind)->setText(FillPortsFromProvider(domain, portField(kind)->text(), k));
    if (portField(kind)->text().isEmpty())
        portField(kind)->setText(defaultPort(kind));
}

namespace {

// Makes spellings of the same server equal: " Mail.Example.org" with port "0993" and
// "mail.example.org" with "993" both give "mail.example.org:993". An empty port counts as 0.
QString serverKey(const QString &host, const QString &port)
{
    return host.trimmed().toLower() + QLatin1Char(':') + QString::number(port.trimmed().toUInt());
}

} // namespace

// Remembers the TLS mode per kind and per server rather than per account. A later finding for the
// same host and port replaces the earlier one.
void TfmXESettingsAccountEdit::noteTlsMode(TServerKind kind, const QString &host, const QString &port, const QString &mode)
{
    m_foundTls[int(kind)].insert(serverKey(host, port), mode);
}

// Asks for the server that stands in the fields now, so a mode found for one host is not applied
// after the user typed another, and it counts again when the old host is restored. A stored empty
// mode is a hit too and is returned as empty. Only for an unknown server does the flag decide
// between the usual mode of the port and an empty text.
QString TfmXESettingsAccountEdit::tlsModeFor(TServerKind kind, bool usualWhenUnknown) const
{
    const QString port = portField(kind)->text();
    const auto found = m_foundTls[int(kind)].constFind(serverKey(hostField(kind)->text(), port));
    if (found != m_foundTls[int(kind)].cend())
        return *found;
    return usualWhenUnknown ? UsualTlsMode(quint16(port.trimmed().toUInt())) : QString();
}

// Builds the request from the server page and starts the job. Only the kinds asked for get host
// and port, so a re-check of one server leaves the others out.
void TfmXESettingsAccountEdit::startDetection(const QList<TServerKind> &kinds, bool verifyLogin)
{
    TDetectionRequest request;
    request.domain = AddressDomain(eAddress2->text());
    request.user = eUserName2->text().trimmed();
    request.password = ePassword2->text();
    request.kinds = kinds;
    request.verifyLogin = verifyLogin;
    request.logName = eAddress2->text();
    request.trusted = m_account.TrustedCertificates.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (TServerKind kind : kinds) {
        request.hosts[int(kind)] = hostField(kind)->text().trimmed();
        // A prefilled default port is no finding: only the provider list's or the user's own port is.
        const quint16 port = quint16(portField(kind)->text().toUInt());
        // Without a host the port is sent as 0. Example: no provider entry leaves the IMAP host
        // empty and prefill puts 143 into the port field; sending 143 would pass off that default
        // as something known.
        request.ports[int(kind)] = request.hosts[int(kind)].isEmpty() ? 0 : port;
    }
    // Pairs with setBusy(false) in detectionDone, or in reject when the user breaks off.
    setBusy(true);
    m_job = TDetectionJob::Start(
        request, m_channel, m_log,
        [this](int kind, const QString &line) {
            // Success is recognised by the wording of the job's line, so a change of that text
            // must be followed here, or the rows lose their ticks. Kind 0 goes to row 1 and kind 2
            // to row 3; a negative kind is a general line without a row.
            const bool done = line.startsWith(QLatin1String("Kontoeinstellungen")) && line.contains(QLatin1String("erfolgreich"));
            progressLine(kind >= 0 ? kind + 1 : -1, line, done, true); // the job logged it
        },
        [this](const TDetectionOutcome &out) { detectionDone(out); });
}

// Takes the outcome in three steps: sort each asked kind into found or one of the problem lists,
// report the problems and offer to trust refused certificates, then either stop after a re-check
// or lead on to the server page.
void TfmXESettingsAccountEdit::detectionDone(const TDetectionOutcome &out)
{
    // The job is dropped and the wait cursor taken away before any message box opens. A job left
    // set would also make Recheck, Finish and the repeated search below return without doing
    // anything.
    m_job.reset();
    setBusy(false);
    QStringList missing, refused, unusable;
    QList<int> refusedKinds;
    for (int k = 0; k < 3; ++k) {
        if (!out.asked[k])
            continue;
        const TProbeResult &r = out.results[k];
        bool found = r.found;
        // What the server spoke holds for it even when the login fails or its values are not taken.
        if (r.found)
            noteTlsMode(TServerKind(k), r.host, QString::number(r.port), r.tlsMode);
        if (found && out.loginTried && int(out.loginKind) == k && !out.loginOk)
            found = false; // greeted, but the account cannot log in there
        // A re-check was asked for on fields the user may have filled by hand, so found values are
        // taken only after a Yes. The first run takes them without asking.
        if (m_recheck) {
            if (found && NkDlg::Msg(QStringLiteral("Hostname %1 und Port %2 erfolgreich gefunden. Sollen diese Werte übernommen werden?")
                                        .arg(r.host)
                                        .arg(r.port),
                                    MsgDlgType::Confirmation, mbYesNo, 0, this)
                             == mrYes) {
                hostField(TServerKind(k))->setText(r.host);
                portField(TServerKind(k))->setText(QString::number(r.port));
                takeCapabilities(TServerKind(k), r);
                if (k < 2)
                    cbServerType->setCurrentIndex(k);
            }
        } else {
            // In the first run, host and port of a failed try are shown as well, as a starting
            // point for correction. Its capabilities are taken only when the server counts as
            // found.
            if (!r.host.isEmpty()) {
                hostField(TServerKind(k))->setText(r.host);
                portField(TServerKind(k))->setText(QString::number(r.port));
                if (found)
                    takeCapabilities(TServerKind(k), r);
            }
        }
        // A failed re-check does not cancel an earlier success: SMTP found in the first run stays
        // found. A first run sets the value afresh. Finish uses these marks to decide on its
        // notice.
        m_found[k] = found || (m_recheck && m_found[k]);
        // Each kind that failed lands in exactly one list: a refused certificate, a timeout, a
        // server that answered but cannot be used, or not found. A server that was found but
        // refused the login fails the two middle tests, which ask for !r.found, and ends in the
        // last list with the login error.
        if (!found && !r.certificate.isEmpty()) {
            refused << CertificateRefusalText(TServerDetection::KindName(TServerKind(k)), r);
            if (!r.fingerprint.isEmpty())
                refusedKinds << k;
        } else if (!found && !r.found && r.timedOut) {
            unusable << r.error; // a slow server, not a missing one
        } else if (!found && !r.found && r.reachable && !r.error.isEmpty()) {
            // The server answered: what keeps it out (no encryption offered, say) is its own report.
            unusable << QStringLiteral("%1-Server %2, Port %3 gefunden, aber nicht verwendbar: %4")
                            .arg(TServerDetection::KindName(TServerKind(k)), r.host)
                            .arg(r.port)
                            .arg(r.error.section(QLatin1Char('\n'), 0, 0));
        } else if (!found) {
            QString why = TServerDetection::KindName(TServerKind(k));
            if (out.loginTried && int(out.loginKind) == k && !out.loginError.isEmpty())
                why += QStringLiteral(": ") + out.loginError;
            missing << why;
        }
    }
    // The login may have worked with another user name than the one typed. It goes into the form
    // so that formToRecord saves the one that works.
    if (out.loginOk && !out.workingUser.isEmpty())
        eUserName2->setText(out.workingUser);
    // The server was there: its certificate is what keeps it out, and the user learns which one.
    if (!refused.isEmpty() && !out.cancelled)
        NkDlg::Msg(refused.join(QStringLiteral("\n\n")), MsgDlgType::Error, mbOK, 0, this);
    // The user may trust exactly the refused certificate for this account; that server is sought
    // again with it, as by its re-check button.
    QList<TServerKind> again;
    // The certificate question names the account as it will be saved: by its own name, or by the
    // address when the name is empty.
    const QString name = eAccountName2->text().trimmed().isEmpty() ? eAddress2->text().trimmed() : eAccountName2->text().trimmed();
    // Only refusals with a fingerprint are in this list, because the fingerprint is what gets
    // stored as trusted. Both cancel marks are looked at before each question.
    for (int k : std::as_const(refusedKinds)) {
        if (out.cancelled || m_cancelled)
            break;
        const TProbeResult &r = out.results[k];
        if (!AskTrustCertificate(name, QStringLiteral("%1:%2").arg(r.host).arg(r.port), r.certificate, this))
            continue;
        // The fingerprint is added to the record in memory only; it is saved with the account at
        // "Fertigstellen" and is lost on "Abbrechen". The repeated search reads it from there.
        m_account.TrustedCertificates = WithTrustedFingerprint(m_account.TrustedCertificates, r.fingerprint);
        hostField(TServerKind(k))->setText(r.host);
        portField(TServerKind(k))->setText(QString::number(r.port));
        again << TServerKind(k);
    }
    // The repeated search is put off until this method has returned, since its end still clears
    // m_recheck. By then the window may have been cancelled or another job started, so both are
    // tested again. It runs as a re-check to keep the marks of the other servers, and tries the
    // login only when an incoming server is among them.
    if (!again.isEmpty())
        QTimer::singleShot(0, this, [this, again] {
            if (m_cancelled || m_job)
                return;
            m_recheck = true;
            startDetection(again, again.contains(TServerKind::Imap) || again.contains(TServerKind::Pop3));
        });
    if (!unusable.isEmpty() && !out.cancelled)
        NkDlg::Msg(unusable.join(QStringLiteral("\n\n")), MsgDlgType::Error, mbOK, 0, this);
    if (!missing.isEmpty() && !out.cancelled)
        NkDlg::Msg(QStringLiteral("Server nicht gefunden. Geben Sie bitte die Werte direkt ein.\n") + missing.join(QLatin1Char('\n')),
                   MsgDlgType::Error, mbOK, 0, this);
    // A re-check starts from the server page and stays there, so the progress rows, the choice of
    // protocol and the change of page below are for the first run only.
    if (m_recheck) {
        m_recheck = false;
        return;
    }
    if (m_found[int(TServerKind::Smtp)])
        progressLine(4, QStringLiteral("Prüfung Kontoeinstellungen erfolgreich beendet."), true);
    // IMAP goes first: when both incoming servers were found, the account is set to IMAP, and POP3
    // is chosen only if it alone was found.
    if (m_found[int(TServerKind::Imap)])
        cbServerType->setCurrentIndex(0);
    else if (m_found[int(TServerKind::Pop3)])
        cbServerType->setCurrentIndex(1);
    if (m_cancelled)
        return;
    // The second's delay leaves the last progress lines readable before the page changes; after a
    // cancelled run there is nothing to read, so the change comes without delay.
    QTimer::singleShot(out.cancelled ? 0 : 1000, this, [this] {
        pcPages->setCurrentIndex(ServerPage);
        btnNext->setEnabled(true);
        btnNext->setText(QStringLiteral("Fertigstellen"));
    });
}

// What the server announced goes into the account with the server that was taken.
void TfmXESettingsAccountEdit::takeCapabilities(TServerKind kind, const TProbeResult &r)
{
    // One capability per line, in the field of its kind. formToRecord does not touch these fields,
    // so they stay in the record until Finish saves it.
    const QString list = r.capabilities.join(QLatin1Char('\n'));
    switch (kind) {
    case TServerKind::Imap:
        m_account.CapabilitiesIMAP = list;
        break;
    case TServerKind::Pop3:
        m_account.CapabilitiesPOP3 = list;
        break;
    case TServerKind::Smtp:
        m_account.CapabilitiesSMTP = list;
        break;
    }
}

// Qt keeps override cursors on a stack, so each call with true needs exactly one with false, or
// the wait cursor stays or someone else's is removed. The bar is shown only on the server page, as
// the progress page has its own.
void TfmXESettingsAccountEdit::setBusy(bool busy)
{
    pbBusy->setVisible(busy && pcPages->currentIndex() == ServerPage);
    for (QPushButton *b : btnRecheck)
        b->setEnabled(!busy);
    btnTestMail->setEnabled(!busy && (!ePort2IMAP->text().isEmpty() || !ePort2POP3->text().isEmpty()));
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// One job at a time: a click during a run is ignored. m_recheck has to be set before the job can
// report, because detectionDone treats the outcome by it. For SMTP alone no login check is asked
// for.
void TfmXESettingsAccountEdit::Recheck(TServerKind kind)
{
    if (m_cancelled || m_job)
        return;
    m_recheck = true;
    prefill(kind);
    startDetection({kind}, kind != TServerKind::Smtp);
}

// Skips the search but not the checks of the entry page. The host fields are not filled here; the
// user enters them or uses the re-check buttons.
void TfmXESettingsAccountEdit::Manual()
{
    if (!validate(EntryPage, eAddress, ePassWord))
        return;
    toServerPage();
    pcPages->setCurrentIndex(ServerPage);
    btnBack->setEnabled(true);
    btnNext->setEnabled(true);
    btnNext->setText(QStringLiteral("Fertigstellen"));
}

// Index 0 of the box is IMAP, anything else POP3. Only the chosen incoming server is prefilled;
// the SMTP fields stay as they are.
void TfmXESettingsAccountEdit::serverTypeChanged()
{
    prefill(cbServerType->currentIndex() == 0 ? TServerKind::Imap : TServerKind::Pop3);
}

// Tests what stands in the fields now, without saving it or writing it to the record first. What
// the test teaches, trusted certificates and TLS modes, is kept for the later save.
void TfmXESettingsAccountEdit::SendTestMail()
{
    const bool imap = cbServerType->currentIndex() == 0;
    TAccountCheckParams p;
    p.smtpHost = eHost2SMTP->text().trimmed();
    p.username = eUserName2->text().trimmed();
    p.password = ePassword2->text();
    p.imap = imap;
    const QString inPort = (imap ? ePort2IMAP : ePort2POP3)->text();
    // A port other than the plain one counts as a wish for TLS: IMAP on 993 gives true even if the
    // record's mark is off, while 143 gives true only with the mark set.
    p.tlsReceive = m_account.DoTLS_POP || inPort != (imap ? QLatin1String("143") : QLatin1String("110"));
    p.tlsSmtp = true;
    p.auth = true;
    p.receivePort = inPort.toInt();
    p.smtpPort = ePort2SMTP->text().toInt();
    p.receiveHost = (imap ? eHost2IMAP : eHost2POP3)->text().trimmed();
    p.address = eAddress2->text().trimmed();
    const int in = int(imap ? TServerKind::Imap : TServerKind::Pop3);
    // An unknown kind leaves the order of the tries to the test: implicit TLS first fails fast.
    p.tlsModeReceive = tlsModeFor(TServerKind(in), false);
    p.tlsModeSmtp = tlsModeFor(TServerKind::Smtp, false);
    p.trustedCertificates = m_account.TrustedCertificates.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    p.accountName = eAccountName2->text().trimmed().isEmpty() ? p.address : eAccountName2->text().trimmed();
    TAccountCheckResult result;
    ShowAccountCheck(p, this, &result);
    // Certificates accepted during the test are kept whether the test passed or not, so that the
    // next try does not have to ask for them again.
    for (const QString &fingerprint : std::as_const(result.trusted))
        m_account.TrustedCertificates = WithTrustedFingerprint(m_account.TrustedCertificates, fingerprint);
    // What the servers were found to speak goes into the account at "Fertigstellen".
    if (result.incomingPassed && !result.incomingTlsMode.isEmpty())
        noteTlsMode(TServerKind(in), p.receiveHost, QString::number(p.receivePort), result.incomingTlsMode);
    // A mode is noted only for a part that passed, and under the host and port that were tested.
    if (result.smtpPassed && !result.smtpTlsMode.isEmpty())
        noteTlsMode(TServerKind::Smtp, p.smtpHost, QString::number(p.smtpPort), result.smtpTlsMode);
    raise();
    activateWindow();
}

void TfmXESettingsAccountEdit::ShowAdvanced()
{
    // The form goes into the record first, so that the dialog shows what was typed and not yet
    // saved, and finds the address from whose domain it looks up ports.
    formToRecord();
    TfmXESettingsAccountEditAdvanced advanced(m_account, this);
    if (advanced.exec() != QDialog::Accepted)
        return;
    // The returned record replaces the whole of m_account, so settings without a field on the
    // server page stay only there. Values that both windows show must be written back to the
    // fields, or the next formToRecord would overwrite them with the old texts.
    m_account = advanced.account();
    eAccountName2->setText(m_account.AccountName);
    eSignOn2->setText(m_account.SignOn);
    eHost2SMTP->setText(m_account.HostSMTP);
    ePort2SMTP->setText(m_account.HostSMTPPort);
    if (m_account.ServerType == 1) {
        eHost2IMAP->setText(m_account.HostIMAP);
        ePort2IMAP->setText(m_account.HostIMAPPort);
    } else {
        eHost2POP3->setText(m_account.HostPop3);
        ePort2POP3->setText(m_account.HostPop3Port);
    }
}

// Used by Finish and by ShowAdvanced, so it may run several times for one account. It overwrites
// only what has a field on the server page or follows from one; capabilities and trusted
// certificates stay. An empty account name is replaced by the address.
void TfmXESettingsAccountEdit::formToRecord()
{
    TKonto &k = m_account;
    k.AccountName = eAccountName2->text().trimmed().isEmpty() ? eAddress2->text().trimmed() : eAccountName2->text().trimmed();
    k.Username = eUserName2->text().trimmed();
    k.HostIMAP = eHost2IMAP->text().trimmed();
    k.HostIMAPPort = ePort2IMAP->text().trimmed();
    k.HostPop3 = eHost2POP3->text().trimmed();
    k.HostPop3Port = ePort2POP3->text().trimmed();
    k.HostSMTP = eHost2SMTP->text().trimmed();
    k.HostSMTPPort = ePort2SMTP->text().trimmed();
    k.Address = eAddress2->text().trimmed();
    k.SignOn = eSignOn2->text();
    k.Password = ePassword2->text();
    // The box and the record count differently: box index 0 is IMAP, which the record stores as 1,
    // and POP3 is index 1 in the box but 0 in the record.
    k.ServerType = cbServerType->currentIndex() == 0 ? 1 : 0;
    if (isNew()) {
        k.DoAuth = true;
        // Found servers speak TLS only; a port typed by hand gets its usual kind of TLS.
        k.DoTLS_SMTP = true;
        k.DoTLS_POP = true;
        k.NextReceive = QDateTime::currentDateTime();
    }
    // Looked up from the fields, with the protocol just stored in ServerType, so this line has to
    // stay below the one that sets it.
    k.TLSModeIn = tlsModeFor(k.ServerType == 1 ? TServerKind::Imap : TServerKind::Pop3);
    k.TLSModeSMTP = tlsModeFor(TServerKind::Smtp);
    // A mark already set is kept. One is added only when no account in the table has it, so that
    // there is a standard account after saving.
    if (!k.Standard)
        k.Standard = !anyStandard();
}

// Turns the dialog into the editor of an existing account. index is its place in the account table
// and must stay valid until Finish, which updates that row. recordToForm comes last, as it reads
// the record set here.
void TfmXESettingsAccountEdit::SetAccount(const TKonto &account, int index)
{
    m_account = account;
    m_index = index;
    m_openedName = account.AccountName;
    recordToForm();
}

void TfmXESettingsAccountEdit::recordToForm()
{
    TKonto &k = m_account;
    const bool imap = k.ServerType == 1;
    // The host of the protocol the account does not use is not kept.
    if (imap) {
        k.HostPop3.clear();
        k.HostPop3Port.clear();
    } else {
        k.HostIMAP.clear();
        k.HostIMAPPort.clear();
    }
    eAccountName2->setText(k.AccountName);
    eUserName2->setText(k.Username);
    eHost2IMAP->setText(k.HostIMAP);
    ePort2IMAP->setText(k.HostIMAPPort);
    eHost2POP3->setText(k.HostPop3);
    ePort2POP3->setText(k.HostPop3Port);
    eHost2SMTP->setText(k.HostSMTP);
    ePort2SMTP->setText(k.HostSMTPPort);
    eAddress2->setText(k.Address);
    eSignOn2->setText(k.SignOn);
    ePassword2->setText(k.Password);
    // The kinds stored hold for the servers stored (an old account's empty kind stays empty).
    for (auto &found : m_foundTls)
        found.clear();
    // The stored modes are noted as if they had been found, so an unchanged server keeps its mode
    // on saving, while a changed host or port no longer matches and gets the usual mode for its
    // port.
    noteTlsMode(imap ? TServerKind::Imap : TServerKind::Pop3, imap ? k.HostIMAP : k.HostPop3,
                imap ? k.HostIMAPPort : k.HostPop3Port, k.TLSModeIn);
    noteTlsMode(TServerKind::Smtp, k.HostSMTP, k.HostSMTPPort, k.TLSModeSMTP);
    cbServerType->setCurrentIndex(imap ? 0 : 1);
    // setCurrentIndex does not trigger the handler, so it is called by hand to fill in a missing
    // host or port.
    serverTypeChanged();
    // An existing account has no entry page to return to.
    btnBack->hide();
    // A stored account counts as checked. Otherwise Finish would announce incomplete tests after
    // every small edit, such as a new display name.
    m_found[0] = m_found[1] = m_found[2] = true;
    pcPages->setCurrentIndex(ServerPage);
    btnNext->setText(QStringLiteral("Fertigstellen"));
    btnNext->setFocus();
}

// Checks, fills the record, checks the name against the table, and only then writes. Until the
// write, each problem returns with the dialog still open. While a probe runs it does nothing,
// because the outcome could still change the fields.
void TfmXESettingsAccountEdit::Finish()
{
    if (m_job)
        return;
    const QString name = eAccountName2->text().trimmed();
    // Only a typed name is tested here. An empty one passes and is replaced by the address in
    // formToRecord.
    if (!name.isEmpty() && name.at(0).isDigit()) {
        QApplication::beep();
        NkDlg::Msg(QStringLiteral("KontoName: das erste Zeichen darf keine Zahl sein"), MsgDlgType::Custom, mbOK, 0, this);
        pcPages->setCurrentIndex(ServerPage);
        eAccountName2->setFocus();
        return;
    }
    if (!validate(ServerPage, eAddress2, ePassword2))
        return;
    formToRecord();
    // Needs the record filled by formToRecord, because the name may only there have become the
    // address. The index is passed along so that the account being edited can be told from the
    // others.
    const QString problem = AccountNameProblem(m_account.AccountName, m_index);
    if (!problem.isEmpty()) {
        NkDlg::Msg(problem, MsgDlgType::Error, mbOK, 0, this);
        pcPages->setCurrentIndex(ServerPage);
        eAccountName2->setFocus();
        return;
    }
    QString error;
    // True only when this save moves the standard mark to this account: it is new, or was not the
    // standard before. The test for a negative index must come first, as a new account has no row
    // in the table to look at.
    const bool standard = m_account.Standard && (m_index < 0 || !Konten[size_t(m_index)].Standard);
    // The marks are cleared before the write, so that the saved table does not end up with two
    // standard accounts.
    if (standard)
        ClearStandardKonto();
    // A new account is added, never put in place of another with the same address.
    const bool ok = isNew() ? AddAccount(m_account, &error) : UpdateAccount(m_index, m_account, &error);
    // On failure the dialog stays open with its input. The table in memory has then lost its
    // standard mark if the mark was to move, and reading the file again restores it.
    if (!ok) {
        if (standard)
            LoadAccountsXML(); // the cleared marks come back from the file
        NkDlg::Msg(error, MsgDlgType::Error, mbOK, 0, this);
        return;
    }
    // The notice does not stop anything, the account is saved by now. It stays away when SMTP and
    // at least one incoming server were found: IMAP and SMTP are enough, POP3 and IMAP without
    // SMTP are not.
    if (!m_found[int(TServerKind::Smtp)] || (!m_found[int(TServerKind::Imap)] && !m_found[int(TServerKind::Pop3)]))
        NkDlg::Msg(QStringLiteral("Die Testdaten waren noch nicht alle erfolgreich. Die vorhandenen Kontendaten werden gespeichert"),
                   MsgDlgType::Custom, mbOK, 0, this);
    accept();
}

// "Abbrechen": the running probe stops at once; the worker's clients are its own and end with it.
void TfmXESettingsAccountEdit::reject()
{
    // Set before anything else, because a repeated search may already be waiting in its timer; it
    // looks at this mark and does not start.
    m_cancelled = true;
    if (m_job) {
        m_job->Cancel();
        // Once the job is given up here, the wait cursor that startDetection set has to be taken
        // back here too.
        m_job.reset();
        setBusy(false);
    }
    QDialog::reject();
}
