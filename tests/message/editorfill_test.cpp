// Editor rules without a window: mail links against Python's urllib.parse, the address-list formatter
// against Python's email.utils, the answer family, forwards with RFC 2231/2047 names, two editors with
// same-named parts, the hand-over folder.
#include "support/TestTime.h"
#include "message/write/EditorFill.h"
#include "message/write/EditorText.h"
#include "message/compose/TWriteToMsg.h"

#include "MessageFixtures.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Runs Python with the arguments; its standard output.
QByteArray runPython(const QString &code, const QStringList &args)
{
    // The code goes to the interpreter after -c, so the entries of args arrive as sys.argv[1]
    // onwards. The function returns a value, which rules out ASSERT macros here: a failed run is
    // reported by the EXPECT below and the caller goes on with whatever was printed. Callers
    // therefore check the size of the parsed JSON before they index it.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + args);
    finishProcess(p, {}, 30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Returns the whole file, or an empty array when it cannot be opened. Comparing the result with
// non-empty bytes therefore also catches a missing file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// RFC 6068 links decoded once, compared with urllib.parse on the same text.
TEST(EditorMailto, FieldsAgreeWithPythonUrllib)
{
    // The order matters: the checks after the loop pick the links at index 11 (the "%2540" body)
    // and index 12 (the body with markup) by number. Append new links at the end.
    const QStringList links = {
        QStringLiteral("mailto:chris@example.com"),
        QStringLiteral("mailto:infobot@example.com?subject=current-issue"),
        QStringLiteral("mailto:infobot@example.com?body=send%20current-issue"),
        QStringLiteral("mailto:infobot@example.com?body=send%20current-issue%0D%0Asend%20index"),
        QStringLiteral("mailto:list@example.org?In-Reply-To=%3C3469A91.D10AF4C@example.com%3E"),
        QStringLiteral("mailto:majordomo@example.com?body=subscribe%20bamboo-l"),
        QStringLiteral("mailto:joe@example.com?cc=bob@example.com&body=hello"),
        QStringLiteral("mailto:gorby%25kremvax@example.com"),
        QStringLiteral("mailto:unlikely%3Faddress@example.com?blat=foop"),
        QStringLiteral("mailto:Mike%26family@example.org"),
        QStringLiteral("mailto:%22not%40me%22@example.org"),
        QStringLiteral("mailto:user@example.org?subject=caf%C3%A9&body=1%2B1%3D2%20%2540"),
        QStringLiteral("mailto:user@example.org?body=%3Cb%3Efett%3C%2Fb%3E"),
        QStringLiteral("mailto:a@example.org?to=b@example.org&subject=Hallo%0D%0ABcc:%20x@evil.example"),
    };
    const QString code = QStringLiteral(R"PY(
import sys, json, urllib.parse
out = []
for link in sys.argv[1:]:
    rest = link[len('mailto:'):]
    path, _, query = rest.partition('?')
    fields = {'to': [], 'cc': [], 'subject': None, 'body': None}
    p = urllib.parse.unquote(path)
    if p: fields['to'].append(p)
    for pair in query.split('&') if query else []:
        name, _, value = pair.partition('=')
        name = urllib.parse.unquote(name).lower(); value = urllib.parse.unquote(value)
        if name in ('to', 'cc') and value: fields[name].append(value)
        elif name in ('subject', 'body') and fields[name] is None: fields[name] = value
    out.append({'to': ', '.join(fields['to']), 'cc': ', '.join(fields['cc']),
                'subject': ' '.join((fields['subject'] or '').replace('\r', ' ').replace('\n', ' ').split(' ')).strip(),
                'body': fields['body'] or ''})
print(json.dumps(out))
)PY");
    const QJsonArray expected = QJsonDocument::fromJson(runPython(code, links)).array();
    // Guards the loop: if Python printed nothing usable, the array is empty and the test stops
    // here instead of comparing against missing entries.
    ASSERT_EQ(expected.size(), links.size());
    for (int i = 0; i < links.size(); ++i) {
        const TMailtoFields f = ParseMailtoLink(links.at(i));
        const QJsonObject e = expected.at(i).toObject();
        SCOPED_TRACE(links.at(i).toStdString());
        // Links with fields the parser has no use for, such as blat or In-Reply-To, must still
        // count as valid.
        EXPECT_TRUE(f.valid);
        EXPECT_EQ(f.to, e.value(QStringLiteral("to")).toString());
        EXPECT_EQ(f.cc, e.value(QStringLiteral("cc")).toString());
        EXPECT_EQ(f.body, e.value(QStringLiteral("body")).toString());
        // The subject never carries a line break into a header.
        EXPECT_FALSE(f.subject.contains(QLatin1Char('\n')));
        // Both sides are simplified because only the words and their order matter. The oracle
        // turns CR and LF into one space each, so a line break leaves two spaces there.
        EXPECT_EQ(f.subject.simplified(), e.value(QStringLiteral("subject")).toString().simplified());
    }
    // Decoded once: "%2540" stays "%40"; the body is text, so markup stays visible text.
    EXPECT_TRUE(ParseMailtoLink(links.at(11)).body.endsWith(QStringLiteral("%40")));
    // The decoded body is "<b>fett</b>"; it has to be escaped on its way into the HTML document,
    // or the link could put markup into the mail.
    EXPECT_EQ(PlainTextToHtml(ParseMailtoLink(links.at(12)).body), QStringLiteral("&lt;b&gt;fett&lt;/b&gt;"));
    // Any scheme other than mailto is reported through valid.
    EXPECT_FALSE(ParseMailtoLink(QStringLiteral("http://example.org")).valid);
}

// One formatter for address lists: Python's email.utils reads back the very names and addresses.
TEST(EditorAddresses, FormatterRoundTripsThroughPythonEmail)
{
    // Each name needs different care: a comma that would split the entry, embedded quotes that
    // need escaping, a semicolon with angle brackets, no name at all, and plain umlauts that need
    // no quoting.
    const MailAddressList list = {
        {QStringLiteral("Müller, Jörg"), QStringLiteral("joerg@example.de")},
        {QStringLiteral("Anna \"Nanni\" Berg"), QStringLiteral("anna@example.org")},
        {QStringLiteral("a; b <c>"), QStringLiteral("ab@example.org")},
        {QString(), QStringLiteral("plain@example.org")},
        {QStringLiteral("Grüße"), QStringLiteral("gruss@example.org")},
    };
    const QString text = FormatRecipientList(list);
    EXPECT_TRUE(text.contains(QStringLiteral("Grüße <gruss@example.org>"))) << text.toStdString(); // umlauts kept
    const QString code = QStringLiteral(
        "import sys, json, email.utils\n"
        "print(json.dumps(email.utils.getaddresses([sys.argv[1]])))\n");
    const QJsonArray back = QJsonDocument::fromJson(runPython(code, {text})).array();
    // An unquoted comma in "Müller, Jörg" would upset the number of entries, so the count is
    // checked before the entries are compared one by one.
    ASSERT_EQ(back.size(), list.size()) << text.toStdString();
    for (int i = 0; i < list.size(); ++i) {
        // The entry without a name must come back with an empty name, not with its address
        // repeated as the name.
        EXPECT_EQ(back.at(i).toArray().at(0).toString(), list.at(i).name);
        EXPECT_EQ(back.at(i).toArray().at(1).toString(), list.at(i).address);
    }
    // The program's own parser reads it back the same way.
    const MailAddressList parsed = ParseAddressList(text);
    ASSERT_EQ(parsed.size(), list.size());
    // Entry 1 is the one with quotes inside the name, so this holds only if the parser undoes the
    // escaping that the formatter added.
    EXPECT_EQ(parsed.at(1).name, list.at(1).name);
}

TEST(EditorAddresses, AddComparesWholeAddressesIgnoringCase)
{
    const QString base = QStringLiteral("Jo Ann <joann@x.de>");
    EXPECT_EQ(AddRecipientToText(base, {QString(), QStringLiteral("ann@x.de")}), base + QStringLiteral(", ann@x.de"));
    // The address alone decides what is a duplicate: another display name and another case still
    // match, and the text comes back unchanged.
    EXPECT_EQ(AddRecipientToText(base, {QStringLiteral("Jo"), QStringLiteral("JOANN@X.DE")}), base);
    EXPECT_EQ(AddRecipientToText(QString(), {QStringLiteral("Ann"), QStringLiteral("ann@x.de")}), QStringLiteral("Ann <ann@x.de>"));
    // A comma already typed at the end serves as the separator, so the result has one comma and
    // not two.
    EXPECT_EQ(AddRecipientToText(QStringLiteral("a@x.de,"), {QString(), QStringLiteral("b@x.de")}), QStringLiteral("a@x.de, b@x.de"));
}

// What stops a send: an address without its domain, or an entry the parser cannot read; every usual
// form of a well-made list passes.
TEST(EditorAddresses, EntriesThatCannotGoOutAsTyped)
{
    // An empty second column means that the whole list may go out. An @ in a quoted name or in a
    // comment must not disturb a good address. For an address without a domain only that address
    // is returned, so "Dave <dave>" gives "dave"; for text the parser cannot read the whole typed
    // list comes back, including the good entry for carol.
    const struct { const char *text, *unsendable; } cases[] = {
        {"carol@beispiel.de", ""},
        {"Carol Muster <carol@beispiel.de>, dave@beispiel.de", ""},
        {"\"Muster, Carol\" <carol@beispiel.de>", ""},
        {"carol@beispiel.de <carol@beispiel.de>", ""},
        {"\"carol@beispiel.de\" <carol@beispiel.de>", ""},
        {"carol@beispiel.de (carol@zuhause)", ""},
        {"=?UTF-8?Q?M=C3=BCller?= <mueller@beispiel.de>", ""},
        {"", ""},
        {"dave", "dave"},
        {"carol@beispiel.de, dave", "dave"},
        {"Dave <dave>", "dave"},
        {"carol@beispiel.de, Hans Muster hans@beispiel.de", "carol@beispiel.de, Hans Muster hans@beispiel.de"},
        {"Hans Muster hans@beispiel.de", "Hans Muster hans@beispiel.de"},
    };
    // The result is converted to std::string so that it is compared with the expected char pointer
    // by content.
    for (const auto &c : cases)
        EXPECT_EQ(FirstUnsendableEntry(QString::fromUtf8(c.text)).toStdString(), c.unsendable) << c.text;
}

TEST(EditorAddresses, SubjectPrefixAndFontSizes)
{
    // Mode 1 is an answer, 2 an answer to all and 3 a forward. A forward gets "Fw: " even in front
    // of "Re: ", while an answer leaves "AW: Re: Hallo" as it is. The comparison respects case, so
    // "RE: Hallo" gains another prefix. CR and LF become one space each, which explains the two
    // spaces in the last row and keeps the subject on one header line.
    const struct { int mode; const char *in; const char *out; } cases[] = {
        {1, "Hallo", "Re: Hallo"},
        {1, "AW: Re: Hallo", "AW: Re: Hallo"},
        {1, "RE: Hallo", "Re: RE: Hallo"},
        {3, "Hallo", "Fw: Hallo"},
        {3, "Re: Hallo", "Fw: Re: Hallo"},
        {2, "Bericht\r\nBcc: x@evil.example", "Re: Bericht  Bcc: x@evil.example"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplySubject(c.mode, QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Point sizes map to the seven HTML font sizes. Text that is not a number gives 3, the same as
    // 12 points.
    const struct { const char *in; int out; } sizes[] = {{"8", 1}, {"10", 2}, {"12", 3}, {"18", 4}, {"24", 5}, {"36", 6}, {"48", 7}, {"x", 3}};
    for (const auto &s : sizes)
        EXPECT_EQ(HtmlFontSize(QString::fromLatin1(s.in)), s.out) << s.in;
}

namespace {

// One source message for the answer and forward tests. The own address stands in To and in Cc with
// different case, Reply-To differs from From, and the subject holds markup. The HTML part shows an
// inline picture through its Content-ID. The two real attachments carry their names in the two
// encodings, filename* with percent escapes and an encoded word, so both decoders are exercised.
QByteArray answerSource()
{
    return "From: Anna Berg <anna@example.org>\r\n"
           "Reply-To: Antwort <reply@example.org>\r\n"
           "To: Me <ME@own.example>, Bob <bob@example.org>\r\n"
           "Cc: me@own.example, Carl <carl@example.net>\r\n"
           "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_<b>fett</b>?=\r\n"
           "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
           "--XX\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><p>Text <img src=\"cid:pic1\"></p><script>alert(1)</script></body></html>\r\n"
           "--XX\r\nContent-Type: image/png\r\nContent-ID: <pic1>\r\nContent-Disposition: inline; filename=\"image001.png\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + fixtures::tinyPng().toBase64() + "\r\n"
           "--XX\r\nContent-Type: application/octet-stream\r\n"
           "Content-Disposition: attachment; filename*=UTF-8''Pr%C3%BCfbericht%20%3Cneu%3E.pdf\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + QByteArray("PDFDATA-1").toBase64() + "\r\n"
           "--XX\r\nContent-Type: text/plain; name=\"=?UTF-8?B?w5xiZXJzaWNodC50eHQ=?=\"\r\n"
           "Content-Disposition: attachment; filename=\"=?UTF-8?B?w5xiZXJzaWNodC50eHQ=?=\"\r\n\r\n"
           "Liste\r\n"
           "--XX--\r\n";
}

} // namespace

TEST(EditorFill, AnswerFamilyRecipientsSubjectAndQuote)
{
    TEditorFolder folder;
    TReplyOptions o;
    o.ownAddress = QStringLiteral("me@own.example");

    o.mode = 1;
    TEditorFill reply = FillReply(answerSource(), o, folder);
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.to, QStringLiteral("Antwort <reply@example.org>"));
    EXPECT_EQ(reply.subject, QStringLiteral("Re: Grüße <b>fett</b>"));
    // An answer does not carry the files along; it only names them in the quoted text, which the
    // next checks look for.
    EXPECT_TRUE(reply.attachments.isEmpty());
    // Quote header and attachment lines are escaped; an answer lists the attachments by name.
    EXPECT_TRUE(reply.body.contains(QStringLiteral("Grüße &lt;b&gt;fett&lt;/b&gt;"))) << reply.body.toStdString();
    // The three brackets on each side are the program's own marks in escaped form. The brackets
    // around "neu" belong to the file name and must be escaped too, or that part of the name would
    // vanish as a tag.
    EXPECT_TRUE(reply.body.contains(QStringLiteral("&lt;&lt;&lt; Prüfbericht &lt;neu&gt;.pdf &gt;&gt;&gt;")));
    EXPECT_TRUE(reply.body.contains(QStringLiteral("&lt;&lt;&lt; Übersicht.txt &gt;&gt;&gt;")));
    // The quoted HTML may not keep the cid reference, since the answer has no part with that
    // Content-ID. The picture is written to a file instead, and its decoded bytes are compared
    // below.
    EXPECT_FALSE(reply.body.contains(QStringLiteral("cid:pic1")));
    ASSERT_EQ(reply.pictures.size(), 1);
    EXPECT_EQ(fileBytes(reply.pictures.first()), fixtures::tinyPng());

    // Without Reply-To the answer goes to the From address. The option object is reused, so the
    // setting also holds for the answer to all that follows.
    o.availReplyTo = false;
    EXPECT_EQ(FillReply(answerSource(), o, folder).to, QStringLiteral("Anna Berg <anna@example.org>"));

    o.mode = 2;
    const TEditorFill all = FillReply(answerSource(), o, folder);
    EXPECT_EQ(all.to, QStringLiteral("Anna Berg <anna@example.org>, Bob <bob@example.org>"));
    EXPECT_EQ(all.cc, QStringLiteral("Carl <carl@example.net>"));

    // A source without lines fills nothing.
    EXPECT_FALSE(FillReply(QByteArray(), o, folder).ok);
}

// An answer to all never sends the message back to its own sender account, also when that account wrote
// the message (one's own sent copy): its readers get it; a message to oneself alone is answered to oneself.
TEST(EditorFill, AnswerToAllOfOnesOwnMessageGoesToItsReaders)
{
    TEditorFolder folder;
    TReplyOptions o;
    o.mode = 2;
    o.ownAddress = QStringLiteral("me@own.example");
    // Row one: the own account wrote the mail, so Bob stays in To, Carl in Cc, and both own
    // addresses go. Row two has no To line, so To stays empty because Carl is still reached
    // through Cc. In row three nobody is left after the own address is removed, and the answer
    // falls back to the sender. Row four is the ordinary case of a mail from somebody else.
    const struct { const char *from, *to, *cc, *wantTo, *wantCc; } cases[] = {
        {"Ich <ME@own.example>", "Bob <bob@example.org>, me@own.example", "Carl <carl@example.net>",
         "Bob <bob@example.org>", "Carl <carl@example.net>"},
        {"me@own.example", "", "Carl <carl@example.net>", "", "Carl <carl@example.net>"},
        {"Ich <me@own.example>", "me@own.example", "", "Ich <me@own.example>", ""},
        {"Anna <anna@example.org>", "me@own.example", "", "Anna <anna@example.org>", ""},
    };
    for (const auto &c : cases) {
        // The std::string in the middle is needed, as two char pointers cannot be added.
        SCOPED_TRACE(c.from + std::string(" / ") + c.to);
        QByteArray raw = QByteArray("From: ") + c.from + "\r\n";
        // An empty column leaves the header out altogether; it does not write an empty one.
        if (*c.to)
            raw += QByteArray("To: ") + c.to + "\r\n";
        if (*c.cc)
            raw += QByteArray("Cc: ") + c.cc + "\r\n";
        raw += "Subject: Plan\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nText\r\n";
        const TEditorFill all = FillReply(raw, o, folder);
        ASSERT_TRUE(all.ok);
        EXPECT_EQ(all.to.toStdString(), c.wantTo);
        EXPECT_EQ(all.cc.toStdString(), c.wantCc);
    }
}

// Forwarding keeps RFC 2231/2047 names; Python's email reads the very names from the source.
TEST(EditorFill, ForwardKeepsEncodedNamesAndBytes)
{
    TEditorFolder folder;
    TReplyOptions o;
    o.mode = 3;
    const TEditorFill fwd = FillReply(answerSource(), o, folder);
    EXPECT_EQ(fwd.subject, QStringLiteral("Fw: Grüße <b>fett</b>"));
    // Two, not three: the inline picture belongs to the body and is not listed as an attachment.
    // The Python filter on the disposition "attachment" draws the same line.
    ASSERT_EQ(fwd.attachments.size(), 2);
    const QString code = QStringLiteral(
        "import sys, email, email.policy, json\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
        "print(json.dumps([p.get_filename() for p in m.iter_attachments() if p.get_content_disposition() == 'attachment']))\n");
    // Python gets the message as a file, which has to be closed before the call so that every byte
    // is on the disk.
    QFile src(QDir::temp().filePath(QStringLiteral("fwd-source.eml")));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write(answerSource());
    src.close();
    const QJsonArray names = QJsonDocument::fromJson(runPython(code, {src.fileName()})).array();
    ASSERT_EQ(names.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fwd.attachments.at(i).name, names.at(i).toString());
        // The attachment entries point to files, and each must have been written into this
        // editor's own folder.
        EXPECT_TRUE(folder.contains(fwd.attachments.at(i).path));
    }
    // The source part is base64, so this compares the decoded content.
    EXPECT_EQ(fileBytes(fwd.attachments.at(0).path), QByteArray("PDFDATA-1"));
    // The files themselves go along, so the list of names that an answer puts into its quote must
    // be absent.
    EXPECT_FALSE(fwd.body.contains(QStringLiteral("&lt;&lt;&lt;")));
}

// Two editors forwarding mails that both hold "image001.png": separate folders, own bytes, nothing
// overwritten, also within one editor.
TEST(EditorFill, TwoEditorsWithSameNamedPartsKeepTheirOwnBytes)
{
    // Builds the same mail each time with other attachment bytes, so a mix-up shows in the
    // content. The file name carries "../../" to check that only its last part is used.
    auto mail = [](const QByteArray &bytes) {
        return fixtures::multipart("mixed", {fixtures::part("Content-Type: text/plain\r\n", "x"),
                                             fixtures::base64Part("Content-Type: image/png\r\nContent-Disposition: attachment; "
                                                                  "filename=\"../../image001.png\"\r\n", bytes)});
    };
    // Folder a is filled twice and b once, which covers a name clash inside one editor as well as
    // between two.
    TEditorFolder a, b;
    TReplyOptions o;
    o.mode = 3;
    const TEditorFill fa = FillReply(mail("AAAA"), o, a);
    const TEditorFill fb = FillReply(mail("BBBB"), o, b);
    const TEditorFill fa2 = FillReply(mail("CCCC"), o, a);
    ASSERT_EQ(fa.attachments.size(), 1);
    ASSERT_EQ(fb.attachments.size(), 1);
    ASSERT_EQ(fa2.attachments.size(), 1);
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(QFileInfo(fa.attachments.first().path).fileName(), QStringLiteral("image001.png"));
    EXPECT_EQ(QFileInfo(fa.attachments.first().path).absolutePath(), a.path()); // no path part escapes the folder
    // The first file keeps the plain name "image001.png"; the second one in the same folder must
    // get another path.
    EXPECT_NE(fa.attachments.first().path, fa2.attachments.first().path);
    // The files are read only after all three fills. Had the third fill overwritten the first
    // file, this would find "CCCC".
    EXPECT_EQ(fileBytes(fa.attachments.first().path), QByteArray("AAAA"));
    EXPECT_EQ(fileBytes(fb.attachments.first().path), QByteArray("BBBB"));
    EXPECT_EQ(fileBytes(fa2.attachments.first().path), QByteArray("CCCC"));
    EXPECT_TRUE(Platform::isInsideFolder(a.path(), Platform::privateTempFolder()));
}

TEST(EditorFill, MessageFileTakesFirstTextPartWhateverItsEncoding)
{
    // Two text parts in different transfer encodings: the first is base64, the second
    // quoted-printable. Picking the part by its encoding, or joining both, would fail the checks
    // on "Erster" and "Zweiter". The angle brackets in the first part show that plain text is
    // escaped when it enters the HTML body.
    const QByteArray raw = "From: x@example.org\r\nTo: Bob <bob@example.org>\r\n"
                           "Subject: =?UTF-8?B?WmVpbGUxDQpCY2M6IGV2aWxAZXhhbXBsZS5vcmc=?=\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
                           "--XX\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                           + QByteArray("Erster <Teil> äö").toBase64() + "\r\n"
                           "--XX\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                           "Zweiter\r\n--XX--\r\n";
    TEditorFolder folder;
    const TEditorFill fill = FillFromMessageFile(raw, folder);
    ASSERT_TRUE(fill.ok);
    EXPECT_EQ(fill.to, QStringLiteral("Bob <bob@example.org>"));
    EXPECT_TRUE(fill.body.contains(QStringLiteral("Erster &lt;Teil&gt; äö")));
    EXPECT_FALSE(fill.body.contains(QStringLiteral("Zweiter")));
    // A decoded subject holding CR LF is one line.
    EXPECT_FALSE(fill.subject.contains(QLatin1Char('\n')));
    // CR is checked apart from LF, because replacing only one of the two would leave a control
    // character in the header value.
    EXPECT_FALSE(fill.subject.contains(QLatin1Char('\r')));
}

TEST(EditorFill, HandOverFilesAreDeletedOnlyInsideTheHandOverFolder)
{
    // One file lies in the hand-over folder and one beside it in the general temp folder. Each
    // QFile closes at the end of its loop turn, so no handle is open when the deletions are tried.
    const QString inside = HandOverFolder() + QStringLiteral("/request.eml");
    const QString outside = QDir::temp().filePath(QStringLiteral("users-own.eml"));
    for (const QString &path : {inside, outside}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    EXPECT_FALSE(DeleteHandOverFile(outside));
    EXPECT_TRUE(QFile::exists(outside));
    // This path begins with the text of the hand-over folder but leaves it through "..", so
    // comparing the beginning of the path is not enough to accept it.
    EXPECT_FALSE(DeleteHandOverFile(HandOverFolder() + QStringLiteral("/../") + QFileInfo(outside).fileName()));
    EXPECT_TRUE(DeleteHandOverFile(inside));
    EXPECT_FALSE(QFile::exists(inside));
}

// An answer names what it answers (RFC 5322 3.6.4): In-Reply-To and References of the built message, as
// Python's email reads them, for answer, answer to all and the template answer; a forward has neither.
TEST(EditorFill, AnswersCarryInReplyToAndReferences)
{
    // References is the source's own chain plus its Message-ID. Without a References line a single
    // id in In-Reply-To stands in for the chain (row three); with two ids there the parent is
    // unclear and neither is used (row four). A source without a Message-ID leaves In-Reply-To
    // empty but still hands its chain on (row five).
    const struct
    {
        // Raw header lines, each with its own CRLF, because the Content-Type line is appended
        // directly behind them. An empty string adds nothing.
        const char *headers;
        const char *inReplyTo;
        const char *references;
    } cases[] = {
        {"Message-ID: <a1@example.org>\r\n", "<a1@example.org>", "<a1@example.org>"},
        {"Message-ID: <a2@example.org>\r\nReferences: <r1@example.net>\r\n <r2@example.net>\r\nIn-Reply-To: <r2@example.net>\r\n",
         "<a2@example.org>", "<r1@example.net> <r2@example.net> <a2@example.org>"},
        {"Message-ID:<a3@example.org>\r\nIn-Reply-To: <p@example.net>\r\n", "<a3@example.org>", "<p@example.net> <a3@example.org>"},
        {"Message-ID: <a4@example.org>\r\nIn-Reply-To: <p1@example.net> <p2@example.net>\r\n", "<a4@example.org>", "<a4@example.org>"},
        {"References: <r1@example.net>\r\n", "", "<r1@example.net>"},
        {"", "", ""},
    };
    // References is split and joined again so that folding does not count as a difference. get_all
    // returns every In-Reply-To line, which lets the test notice a header written twice.
    const QString code = QStringLiteral(R"PY(
import sys, json, email, email.policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
print(json.dumps([str(m["in-reply-to"] or ""), " ".join(str(m["references"] or "").split()), m.get_all("in-reply-to") or []]))
)PY");
    for (const auto &c : cases) {
        const QByteArray source = QByteArray("From: Anna <anna@example.org>\r\nTo: me@own.example\r\nSubject: Frage\r\n")
                                  + c.headers + "Content-Type: text/plain; charset=utf-8\r\n\r\nText\r\n";
        // Mode 4 is the template answer and has to behave like modes 1 and 2; only mode 3 expects
        // both fields empty.
        for (const int mode : {1, 2, 3, 4}) {
            TEditorFolder folder;
            TReplyOptions o;
            o.mode = mode;
            o.ownAddress = QStringLiteral("me@own.example");
            const TEditorFill fill = FillReply(source, o, folder);
            ASSERT_TRUE(fill.ok);
            TMailDocument d;
            d.format = TMailDocument::Format::Plain;
            d.plainText = QStringLiteral("Antwort");
            d.from = QStringLiteral("me@own.example");
            d.to = fill.to;
            d.subject = fill.subject;
            // BuildMessage sees only the document, so the two thread fields have to be copied over
            // from the fill like the recipient and the subject.
            d.inReplyTo = fill.inReplyTo;
            d.references = fill.references;
            const TBuildResult built = TWriteToMsg().BuildMessage(d, TBuildTarget::Send);
            ASSERT_TRUE(built.ok);
            QProcess py;
            py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), code});
            py.write(built.wire());
            // The script reads its input to the end, so it would wait until the time limit if the
            // channel stayed open.
            py.closeWriteChannel();
            ASSERT_TRUE(finishProcess(py, {}, 20000));
            const QJsonArray got = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
            ASSERT_EQ(got.size(), 3) << py.readAllStandardError().constData();
            const bool forward = mode == 3;
            EXPECT_EQ(got[0].toString(), forward ? QString() : QString::fromLatin1(c.inReplyTo)) << mode << c.headers;
            EXPECT_EQ(got[1].toString(), forward ? QString() : QString::fromLatin1(c.references)) << mode << c.headers;
            // A forward has no such line and an answer has at most one.
            EXPECT_LE(got[2].toArray().size(), 1);
        }
    }
}

// A Message-ID longer than a header line may be (998 characters) cannot be folded: the answer leaves it
// out of In-Reply-To and References and keeps the rest of the chain, folded, every line within the limit.
TEST(EditorFill, OverlongMessageIdsAreLeftOutAndTheChainFolded)
{
    const QByteArray huge = "<" + QByteArray(1188, 'x') + "@example.org>"; // 1,201 characters
    // The id has 974 characters. Together with a space and the 68 characters of the id before it,
    // that makes 1043, over the limit of 998, so the folding must give it its own line.
    const QByteArray big = "<" + QByteArray(960, 'b') + "@example.org>";   // fits a line of its own
    QByteArray chain;
    QStringList expected;
    // Thirty ids of 67 or 68 characters add up to more than 2,000, so the chain cannot stand on
    // one line even without the big id. The first id gets no fold in front because it follows the
    // field name directly.
    for (int i = 0; i < 30; ++i) {
        const QByteArray id = "<r" + QByteArray::number(i) + "." + QByteArray(50, 'r') + "@example.net>";
        chain += (i ? "\r\n " : "") + id;
        expected << QString::fromLatin1(id);
    }
    chain += "\r\n " + big;
    expected << QString::fromLatin1(big);
    const QByteArray source = "From: Anna <anna@example.org>\r\nTo: me@own.example\r\nSubject: Frage\r\nMessage-ID: " + huge
                              + "\r\nReferences: " + chain + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nText\r\n";
    TEditorFolder folder;
    TReplyOptions o;
    // The mode keeps its default, which has to be an answer: a forward would carry no chain to
    // check.
    o.ownAddress = QStringLiteral("me@own.example");
    const TEditorFill fill = FillReply(source, o, folder);
    ASSERT_TRUE(fill.ok);
    TMailDocument d;
    d.format = TMailDocument::Format::Plain;
    d.plainText = QStringLiteral("Antwort");
    d.from = QStringLiteral("me@own.example");
    d.to = fill.to;
    d.subject = fill.subject;
    d.inReplyTo = fill.inReplyTo;
    d.references = fill.references;
    // The limit has to hold for a stored draft as well as for a mail that is sent.
    for (const TBuildTarget target : {TBuildTarget::Send, TBuildTarget::Drafts}) {
        const TBuildResult built = TWriteToMsg().BuildMessage(d, target);
        ASSERT_TRUE(built.ok);
        QProcess py;
        // Line lengths are measured on the raw bytes before the first blank line and without their
        // CRLF, as the limit of 998 is counted. The parser's defects are counted too, so a badly
        // folded header does not pass unnoticed.
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, json, email, email.policy
raw = sys.stdin.buffer.read()
m = email.message_from_bytes(raw, policy=email.policy.default)
head = raw.split(b"\r\n\r\n", 1)[0]
print(json.dumps([str(m["in-reply-to"] or ""), str(m["references"] or "").split(),
                  max(len(l) for l in head.split(b"\r\n")), len(m.defects)]))
)PY")});
        py.write(built.wire());
        py.closeWriteChannel();
        ASSERT_TRUE(finishProcess(py, {}, 20000));
        const QJsonArray got = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
        ASSERT_EQ(got.size(), 4) << py.readAllStandardError().constData();
        // The only id that belongs here is the overlong one, so the field stays empty.
        EXPECT_EQ(got[0].toString(), QString());
        QStringList refs;
        for (const QJsonValue &v : got[1].toArray())
            refs << v.toString();
        // Compares ids and order in full, but on a failure prints just the two counts and the
        // start of the first id, since the complete lists run to thousands of characters.
        EXPECT_TRUE(refs == expected) << refs.size() << " ids, " << expected.size() << " expected; first "
                                      << refs.value(0).left(20).toStdString();
        EXPECT_LE(got[2].toInt(), 998);
        EXPECT_EQ(got[3].toInt(), 0);
    }
}

// A stored message going into a new one loses its Bcc field and the delivery lines of a partly sent
// copy (folded lines too, either line end, any case of the name) and nothing else: other fields, the blank line and the body keep their bytes.
TEST(EditorFill, StoredMessageLosesOnlyItsBccField)
{
    // The rows cover a space before the colon, continuation lines that begin with a tab or with
    // spaces, bare LF line ends, and a Bcc field without a line end that leaves nothing behind. A
    // name that merely contains Bcc, "X-Bcc-Liste", stays. A matching line after the blank line is
    // body text and stays as well.
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"Bcc: a@x.de\r\nFrom: b@x.de\r\n\r\nBcc: im Text\r\n", "From: b@x.de\r\n\r\nBcc: im Text\r\n"},
        {"From: b@x.de\r\nBCC : a@x.de,\r\n\tc@x.de\r\n  d@x.de\r\nTo: e@x.de\r\n\r\nText", "From: b@x.de\r\nTo: e@x.de\r\n\r\nText"},
        {"bcc: a@x.de\nX-Bcc-Liste: bleibt\nSubject: s\n\n\nText\n", "X-Bcc-Liste: bleibt\nSubject: s\n\n\nText\n"},
        {"Subject: ohne\r\n\r\n", "Subject: ohne\r\n\r\n"},
        {"Bcc:", ""},
        // The lines of a partly sent copy name the Bcc readers as well.
        {"X-TOLVAR-DELIVERED-TO: bob@x.de, geheim@x.de\r\nX-TOLVAR-NOT-DELIVERED-TO: zoe@x.de\r\n (550 nein)\r\n"
         "x-tolvar-delivered-earlier-to: alt@x.de\r\nX-TOLVAR-RECEIVED: 1\r\nFrom: b@x.de\r\n\r\nX-TOLVAR-DELIVERED-TO: Text\r\n",
         "X-TOLVAR-RECEIVED: 1\r\nFrom: b@x.de\r\n\r\nX-TOLVAR-DELIVERED-TO: Text\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WithoutBccField(QByteArray(c.in)), QByteArray(c.out));
    }
}
