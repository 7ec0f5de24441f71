#pragma once
// The pages the program prints: a body wrapped in a print page, the header block above a printed
// message, a plain text turned into printable markup and the contacts table. No widgets here; the
// browser that prints them is in web/PrintJob.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

typedef struct _GMimeMessage GMimeMessage;

// The header templates "rcheader1" (with the copy row) and "rcheader2" (without).
QString PrintHeaderTemplate(bool withCopies);

struct TPrintHeaderFields
{
    QString subject;
    QString from;        // already reduced to what is shown
    QDateTime date;
    QString to;
    QString cc;          // empty: the template without copy row
    QStringList attachments;
    bool attachRow = true; // false removes the attachment placeholders altogether
};

// Fills the template in one pass: a value holding a placeholder ("#To" in a subject) stays as written.
// Every value is HTML-escaped.
QString FillPrintHeader(const TPrintHeaderFields &fields);

// The header of a received message; attachments are the captions of its attachment list.
QString BuildMailPrintHeader(GMimeMessage *message, const QStringList &attachments);
// The header of the message in the editor: the current time, no attachment row.
QString BuildNewMailPrintHeader(const QString &subject, const QString &sender, const QString &recipients,
                                const QString &copies);

// The print page around a body; size "10" when empty.
QString BuildPrintPage(const QString &body, const QString &fontName, const QString &lineHeight,
                       const QString &fontSize);

// Puts the header block at the start of the document's body (in front of the document when it has none).
QString JoinPrintHeader(const QString &header, const QString &document);

// Plain text as printable markup: every character with an entity replaced, line ends as "<BR>".
QString PlainTextToPrintHtml(const QString &text);

// The contacts table: a header row and data rows of four cells, each cut to 25 characters.
QString BuildContactsTableHtml(const QStringList &captions, const QList<QStringList> &rows);
