/*
 * Examines a message document before it is stored or sent and turns each finding into a return
 * value; the document itself is not changed, and acting on the result is left to the caller.
 * Attachment faults and missing recipients end in a plain notice, while a doubtful To field, an
 * empty subject and an offline state become Yes/No questions whose answer picks the enum value.
 */
#include "message/compose/EditorChecks.h"

#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/TextHtml.h"
#include "core/Translation.h"
#include "message/compose/TWriteToMsg.h"

#include <QFile>
#include <QFileInfo>

bool CheckAttachmentsReadable(const TMailDocument &doc)
{
    bool ok = true;
    for (const TMailAttachment &a : doc.attachments) {
        QFile f(a.file);
        // Both tests must pass: isFile() also turns down a path that opens without being a regular
        // file.
        if (f.open(QIODevice::ReadOnly) && QFileInfo(a.file).isFile())
            continue;
        const QString error = f.errorString().isEmpty() ? a.file : a.file + QStringLiteral(": ") + f.errorString();
        Services().messageBox(QStringLiteral("%1\r\n%2").arg(ResText(QStringLiteral("Warnung")), error), MsgKind::Warning, mbOK);
        WriteLog(LogGeneral, QStringLiteral("ERROR"), error);
        ok = false;
    }
    return ok;
}

bool CheckAttachmentsExist(const TMailDocument &doc)
{
    for (const TMailAttachment &a : doc.attachments) {
        if (!QFileInfo::exists(a.file)) {
            // The path is put in after ResText has returned, so ResText receives the constant text
            // with its "%s".
            Services().messageBox(
                ResText(QStringLiteral("Der Anhang %s ist nicht vorhanden.\\nDie Nachricht kann nicht versendet werden.")).replace(QLatin1String("%s"), a.file),
                MsgKind::Warning, mbOK);
            return false;
        }
    }
    return true;
}

bool HasBadAddress(const QString &text)
{
    const QString clean = CleanHeaderValue(text);
    for (const MailAddress &a : ParseAddressList(clean)) {
        if (IsInvalidMailAddress(a.address))
            return true;
        if (a.name.contains(u',') && !clean.contains(u'"'))
            return true;
    }
    // Text that gave no mailbox at all while not being empty is malformed too.
    return !clean.trimmed().isEmpty() && ParseAddressList(clean).isEmpty();
}

// The stages run in a fixed order and the first that stops decides the result. Ok can also mean
// that the user chose to go on despite a doubtful address or an empty subject.
TRecipientCheck CheckRecipients(const TMailDocument &doc, bool askSubject, bool forOutbox, bool subjectOption)
{
    // One filled field is enough, so a message with Bcc alone passes; fields of mere blanks count
    // as empty.
    if (doc.to.trimmed().isEmpty() && doc.cc.trimmed().isEmpty() && doc.bcc.trimmed().isEmpty()) {
        Services().messageBox(ResText(QStringLiteral("Empfänger fehlt.")), MsgKind::Information, mbOK);
        return TRecipientCheck::NoRecipient;
    }
    if (HasBadAddress(doc.to)) {
        const QString text = ResText(QStringLiteral(
                                 "Mailadressformat ist vermutlich falsch.\\nGültige Adressen sind zum Beispiel: "))
                             + QStringLiteral("erika.mustermann@example.org")
                             + ResText(QStringLiteral("\\nKommata dienen als Trennzeichen zwischen mehreren E-Mail-Adressen\\n"
                                                      "und dürfen deshalb nicht Bestandteil des Names sein.\\nWollen Sie den "
                                                      "Eintrag korrigieren?"));
        // Yes means going back to correct the entry; with any other answer the subject check still
        // follows.
        if (Services().messageBox(text, MsgKind::Warning, mbYesNo) == mrYes)
            return TRecipientCheck::CorrectAddress;
    }
    if (askSubject && subjectOption && doc.subject.trimmed().isEmpty()) {
        const QString text = ResText(QStringLiteral("Kein Betreff eingetragen. Trotzdem "))
                             + ResText(forOutbox ? QStringLiteral("in den Postausgang schieben?") : QStringLiteral("senden?"));
        // The sense is reversed here: the question asks whether to go on, so No is the answer that
        // stops.
        if (Services().messageBox(text, MsgKind::Confirmation, mbYesNo) == mrNo)
            return TRecipientCheck::NoSubject;
    }
    return TRecipientCheck::Ok;
}

TOnlineCheck CheckOnline(Platform::WindowHandle mainWindow)
{
    // Any nonzero reply counts as online. Without a main window nothing is sent, and the user gets
    // the question as if offline.
    if (mainWindow && Platform::sendMessage(mainWindow, Platform::WM_MAINCOMMAND, 425, qintptr(0)) != 0)
        return TOnlineCheck::Online;
    const QString text = ResText(QStringLiteral(
        "Die Nachricht kann nicht übertragen werden.\\nMöglicherweise steht Ihr Internetexplorer auf \"Offline\".\\n\\n"
        "Soll die Nachricht im Postausgang gespeichert werden?"));
    // Any answer but Yes gives Cancel. StoreInOutbox only reports the wish; nothing is stored
    // here.
    return Services().messageBox(text, MsgKind::Confirmation, mbYesNo) == mrYes ? TOnlineCheck::StoreInOutbox
                                                                                 : TOnlineCheck::Cancel;
}
