/*
 * Builds one German text that names sends which did not reach every recipient, drawn from two
 * sources. Sends cut off before storing come from SendsCutBeforeStored and have no current message
 * to point to; the rest are messages in the drafts and outbox folders whose journal file still
 * exists. For each of those, the recipients read from the message text are compared with the
 * journal, and the resulting split into reached, unsure and waiting picks the sentence. The result
 * is empty when neither source yields a line.
 */
#include "transport/UnsentAtStart.h"

#include "core/TextHtml.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "transport/SendJournal.h"
#include "transport/SharpSMTPThread.h"

#include <QFileInfo>

namespace {

// Names a message by its quoted subject, or by its recipients when the subject is empty or blank.
// The header bytes are converted from the ANSI code page before decoding, and simplified() folds
// line breaks and runs of blanks so that the name stays on one line of the report.
QString messageName(const QByteArray &text)
{
    const RawHeaderFields h = ParseRawHeader(text);
    const QString subject = DecodeHeaderValue(Platform::fromAnsi(h.subject)).simplified();
    if (!subject.isEmpty())
        return QStringLiteral("\"%1\"").arg(subject);
    return QStringLiteral("(ohne Betreff) an %1").arg(DecodeHeaderValue(Platform::fromAnsi(h.to)).simplified());
}

} // namespace

QString UnsentMessagesText()
{
    const QString mailFolder = GetMailRootFolder();
    QStringList cut;
    for (const TUnstoredSend &send : SendsCutBeforeStored())
        cut << QStringLiteral("Ein \"Senden\" an %1 wurde unterbrochen, bevor die Nachricht gespeichert war; sie wurde nicht "
                              "gesendet.%2")
                   .arg(send.readers.join(QStringLiteral(", ")),
                        send.earlierFolder.isEmpty()
                            ? QString()
                            : QStringLiteral(" Unter \"%1\" liegt nur ihre frühere Fassung; der zuletzt geschriebene Text ist "
                                             "verloren.")
                                  .arg(send.earlierFolder));
    const QString head = QStringLiteral("\"Senden\" wurde gewählt, aber nicht alle Empfänger haben die Nachricht erhalten:\n");
    // Without a journal file no stored message can be waiting, so the folders need not be read;
    // the cut sends are still reported, as they do not depend on one.
    if (mailFolder.isEmpty() || SendJournalFiles(mailFolder).isEmpty())
        return cut.isEmpty() ? QString() : head + cut.join(u'\n');
    QStringList lines;
    for (TTreeNode *node : {NodeDrafts, NodeOutbox}) {
        TOrdnerData *folder = node ? node->data() : nullptr;
        TMailIndex *index = folder ? MailIndexOf(folder) : nullptr;
        if (!index)
            continue;
        const QString where = node == NodeDrafts ? QStringLiteral("\"Entwurf\"") : QStringLiteral("\"Postausgang\"");
        for (const TMailIndex::LiveRecord &e : index->liveRecords()) {
            const QByteArray text = ReadMailTextLocked(folder, e.position);
            // The journal is found through the message text itself, so a message whose text cannot
            // be read, or that has no journal file, is passed over.
            const QString journal = SendJournalPath(mailFolder, text);
            if (text.isEmpty() || journal.isEmpty() || !QFileInfo(journal).isFile())
                continue;
            const TSendJournal sent(journal);
            const QStringList recipients = SendJournalRecipients(text);
            const QStringList left = sent.notDelivered(recipients);
            // Every reader it names now got it: the settling said that it was sent and why it still lies here.
            if (!recipients.isEmpty() && left.isEmpty())
                continue;
            QStringList got, unsure, waiting;
            // With recipients a, b and c, of which b and c are not delivered and b was handed
            // over, a goes to got, b to unsure and c to waiting.
            for (const QString &r : recipients)
                (!left.contains(r) ? got : sent.handedOver().contains(r) ? unsure : waiting) << r;
            const QString name = messageName(text);
            const QString comma = QStringLiteral(", ");
            if (!unsure.isEmpty()) {
                // SMTP cannot say whether the server took a copy whose answer never came.
                QString line = QStringLiteral("Die Nachricht %1 war für %2 schon ganz beim Server, als das Programm endete; ob "
                                              "er sie angenommen hat, ist nicht bekannt. Diese Empfänger haben sie "
                                              "vielleicht schon, und \"Senden\" kann sie ein zweites Mal erreichen.")
                                   .arg(name, unsure.join(comma));
                if (!got.isEmpty())
                    line += QStringLiteral(" Erhalten haben sie: %1.").arg(got.join(comma));
                if (!waiting.isEmpty())
                    line += QStringLiteral(" Nicht gesendet wurde sie an: %1.").arg(waiting.join(comma));
                lines << line + QStringLiteral(" Sie liegt unter %1.").arg(where);
                continue;
            }
            // A "Senden" killed before its new text was stored: what lies here is the text stored before.
            const bool earlier = sent.unstored() && sent.replaced().position == e.position
                && sent.replaced().folderFile == folder->sFileName;
            // Once somebody has received the message, the partial-delivery sentence below is used
            // even for an earlier version.
            if (earlier && got.isEmpty()) {
                lines << QStringLiteral("Die Nachricht %1 wurde nicht gesendet; unter %2 liegt nur ihre frühere Fassung, der "
                                        "zuletzt geschriebene Text ist verloren.")
                             .arg(name, where);
                continue;
            }
            // A message without recipients also ends here as not sent, since the skip above needs
            // a non-empty list.
            lines << (got.isEmpty() ? QStringLiteral("Die Nachricht %1 wurde nicht gesendet; sie liegt unter %2.").arg(name, where)
                                    : QStringLiteral("Die Nachricht %1 wurde nur an einen Teil der Empfänger gesendet "
                                                     "(erhalten haben sie: %2); sie liegt unter %3.")
                                          .arg(name, got.join(comma), where));
        }
    }
    if (lines.isEmpty())
        return cut.isEmpty() ? QString() : head + cut.join(u'\n');
    // Cut sends come first. The closing hint appears only when a stored message is listed, because
    // it is about sending that message again.
    return head + (cut + lines).join(u'\n')
        + QStringLiteral("\n\"Senden\" schickt eine solche Nachricht nur an die Empfänger, die sie noch nicht erhalten "
                         "haben.");
}
