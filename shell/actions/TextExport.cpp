/*
 * Writes the messages of one folder into a single UTF-8 text file and puts their attachments
 * beside it as separate files. ExportTextExecute captures the selection as positions, not as
 * pointers, because its dialogs and questions let events run; folder and index entry are found
 * again from the captured refs after each such point. Each message is then read, decrypted if the
 * user agrees, decoded, split by collect into text bodies and attachments, and written as one
 * block. A single DecryptOffer serves the whole run, so an answer for all messages holds until the
 * last one.
 */
#include "shell/actions/TextExport.h"

#include "core/FolderTree.h"
#include "core/MessageCipher.h"
#include "core/TextHtml.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/DecryptedCopy.h"
#include "shell/actions/MessageRefs.h"
#include "shell/actions/SafeNames.h"
#include "shell/base/TfmDataModule.h"
#include "shell/list/MailListPane.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MimeDecoder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTreeView>

#include <algorithm>

namespace {

// What collect gathers from one message. A plain text part lands in both lists, an HTML part in
// text alone. A multipart message is exported from plain, so that an HTML alternative does not
// repeat the same text; a single-part message is exported from text.
struct TextParts
{
    QStringList plain;    // non-attachment parts of a plain type
    QStringList text;     // every text part (for a message that is not multipart)
    std::vector<std::pair<QString, QByteArray>> attachments;
};

// A file name is enough: an inline text part named notes.txt counts as an attachment and does not
// show up in the body. The disposition is compared with case, so it has to arrive in capitals.
bool isAttachment(const TMimeDecoderPart &p)
{
    return p.Disposition == QLatin1String("ATTACHMENT") || !p.FileName.isEmpty();
}

// Walks the part tree depth first, so bodies and attachments keep their order in the message.
void collect(const TMimeDecoderPart &p, TextParts &out)
{
    if (p.isContainer()) {
        for (const auto &sub : p.SubParts)
            collect(*sub, out);
        return;
    }
    // Tested before the text branch, otherwise a named text file would be written into the body as
    // well. What is neither attachment nor text, such as an inline image without a name, is
    // dropped.
    if (isAttachment(p)) {
        out.attachments.emplace_back(p.FileName, p.decodedData());
        return;
    }
    if (p.Primary == QLatin1String("TEXT")) {
        const QString body = DecodeCharsetText(p.decodedData(), p.Charset);
        out.text << body;
        if (p.Secondary.contains(QLatin1String("PLAIN")))
            out.plain << body;
    }
}

// Turns bodies into single lines for the final join. "a\r\nb\r\n" becomes "a\nb\n", loses its last
// line break and gives "a" and "b"; without the chop an extra empty line would follow. An empty
// body gives one empty line.
QStringList linesOf(const QStringList &bodies)
{
    QStringList out;
    for (QString body : bodies) {
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (body.endsWith(QLatin1Char('\n')))
            body.chop(1);
        out << body.split(QLatin1Char('\n'));
    }
    return out;
}

// The offer to decrypt an encrypted message for the export: asked per message until the user answers
// for all of them.
class DecryptOffer
{
public:
    // Yes and No count for the one question, the two "all" answers are kept in m_all and end the
    // asking. After Yes for the first message and YesToAll for the second, the third is accepted
    // without a dialog.
    bool accepted(const QString &subject)
    {
        if (m_all != mrNone)
            return m_all == mrYesToAll;
        // The export's busy cursor gives way while the question waits for the user.
        QApplication::restoreOverrideCursor();
        const int answer = NkDlg::Msg(QStringLiteral("\"%1\"\n\nDiese Nachricht ist verschlüsselt.\nWollen Sie die Nachricht öffnen?").arg(subject),
                                      MsgDlgType::Confirmation, mbYes | mbNo | mbYesToAll | mbNoToAll);
        // Puts back the override taken off before the question. The caller must have set one
        // beforehand, so that its own restore at the end still matches.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (answer == mrYesToAll || answer == mrNoToAll)
            m_all = answer;
        return answer == mrYes || answer == mrYesToAll;
    }

private:
    int m_all = mrNone;
};

} // namespace

TTextExport::TTextExport(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("TextExport"));
    auto *a = new QAction(QStringLiteral("In Textdatei"), window);
    a->setObjectName(QStringLiteral("cExportText"));
    a->setEnabled(false);
    SetActionImage(a, 266);
    connect(a, &QAction::triggered, this, [this] { ExportTextExecute(); });
}

void TTextExport::ExportTextExecute()
{
    TMailListPane *list = m_window->listPane();
    TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
    TOrdnerData *data = OrdnerDataOf(node);
    // The selection comes from the list but the texts are read through the tree's folder, so both
    // must mean the same folder.
    if (!list || !data || !MailList || MailList->folder() != node || MailList->count() == 0)
        return;
    TSelectionRefs refs = CaptureSelection(list);
    // The two questions treat No differently: with nothing selected it ends the export, with a
    // partial selection it goes on with just the selected messages.
    if (refs.empty()) {
        if (NkDlg::Msg(QStringLiteral("Sie haben keine Nachrichten selektiert.\nWollen Sie alle Nachrichten des Datenordners\n\"%1\" exportieren?")
                           .arg(data->sOrgText),
                       MsgDlgType::Confirmation, mbYesNo)
            != mrYes)
            return;
        refs = CaptureSelection(list, true);
    } else if (int(refs.messages.size()) < MailList->count()) {
        if (NkDlg::Msg(QStringLiteral("Sie haben nicht alle Nachrichten dieses Ordners markiert.\nWollen Sie alle Nachrichten exportieren?"),
                       MsgDlgType::Confirmation, mbYesNo)
            == mrYes) {
            // Capturing the whole list replaces refs; the current message is carried over because
            // the proposed file name is made from its subject.
            const TSelectedMessage current = refs.current;
            refs = CaptureSelection(list, true);
            refs.current = current;
        }
    }
    QString proposal = QStringLiteral("Tolvar Text");
    if (const TMIdx *e = refs.current.position >= 0 && MailIndexOf(data) ? MailIndexOf(data)->FindEntryByPosition(refs.current.position) : nullptr)
        proposal = SafeAttachmentFileName(HeaderBytesToText(e->Texts[TMIdx::Subject]), proposal);
    TMySaveDialog dialog(m_window);
    dialog.setNameFilter(QStringLiteral("Textdatei (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // An existing file is not replaced but extended, and the question for that comes below; the
    // dialog's own overwrite prompt would ask something else.
    dialog.setOverwritePrompt(false);
    dialog.selectFile(proposal);
    if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
        return;
    const QString target = dialog.fileName();
    QFile file(target);
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (QFileInfo::exists(target)) {
        if (NkDlg::Msg(QStringLiteral("%1 existiert schon.\n\nSollen die Nachrichten angehängt werden?").arg(target),
                       MsgDlgType::Confirmation, mbYesNo)
            != mrYes)
            return;
        mode |= QIODevice::Append;
    }
    if (!file.open(mode)) {
        NkDlg::Msg(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(target), MsgDlgType::Error, mbOK);
        return;
    }
    const QString folder = QFileInfo(target).absolutePath();
    // By date ascending, as the list shows it after a click on "Gesendet".
    data = OrdnerDataOf(ResolveFolder(refs));
    // The dialogs above ran events, so the folder is resolved afresh and may be gone by now.
    if (!data)
        return;
    // Messages of equal date keep the order in which they were captured. A position without an
    // index entry counts as date 0 and sorts before every positive date.
    if (TMailIndex *index = MailIndexOf(data))
        std::stable_sort(refs.messages.begin(), refs.messages.end(), [index](const TSelectedMessage &a, const TSelectedMessage &b) {
            const TMIdx *ea = index->FindEntryByPosition(a.position);
            const TMIdx *eb = index->FindEntryByPosition(b.position);
            return (ea ? ea->Date : 0) < (eb ? eb->Date : 0);
        });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int total = int(refs.messages.size());
    int done = 0;
    StatusProgress progress;
    DecryptOffer offer;
    for (const TSelectedMessage &ref : refs.messages) {
        ++done;
        // Events ran since the last message: the folder is looked up again.
        data = OrdnerDataOf(ResolveFolder(refs));
        // Leaves the loop rather than the method, so that the file is still closed and the wait
        // cursor taken back.
        if (!data)
            break;
        const TMIdx *e = ref.position >= 0 && MailIndexOf(data) ? MailIndexOf(data)->FindEntryByPosition(ref.position) : nullptr;
        QByteArray raw = e ? ReadMailTextLocked(data, ref.position) : QByteArray();
        const QString subject = e ? HeaderBytesToText(e->Texts[TMIdx::Subject]) : QString();
        // An S/MIME message is exported decrypted when the user wants it and the key is there; else as it is.
        if (IsEncryptedMessage(raw) && offer.accepted(subject))
            if (const QByteArray plain = DecryptedMessage(raw); !plain.isEmpty())
                raw = plain;
        TMimeDecoder decoder;
        // Also catches a message whose index entry was not found, since raw is then empty. It
        // leaves no block in the file, though done has already counted it.
        if (raw.isEmpty() || !decoder.decode(raw) || !decoder.top())
            continue;
        TextParts parts;
        collect(*decoder.top(), parts);
        // A body enciphered with a password: the decryption asks for it; an empty result keeps the text.
        QStringList bodies = decoder.top()->isContainer() ? parts.plain : parts.text;
        for (QString &body : bodies)
            if (body.contains(QLatin1String(kCipherFrameStart)) && offer.accepted(subject))
                if (const QString plain = DecryptMarkedMessage(body); !plain.isEmpty())
                    body = plain;
        // The questions ran events: the index entry is looked up again.
        data = OrdnerDataOf(ResolveFolder(refs));
        e = data && MailIndexOf(data) ? MailIndexOf(data)->FindEntryByPosition(ref.position) : nullptr;
        if (!e)
            continue;
        QStringList lines;
        lines << QString(70, QLatin1Char('='));
        lines << QStringLiteral("Von    : ") + HeaderBytesToText(e->Texts[TMIdx::From]);
        lines << QStringLiteral("An     : ") + HeaderBytesToText(e->Texts[TMIdx::To]);
        lines << QStringLiteral("Kopie  : ") + HeaderBytesToText(e->Texts[TMIdx::Cc]);
        lines << QStringLiteral("Betreff: ") + HeaderBytesToText(e->Texts[TMIdx::Subject]);
        lines << QStringLiteral("Datum  : ") + QLocale().toString(DaysToDateTime(e->Date), QLocale::ShortFormat);
        lines << QString();
        lines << linesOf(bodies);
        lines << QString();
        for (const auto &[name, bytes] : parts.attachments) {
            // The copy may get another name than the attachment has in the message, so the text
            // lists the name on disk, and only once all bytes are written.
            QFile copy(UniqueFileInFolder(folder, name));
            if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) && copy.write(bytes) == bytes.size())
                lines << QFileInfo(copy.fileName()).fileName();
            else
                copy.remove();
        }
        lines << QString() << QString();
        // The join puts breaks between the lines only; the added one ends the block, so the next
        // message starts on a line of its own.
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        progress.show(QStringLiteral("In Textdatei: %1 von %2").arg(done).arg(total));
        // Lets the progress text be painted while keeping clicks and keys out, so the user cannot
        // start another command in the middle of the export.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    file.close();
    if (list->view() && list->view()->selectionModel())
        list->view()->selectionModel()->clearSelection();
    QApplication::restoreOverrideCursor();
}
