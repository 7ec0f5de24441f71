#pragma once
// The notes page's rules apart from its form: the note editor that loads no picture from a file or the
// network (pictures live in the document as data: addresses, so a body file carries its own), the
// body file written atomically, exports (text, HTML with picture files, RTF, PDF), the note made from
// a message's preview, the mail made from a note in the private temporary folder, and sorting.
#include "calendar/NotesStore.h"

#include <QTextEdit>

class QTextDocument;

// A rich editor whose pictures come only from data: addresses.
class TNoteEditor : public QTextEdit
{
    Q_OBJECT
public:
    explicit TNoteEditor(QWidget *parent = nullptr);
    // Adds a picture under a data: address and puts it at the cursor.
    void insertPicture(const QImage &image);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};

// HTML from outside (a message's preview, a file) with every picture that is not a data: address and
// every other outside reference (style urls, scripts, frames, objects) taken out.
QString KeepEmbeddedPicturesOnly(const QString &html);
// The document as HTML whose pictures are data: addresses.
QString DocumentToEmbeddedHtml(const QTextDocument &doc);
// The body file: HTML with embedded pictures, replaced atomically. False with the reason.
bool WriteNoteBody(const QString &path, const QTextDocument &doc, QString *error = nullptr);
// Reads a body file (or an .rte file chosen by the user) into the editor; false when unreadable.
bool ReadNoteBody(const QString &path, TNoteEditor &editor);

// Plain text with CR LF per line break.
QString DocumentToPlainText(const QTextDocument &doc);
// HTML with the pictures written as files beside it ("<name>_1.png", …).
bool WriteHtmlWithPictureFiles(const QString &path, const QTextDocument &doc, const QString &prefix = QString(),
                               QString *error = nullptr);
QByteArray DocumentToRtf(const QTextDocument &doc);
bool WriteDocumentPdf(const QString &path, const QTextDocument &doc, const QString &title, QString *error = nullptr);

// The proposed name of "Speichern als" (format 1 text, 2 rte, 3 htm, 4 rtf, 5 pdf).
QString ProposedNoteFileName(const QString &title, int format);
QString NoteFormatExtension(int format);

// "Nachricht erstellen": the note as an HTML file in the private temporary folder, the title and CR LF
// in front, UTF-8 without byte-order mark, pictures beside it. The path, empty when not written.
QString BuildNoteMailFile(const QString &title, const QTextDocument &doc);
// Hands the file to the main window for a new mail (WM_MAINCOMMAND 141, sent so the path stays valid).
void OpenNewMailFromNoteFile(const QString &path);

// Notes by a column: 1 by Changed, others by the caption (locale-aware, case-sensitive).
void SortNotes(QList<TNoteData *> &notes, int column, bool descending);
QString NoteCaption(const TNoteData &note); // "ID Title"
// Tags of the tag editor: at most five, separated by ";".
QStringList LimitNoteTags(const QString &text);
