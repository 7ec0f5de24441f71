/*
 * Tests the servers of one account in a worker thread and shows log and outcome in a modal window.
 * ShowAccountCheck asks for consent, sees to the connection and the password, and then runs the
 * window, whose first showing calls start. Log lines and the result come back from the worker
 * through m_channel, and report ends the run. m_finished separates a running test from a finished
 * one: trustCertificate leads back from finished to running, and reject ends a run early.
 */
#include "transport/accounts/TfmAccountCheck.h"

#include "core/ServiceHook.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "transport/OnlineState.h"
#include "transport/accounts/TfmTrustCertificate.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

TfmAccountCheck::TfmAccountCheck(const TAccountCheckParams &params, QWidget *parent)
    : QDialog(parent), m_params(params), m_channel(std::make_shared<TWorkerChannel>(this))
{
    setObjectName(QStringLiteral("fmAccountCheck"));
    setWindowTitle(QStringLiteral("Konto Verbindungstest"));
    resize(640, 460);
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("Wenn bei Ihrem Konto ein Fehler gemeldet wird, überprüfen Sie Ihre "
                                           "Kontoeinstellungen mit diesem Verbindungstest."), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *boxes = new QHBoxLayout;
    cbSMTP = new QCheckBox(QStringLiteral("SMTP Server"), this);
    cbSMTP->setObjectName(QStringLiteral("cbSMTP"));
    cbIncoming = new QCheckBox(params.imap ? QStringLiteral("IMAP Server") : QStringLiteral("Pop3 Server"), this);
    cbIncoming->setObjectName(QStringLiteral("cbIncoming"));
    for (QCheckBox *b : {cbSMTP, cbIncoming}) {
        b->setAttribute(Qt::WA_TransparentForMouseEvents); // shows a result, takes no input
        b->setFocusPolicy(Qt::NoFocus);
        boxes->addWidget(b);
    }
    boxes->addStretch();
    layout->addLayout(boxes);
    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setReadOnly(true);
    mmLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(mmLog, 1);
    auto *buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Speichern unter..."), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnTrust = new QPushButton(QStringLiteral("Zertifikat vertrauen..."), this);
    btnTrust->setObjectName(QStringLiteral("btnTrust"));
    // report() shows this button only if a server's certificate was refused.
    btnTrust->hide();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnTrust);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnSave->setEnabled(false);
    btnOK->setEnabled(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfmAccountCheck::reject);
    connect(btnSave, &QPushButton::clicked, this, &TfmAccountCheck::saveAs);
    connect(btnTrust, &QPushButton::clicked, this, &TfmAccountCheck::trustCertificate);
    StyleForm(this);
    KeepFormSizeInMailFolder(this, QStringLiteral("fmAccountCheck"), QSize(400, 300));
}

// The channel is detached first so that nothing posted from now on reaches the dying window. The
// worker is not waited for; it shares ownership of the run and the channel, so both outlive the
// window as long as it needs them.
TfmAccountCheck::~TfmAccountCheck()
{
    m_channel->detach();
    if (m_run)
        m_run->Cancel();
}

// A window can receive several show events, for example after being minimized, so m_started keeps
// the test from starting again.
void TfmAccountCheck::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_started)
        start();
}

// Used for the first run and for each repeat after a certificate was trusted. Each call makes a
// new run from the current m_params.
void TfmAccountCheck::start()
{
    m_started = true;
    TWorkerChannelPtr channel = m_channel;
    QPointer<QPlainTextEdit> memo = mmLog;
    // The callback is invoked during the run, in the worker thread, where widgets must not be
    // touched. The line is therefore posted, and the QPointer is tested only when it is delivered.
    m_run = std::make_shared<TAccountCheckRun>(m_params, [channel, memo](const QString &line) {
        channel->post([memo, line] {
            if (memo)
                memo->appendPlainText(line);
        });
    });
    std::shared_ptr<TAccountCheckRun> run = m_run;
    // The worker merely passes this on into the posted call and never uses it itself.
    QThread *worker = QThread::create([run, channel, this] {
        const TAccountCheckResult r = run->Run();
        channel->post([this, r] { report(r); }); // dropped once the window has gone
    });
    // The thread object has no parent and nobody keeps it, so it deletes itself once it has
    // finished.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void TfmAccountCheck::report(const TAccountCheckResult &r)
{
    // After a cancel the worker still delivers its result; it must not replace the one set by
    // reject().
    if (m_finished)
        return;
    m_result = r;
    // The result covers a single run, while m_trusted collects over all repeats, so the list is
    // put in after the assignment.
    m_result.trusted = m_trusted;
    m_finished = true;
    btnTrust->setVisible(!r.cancelled && (!r.smtpFingerprint.isEmpty() || !r.incomingFingerprint.isEmpty()));
    btnOK->setEnabled(true);
    btnSave->setEnabled(true);
    btnCancel->setEnabled(false);
    cbIncoming->setChecked(r.incomingPassed);
    cbSMTP->setChecked(r.smtpPassed);
    mmLog->appendPlainText(QStringLiteral("--------------------------------"));
    mmLog->appendPlainText(TAccountCheckRun::SmtpLine(r));
    mmLog->appendPlainText(TAccountCheckRun::IncomingLine(m_params, r));
}

// "Zertifikat vertrauen...": each refused certificate is shown and, trusted, taken for this test and
// kept for the account; then the test runs again with it.
void TfmAccountCheck::trustCertificate()
{
    if (!m_finished)
        return;
    const QString name = m_params.accountName.isEmpty() ? m_params.address : m_params.accountName;
    bool any = false;
    const struct
    {
        QString host;
        int port;
        QString summary, fingerprint;
    } refused[] = {{m_params.smtpHost, m_params.smtpPort, m_result.smtpCertificate, m_result.smtpFingerprint},
                   {m_params.receiveHost, m_params.receivePort, m_result.incomingCertificate, m_result.incomingFingerprint}};
    for (const auto &c : refused) {
        // An empty fingerprint means nothing was refused on that server. If both servers show the
        // same certificate and it is trusted for SMTP, the list already contains it on the second
        // pass and the user is not asked twice.
        if (c.fingerprint.isEmpty() || m_params.trustedCertificates.contains(c.fingerprint, Qt::CaseInsensitive))
            continue;
        if (!AskTrustCertificate(name, QStringLiteral("%1:%2").arg(c.host).arg(c.port), c.summary, this))
            continue;
        // The first list lets the next run accept the certificate, the second carries it to the
        // caller.
        m_params.trustedCertificates << c.fingerprint;
        m_trusted << c.fingerprint;
        any = true;
    }
    if (!any)
        return;
    // This has to be reset before start(), or report() would discard the new result. The buttons
    // return to their state during a run.
    m_finished = false;
    btnTrust->hide();
    btnOK->setEnabled(false);
    btnSave->setEnabled(false);
    btnCancel->setEnabled(true);
    mmLog->appendPlainText(QStringLiteral("--------------------------------"));
    start();
}

// "Abbrechen" (and Escape): whatever runs is stopped; nothing counts as passed.
void TfmAccountCheck::reject()
{
    // Escape also arrives here after a finished test; then the result stays as reported. During a
    // run it is replaced by an empty, cancelled one, but certificates already trusted are kept.
    if (!m_finished) {
        if (m_run)
            m_run->Cancel();
        m_result = TAccountCheckResult{};
        m_result.cancelled = true;
        m_result.trusted = m_trusted;
        m_finished = true;
    }
    QDialog::reject();
}

void TfmAccountCheck::saveAs()
{
    TMySaveDialog dialog(this);
    dialog.setNameFilters({QStringLiteral("Textdatei (*.txt)"), QStringLiteral("Alle Dateien (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
        return;
    QFile file(dialog.fileName());
    // The permissions apply when the file is newly created and limit it to its owner.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        NkDlg::Msg(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(dialog.fileName()), MsgDlgType::Error, mbOK);
        return;
    }
    file.write(mmLog->toPlainText().toUtf8());
}

// Returns true only if the test ran and passed; a declined question, no connection or no password
// gives false. The result may be null, and it is cleared first so that an early return leaves no
// values from a previous call.
bool ShowAccountCheck(const TAccountCheckParams &given, QWidget *parent, TAccountCheckResult *result)
{
    if (result)
        *result = TAccountCheckResult{};
    if (NkDlg::Msg(QStringLiteral("Dieser Test sendet eine Test-E-Mail an Ihr eigenes Konto und prüft Ihre "
                                  "Empfangseinstellungen. Wollen Sie den Test durchführen?"),
                   MsgDlgType::Confirmation, mbYesNo)
        != mrYes)
        return false;
    if (!IsOnline(true))
        return false;
    // A typed password goes into this copy only, so the caller's parameters stay unchanged.
    TAccountCheckParams params = given;
    if (params.password.isEmpty()) {
        // A cancelled prompt ends the test: it never runs with an empty password.
        const std::optional<QString> typed = Services().askAccountPassword(QStringLiteral("Passwort für das Konto"));
        if (!typed || typed->isEmpty())
            return false;
        params.password = *typed;
    }
    TfmAccountCheck window(params, parent);
    window.exec();
    // This is the window's own result(), the outcome of the test, not the dialog code of QDialog.
    const TAccountCheckResult r = window.result();
    if (result)
        *result = r;
    HangUpIfDialed();
    return r.passed();
}

TAccountCheckParams AccountCheckParamsOf(const TKonto &k)
{
    TAccountCheckParams p;
    p.imap = k.ServerType == 1;
    p.smtpHost = k.HostSMTP;
    p.username = k.Username;
    // The stored password comes before the one held for the session. If both are empty,
    // ShowAccountCheck asks for it.
    p.password = !k.Password.isEmpty() ? k.Password : k.SessionPassword;
    p.tlsReceive = k.DoTLS_POP;
    p.tlsSmtp = k.DoTLS_SMTP;
    p.auth = k.DoAuth;
    p.apop = k.DoAPOP;
    bool ok = false;
    // Blanks around the number are allowed: " 993 " gives 993. Empty or non-numeric text falls
    // back to the usual port, 143 for IMAP and 110 for POP3, and in the same way to 25 for SMTP.
    p.receivePort = (p.imap ? k.HostIMAPPort : k.HostPop3Port).trimmed().toInt(&ok);
    if (!ok)
        p.receivePort = p.imap ? 143 : 110;
    p.smtpPort = k.HostSMTPPort.trimmed().toInt(&ok);
    if (!ok)
        p.smtpPort = 25;
    p.receiveHost = p.imap ? k.HostIMAP : k.HostPop3;
    p.address = k.Address;
    p.tlsModeReceive = k.TLSModeIn;
    p.tlsModeSmtp = k.TLSModeSMTP;
    // The fingerprints are stored in one string separated by blanks. Skipping empty parts makes an
    // empty string an empty list instead of a list with one empty entry.
    p.trustedCertificates = k.TrustedCertificates.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    p.accountName = k.AccountName;
    return p;
}
