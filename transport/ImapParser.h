#pragma once
// IMAP responses as the server sends them: a line, with literals ({n} CRLF and n bytes) inside it.
// parseImapResponse() takes one whole response in that wire form (without its final CRLF) and gives
// its parts: tag, status and response code for status responses, else the data as tokens.
#include <QByteArray>
#include <QList>
#include <QString>

struct TImapToken
{
    enum Kind { Atom, Quoted, Literal, Nil, List };
    Kind kind = Atom;
    QByteArray text;          // atom, quoted string (unescaped) or literal bytes
    QList<TImapToken> items;  // the members of a list

    bool isAtom(const char *name) const { return kind == Atom && text.compare(name, Qt::CaseInsensitive) == 0; }
    // Atom, quoted or literal as bytes; NIL gives empty.
    QByteArray string() const { return kind == List ? QByteArray() : text; }
};

struct TImapResponse
{
    enum Kind { Untagged, Tagged, Continuation };
    Kind kind = Untagged;
    QByteArray tag;    // the tag of a tagged reply
    QByteArray status; // OK, NO, BAD, BYE, PREAUTH (upper case) for status responses, else empty
    QByteArray code;   // the response code without its brackets, e.g. "UIDVALIDITY 3"
    QByteArray text;   // the free text of a status response or continuation
    QList<TImapToken> tokens; // the data of other untagged responses ("1", "FETCH", (...))
};

// Deeper nesting of parenthesised lists is a protocol error (real responses nest a few levels).
inline constexpr int ImapMaxNesting = 256;
// Tokens of one response (a SEARCH answer of two million messages): each costs about a hundred bytes
// in the parsed lists, so this bounds what a response can take in memory.
inline constexpr qsizetype ImapMaxTokens = 2000000;
// Literals of one response: a FETCH carries a few; a chain of tiny literals must not grow the client.
inline constexpr int ImapMaxLiterals = 10000;

// What a parsed response holds on the heap, about: its blocks as the allocator hands them out, with
// their headers and the unused room of grown lists. Never less than it takes.
qint64 imapResponseBytes(const TImapResponse &r);

// False (with a reason) when the data is not well formed.
bool parseImapResponse(const QByteArray &wire, TImapResponse &out, QString *error = nullptr);
// Tokens of data; false when not well formed.
bool parseImapTokens(const QByteArray &data, QList<TImapToken> &out, QString *error = nullptr);
// The length n when the line ends with a literal marker {n} or {n+}, else -1.
qsizetype imapLiteralLength(const QByteArray &line);
// A string argument: quoted (with \ and " escaped) when that is allowed, else empty (use a literal).
QByteArray imapQuoted(const QByteArray &value);
// Mailbox names in modified UTF-7 (RFC 3501 5.1.3).
QString decodeMailboxName(const QByteArray &name);
QByteArray encodeMailboxName(const QString &name);
