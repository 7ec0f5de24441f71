/*
 * Moves a note between the editor, its own file and the export formats, with its pictures held as
 * data: addresses inside the HTML. HTML coming in, pasted or read from a note file, passes through
 * KeepEmbeddedPicturesOnly. Going out, the note file and the HTML export start from
 * DocumentToEmbeddedHtml, while plain text, RTF and PDF are made from the QTextDocument itself.
 * The remaining functions name, sort and mail notes.
 */
#include "calendar/notes/NotesPageLogic.h"

#include "core/FileTools.h"
#include "core/SystemTools.h"
#include "platform/PrivateFiles.h"
#include "platform/SaveFile.h"
#include "platform/WindowMessages.h"

#include <QBuffer>
#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace {

constexpr qint64 MaxBodySize = 64 * 1024 * 1024;

QImage imageOfDataUrl(const QString &src)
{
    // A base64 payload may be wrapped over several lines, so the dot has to match line breaks too.
    // What does not match or decode comes back as a null image, which the callers test for.
    static const QRegularExpression re(QStringLiteral("^data:image/[a-zA-Z0-9.+-]+;base64,(.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(src.trimmed());
    if (!m.hasMatch())
        return {};
    return QImage::fromData(QByteArray::fromBase64(m.captured(1).remove(QRegularExpression(QStringLiteral("\\s"))).toLatin1()));
}

QString dataUrlOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// The picture names of the document's image fragments, in order.
QStringList pictureNames(const QTextDocument &doc)
{
    QStringList names;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat() && !names.contains(f.toImageFormat().name()))
                names << f.toImageFormat().name();
        }
    return names;
}

bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // open or a short write leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.\n%2").arg(path, f.errorString());
        return false;
    }
    return true;
}

QString rtfText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\' + QString(c);
        else if (c == QChar::LineSeparator || c == u'\n')
            out += QStringLiteral("\\line ");
        else if (c == u'\t')
            out += QStringLiteral("\\tab ");
        else if (c.unicode() < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
    }
    return out;
}

} // namespace

TNoteEditor::TNoteEditor(QWidget *parent) : QTextEdit(parent)
{
    QFont f(QStringLiteral("Calibri"));
    f.setPointSize(11);
    document()->setDefaultFont(f);
}

QVariant TNoteEditor::loadResource(int type, const QUrl &name)
{
    // Never a file or a network address: only pictures the document carries itself.
    if (type == QTextDocument::ImageResource) {
        const QImage image = imageOfDataUrl(name.toString());
        if (!image.isNull())
            return image;
    }
    return {};
}

void TNoteEditor::insertPicture(const QImage &image)
{
    if (image.isNull())
        return;
    // The data: address doubles as the picture's name, so toHtml writes the whole picture into the
    // HTML and DocumentToEmbeddedHtml can skip it.
    const QString name = dataUrlOf(image);
    document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    textCursor().insertImage(f);
}

bool TNoteEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void TNoteEditor::insertFromMimeData(const QMimeData *source)
{
    // The order decides when a clip offers several forms: a picture wins over HTML, and HTML over
    // plain text. HTML is filtered before it becomes a fragment.
    if (source->hasImage()) {
        insertPicture(qvariant_cast<QImage>(source->imageData()));
        return;
    }
    if (source->hasHtml()) {
        textCursor().insertFragment(QTextDocumentFragment::fromHtml(KeepEmbeddedPicturesOnly(source->html()), document()));
        return;
    }
    if (source->hasText())
        textCursor().insertText(source->text());
}

// Copies the text between img tags and rebuilds each tag from its src alone, so width, height and
// other attributes go. A tag whose src is pic.png is dropped, as imageOfDataUrl gives a null image
// for it.
QString KeepEmbeddedPicturesOnly(const QString &html)
{
    QString out = html;
    static const QRegularExpression img(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression src(QStringLiteral("\\bsrc\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype last = 0;
    auto it = img.globalMatch(out);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += out.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QRegularExpressionMatch s = src.match(m.captured());
        // The src may stand in double quotes, single quotes or none. Only one of the three groups
        // matches and the others are empty, so joining them gives the value.
        const QString value = s.captured(2) + s.captured(3) + s.captured(4);
        if (s.hasMatch() && !imageOfDataUrl(value).isNull())
            result += QStringLiteral("<img src=\"") + value.toHtmlEscaped() + QStringLiteral("\">");
    }
    result += out.mid(last);
    // Other ways to reach outside: scripts, frames, objects, links to style sheets, style urls and
    // background attributes.
    static const QRegularExpression blocks(
        QStringLiteral("<(script|style|iframe|frame|object|embed|applet)\\b.*?</\\1\\s*>|<(link|meta|base|iframe|frame|embed)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    result.remove(blocks);
    static const QRegularExpression urls(QStringLiteral("url\\s*\\([^)]*\\)"), QRegularExpression::CaseInsensitiveOption);
    result.replace(urls, QStringLiteral("none"));
    static const QRegularExpression background(QStringLiteral("\\bbackground\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"),
                                               QRegularExpression::CaseInsensitiveOption);
    result.remove(background);
    return result;
}

QString DocumentToEmbeddedHtml(const QTextDocument &doc)
{
    QString html = doc.toHtml();
    // Pictures added under another name are turned into data: addresses of their own.
    for (const QString &name : pictureNames(doc)) {
        if (name.startsWith(QLatin1String("data:")))
            continue;
        const QVariant r = doc.resource(QTextDocument::ImageResource, QUrl(name));
        const QImage image = r.value<QImage>();
        const QString replacement = image.isNull() ? QString() : dataUrlOf(image);
        // toHtml escapes the name in the attribute, so the search has to escape it as well, or a
        // name with an ampersand would not be found. A name without a picture behind it gets an
        // empty src.
        html.replace(QStringLiteral("src=\"") + name.toHtmlEscaped() + u'"', QStringLiteral("src=\"") + replacement + u'"');
    }
    return html;
}

bool WriteNoteBody(const QString &path, const QTextDocument &doc, QString *error)
{
    // A note lives in the program's folder: the user's alone.
    QString why;
    if (Platform::saveFileAtomically(path, DocumentToEmbeddedHtml(doc).toUtf8(), Platform::privateFilePermissions, &why))
        return true;
    if (error)
        *error = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.\n%2").arg(path, why);
    return false;
}

bool ReadNoteBody(const QString &path, TNoteEditor &editor)
{
    QFile f(path);
    // The size is checked before readAll brings the whole file into memory. On false the editor
    // still shows what it had before.
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxBodySize)
        return false;
    editor.setHtml(KeepEmbeddedPicturesOnly(QString::fromUtf8(f.readAll())));
    editor.document()->setModified(false);
    return true;
}

QString DocumentToPlainText(const QTextDocument &doc)
{
    QString text = doc.toPlainText();
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::Nbsp, u' ');
    // The line feed is widened last: the other breaks are already \n by then, and each becomes one
    // \r\n.
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

// The pictures are saved next to the page and numbered from 1: Plan.htm with two pictures gets
// Plan_1.png and Plan_2.png, replacing files of those names. The page is written last, once its
// pictures exist. prefix goes in front of the HTML unescaped, so escaping it is up to the caller.
bool WriteHtmlWithPictureFiles(const QString &path, const QTextDocument &doc, const QString &prefix, QString *error)
{
    QString html = DocumentToEmbeddedHtml(doc);
    const QFileInfo target(path);
    const QString base = target.completeBaseName();
    int n = 0;
    static const QRegularExpression dataSrc(QStringLiteral("src=\"(data:image/[^\"]+)\""));
    QString out;
    qsizetype last = 0;
    auto it = dataSrc.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += html.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QImage image = imageOfDataUrl(m.captured(1));
        const QString name = QStringLiteral("%1_%2.png").arg(base).arg(++n);
        if (image.isNull() || !image.save(target.absolutePath() + u'/' + name, "PNG")) {
            if (error)
                *error = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(name);
            return false;
        }
        // The name becomes part of an address here, so a space in it is written as %20, while the
        // file on disk keeps the space.
        out += QStringLiteral("src=\"") + QString::fromUtf8(QUrl::toPercentEncoding(name)) + u'"';
    }
    out += html.mid(last);
    return writeAtomically(path, (prefix + out).toUtf8(), error);
}

QByteArray DocumentToRtf(const QTextDocument &doc)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Calibri;}}\\uc1\\f0\\fs22 ");
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment a = b.blockFormat().alignment();
        // \pard resets the paragraph format; without it, the centring of one paragraph would carry
        // over to the next.
        rtf += QStringLiteral("\\pard");
        rtf += a & Qt::AlignHCenter ? QStringLiteral("\\qc") : a & Qt::AlignRight ? QStringLiteral("\\qr") : QString();
        rtf += u' ';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat())
                continue;
            QString open, close;
            if (f.fontWeight() >= QFont::Bold)
                open += QStringLiteral("\\b"), close += QStringLiteral("\\b0");
            if (f.fontItalic())
                open += QStringLiteral("\\i"), close += QStringLiteral("\\i0");
            if (f.fontUnderline())
                open += QStringLiteral("\\ul"), close += QStringLiteral("\\ulnone");
            // The braces confine the formatting to this fragment: a bold italic Hi becomes {\b\i
            // Hi}, where the space only ends the control word.
            if (!open.isEmpty())
                rtf += u'{' + open + u' ' + rtfText(frag.text()) + u'}';
            else
                rtf += rtfText(frag.text());
        }
        rtf += QStringLiteral("\\par\r\n");
    }
    rtf += u'}';
    // Latin-1 loses nothing here, since rtfText leaves no character above 0x7F.
    return rtf.toLatin1();
}

bool WriteDocumentPdf(const QString &path, const QTextDocument &doc, const QString &title, QString *error)
{
    std::unique_ptr<QTextDocument> copy(doc.clone());
    {
        // print returns no result, so the file is judged by its size. The inner block destroys the
        // writer before that size is read.
        QPdfWriter writer(path);
        writer.setTitle(title);
        writer.setPageSize(QPageSize(QPageSize::A4));
        copy->print(&writer);
    }
    if (QFileInfo(path).size() > 0)
        return true;
    if (error)
        *error = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(path);
    return false;
}

QString NoteFormatExtension(int format)
{
    switch (format) {
    case 1: return QStringLiteral(".txt");
    case 2: return QStringLiteral(".rte");
    case 3: return QStringLiteral(".htm");
    case 4: return QStringLiteral(".rtf");
    case 5: return QStringLiteral(".pdf");
    default: return {};
    }
}

QString ProposedNoteFileName(const QString &title, int format)
{
    QString name = MakeValidFileName(title).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Unbenannte Notiz");
    // The extension is to bring the only dot: a title that arrives here as Plan 1.2 becomes Plan
    // 12.pdf with format 5.
    name.remove(u'.');
    return name + NoteFormatExtension(format);
}

QString BuildNoteMailFile(const QString &title, const QTextDocument &doc)
{
    // In the program's own temporary folder (0700), never loose in the shared one.
    const QString path = GetTempFileNameExt(QStringLiteral(".htm"));
    // The title stands as text in front of the HTML, hence the escaping. An empty path is the
    // caller's only sign of failure.
    if (!WriteHtmlWithPictureFiles(path, doc, title.toHtmlEscaped() + QStringLiteral("\r\n")))
        return {};
    return path;
}

void OpenNewMailFromNoteFile(const QString &path)
{
    Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, 141, path);
}

QString NoteCaption(const TNoteData &note)
{
    return QString::number(note.ID) + u' ' + note.Title;
}

void SortNotes(QList<TNoteData *> &notes, int column, bool descending)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Both directions compare strictly, as std::stable_sort requires, so equal notes keep their
    // order, descending as well. Column 1 compares Changed; any other column compares captions as
    // text, where 10 comes before 2.
    std::stable_sort(notes.begin(), notes.end(), [&](const TNoteData *a, const TNoteData *b) {
        int c = 0;
        if (column == 1)
            c = a->Changed < b->Changed ? -1 : a->Changed > b->Changed ? 1 : 0;
        else
            c = collator.compare(NoteCaption(*a), NoteCaption(*b));
        return descending ? c > 0 : c < 0;
    });
}

QStringList LimitNoteTags(const QString &text)
{
    // Seven tags are cut to the first five; fewer than five stay as they are.
    return SplitNoteTags(text).mid(0, 5);
}
