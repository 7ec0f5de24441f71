#pragma once
// The one reader and writer of "From "-separated files: folder archives, storage files, exports and
// the mbox import. Message text stays bytes: written with CR LF, read with LF, CR LF or CR alone.
//
// A writer quotes every body line that matches ">*From " by one more ">"; the program's own files
// quote "from " in any case, because their readers take any case as a separator. A reader takes a
// separator only at the start of the file or after an empty line, and unquotes one ">" again. After
// each message the writer leaves a fixed number of empty lines, which the reader drops again, so a
// message comes back byte for byte.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

class QIODevice;

namespace Mbox {

struct Format
{
    bool anyCase = true; // "from " of any case is a separator (and is quoted)
    int trailerLines = 3; // empty lines after each message
};
// Archive and storage files of the program.
inline constexpr Format OwnFormat{true, 3};
// Plain mbox as other programs read it.
inline constexpr Format StandardFormat{false, 1};

// "From " at the start of the line (any case when anyCase).
bool isSeparator(QByteArrayView line, bool anyCase);
// ">" repeated, then a separator: a line a writer quotes.
bool needsQuoting(QByteArrayView line, bool anyCase);
// TAB, CR and LF become blanks: the fields of a separator line are split at TABs.
QString separatorField(const QString &text);
// "Sun, 13 Dec 2026 18:20:01 +0100": the local time with its offset, English names.
QByteArray rfc822Date(const QDateTime &time);
// The message id of a stored message: the value of its first "Message-ID:" header line, trimmed, or,
// when there is none, the hash of its header text.
QString messageIdOf(const QByteArray &text);
// The header block of a message (before the first empty line).
QByteArray headerBlock(const QByteArray &text);

struct Message
{
    QByteArray separator; // the separator line without its line end; empty before the first one
    QByteArray text;      // CR LF lines
};

class Writer
{
public:
    Writer(QIODevice &device, Format format) : m_device(device), m_format(format) {}
    // The separator line (without line end), then the quoted text and the trailer.
    bool write(const QByteArray &separator, const QByteArray &text);
    bool failed() const { return m_failed; }

private:
    bool put(const QByteArray &bytes);
    QIODevice &m_device;
    Format m_format;
    bool m_failed = false;
};

class Reader
{
public:
    Reader(QIODevice &device, Format format) : m_device(device), m_format(format) {}
    // The next message; false at the end of the file. Text before the first separator comes as a
    // message with an empty separator when it is not blank.
    bool next(Message &message);
    // Lines read so far (for progress).
    qint64 linesRead() const { return m_lines; }

private:
    bool readLine(QByteArray &line, bool &hadEnd);
    QIODevice &m_device;
    Format m_format;
    QByteArray m_rest;    // the chunk read last, from m_restPos on not yet taken
    qsizetype m_restPos = 0;
    bool m_crOnly = false; // the file was written with CR line ends
    QByteArray m_pending; // a separator line read ahead
    bool m_havePending = false;
    bool m_started = false; // a line has been read
    qint64 m_lines = 0;
};

} // namespace Mbox
