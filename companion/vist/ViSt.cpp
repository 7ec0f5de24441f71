// Stand-in for the sending and S/MIME companion library: reads the hand-over files and sends with the
// program's SMTP client, answering by copy-data through the loading program's message layer.
#include "core/GMimeInclude.h"
#include "platform/CodePage.h"
#include "platform/CompanionHost.h"
#include "platform/Durability.h"
#include "platform/NetStream.h"
#include "platform/SaveFile.h"
#include "transport/IdIMAP5.h"
#include "transport/IdSMTP1.h"
#include "transport/ProtocolLog.h"
#include "transport/SendJournal.h"
#include "transport/SharpHandOver.h"
#include "Smime.h"
#include "VistHost.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Vist::host;
using Vist::isTrue;
using Vist::reply;
using Vist::text;
using Vist::tlsModeFound;

struct Envelope
{
    QString sender, from;
    QStringList to, cc, bcc;
    QByteArray messageId;
    QString subject; // decoded
    QByteArray wire; // the message as sent: without its Bcc field
};

// Reads the address fields of the header block and takes the Bcc field (with its folded lines) out of
// what goes over the wire.
Envelope envelopeOf(const QByteArray &raw)
{
    Envelope env;
    qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    const qsizetype lfEnd = raw.indexOf("\n\n");
    if (headerEnd < 0 || (lfEnd >= 0 && lfEnd < headerEnd))
        headerEnd = lfEnd;
    const QByteArray header = headerEnd < 0 ? raw : raw.left(headerEnd);
    QList<QByteArray> lines = header.split('\n');
    QByteArray keptHeader;
    QByteArray name, value;
    bool dropping = false;
    qsizetype droppedPrefix = 0; // bytes of dropped lines before the first kept one
    bool keptSeen = false;
    auto finish = [&] {
        const QByteArray key = name.toLower();
        QStringList *target = key == "to" ? &env.to : key == "cc" ? &env.cc : key == "bcc" ? &env.bcc : nullptr;
        if (target)
            *target += AddressFieldMailboxes(value);
        else if (key == "message-id")
            env.messageId = value.trimmed();
        else if (key == "subject") {
            EnsureGMimeReady();
            char *decoded = g_mime_utils_header_decode_text(nullptr, value.trimmed().constData());
            env.subject = QString::fromUtf8(decoded).simplified();
            g_free(decoded);
        }
        else if (key == "from" || key == "sender") {
            const QStringList one = AddressFieldMailboxes(value);
            if (!one.isEmpty())
                (key == "from" ? env.from : env.sender) = one.first();
        }
        name.clear();
        value.clear();
    };
    for (const QByteArray &line : lines) {
        const bool continuation = !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
        if (continuation && !name.isEmpty()) {
            value += ' ' + line.trimmed();
        } else {
            if (!name.isEmpty())
                finish();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0) {
                name = line.left(colon).trimmed();
                value = line.mid(colon + 1).trimmed();
            }
            dropping = name.compare("bcc", Qt::CaseInsensitive) == 0;
        }
        if (!dropping) {
            keptHeader += line + '\n';
            keptSeen = true;
        } else if (!keptSeen) {
            droppedPrefix += line.size() + 1;
        }
    }
    if (!name.isEmpty())
        finish();
    keptHeader.chop(1); // the split added one line end too many
    if (headerEnd < 0) {
        env.wire = keptHeader;
        return env;
    }
    // Only leading lines dropped (the editor writes Bcc first): the wire is the rest of raw itself, not a
    // copy; the caller keeps raw alive while the wire is used.
    if (keptSeen && keptHeader.size() + droppedPrefix == headerEnd) {
        if (droppedPrefix == 0)
            env.wire = raw;
        else
            env.wire = QByteArray::fromRawData(raw.constData() + droppedPrefix, raw.size() - droppedPrefix);
        return env;
    }
    // Otherwise one buffer of the final size: a large message is not copied twice on the way.
    env.wire.reserve(keptHeader.size() + raw.size() - headerEnd);
    env.wire.append(keptHeader);
    env.wire.append(raw.constData() + headerEnd, raw.size() - headerEnd);
    return env;
}

// What became of the copies of one message: the error of the first failure (empty when every copy
// went), who got the message (now or in an earlier try) and who did not.
struct SendOutcome
{
    QString error;
    QStringList deliveredNow, deliveredBefore, notDelivered;
    QStringList perhaps; // of notDelivered: a try's text went whole, the server's answer never came
    QString name; // how the person knows the message: its subject, or whom it is for
    bool partly() const { return !error.isEmpty() && !(deliveredNow + deliveredBefore).isEmpty(); }
};

// The marks of the copies the server took reach the disk with the barrier of the filing of the sent copy;
// when no copy goes to be filed (`filing` stays false), with one of their own as the send's scope ends.
struct MarksBarrier
{
    const QString journal;
    const bool &filing;
    const SendOutcome &outcome;
    ~MarksBarrier()
    {
        if (!filing && !outcome.deliveredNow.isEmpty())
            SendJournalBarrier(journal);
    }
};

// The crash tests end the process at a named step of a send (TOLVAR_KILL_AT), to show that a message the
// server took is never handed over again and one it did not take is never lost.
void sendKillPoint(const char *step)
{
    static const QByteArray at = qgetenv("TOLVAR_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::raise(SIGKILL);
}

// A header field of addresses, folded between them.
QByteArray addressField(const char *name, const QStringList &addresses, const QString &note = {})
{
    QByteArray field = name;
    qsizetype line = field.size();
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        QByteArray item = (i ? ", " : " ") + addresses.at(i).toUtf8();
        if (line + item.size() > 76 && i) {
            field += "\r\n";
            item = ' ' + item.mid(1);
            line = 0;
        }
        field += item;
        line += item.size();
    }
    if (!note.isEmpty())
        field += "\r\n (" + note.toUtf8().replace('\r', ' ').replace('\n', ' ') + ')';
    return field + "\r\n";
}

// The message with lines at its head that say who got it and who did not. Those who got it in an earlier
// try have a line of their own: the text may have been changed since, and this copy holds the text of
// this try.
QByteArray withDeliveryLines(const QByteArray &raw, const SendOutcome &outcome)
{
    QByteArray head;
    if (!outcome.deliveredNow.isEmpty())
        head += addressField("X-TOLVAR-DELIVERED-TO:", outcome.deliveredNow);
    if (!outcome.deliveredBefore.isEmpty())
        head += addressField("X-TOLVAR-DELIVERED-EARLIER-TO:", outcome.deliveredBefore,
                             QStringLiteral("bei einem früheren Sendeversuch, mit dem Text von damals"));
    if (!outcome.notDelivered.isEmpty())
        head += addressField("X-TOLVAR-NOT-DELIVERED-TO:", outcome.notDelivered, outcome.error);
    return head + raw;
}

// The start of an error that already says the message did not go.
QString notSentPrefix()
{
    return QStringLiteral("Die Nachricht wurde nicht gesendet: ");
}

// Readers whose copy went whole to the server without its answer: SMTP cannot say whether it took it.
QString perhapsText(const SendOutcome &outcome)
{
    if (outcome.perhaps.isEmpty())
        return QString();
    return QStringLiteral("Vielleicht schon erhalten haben sie: %1. Der Text war ganz beim Server, dessen Antwort nicht kam; "
                          "ob er ihn angenommen hat, ist nicht bekannt, und \"Senden\" kann sie ein zweites Mal erreichen.\n")
        .arg(outcome.perhaps.join(QStringLiteral(", ")));
}

// What the person is told when an outbox message reached none of its recipients now: among the messages of
// one run, which one, and that it waits in the outbox.
QString outboxNotSentText(const SendOutcome &outcome)
{
    const QString why = outcome.error.startsWith(notSentPrefix()) ? outcome.error.mid(notSentPrefix().size()) : outcome.error;
    const QString head = outcome.perhaps.isEmpty() ? QStringLiteral("Die Nachricht %1 wurde nicht gesendet.\n")
                                                   : QStringLiteral("Ob die Nachricht %1 gesendet wurde, ist nicht sicher.\n");
    return head.arg(outcome.name) + perhapsText(outcome) + why + QStringLiteral("\nSie bleibt im Postausgang.");
}

// What the person is told when the message reached some of its recipients only: an outbox message is named
// (one run sends many); the copy is spoken of only where one was handed over for filing now.
QString partlySentText(const SendOutcome &outcome, bool outbox, bool filed)
{
    QStringList notReached;
    for (const QString &r : outcome.notDelivered)
        if (!outcome.perhaps.contains(r))
            notReached << r;
    QString text = (outbox ? QStringLiteral("Die Nachricht %1 wurde nicht an alle Empfänger gesendet.\n").arg(outcome.name)
                           : QStringLiteral("Die Nachricht wurde nicht an alle Empfänger gesendet.\n"))
        + QStringLiteral("Erhalten haben sie: %1\n").arg((outcome.deliveredBefore + outcome.deliveredNow).join(QStringLiteral(", ")));
    if (!notReached.isEmpty())
        text += QStringLiteral("Nicht erhalten haben sie: %1\n").arg(notReached.join(QStringLiteral(", ")));
    text += perhapsText(outcome) + outcome.error + u'\n';
    if (filed)
        text += outbox ? QStringLiteral("Eine Kopie mit diesen Angaben liegt in \"gesendete Mails\"; die Nachricht bleibt im "
                                        "Postausgang. ")
                       : QStringLiteral("Eine Kopie mit diesen Angaben liegt in \"gesendete Mails\". ");
    else if (outbox)
        text += QStringLiteral("Die Nachricht bleibt im Postausgang. ");
    return text + QStringLiteral("Ein erneutes Senden geht nur an die Empfänger, die sie noch nicht erhalten haben.");
}

// Sends raw over SMTP as the connection file says, signed and/or encrypted when asked; the outcome's error
// is empty on success. Without markBarrier the journal's marks are written without a barrier: the caller
// owes one (the program's filing of the sent copy is one).
// The wire form may point into raw, which lives until the end of the send.
SendOutcome sendRaw(const QMap<QString, QString> &c, QByteArray raw, bool sign = false, bool encrypt = false,
                    bool markBarrier = true)
{
    SendOutcome outcome;
    Envelope env = envelopeOf(raw);
    outcome.name = env.subject.isEmpty() ? QStringLiteral("(ohne Betreff) an %1").arg((env.to + env.cc + env.bcc).join(QStringLiteral(", ")))
                                         : QStringLiteral("\"%1\"").arg(env.subject);
    if (env.to.isEmpty() && env.cc.isEmpty() && env.bcc.isEmpty()) {
        outcome.error = QStringLiteral("Die Nachricht hat keinen Empfänger.");
        return outcome;
    }
    // What goes out: one copy for all, except that an encrypted message names every recipient it is
    // encrypted for, so each Bcc recipient gets a copy of their own and the others' copy names none.
    struct Copy
    {
        QStringList to, cc, bcc;
        QByteArray wire;
    };
    std::vector<Copy> copies;
    if (encrypt && !env.bcc.isEmpty()) {
        if (!env.to.isEmpty() || !env.cc.isEmpty())
            copies.push_back({env.to, env.cc, {}, {}});
        QStringList served = env.to + env.cc; // an address named twice gets one copy
        for (const QString &bcc : env.bcc) {
            if (served.contains(bcc, Qt::CaseInsensitive))
                continue;
            served.append(bcc);
            copies.push_back({{}, {}, {bcc}, {}});
        }
    } else {
        copies.push_back({env.to, env.cc, env.bcc, env.wire});
    }
    // Recipients the server took a copy for in an earlier try of the same message get none again: the
    // journal lists every recipient before the first byte goes out and marks each copy the server took. A
    // copy goes to those of its recipients the journal does not mark, whatever was changed since.
    TSendJournal journal(SendJournalPath(Vist::userFolder(), raw));
    if (!journal.problem().isEmpty())
        reply(c, 11, journal.problem());
    const QStringList done = journal.delivered();
    // Perhaps taken in an earlier try: a refusal of this try's text does not take that back.
    const QStringList unsureBefore = journal.handedOver();
    auto recipientsOf = [](const Copy &copy) {
        QStringList all;
        for (const QString &r : copy.to + copy.cc + copy.bcc)
            if (!all.contains(r.toLower()))
                all << r.toLower();
        return all;
    };
    const auto owed = [&](const QStringList &list) {
        QStringList out;
        for (const QString &r : list)
            if (!done.contains(r.toLower()))
                out << r;
        return out;
    };
    std::vector<Copy> pending;
    QStringList everyone;
    for (Copy &copy : copies) {
        const QStringList recipients = recipientsOf(copy);
        for (const QString &r : recipients) {
            if (everyone.contains(r))
                continue;
            everyone << r;
            if (done.contains(r))
                outcome.deliveredBefore << r;
        }
        copy.to = owed(copy.to);
        copy.cc = owed(copy.cc);
        copy.bcc = owed(copy.bcc);
        if (!recipientsOf(copy).isEmpty())
            pending.push_back(std::move(copy));
    }
    if (pending.empty())
        return outcome;
    QString journalError;
    if (!journal.path().isEmpty() && !journal.ensure(everyone, &journalError)) {
        outcome.error = notSentPrefix()
            + QStringLiteral("Das Versandjournal %1 kann nicht geschrieben werden. %2")
                  .arg(QDir::toNativeSeparators(journal.path()), journalError);
        for (const Copy &copy : pending)
            outcome.notDelivered += recipientsOf(copy);
        return outcome;
    }
    if (sign || encrypt) {
        for (Copy &copy : pending) {
            QString error;
            copy.wire = Smime::protect(env.wire, env.from, copy.to + copy.cc + copy.bcc, sign, encrypt, error);
            if (copy.wire.isEmpty()) {
                outcome.error = error;
                return outcome;
            }
        }
    }
    std::unique_ptr<TMyLogEvent> log;
    const QString logFile = c.value(QStringLiteral("ilogfile"));
    if (isTrue(c.value(QStringLiteral("iwithlog"))) && !logFile.isEmpty()) {
        log = std::make_unique<TMyLogEvent>();
        log->SetFilename(logFile);
        if (!log->Open())
            log.reset();
    }
    const bool auth = isTrue(c.value(QStringLiteral("idoauth")));
    TIdSMTP1 smtp;
    smtp.SetupConnection(c.value(QStringLiteral("iversion")), c.value(QStringLiteral("ihost")),
                         auth ? c.value(QStringLiteral("iauthuser")) : QString(),
                         auth ? Vist::password(c.value(QStringLiteral("iauthpassword"))) : QString(),
                         quint16(c.value(QStringLiteral("iport")).toUInt()),
                         isTrue(c.value(QStringLiteral("idosslsmtp"))), log.get(), c.value(QStringLiteral("itlsmodesmtp")));
    smtp.AuthType = auth ? satDefault : satNone;
    smtp.TrustedCertificates = c.value(QStringLiteral("itrustedcerts")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool connected = smtp.Connect();
    if (connected && smtp.FoundImplicitTls())
        tlsModeFound(smtp.Host, smtp.Port, true, kTlsModeImplicit);
    bool usable = connected && (!auth || smtp.Authenticate());
    // A copy the server refuses does not stop the others; what is left when the connection ends is not sent.
    for (const Copy &copy : pending) {
        const QStringList recipients = recipientsOf(copy);
        bool sent = false;
        if (usable) {
            sendKillPoint("send-before-mail");
            TSmtpMessage msg;
            msg.Sender = env.sender;
            msg.From = env.from;
            msg.To = copy.to;
            msg.Cc = copy.cc;
            msg.Bcc = copy.bcc;
            msg.Raw = copy.wire;
            // Once the text went, the server may take it whatever happens next: the journal says so, and a
            // kill before the answer leaves these recipients named as perhaps served.
            msg.OnFinalDot = [&](bool dotSent) {
                if (dotSent)
                    sendKillPoint("send-in-data");
                else if (!journal.path().isEmpty())
                    journal.markHandedOver(recipients, nullptr);
            };
            sent = smtp.SendMessage(msg);
            // Refused by its answer: this try's text was not handed over after all.
            if (!sent && smtp.DataAnswered() && !journal.path().isEmpty()) {
                QStringList refused;
                for (const QString &r : recipients)
                    if (!unsureBefore.contains(r))
                        refused << r;
                journal.markNotHandedOver(refused, nullptr);
            }
        }
        if (sent) {
            outcome.deliveredNow += recipients;
            // On the disk before the next step: a kill from here on does not send this copy again.
            if (!journal.path().isEmpty() && !journal.markDelivered(recipients, &journalError, markBarrier)) {
                outcome.error = QStringLiteral("Das Versandjournal %1 kann nicht geschrieben werden; die übrigen "
                                               "Empfänger erhalten die Nachricht nicht. %2")
                                    .arg(QDir::toNativeSeparators(journal.path()), journalError);
                usable = false;
            }
            sendKillPoint("send-copy-taken");
            continue;
        }
        if (outcome.error.isEmpty())
            outcome.error = smtp.ErrorText().isEmpty() ? QStringLiteral("Die Nachricht konnte nicht gesendet werden.")
                                                       : smtp.ErrorText();
        outcome.notDelivered += recipients;
        usable = usable && smtp.Connected();
    }
    const QStringList unsure = journal.handedOver();
    for (const QString &r : std::as_const(outcome.notDelivered))
        if (unsure.contains(r))
            outcome.perhaps << r;
    // The journal stays until the program has filed the sent copy and let the stored one go.
    sendKillPoint("send-before-quit");
    smtp.Disconnect();
    if (log)
        log->Close();
    return outcome;
}

QByteArray readFile(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? Platform::readAllBlocks(f) : QByteArray();
}

// One sent copy owed to an IMAP mailbox: the connection's values with the IMAP server's, and the bytes.
struct SentMailboxCopy
{
    QMap<QString, QString> connection;
    QString mailbox;
    QByteArray bytes;
};

// The copies wait for one worker of their own, in turn: a server that takes the connection and never
// answers holds only them, not the next message's send.
class SentMailboxCopies
{
public:
    void add(SentMailboxCopy copy)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(std::move(copy));
        if (!m_running) {
            m_running = true;
            std::thread([this] { run(); }).detach();
        }
    }

private:
    void run()
    {
        for (;;) {
            SentMailboxCopy copy;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_queue.empty()) {
                    m_running = false;
                    return;
                }
                copy = std::move(m_queue.front());
                m_queue.pop_front();
            }
            TIdIMAP5 client;
            if (Vist::connectImap(client, copy.connection) && client.AppendMsg(copy.mailbox, copy.bytes, "(\\Seen)")) {
                client.Disconnect();
                continue;
            }
            const QString why = client.ErrorText();
            client.Disconnect();
            // Said where the message was sent from; that window may have closed meanwhile (the editor
            // closes once its message went): then in a box.
            const QString text = QStringLiteral("Die Kopie der gesendeten Nachricht konnte nicht in der Mailbox \"%1\" abgelegt "
                                                "werden. %2")
                                     .arg(copy.mailbox, why);
            if (!reply(copy.connection, 11, text))
                Vist::showMessage(text, true);
        }
    }

    std::mutex m_lock;
    std::deque<SentMailboxCopy> m_queue;
    bool m_running = false;
};

// The sent copy into the account's IMAP mailbox for sent mail (imboxsent), marked read, with the account's
// IMAP login. The file is read now (the program files its local copy and may delete the file next); the
// copy itself goes beside the next sends. A failure is said by sub-code 11.
void copyToSentMailbox(const QMap<QString, QString> &c, const QMap<QString, QString> &m, const QString &file)
{
    const QString mailbox = m.value(QStringLiteral("imboxsent"));
    if (mailbox.isEmpty() || file.isEmpty())
        return;
    QMap<QString, QString> imap = c;
    imap.insert(QStringLiteral("ihost"), m.value(QStringLiteral("iimaphost")));
    imap.insert(QStringLiteral("iport"), m.value(QStringLiteral("iimapport")));
    bool ok = false;
    QByteArray bytes = readFile(file, &ok);
    if (!ok) {
        reply(c, 11, QStringLiteral("Die Kopie der gesendeten Nachricht konnte nicht in der Mailbox \"%1\" abgelegt werden. "
                                    "Die Datei %2 kann nicht gelesen werden.")
                         .arg(mailbox, QDir::toNativeSeparators(file)));
        return;
    }
    // Never freed: the worker may outlive every call into the library.
    static SentMailboxCopies *const copies = new SentMailboxCopies;
    copies->add({imap, mailbox, std::move(bytes)});
}

// A new owner-only file beside the given one.
QString newFileBeside(const QString &path, const QString &suffix)
{
    const QString folder = QFileInfo(path).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QDir(folder).filePath(
            QStringLiteral("Tlv%1%2").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')).arg(suffix));
        const int fd = ::open(QFile::encodeName(name).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
    }
    return QString();
}

// ---- Building the editor's message ----

GMimePart *textPart(const char *subtype, const QString &body)
{
    GMimePart *part = GMIME_PART(g_mime_text_part_new_with_subtype(subtype));
    // Takes UTF-8 and labels the part with the smallest charset that holds it.
    g_mime_text_part_set_text(GMIME_TEXT_PART(part), body.toUtf8().constData());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return part;
}

GMimeObject *attachmentPart(const QString &path, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Anlage kann nicht gelesen werden: %1").arg(path);
        return nullptr;
    }
    const QByteArray bytes = f.readAll();
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    const qsizetype slash = type.indexOf(u'/');
    GMimePart *part = g_mime_part_new_with_type(slash > 0 ? type.left(slash).toUtf8().constData() : "application",
                                                slash > 0 ? type.mid(slash + 1).toUtf8().constData() : "octet-stream");
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeDataWrapper *content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, content);
    g_object_unref(content);
    g_object_unref(stream);
    g_mime_part_set_filename(part, QFileInfo(path).fileName().toUtf8().constData());
    g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

void setAddresses(GMimeMessage *msg, GMimeAddressType type, const QString &value)
{
    if (value.trimmed().isEmpty())
        return;
    if (InternetAddressList *list = internet_address_list_parse(nullptr, value.toUtf8().constData())) {
        internet_address_list_append(g_mime_message_get_addresses(msg, type), list);
        g_object_unref(list);
    }
}

// The message the editor's file describes, as CR LF bytes; empty with error set on failure.
QByteArray buildMessage(const QMap<QString, QString> &m, QString &error)
{
    GMimeMessage *msg = g_mime_message_new(TRUE);
    setAddresses(msg, GMIME_ADDRESS_TYPE_FROM, m.value(QStringLiteral("ifrom")));
    setAddresses(msg, GMIME_ADDRESS_TYPE_TO, m.value(QStringLiteral("ito")));
    setAddresses(msg, GMIME_ADDRESS_TYPE_CC, m.value(QStringLiteral("icc")));
    setAddresses(msg, GMIME_ADDRESS_TYPE_BCC, m.value(QStringLiteral("ibcc")));
    setAddresses(msg, GMIME_ADDRESS_TYPE_REPLY_TO, m.value(QStringLiteral("ireplyto")));
    g_mime_message_set_subject(msg, m.value(QStringLiteral("isubject")).toUtf8().constData(), "utf-8");
    GDateTime *now = g_date_time_new_now_local();
    g_mime_message_set_date(msg, now);
    g_date_time_unref(now);
    const QString from = m.value(QStringLiteral("ifrom"));
    const qsizetype at = from.lastIndexOf(u'@');
    QString domain = at < 0 ? QStringLiteral("localhost") : from.mid(at + 1);
    domain.remove(u'>').remove(u' ');
    char *id = g_mime_utils_generate_message_id(domain.toUtf8().constData());
    g_mime_message_set_message_id(msg, id);
    g_free(id);
    const QString priority = m.value(QStringLiteral("ipriority"));
    if (!priority.isEmpty())
        g_mime_object_set_header(GMIME_OBJECT(msg), "X-Priority", priority.toUtf8().constData(), nullptr);
    const QString notify = m.value(QStringLiteral("idisponotify"));
    if (!notify.isEmpty())
        g_mime_object_set_header(GMIME_OBJECT(msg), "Disposition-Notification-To", notify.toUtf8().constData(), nullptr);
    g_mime_object_set_header(GMIME_OBJECT(msg), "X-Mailer", m.value(QStringLiteral("iversion"), QStringLiteral("Tolvar")).toUtf8().constData(), nullptr);

    const QString plain = m.value(QStringLiteral("ibodyplain"));
    const QString html = m.value(QStringLiteral("ibodyhtml"));
    GMimeObject *body = nullptr;
    if (!html.isEmpty()) {
        GMimeMultipart *alt = g_mime_multipart_new_with_subtype("alternative");
        GMimePart *p = textPart("plain", plain);
        GMimePart *h = textPart("html", html);
        g_mime_multipart_add(alt, GMIME_OBJECT(p));
        g_mime_multipart_add(alt, GMIME_OBJECT(h));
        g_object_unref(p);
        g_object_unref(h);
        body = GMIME_OBJECT(alt);
    } else {
        body = GMIME_OBJECT(textPart("plain", plain));
    }
    const QStringList files = m.value(QStringLiteral("iattachments")).split(u';', Qt::SkipEmptyParts);
    if (!files.isEmpty()) {
        GMimeMultipart *mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, body);
        g_object_unref(body);
        for (const QString &file : files) {
            GMimeObject *part = attachmentPart(file.trimmed(), error);
            if (!part) {
                g_object_unref(mixed);
                g_object_unref(msg);
                return QByteArray();
            }
            g_mime_multipart_add(mixed, part);
            g_object_unref(part);
        }
        body = GMIME_OBJECT(mixed);
    }
    g_mime_message_set_mime_part(msg, body);
    g_object_unref(body);

    GMimeFormatOptions *options = g_mime_format_options_clone(g_mime_format_options_get_default());
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GMimeStream *out = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(GMIME_OBJECT(msg), options, out);
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    QByteArray bytes(reinterpret_cast<const char *>(array->data), qsizetype(array->len));
    g_object_unref(out);
    g_mime_format_options_free(options);
    g_object_unref(msg);
    return bytes;
}

void sendStored(const QString &connectionFile, const QString &messageFile)
{
    const QMap<QString, QString> c = ReadHandOverFile(connectionFile);
    const QMap<QString, QString> m = ReadHandOverFile(messageFile);
    if (c.isEmpty())
        return;
    if (m.isEmpty()) {
        reply(c, 12, QStringLiteral("Die Nachrichtendatei kann nicht gelesen werden."));
        return;
    }
    const QString file = m.value(QStringLiteral("imessagefile"));
    bool ok = false;
    const QByteArray raw = readFile(file, &ok);
    if (!ok) {
        reply(c, 12, QStringLiteral("Die Nachricht %1 kann nicht gelesen werden.").arg(file));
        return;
    }
    const SendOutcome outcome =
        sendRaw(c, raw, isTrue(m.value(QStringLiteral("isigned"))), isTrue(m.value(QStringLiteral("iencrypt"))), false);
    // The program files the sent copy (reply 4).
    bool filing = false;
    const MarksBarrier barrier{SendJournalPath(Vist::userFolder(), raw), filing, outcome};
    const QString user = c.value(QStringLiteral("iuser"));
    if (outcome.partly()) {
        // Some recipients got it now: a copy that says who did and who did not is filed, and the outbox
        // record stays (position -1) for the others.
        const QString copy = outcome.deliveredNow.isEmpty() ? QString() : newFileBeside(messageFile, QStringLiteral(".eml"));
        QFile f(copy);
        if (!copy.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QByteArray annotated = withDeliveryLines(raw, outcome);
            if (f.write(annotated) == annotated.size() && f.flush()) {
                f.close();
                filing = true;
                reply(c, 4, copy + u'\n' + user + QStringLiteral("\n-1"));
            }
        }
        reply(c, 12, partlySentText(outcome, true, filing));
        return;
    }
    if (!outcome.error.isEmpty()) {
        reply(c, 12, outboxNotSentText(outcome));
        return;
    }
    // Sent: the main window files the copy and marks the outbox record. The rest of a message that went to
    // some recipients before: the copy says who got it.
    QString sent = file;
    if (!outcome.deliveredBefore.isEmpty()) {
        const QString copy = newFileBeside(messageFile, QStringLiteral(".eml"));
        QFile f(copy);
        const QByteArray annotated = withDeliveryLines(raw, outcome);
        if (!copy.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(annotated) == annotated.size()
            && f.flush())
            sent = copy;
    }
    copyToSentMailbox(c, m, sent);
    filing = true;
    reply(c, 4, sent + u'\n' + user + u'\n' + m.value(QStringLiteral("ifilepos"), QStringLiteral("-1")));
}

// A temporary copy, owner-only, in blocks: no barrier (QFile::copy makes its copy durable, a second
// flush of the whole message beside the filing's), and never the whole message in memory.
bool copyTempFile(const QString &from, const QString &to)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly)
        || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0)
            break;
        if (n == 0)
            return out.flush();
        if (out.write(block.constData(), n) != n)
            break;
    }
    out.close();
    QFile::remove(to);
    return false;
}

void sendEditor(const QString &connectionFile, const QString &messageFile)
{
    const QMap<QString, QString> c = ReadHandOverFile(connectionFile);
    QMap<QString, QString> m = ReadHandOverFile(messageFile);
    if (c.isEmpty())
        return;
    if (m.isEmpty()) {
        reply(c, 12, QStringLiteral("Die Nachrichtendatei kann nicht gelesen werden."));
        return;
    }
    m.insert(QStringLiteral("iversion"), c.value(QStringLiteral("iversion")));
    QString error;
    // The editor builds the whole message itself and names its file; the texts are the older way.
    const QString built = m.value(QStringLiteral("imessagefile"));
    QByteArray raw;
    if (!built.isEmpty()) {
        bool ok = false;
        raw = readFile(built, &ok);
        if (!ok || raw.isEmpty()) {
            reply(c, 12, QStringLiteral("Die Nachricht %1 kann nicht gelesen werden.").arg(built));
            return;
        }
    } else {
        raw = buildMessage(m, error);
    }
    if (raw.isEmpty()) {
        reply(c, 12, error.isEmpty() ? QStringLiteral("Die Nachricht kann nicht erstellt werden.") : error);
        return;
    }
    const bool fromFile = !built.isEmpty();
    const QString journal = SendJournalPath(Vist::userFolder(), raw);
    const SendOutcome outcome = sendRaw(c, fromFile ? std::move(raw) : raw, isTrue(m.value(QStringLiteral("isigned"))),
                                        isTrue(m.value(QStringLiteral("iencrypt"))), false);
    // The editor files the sent copy (replies 1 and 2 with a file).
    bool filing = false;
    const MarksBarrier barrier{journal, filing, outcome};
    if (!outcome.error.isEmpty()) {
        // Some recipients got it now: the editor files a copy that says who did and who did not (2), and
        // stays open: sent again, the message goes only to those who did not get it.
        if (!outcome.deliveredNow.isEmpty()) {
            bool ok = false;
            const QByteArray whole = fromFile ? readFile(built, &ok) : raw;
            const QString copy = newFileBeside(messageFile, QStringLiteral(".eml"));
            QFile f(copy);
            const QByteArray annotated = withDeliveryLines(whole, outcome);
            if (!whole.isEmpty() && !copy.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && f.write(annotated) == annotated.size() && f.flush()) {
                f.close();
                filing = reply(c, 2, copy);
            }
        }
        reply(c, 12, outcome.partly()             ? partlySentText(outcome, false, filing)
                     : outcome.perhaps.isEmpty() ? outcome.error
                                                 : outcome.error + u'\n' + perhapsText(outcome).chopped(1));
        return;
    }
    if (!outcome.deliveredBefore.isEmpty()) {
        // The rest of a message that went to some recipients before: the sent copy says who got it.
        bool ok = false;
        const QByteArray whole = fromFile ? readFile(built, &ok) : raw;
        const QString sent = newFileBeside(messageFile, QStringLiteral(".eml"));
        QFile f(sent);
        const QByteArray annotated = withDeliveryLines(whole, outcome);
        if (!whole.isEmpty() && !sent.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && f.write(annotated) == annotated.size() && f.flush()) {
            f.close();
            copyToSentMailbox(c, m, sent);
            filing = reply(c, 1, sent);
        } else {
            reply(c, 1, QString()); // sent to everyone; only the copy to file is missing
        }
        return;
    }
    // The sent copy (with its Bcc field) for the editor to file: the editor's file copied on the disk,
    // or the message built here.
    const QString sent = newFileBeside(messageFile, QStringLiteral(".eml"));
    bool written = false;
    if (!sent.isEmpty() && fromFile) {
        QFile::remove(sent);
        written = copyTempFile(built, sent);
    } else if (!sent.isEmpty()) {
        QFile f(sent);
        written = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(raw) == raw.size();
    }
    if (!written) {
        // Sent to everyone: not an error, only the copy to file is missing (the editor keeps its draft).
        reply(c, 1, QString());
        return;
    }
    copyToSentMailbox(c, m, sent);
    filing = reply(c, 1, sent);
}

} // namespace

TOLVAR_EXPORT void SendMime(const char16_t *connectionFile, const char16_t *messageFile)
{
    try {
        Vist::prepare();
        sendEditor(text(connectionFile), text(messageFile));
    } catch (...) {
    }
}

TOLVAR_EXPORT void SentOutBox(const char16_t *connectionFile, const char16_t *messageFile)
{
    try {
        Vist::prepare();
        sendStored(text(connectionFile), text(messageFile));
    } catch (...) {
    }
}
