// The IMAP response parser, fed the exact bytes a server sends.
#include <gtest/gtest.h>

#include "transport/ImapParser.h"

// Each case is one response line without its closing CRLF, parsed into a fresh TImapResponse. Tag,
// status, code and text are all compared, so a part the line does not have must come back empty.
TEST(ImapParser, StatusResponses)
{
    struct Case
    {
        QByteArray wire;
        TImapResponse::Kind kind;
        QByteArray tag, status, code, text;
    };
    // The bracketed code counts only directly after the status: the "[odd)" further on stays plain
    // text, and its unbalanced brackets are no error. The lower-case "ok" comes back as "OK",
    // while the tag keeps its case. A bare "+" is a valid continuation.
    const Case cases[] = {
        {"* OK [UIDVALIDITY 3857529045] UIDs valid", TImapResponse::Untagged, "", "OK", "UIDVALIDITY 3857529045", "UIDs valid"},
        {"A0002 NO [AUTHENTICATIONFAILED] Authentication failed.", TImapResponse::Tagged, "A0002", "NO", "AUTHENTICATIONFAILED", "Authentication failed."},
        {"a ok done (with [odd) text", TImapResponse::Tagged, "a", "OK", "", "done (with [odd) text"},
        {"* BYE Logging out", TImapResponse::Untagged, "", "BYE", "", "Logging out"},
        {"+ Ready for literal", TImapResponse::Continuation, "", "", "", "Ready for literal"},
        {"+", TImapResponse::Continuation, "", "", "", ""},
    };
    for (const Case &c : cases) {
        TImapResponse r;
        ASSERT_TRUE(parseImapResponse(c.wire, r)) << c.wire.constData();
        EXPECT_EQ(r.kind, c.kind) << c.wire.constData();
        EXPECT_EQ(r.tag, c.tag);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(ImapParser, FetchWithLiteralsListsAndSections)
{
    // The literal lengths must match the bytes after their CRLF: "From: a" and CRLF make 9, and
    // ")", CR, LF and NUL make 4. Editing the text means recounting them.
    static const char raw[] = "* 12 FETCH (UID 7 FLAGS (\\Seen $Label1) BODY[HEADER.FIELDS (FROM SUBJECT)] {9}\r\n"
                            "From: a\r\n INTERNALDATE \"17-Jul-1996 02:44:25 -0700\" BODY[]<0> {4}\r\n"
                            ")\r\n\0 ENVELOPE (NIL \"a \\\"b\\\" \\\\c\"))";
    // The explicit size keeps the NUL inside the second literal, where a plain C string would end;
    // the -1 drops only the terminator.
    const QByteArray wire(raw, sizeof raw - 1);
    TImapResponse r;
    QString error;
    ASSERT_TRUE(parseImapResponse(wire, r, &error)) << error.toStdString();
    // The leading "*" is not a token: 12, FETCH and the outer list make three.
    ASSERT_EQ(r.tokens.size(), 3);
    EXPECT_EQ(r.tokens[0].text, "12");
    EXPECT_TRUE(r.tokens[1].isAtom("fetch"));
    const QList<TImapToken> &l = r.tokens[2].items;
    ASSERT_EQ(l.size(), 12);
    EXPECT_EQ(l[3].kind, TImapToken::List);
    EXPECT_EQ(l[3].items[0].text, "\\Seen");
    // A section stays one token with its brackets, despite the spaces and parentheses in it.
    EXPECT_EQ(l[4].text, "BODY[HEADER.FIELDS (FROM SUBJECT)]");
    EXPECT_EQ(l[5].kind, TImapToken::Literal);
    EXPECT_EQ(l[5].text, "From: a\r\n");
    EXPECT_EQ(l[7].kind, TImapToken::Quoted);
    EXPECT_EQ(l[8].text, "BODY[]<0>");
    EXPECT_EQ(l[9].text, QByteArray(")\r\n\0", 4)); // a literal may hold anything, even ) and NUL
    EXPECT_EQ(l[11].items[0].kind, TImapToken::Nil);
    EXPECT_EQ(l[11].items[1].text, "a \"b\" \\c");
}

TEST(ImapParser, MalformedDataIsAnError)
{
    // In order: an unclosed list, a literal announcing 10 bytes with only 5 left, an unclosed
    // quote, a closing parenthesis without an opening one, and a literal length that is no number.
    for (const QByteArray &wire : {QByteArray("* 1 FETCH (UID 1"), QByteArray("* 1 FETCH (BODY[] {10}\r\nkurz)"),
                                   QByteArray("* LIST () \"/\" \"offen"), QByteArray("* 1 FETCH x)"),
                                   QByteArray("* 1 FETCH ({x}\r\n)")}) {
        TImapResponse r;
        QString error;
        EXPECT_FALSE(parseImapResponse(wire, r, &error)) << wire.constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ImapParser, LiteralMarkersQuotingAndMailboxNames)
{
    EXPECT_EQ(imapLiteralLength("* 1 FETCH (BODY[] {1234}"), 1234);
    // The "+" of a non-synchronizing literal does not change the length; -1 means that the line
    // ends in no valid marker.
    EXPECT_EQ(imapLiteralLength("A LOGIN {5+}"), 5);
    EXPECT_EQ(imapLiteralLength("* OK {x}"), -1);
    EXPECT_EQ(imapLiteralLength("* OK done"), -1);
    EXPECT_EQ(imapQuoted("a\"b\\c"), QByteArray("\"a\\\"b\\\\c\""));
    EXPECT_EQ(imapQuoted("Gr\xc3\xbc\xc3\x9f"), QByteArray()); // 8-bit: needs a literal
    // Modified UTF-7, checked both ways: ü is U+00FC, whose 16 bits split into 0, 15 and 48,
    // giving "APw" between "&" and "-". A plain "&" becomes "&-".
    const struct
    {
        QString name;
        QByteArray wire;
    } names[] = {
        {QStringLiteral("Entwürfe"), "Entw&APw-rfe"},
        {QStringLiteral("A & B"), "A &- B"},
        {QStringLiteral("日本語"), "&ZeVnLIqe-"},
        {QStringLiteral("INBOX"), "INBOX"},
    };
    for (const auto &n : names) {
        EXPECT_EQ(encodeMailboxName(n.name), n.wire);
        EXPECT_EQ(decodeMailboxName(n.wire), n.name);
    }
}

// Nesting as real servers send it parses; a hostile depth is an error, not a stack overflow.
TEST(ImapParser, NestingDepthIsBounded)
{
    const auto nested = [](int depth) {
        return "* 1 FETCH " + QByteArray(depth, '(') + "X" + QByteArray(depth, ')');
    };
    TImapResponse r;
    QString error;
    EXPECT_TRUE(parseImapResponse(nested(200), r, &error)) << error.toStdString();
    // 300 is just past what is accepted, 100000 deep enough to exhaust the stack of an unbounded
    // recursion.
    for (const int depth : {300, 100000}) {
        EXPECT_FALSE(parseImapResponse(nested(depth), r, &error)) << depth;
        EXPECT_TRUE(error.contains(QStringLiteral("verschachtelt"))) << error.toStdString();
    }
}

// What a response may hold is bounded by its count of tokens, not only by its bytes: each token costs
// far more in the parsed lists than on the wire.
TEST(ImapParser, TokenCountIsBounded)
{
    QByteArray many = "* SEARCH";
    many.reserve(2 * (ImapMaxTokens + 2));
    // SEARCH and these numbers make exactly ImapMaxTokens tokens, which must still parse; the two
    // added below exceed the limit.
    for (qsizetype n = 0; n < ImapMaxTokens - 1; ++n)
        many += " 7";
    TImapResponse r;
    QString error;
    EXPECT_TRUE(parseImapResponse(many, r, &error)) << error.toStdString();
    many += " 7 7";
    EXPECT_FALSE(parseImapResponse(many, r, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Zu viele Datenelemente"))) << error.toStdString();
}
