#include "transport/accounts/AccountCheck.h"

#include "core/unitGlobal.h"
#include "transport/IdIMAP5.h"
#include "transport/IdPOP4.h"
#include "transport/IdSMTP1.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

namespace {

constexpr int kConnectTimeout = 10000;
constexpr int kReadTimeout = 30000;

QString timeText()
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
}

QString stamp()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

QByteArray testMessage(const QString &address, const QString &when)
{
    const QByteArray from = address.toUtf8();
    QByteArray raw;
    raw += "From: " + from + "\r\n";
    raw += "To: " + from + "\r\n";
    raw += "Subject: Test mail Tolvar account check " + when.toUtf8() + "\r\n";
    raw += "Date: " + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss t")).toUtf8() + "\r\n";
    const QString domain = address.section(QLatin1Char('@'), 1);
    raw += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + '@'
           + (domain.isEmpty() ? QByteArray("tolvar") : domain.toUtf8()) + ">\r\n";
    raw += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n";
    raw += "X-Mailer: " + GetTitleText().toUtf8() + "\r\n\r\n";
    raw += "Tolvar account check " + when.toUtf8() + "\r\n";
    return raw;
}

QString oneLine(QByteArray text)
{
    text.replace("\r\n", ",");
    text.replace('\n', ',');
    return QString::fromUtf8(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------------

TAccountCheckLog::TAccountCheckLog(LineSink sink) : FSink(std::move(sink))
{
    SetTimestamps(false);
}

TAccountCheckLog::~TAccountCheckLog()
{
    Close();
}

void TAccountCheckLog::Line(const QString &text)
{
    if (FSink && !text.isEmpty())
        FSink(stamp() + QStringLiteral(" ") + text);
}

void TAccountCheckLog::LogReceivedData(const QString &, const QString &data)
{
    if (FSink && !data.isEmpty())
        FSink(stamp() + QStringLiteral(" < ") + data);
}

// Secrets never get here: the clients hand their masked text for every block that carries one.
void TAccountCheckLog::LogSentData(const QString &, const QString &data)
{
    if (FSink && !data.isEmpty())
        FSink(stamp() + QStringLiteral(" > ") + data);
}

void TAccountCheckLog::LogStatus(const QString &text)
{
    if (FSink && !text.isEmpty())
        FSink(stamp() + QStringLiteral(" * ") + text);
}

void TAccountCheckLog::LogTlsStatus(const QString &text)
{
    if (FSink && !text.isEmpty())
        FSink(stamp() + QStringLiteral(" < ") + text);
}

// ---------------------------------------------------------------------------------------------------

TAccountCheckRun::TAccountCheckRun(const TAccountCheckParams &params, TAccountCheckLog::LineSink sink)
    : FParams(params), FLog(std::move(sink))
{
    FLog.Open();
}

TAccountCheckRun::~TAccountCheckRun() = default;

void TAccountCheckRun::Cancel()
{
    FCancel = true;
}

TAccountCheckResult TAccountCheckRun::Run()
{
    TAccountCheckResult r;
    FLog.Line(QStringLiteral("Starte Check. Der Check kann einige Minuten dauern..."));
    if (FParams.imap) {
        checkIncoming(r);
        FLog.Line(QStringLiteral("--------------------------------"));
        checkSmtp(r);
    } else {
        checkSmtp(r);
        FLog.Line(QStringLiteral("--------------------------------"));
        checkIncoming(r);
    }
    if (FCancel) {
        r.cancelled = true;
        r.smtpPassed = r.incomingPassed = false;
    }
    return r;
}

void TAccountCheckRun::checkSmtp(TAccountCheckResult &r)
{
    r.smtpPassed = false;
    if (FCancel)
        return;
    TIdSMTP1 smtp;
    smtp.SetCancelCheck([this] { return FCancel.load(); });
    const quint16 port = FParams.smtpPort > 0 && FParams.smtpPort <= 65535 ? quint16(FParams.smtpPort) : quint16(25);
    // The test always logs in, so it always asks for TLS: no password and no mail go out in clear.
    smtp.SetupConnection(GetTitleText(), FParams.smtpHost, FParams.username, FParams.password, port, true, &FLog);
    smtp.ConnectTimeout = kConnectTimeout;
    smtp.ReadTimeout = kReadTimeout;
    const QString when = timeText();
    TSmtpMessage msg;
    msg.From = msg.Sender = FParams.address;
    msg.To = QStringList{FParams.address};
    msg.Raw = testMessage(FParams.address, when);
    const bool ok = smtp.Connect() && smtp.Authenticate() && smtp.SendMessage(msg);
    r.smtpCode = smtp.LastReplyCode();
    r.smtpReply = oneLine(smtp.LastReply());
    if (ok) {
        r.smtpPassed = !FCancel;
    } else {
        const QString error = smtp.ErrorText().isEmpty() ? QStringLiteral("Not Connected") : smtp.ErrorText();
        FLog.Status(error);
        r.smtpError = QStringLiteral("SMTP ERROR: %1 %2 %3").arg(error).arg(r.smtpCode).arg(r.smtpReply);
    }
    smtp.Disconnect();
}

void TAccountCheckRun::checkIncoming(TAccountCheckResult &r)
{
    r.incomingPassed = false;
    if (FCancel)
        return;
    if (FParams.imap) {
        TIdIMAP5 imap;
        imap.SetCancelCheck([this] { return FCancel.load(); });
        const quint16 port = FParams.receivePort > 0 && FParams.receivePort <= 65535 ? quint16(FParams.receivePort) : quint16(143);
        imap.SetupConnection(FParams.receiveHost, FParams.username, FParams.password, port, FParams.tlsReceive || port == 993);
        imap.SetIntercept(&FLog);
        imap.ConnectTimeout = kConnectTimeout;
        imap.ReadTimeout = kReadTimeout;
        if (imap.Connect(true)) {
            r.incomingPassed = !FCancel;
            imap.Disconnect();
            return;
        }
        const QString error = imap.ErrorText().isEmpty() ? QStringLiteral("Not Connected") : imap.ErrorText();
        FLog.Status(error);
        r.incomingError = QStringLiteral("IMAP ERROR: %1 %2 %3").arg(error).arg(imap.LastReplyCode()).arg(oneLine(imap.LastReply()));
        return;
    }
    TIdPOP4 pop;
    pop.SetCancelCheck([this] { return FCancel.load(); });
    const quint16 port = FParams.receivePort > 0 && FParams.receivePort <= 65535 ? quint16(FParams.receivePort) : quint16(110);
    pop.SetupConnection(FParams.receiveHost, FParams.username, FParams.password, port, FParams.apop, &FLog);
    // The account's TLS setting counts on the plain port too: STLS first, required.
    if (FParams.tlsReceive && pop.UseTLS == utNoTLSSupport)
        pop.UseTLS = utUseRequireTLS;
    pop.ConnectTimeout = kConnectTimeout;
    pop.ReadTimeout = kReadTimeout;
    if (pop.Connect() && pop.CheckMessages() >= 0) {
        r.incomingPassed = !FCancel;
        pop.Disconnect();
        return;
    }
    const QString error = pop.ErrorText().isEmpty() ? QStringLiteral("Not Connected") : pop.ErrorText();
    FLog.Status(error);
    r.incomingError = QStringLiteral("POP3 ERROR: %1 %2 %3").arg(error).arg(pop.LastReplyCode()).arg(oneLine(pop.LastReply()));
    pop.Disconnect();
}

QString TAccountCheckRun::SmtpLine(const TAccountCheckResult &r)
{
    if (r.smtpPassed)
        return timeText() + QStringLiteral(" SMTP OKAY");
    if (r.cancelled && r.smtpError.isEmpty())
        return timeText() + QStringLiteral(" SMTP Abgebrochen");
    return timeText() + QStringLiteral(" SMTP Error %1 %2 %3").arg(r.smtpError).arg(r.smtpCode).arg(timeText() + QLatin1Char(' ') + r.smtpReply);
}

QString TAccountCheckRun::IncomingLine(const TAccountCheckParams &p, const TAccountCheckResult &r)
{
    const QString kind = p.imap ? QStringLiteral("IMAP") : QStringLiteral("POP3");
    if (r.incomingPassed)
        return timeText() + QLatin1Char(' ') + kind + QStringLiteral(" OKAY");
    if (r.cancelled && r.incomingError.isEmpty())
        return timeText() + QLatin1Char(' ') + kind + QStringLiteral(" Abgebrochen");
    return timeText() + QLatin1Char(' ') + r.incomingError;
}
