/*
 * Turns a raw message into a list of attachments and serves it to the list widget, the picture
 * table, drag and drop and the test for dangerous files. The constructor decodes the message and
 * fixes the entries; files are stored only when a caller asks for one. An entry's index is the
 * common key for the entry, its stored path and its list item, so the order must not change
 * afterwards. FillAttachmentList writes the picture lines that BuildImageTable takes apart again.
 * Separately, a few file types are opened inside the program.
 */
#include "message/render/MessageAttachments.h"

#include "core/AddressBookService.h"
#include "core/FileTools.h"
#include "core/SystemTools.h"
#include "core/TextHtml.h"
#include "core/UnitStates.h"
#include "message/render/DisplayGuards.h"
#include "message/render/TnefReader.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>

QString ImageAttachmentList;

namespace {

void flatten(const TMimeDecoderPart &part, std::vector<const TMimeDecoderPart *> &out)
{
    // A part comes before its sub-parts, so a container with a text and a picture gives positions
    // 0, 1 and 2. These positions become the slots of the attachments.
    out.push_back(&part);
    for (const auto &sub : part.SubParts)
        flatten(*sub, out);
}

QString typeOf(const TMimeDecoderPart &part)
{
    // MIME treats a part without a content type as plain text.
    if (part.Primary.isEmpty())
        return QStringLiteral("text/plain");
    return (part.Primary + u'/' + part.Secondary).toLower();
}

// A part the display shows as its text is no attachment; a named, a non-text or an "attachment" part is.
bool isAttachmentCandidate(const TMimeDecoderPart &part)
{
    if (part.isContainer())
        return false;
    return part.Disposition == u"ATTACHMENT" || !part.FileName.isEmpty() || (part.Primary != u"TEXT" && !part.Primary.isEmpty());
}

// Keeps the slots of files from a TNEF container apart from part positions: the first such file
// gets 10000, the next 10001.
constexpr int kTnefSlotBase = 10000;

QIcon iconFor(const QString &name)
{
    static QMimeDatabase db;
    // Matching by extension needs only the name, so no attachment has to be stored for its icon.
    const QMimeType type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
}

// The Content-IDs the message's HTML texts name with "cid:" (lower case, without angle brackets).
QSet<QString> cidsOfHtml(const std::vector<const TMimeDecoderPart *> &parts)
{
    QSet<QString> ids;
    // The ID ends at a quote, blank, ">" or ")", the last for style sheets with url(cid:...).
    // "cid:Pic%401" is captured as "Pic%401" and ends up as "pic@1" after decoding and
    // lower-casing.
    static const QRegularExpression cid(QStringLiteral("cid:([^\"'\\s)>]+)"), QRegularExpression::CaseInsensitiveOption);
    for (const TMimeDecoderPart *part : parts) {
        if (part->isContainer() || part->Primary != u"TEXT" || part->Secondary != u"HTML")
            continue;
        const QString html = DecodeCharsetText(part->decodedData(), part->Charset);
        for (auto it = cid.globalMatch(html); it.hasNext();)
            ids.insert(QUrl::fromPercentEncoding(it.next().captured(1).toUtf8()).toLower());
    }
    return ids;
}

} // namespace

// The pointers refer to parts owned by the decoder and are valid only while it keeps them. The
// result is empty when there is no top part.
std::vector<const TMimeDecoderPart *> FlattenParts(const TMimeDecoder &decoder)
{
    std::vector<const TMimeDecoderPart *> out;
    if (decoder.top())
        flatten(*decoder.top(), out);
    return out;
}

// True makes the constructor leave the part out of the list. fileName is also an output: an
// attachment without a name gets one made from its type.
bool IsInlinePart(const TMimeDecoderPart &part, QString &fileName)
{
    QString disposition = part.Disposition.toUpper();
    const QString type = typeOf(part);
    // An application part that states no disposition is listed even if it has a Content-ID.
    if (type.toUpper().contains(QStringLiteral("APPLICATION")) && disposition.isEmpty())
        disposition = QStringLiteral("ATTACHMENT");
    if (disposition.contains(QStringLiteral("ATTACHMENT"))) {
        if (fileName.isEmpty())
            fileName = MakeValidFileName(type) + QStringLiteral(".txt");
        return false;
    }
    const bool hasContentId = !part.ContentID.isEmpty();
    if (disposition.toLower().contains(QStringLiteral("inline"))) {
        // These types stay in the list although they are marked inline and may carry a Content-ID.
        for (const char *listed : {"message/rfc822", "message/disposition-notification", "message/messagedelivery-status",
                                   "text/plain"}) {
            if (type.contains(QLatin1String(listed)))
                return false;
        }
        // An inline octet-stream may still be a picture. Only one whose name leads to an image
        // type goes on to the Content-ID test.
        if (type.toUpper().contains(QStringLiteral("APPLICATION/OCTET-STREAM"))
            && (fileName.isEmpty() || !GetContentTypeOfFile(fileName).contains(QStringLiteral("image"))))
            return false;
    }
    return hasContentId;
}

TMessageAttachments::TMessageAttachments(const QByteArray &rawMessage) : m_files(rawMessage)
{
    // After a failed decoding there are no entries, so data() and storedFile() return empty
    // results for any index.
    if (!m_decoder.decode(rawMessage))
        return;
    const std::vector<const TMimeDecoderPart *> parts = FlattenParts(m_decoder);
    bool tnefDone = false;
    std::vector<TAttachmentEntry> tnefEntries;
    const QSet<QString> cids = cidsOfHtml(parts);
    for (size_t slot = 0; slot < parts.size(); ++slot) {
        const TMimeDecoderPart &part = *parts[slot];
        if (!isAttachmentCandidate(part))
            continue;
        QString fileName = part.FileName;
        if (IsInlinePart(part, fileName))
            continue;
        // Still needed after IsInlinePart, which names only parts treated as attachments; a
        // nameless inline picture without a Content-ID gets its name here.
        if (fileName.isEmpty())
            fileName = MakeValidFileName(typeOf(part)) + QStringLiteral(".txt");
        TAttachmentEntry entry;
        entry.DisplayName = AttachmentDisplayName(DecodeHeaderValue(fileName));
        entry.ContentType = typeOf(part);
        entry.Slot = int(slot);
        // Points into m_decoder, which must outlive the entries.
        entry.Part = &part;
        // Brought to the same form as in cidsOfHtml: "<Pic@1>" becomes "pic@1".
        entry.ShownInBody = !part.ContentID.isEmpty() && cids.contains(StripAngleBrackets(part.ContentID).trimmed().toLower());
        m_entries.push_back(entry);
        // The first TNEF container adds the files it holds, after the message's own attachments.
        if (!tnefDone && IsTnefFileName(entry.DisplayName)) {
            tnefDone = true;
            const QList<TTnefFile> files = ReadTnefFiles(part.decodedData());
            for (const TTnefFile &file : files) {
                TAttachmentEntry inner;
                inner.DisplayName = AttachmentDisplayName(file.Name);
                inner.ContentType = QStringLiteral("application/octet-stream");
                inner.Slot = kTnefSlotBase + int(tnefEntries.size());
                inner.Data = file.Data;
                tnefEntries.push_back(inner);
            }
        }
    }
    for (TAttachmentEntry &e : tnefEntries)
        m_entries.push_back(std::move(e));
    // One path per entry, empty until the file is stored. This must follow the appending of the
    // TNEF files, or their indexes would lie outside m_stored.
    m_stored.resize(m_entries.size());
}

QByteArray TMessageAttachments::data(int index) const
{
    if (index < 0 || size_t(index) >= m_entries.size())
        return QByteArray();
    const TAttachmentEntry &e = m_entries[size_t(index)];
    // Entries from a TNEF container have no part of their own and carry their bytes in Data.
    return e.Part ? e.Part->decodedData() : e.Data;
}

QString TMessageAttachments::storedFile(int index)
{
    if (index < 0 || size_t(index) >= m_entries.size())
        return QString();
    QString &stored = m_stored[size_t(index)];
    // A known path is reused while its file exists; a file deleted meanwhile is requested again.
    if (stored.isEmpty() || !QFileInfo::exists(stored)) {
        const TAttachmentEntry &e = m_entries[size_t(index)];
        stored = m_files.file(e.Slot, e.DisplayName, [this, index] { return data(index); });
    }
    return stored;
}

int TMessageAttachments::indexOfFile(const QString &path) const
{
    for (size_t i = 0; i < m_stored.size(); ++i) {
        // Finds only paths that storedFile() has already set, by exact comparison.
        if (!m_stored[i].isEmpty() && m_stored[i] == path)
            return int(i);
    }
    return -1;
}

// The list may be null when only the picture lines and the result are wanted. Items are appended,
// so a caller that reuses a list clears it first.
bool FillAttachmentList(QListWidget *list, TMessageAttachments &attachments, QString &images)
{
    images.clear();
    bool listed = false;
    const auto &entries = attachments.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TAttachmentEntry &e = entries[i];
        if (list) {
            auto *item = new QListWidgetItem(iconFor(e.DisplayName), e.DisplayName);
            // Links the item to its entry; TAttachmentListView::storedFile reads the index back.
            item->setData(AttachmentIndexRole, int(i));
            item->setToolTip(e.DisplayName);
            list->addItem(item);
        }
        listed = true;
        // A picture the HTML shows by its Content-ID is listed (to be saved) but not shown a second time.
        if (States.ThumbNails && IsImageFile(e.DisplayName) && !e.ShownInBody) {
            const QString file = attachments.storedFile(int(i));
            if (!file.isEmpty())
                images += file + u'=' + e.DisplayName + QStringLiteral("\r\n");
        }
    }
    return listed;
}

QString BuildImageTable(const QString &lines, int width)
{
    QStringList rows = lines.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const int columns = rows.size() == 1 ? 1 : 2;
    // A single picture gets one column, several get two: with a width of 850 that is 800 or 400
    // pixels each.
    int pictureWidth = int(std::lround(double(width - 50) / columns));
    if (width < pictureWidth)
        pictureWidth = width - 150;
    QString html;
    for (int i = 0; i < rows.size(); ++i) {
        const QString &line = rows.at(i);
        // The path ends in "/" + the name; the name itself may hold "=".
        qsizetype split = -1;
        // In "/tmp/a=b.png=a=b.png" the first "=" fails because the text before it does not end in
        // "/b.png=a=b.png"; the second one fits and yields the name "a=b.png".
        for (qsizetype k = line.indexOf(u'='); k >= 0; k = line.indexOf(u'=', k + 1)) {
            if (QStringView(line).left(k).endsWith(u'/' + line.mid(k + 1))) {
                split = k;
                break;
            }
        }
        // If no "=" fits, the first one divides the line; without any, the whole line is the path.
        if (split < 0)
            split = line.indexOf(u'=');
        const QString file = split < 0 ? line : line.left(split);
        const QString name = split < 0 ? QFileInfo(file).fileName() : line.mid(split + 1);
        const QString src = HTMLEncode(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
        // A picture smaller than its cell keeps its own size: blown up to the view's width it is only blurred.
        const int natural = QImageReader(file).size().width();
        // An unreadable picture size is not positive, and the cell width is used instead.
        const int shownWidth = natural > 0 ? std::min(natural, pictureWidth) : pictureWidth;
        const QString cell = QStringLiteral("<img src=\"%1\" width=\"%2\" alt=\"%3\"></td>")
                                 .arg(src, QString::number(shownWidth), HTMLEncode(name));
        // With two columns an even index opens a row and an odd one closes it.
        if (i % 2 == 0 || columns == 1)
            html += QStringLiteral("<tr><td align=\"right\">") + cell;
        else
            html += QStringLiteral("<td align=\"left\">") + cell + QStringLiteral("</tr>");
    }
    // An odd count leaves the last row open: of three pictures, the third is closed here.
    if (rows.size() % 2 == 1)
        html += QStringLiteral("</tr>");
    return QStringLiteral("<table cellspacing=\"10\" cellpadding=\"10\" width=\"100%\" border=\"0\"><br><hr style=\"color: #42C1FF\">")
        + html + QStringLiteral("</table>");
}

// False leaves the file to the caller. For eml and vcs the result says that the type is handled
// here, not that the main window took it.
bool OpenAttachmentInProgram(const QString &file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    const Platform::WindowHandle main = Platform::findWindow(QStringLiteral("TfmBrisel"));
    if (ext == u"eml") {
        QFile f(file);
        // The main window receives the contents of an eml file, but only the path of a vcs file.
        if (f.open(QIODevice::ReadOnly) && main)
            Platform::sendMessage(main, Platform::WM_MAINCOMMAND, 703, f.readAll());
        return true;
    }
    if (ext == u"vcs") {
        if (main)
            Platform::sendMessage(main, Platform::WM_MAINCOMMAND, 411, file);
        return true;
    }
    // A business card: the address book shows it read-only and offers to copy it into the book.
    if (ext == u"vcf")
        if (AddressBookService *book = GetAddressBookService())
            return book->openVCard(QApplication::activeWindow(), file);
    return false;
}

bool CheckAttachmentsForVirus(TAttachmentListView *list)
{
    if (!list)
        return false;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *item = list->item(i);
        const QString name = item->text();
        if (IsDangerousExtension(FileExtension(name)))
            return true;
        // The name is tested first, so that only ZIP attachments are stored for this check.
        if (FileExtension(name).compare(QStringLiteral(".zip"), Qt::CaseInsensitive) == 0
            && CheckZipForDangerous(list->storedFile(item), name))
            return true;
    }
    return false;
}

TAttachmentListView::TAttachmentListView(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("LVAttach"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    // Files can be dragged out, but the list accepts no drops.
    setDragDropMode(QAbstractItemView::DragOnly);
    setMovement(QListView::Static);
}

bool TAttachmentListView::showAttachments(std::shared_ptr<TMessageAttachments> attachments, QString &images)
{
    // The old items go first, since their indexes refer to the attachments being replaced.
    clear();
    m_attachments = std::move(attachments);
    if (!m_attachments) {
        images.clear();
        return false;
    }
    return FillAttachmentList(this, *m_attachments, images);
}

QString TAttachmentListView::storedFile(const QListWidgetItem *item) const
{
    if (!item || !m_attachments)
        return QString();
    // This can store the file although the method is const: the change is made in the shared
    // attachments object, not in the widget.
    return m_attachments->storedFile(item->data(AttachmentIndexRole).toInt());
}

QStringList TAttachmentListView::mimeTypes() const
{
    // Offers file addresses in place of Qt's own item format, so that other programs can take the
    // drop.
    return {QStringLiteral("text/uri-list")};
}

QMimeData *TAttachmentListView::mimeData(const QList<QListWidgetItem *> &items) const
{
    QList<QUrl> urls;
    for (const QListWidgetItem *item : items) {
        // The files are stored when the drag begins, because the receiver gets only their paths.
        const QString file = storedFile(item);
        if (!file.isEmpty())
            urls.append(QUrl::fromLocalFile(file));
    }
    // With a null result Qt starts no drag. Otherwise the caller takes ownership of the object.
    if (urls.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}
