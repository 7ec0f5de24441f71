#pragma once
// The message renderer: one received message (its raw bytes) becomes two complete documents, a text page
// of its text/plain parts and the document of its first text/html part with the inline pictures it
// references written to files. Each part is decoded by its own charset (the HTML by its repaired
// declaration) into Unicode. The views load the documents whole (ShowMessageInViewer), so a document
// is never built up inside a view that may still be loading another message.
#include "message/render/MessageFiles.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QTabWidget;
class TMimeDecoder;
class TMimeDecoderPart;

class TSynaViewer
{
public:
    // files receives the inline pictures; it must live as long as the viewer.
    explicit TSynaViewer(TMessageFiles &files) : m_files(files) {}

    // Renders the message; null raw bytes render nothing. Errors in the message end the walk quietly.
    // decoded, when given, is the message already parsed from raw (it is not parsed twice).
    void Execute(const QByteArray *raw, const TMimeDecoder *decoded = nullptr);

    bool TextShown = false;
    bool HtmlShown = false;
    bool TextAppendMode = false;
    // The shown HTML part's text after the charset repair (before its references were replaced).
    QString HtmlText;
    // Reference ("cid:…" or a file name) → file URL of the written picture, in the order met.
    QList<QPair<QString, QString>> ContentIdMap;

    // The complete pages; empty when nothing of that kind was shown.
    QString textDocument() const;
    QString htmlDocument() const { return HtmlShown ? m_htmlDocument : QString(); }
    // What each view loads: the document, or an empty page (so no view keeps the previous message).
    QString textViewDocument() const;
    QString htmlViewDocument() const;
    // Appends markup at the end of the body (the picture table): the text page only when it shows
    // text, the HTML view's document always.
    void appendToText(const QString &html);
    void appendToHtml(const QString &html);

private:
    void walkDisplayPart(const TMimeDecoderPart &part, int slot);
    void showTextPart(const QString &text);
    void showHtmlPart(const QByteArray &bytes, const QString &mimeCharset);
    void extractInlineImage(const TMimeDecoderPart &part, int slot);

    TMessageFiles &m_files;
    QString m_textBody;
    QString m_htmlDocument;
    QString m_htmlExtra; // appended to the empty page of a message without HTML
    QString m_foldedHtml; // HtmlText case-folded, made once for the pictures' look-ups
    bool m_htmlSeen = false;
};

// The charset an HTML part's bytes are read in: the document's own declaration (inside its head or its
// first 2048 bytes) repaired against the bytes, else the part's MIME charset; "utf-8" that the bytes
// are not is read as the MIME charset or Windows-1252, "iso-8859-1" that is valid UTF-8 as "utf-8".
QString HtmlDocumentCharset(const QByteArray &bytes, const QString &mimeCharset);
// The HTML part as text, its charset declaration rewritten to "utf-8" (the views get Unicode).
QString DecodeHtmlPart(const QByteArray &bytes, const QString &mimeCharset);
// Replaces every key → value of the list where the key stands as a whole reference (an attribute value or
// a url()), case-sensitive, in one pass, as if replaced one key after the other from the last to the
// first (where two references overlap, the later key's stands).
QString ReplaceReferences(const QString &html, const QList<QPair<QString, QString>> &references);

// Chooses the visible page of a message view's two pages (0 "Text", 1 "Html") and records in the
// control's "tag" property what the message had: 1 both, 0 only text, 2 only HTML or nothing.
void SetupMessagePages(QTabWidget *pages, bool textShown, bool htmlShown);

// Set before every rendering; the main window's next idle call fills the attachment list.
extern bool AttachmentsPending;
