// The preview pane with real browser views over a folder written through the store.
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "PreviewFixture.h"

#include "core/ListViewGroups.h"
#include "message/render/MessageAttachments.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "platform/NetStream.h"
#include "store/OrdnerFile.h"

#include <QBuffer>
#include <QImage>
#include <QClipboard>
#include <QTimer>
#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QWebEnginePage>

using Platform::WebView;

namespace {

// richMail embeds this picture again as base64 under its Content-ID, and the test that shows that
// mail expects a naturalWidth of 1. A picture of another width in its place means changing that
// expectation too.
QByteArray tinyPng()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
}

// A message as a mail program sends it: text and HTML alternatives, a picture the HTML references by
// Content-ID, and a PDF attachment.
QByteArray richMail()
{
    return "From: =?utf-8?q?J=C3=BCrgen_Maier?= <juergen@example.org>\r\nTo: Bob <bob@example.org>\r\n"
           "Cc: Dora <dora@example.org>\r\nSubject: =?utf-8?q?Gr=C3=BC=C3=9Fe_vom_See?=\r\n"
           "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <rich@example.org>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"M\"\r\n\r\n"
           "--M\r\nContent-Type: multipart/related; boundary=\"R\"\r\n\r\n"
           "--R\r\nContent-Type: multipart/alternative; boundary=\"A\"\r\n\r\n"
           "--A\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\nNur Text vom See.\r\n"
           "--A\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
           "<html><body><p>HTML vom See.</p><img id=pic src=\"cid:pic1@example.org\"></body></html>\r\n"
           "--A--\r\n"
           "--R\r\nContent-Type: image/png\r\nContent-ID: <pic1@example.org>\r\nContent-Disposition: inline\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + tinyPng().toBase64() + "\r\n"
           "--R--\r\n"
           "--M\r\nContent-Type: application/pdf; name=\"bericht.pdf\"\r\nContent-Disposition: attachment; filename=\"bericht.pdf\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + QByteArray("%PDF-1.4\n%%EOF\n").toBase64() + "\r\n"
           "--M--\r\n";
}

// The status byte of the record at that position, read from the folder file's bytes.
int statusByteAt(const QString &file, qint32 position)
{
    // The position is the start of the record in the folder file, as add returns it, and the
    // status byte lies 44 bytes further on. For a record at position 100 the byte read is number
    // 144. The file is opened afresh on each call, so the test sees what was written to it and not
    // what the index holds in memory.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(position + 44))
        return -1;
    const QByteArray b = f.read(1);
    // The cast to quint8 keeps a byte with its top bit set positive: 0x80 comes back as 128.
    // Without it such a byte would be negative where char is signed, and 0xFF could not be told
    // from the -1 that means no byte was read.
    return b.size() == 1 ? quint8(b.at(0)) : -1;
}

} // namespace

// The test goes from the empty pane to a shown message and back to empty. Both empty states are
// asked with isVisibleTo the header panel, because isVisible is also false whenever a parent is
// hidden and would then say nothing about the button itself.
TEST_F(PreviewFixture, HeaderButtonsOnlyWithAMessageAndAlwaysAsPictures)
{
    // Nothing selected: the header offers nothing to switch or check (their captions once showed, cut off).
    EXPECT_FALSE(pane->BtnHtmlOrPlain->isVisibleTo(pane->PHeader9));
    EXPECT_FALSE(pane->Btnsmime->isVisibleTo(pane->PHeader9));
    for (QToolButton *button : {pane->BtnHtmlOrPlain, pane->Btnsmime})
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();

    // This mail carries both a text and an HTML form, so there is something for the format button
    // to switch between. It has no signature, and the test makes no claim about the signature
    // button while it is shown.
    const qint32 pos = add(richMail());
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    EXPECT_TRUE(pane->BtnHtmlOrPlain->isVisible());
    EXPECT_FALSE(pane->BtnHtmlOrPlain->icon().isNull());

    // The button was visible just before, so its absence after this call is the work of
    // ClearPreview and not a leftover of the start state.
    pane->ClearPreview();
    EXPECT_FALSE(pane->BtnHtmlOrPlain->isVisibleTo(pane->PHeader9));
    EXPECT_FALSE(pane->Btnsmime->isVisibleTo(pane->PHeader9));
}

// One rich mail is followed through the whole display: header labels, both browser views, the
// attachment panel, the status byte in the folder file, and last the rule about loading again. The
// steps build on each other. The later part relies on the message still being the shown one and on
// the format button having been clicked once.
TEST_F(PreviewFixture, ShowsTextHtmlPicturesAndAttachmentsAndMarksRead)
{
    const qint32 pos = add(richMail());
    ASSERT_GE(pos, 0);
    ASSERT_EQ(fill(), 1);
    THeadersData *item = itemAt(pos);
    ASSERT_TRUE(item);
    ASSERT_TRUE(show(item));

    // The subject and the sender stand in the mail as encoded UTF-8 words, so the umlauts here
    // show that the header was decoded. The address in the mailto link stays as it was sent.
    EXPECT_EQ(pane->HeaderLSubject->text(), QStringLiteral("Grüße vom See"));
    EXPECT_TRUE(pane->HeaderLFrom->text().contains(QStringLiteral("Jürgen Maier")));
    EXPECT_TRUE(pane->HeaderLFrom->text().contains(QStringLiteral("href=\"mailto:juergen@example.org\"")));
    EXPECT_TRUE(pane->HeaderLTo->text().contains(QStringLiteral("Empfänger")));
    EXPECT_TRUE(pane->HeaderLTo->text().contains(QStringLiteral("Datum:")));
    EXPECT_TRUE(pane->HeaderLCC->isVisible());
    EXPECT_TRUE(pane->HeaderLCC->text().startsWith(QStringLiteral("Kopie: ")));

    // Both formats: the HTML page is shown, the format button offered and switching works.
    EXPECT_EQ(pane->pctext->currentWidget(), pane->EWBMSHTML);
    EXPECT_TRUE(pane->BtnHtmlOrPlain->isVisible());
    EXPECT_TRUE(text(pane->EWBMSHTML).contains(QStringLiteral("HTML vom See.")));
    EXPECT_TRUE(text(pane->EWBText).contains(QStringLiteral("Nur Text vom See.")));
    // A picture that fails to load has a naturalWidth of 0 in the browser, so 1 proves that the
    // cid reference was resolved and the picture decoded, not merely that the img element exists.
    EXPECT_EQ(scriptResult(pane->EWBMSHTML, QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 1)
        << "the inline picture loads from its written part";
    // The click leaves the text view in front. The forced load near the end of the test sets the
    // HTML view back for that reason.
    pane->BtnHtmlOrPlain->click();
    EXPECT_EQ(pane->pctext->currentWidget(), pane->EWBText);

    // The attachment panel after display.
    ASSERT_TRUE(pumpUntil([&] { return pane->PanelAttach->isVisible(); }, 3000));
    // The names are collected first so that a failure can print the whole list. The test asks that
    // the PDF is among them and leaves open what else the panel lists.
    QStringList names;
    for (int i = 0; i < pane->lvAttach->count(); ++i)
        names << pane->lvAttach->item(i)->text();
    EXPECT_TRUE(names.contains(QStringLiteral("bericht.pdf"))) << names.join(u',').toStdString();
    EXPECT_FALSE(pane->PanelAttachWarning->isVisible());

    // Shown means read; the attachment bit is written as well.
    const int status = statusByteAt(GetFolderFilePath(inbox()), pos);
    // The two bits are tested singly, so other bits in the byte do not disturb the test. A status
    // of 0x09, for example, holds both.
    EXPECT_EQ(status & 0x01, 0x01);
    EXPECT_EQ(status & 0x08, 0x08);

    // A click on the message already shown loads nothing again; a forced one does.
    QSignalSpy loads(pane->EWBMSHTML->page(), &QWebEnginePage::loadStarted);
    // The spy was set up after the first display, so its count starts at zero and covers just what
    // follows. The call still returns true although the message is already in the views.
    EXPECT_TRUE(pane->ShowSelectedMail(NodeInbox, item));
    // A load is marked at its start, before the engine reports it; the engine's report comes in the loop.
    EXPECT_FALSE(pane->EWBMSHTML->isLoading() || pane->EWBText->isLoading());
    // Checking right after the call would miss a load that is started from a queued event. Once
    // the loop has run dry, the loading marks are asked again and the count of reported starts
    // must still be zero.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the click on the shown message to be handled")));
    EXPECT_FALSE(pane->EWBMSHTML->isLoading() || pane->EWBText->isLoading());
    EXPECT_EQ(loads.count(), 0);
    pane->pctext->setCurrentWidget(pane->EWBMSHTML);
    // The third argument forces the load of an item that is already shown. The count is tested for
    // at least one, as the number of starts the engine reports for one display is not what matters
    // here.
    pane->ShowSelectedMail(NodeInbox, item, true);
    EXPECT_TRUE(idle());
    EXPECT_GE(loads.count(), 1);
}

// The second selection comes while the first is still loading. Its content has to win in the
// header, in the current item and in both views, whichever load ends first.
TEST_F(PreviewFixture, TwoQuickSelectionsShowOnlyTheSecond)
{
    // The two messages differ in format on purpose. The first belongs in the HTML view and the
    // second in the text view, so a remnant of the first could survive in a view that the second
    // does not fill. That is why both views are searched for it at the end.
    const qint32 first = add(htmlMail("Erste", "<p>Inhalt der ersten Nachricht</p>"));
    const qint32 second = add(textMail("Zweite", "Inhalt der zweiten Nachricht"));
    ASSERT_EQ(fill(), 2);
    pane->ShowSelectedMail(NodeInbox, itemAt(first));
    pane->ShowSelectedMail(NodeInbox, itemAt(second));
    // The first page's cancelled load may end before the second starts: the second's text is the sign.
    ASSERT_TRUE(waitScaled([&] { return text(pane->EWBText).contains(QStringLiteral("Inhalt der zweiten Nachricht")); },
                           15000, QStringLiteral("the second message's text in the view")));
    // Idle is asked twice with a drained event loop between. The end of one load can queue work
    // that makes the pane busy again, and a single wait could return in the gap before that.
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("what the loads' ends set going to be handled")));
    ASSERT_TRUE(idle());
    EXPECT_EQ(pane->HeaderLSubject->text(), QStringLiteral("Zweite"));
    EXPECT_EQ(pane->currentItem(), itemAt(second));
    EXPECT_TRUE(text(pane->EWBText).contains(QStringLiteral("Inhalt der zweiten Nachricht")));
    EXPECT_FALSE(text(pane->EWBMSHTML).contains(QStringLiteral("ersten")));
    EXPECT_FALSE(text(pane->EWBText).contains(QStringLiteral("ersten")));
}

TEST_F(PreviewFixture, LinksOpenNothingUnasked)
{
    QStringList opened;
    // The opener is replaced by one that records the address and reports success, so no browser
    // starts and the test can tell an opened link from an ignored one.
    Platform::setExternalUrlOpener([&](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    QStringList asked;
    // The answer 0 declines: the question is recorded and the link stays closed. Later in the test
    // the same hook answers 2, which opens the link and remembers it.
    pane->setLinkQuestion([&](const QString &detail) {
        asked << detail;
        return 0;
    });
    const QString marker = NoticeMarkerUrl(PreviewNotice::MissingOnServer);
    struct Case {
        const char *href;
        bool opens;
        bool asks;
    };
    const Case cases[] = {
        {"https://example.org/konto", true, false},
        {"https://www.example.org/b?x=1", true, false},
        {"http://EXAMPLE.ORG:80/d", true, false},
        {"https://example.org.evil.net/c", false, true},
        {"https://evilexample.org/", false, true},
        {"https://example.org@evil.net/", false, true},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"data:text/html,<b>x</b>", false, false},
        {"smb://server/share", false, false},
        {"ftp://example.org/datei", false, false},
    };
    // The links get the ids l0, l1 and so on in the order of the table, and the loop that clicks
    // them counts again from zero. The addresses are escaped, since the data link contains angle
    // brackets that would otherwise be read as markup.
    QByteArray html;
    int n = 0;
    for (const Case &c : cases)
        html += "<a id=l" + QByteArray::number(n++) + " href=\"" + QString::fromUtf8(c.href).toHtmlEscaped().toUtf8() + "\">verweis</a><br>";
    html += "<a id=marker href=\"" + marker.toUtf8() + "\">entfernen</a> ";
    html += "<a id=blank target=_blank href=\"https://other.net/neu\">neu</a> ";
    html += "<a id=mailto href=\"mailto:bob@example.org?subject=Hallo&attach=/etc/passwd\">mail</a> ";
    // A link of the sender's domain, opened at once: clicked after each link under test, it shows that
    // the view has handled that click (the page takes its clicks in order), so that a link that does
    // nothing is told from a busy machine's late one.
    const QString barrierUrl = QStringLiteral("https://example.org/ende");
    html += "<a id=barrier href=\"" + barrierUrl.toUtf8() + "\">ende</a>";
    const qint32 pos = add(htmlMail("Links", html));
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    // The first click is the one under test, the second hits the barrier link. When the barrier's
    // address turns up among the opened ones, the outcome of the first click is known. The barrier
    // is then taken out again, so the list holds just what the tested link opened. The link under
    // test must therefore never have the barrier's own address.
    const auto clickLink = [&](const QString &id) {
        click(pane->EWBMSHTML, id);
        click(pane->EWBMSHTML, QStringLiteral("barrier"));
        EXPECT_TRUE(pumpUntil([&] { return opened.contains(barrierUrl); }, 30000))
            << "timed out waiting for the view to handle the click on " << id.toStdString();
        opened.removeAll(barrierUrl);
    };

    // The counter starts again so that l0 belongs to the first case, as when the page was built.
    n = 0;
    for (const Case &c : cases) {
        // Both records are emptied before each click, because the checks ask whether anything at
        // all was opened or asked for this link.
        opened.clear();
        asked.clear();
        clickLink(QStringLiteral("l%1").arg(n++));
        EXPECT_EQ(!opened.isEmpty(), c.opens) << c.href;
        EXPECT_EQ(!asked.isEmpty(), c.asks) << c.href;
        // A link followed inside the view would replace the page, and this word of the message
        // would be gone. The check also guards the following cases, which need the same page with
        // its links.
        EXPECT_TRUE(text(pane->EWBMSHTML).contains(QStringLiteral("verweis"))) << c.href << ": the view stays on the message";
    }

    // The program's own marker in a mail is only a web link of another domain: asked, and nothing removed.
    opened.clear();
    asked.clear();
    // The list and the index are both checked, as the marker would take the message out of either
    // if it were obeyed. The same address does act on the notice page, which another test covers.
    clickLink(QStringLiteral("marker"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(list().count(), 1);
    EXPECT_TRUE(MailIndexOf(inbox())->FindEntryByPosition(pos));

    // A new-window link is asked about like any other.
    asked.clear();
    // The barrier is of no use here: the page takes its clicks in order, but a new window goes its
    // own way and may be handled after the barrier. The sign waited for is the question itself.
    click(pane->EWBMSHTML, QStringLiteral("blank")); // through a new page of its own: waited for by its question
    ASSERT_TRUE(pumpUntil([&] { return !asked.isEmpty(); }, 30000)) << "timed out waiting for the question on the new-window link";
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(opened.isEmpty());

    // A mail link goes to our editor, without the fields that name files.
    clickLink(QStringLiteral("mailto"));
    // The address in the page also has an attach field naming a file. It arrives without that
    // field, while the subject is kept. The list is compared as a whole, so a second call of the
    // editor would fail too.
    EXPECT_EQ(mailtos, QStringList{QStringLiteral("mailto:bob@example.org?subject=Hallo")});
    EXPECT_TRUE(opened.isEmpty());

    // "always": the address goes into the white list and opens from then on without a question.
    pane->setLinkQuestion([&](const QString &detail) {
        asked << detail;
        return 2;
    });
    asked.clear();
    click(pane->EWBMSHTML, QStringLiteral("blank")); // through a new page of its own: waited for by its question
    ASSERT_TRUE(pumpUntil([&] { return !asked.isEmpty(); }, 30000)) << "timed out waiting for the question on the new-window link";
    EXPECT_EQ(asked.size(), 1);
    // The list was empty before this click, so it now holds this one address. The same link stayed
    // closed when the answer was 0.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://other.net/neu")});
    EXPECT_TRUE(asked.value(0).contains(QStringLiteral("\"example.org\"")));
    // What is stored is the full address with path, ended by a carriage return and line feed, not
    // the bare host.
    EXPECT_EQ(env.readFile(QStringLiteral("WhiteList Domain.txt")), QByteArray("https://other.net/neu\r\n"));
    asked.clear();
    opened.clear();
    // The answering hook is still in place. An empty list of questions therefore means that the
    // white list was consulted before asking, not that nobody was there to answer.
    click(pane->EWBMSHTML, QStringLiteral("blank"));
    ASSERT_TRUE(pumpUntil([&] { return !opened.isEmpty(); }, 30000)) << "timed out waiting for the white-listed link to open";
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(opened.size(), 1);
}

// The counterpart to the marker in an ordinary mail. On the notice page the link removes the entry
// from the list and the index, the neighbour moves into the preview, and the removal must also
// hold once the index is read from disk again.
TEST_F(PreviewFixture, MarkerLinkActsOnlyOnItsNoticePage)
{
    // Two messages are needed: one to remove, and one that must survive and be shown afterwards.
    // The positions keep serving as keys after the removal, whereas row numbers would shift.
    const qint32 a = add(textMail("A", "eins"));
    const qint32 b = add(textMail("B", "zwei"));
    ASSERT_EQ(fill(), 2);
    THeadersData *gone = itemAt(a);
    ASSERT_TRUE(show(gone));
    pane->ShowMissingOnServer(NodeInbox, gone);
    ASSERT_TRUE(idle());
    EXPECT_EQ(pane->notice(), PreviewNotice::MissingOnServer);
    EXPECT_TRUE(text(pane->EWBMSHTML).contains(QStringLiteral("Diese Nachricht ist nicht auf dem Server vorhanden.")));
    // The click helper finds its target by id, so the first link of the notice page is given one.
    // The trailing true gives the script a plain value to return.
    scriptResult(pane->EWBMSHTML, QStringLiteral("document.querySelector('a').id = 'remove'; true"));
    click(pane->EWBMSHTML, QStringLiteral("remove"));
    // The click reaches the program by way of the browser view, so the removal happens some time
    // after the click has returned.
    ASSERT_TRUE(pumpUntil([&] { return list().count() == 1; }, 3000));
    EXPECT_FALSE(MailIndexOf(inbox())->FindEntryByPosition(a)) << "the entry left the index";
    EXPECT_TRUE(MailIndexOf(inbox())->FindEntryByPosition(b));
    ASSERT_TRUE(idle());
    EXPECT_EQ(pane->HeaderLSubject->text(), QStringLiteral("B")) << "the neighbour is shown";
    // The index on disk no longer knows the message (read again from the file).
    FreeFolderIndex(inbox());
    EXPECT_FALSE(MailIndexOf(inbox())->FindEntryByPosition(a));
}

// The two keys are the two sides of one matter: F5 must not reach the browser as a reload, while
// Ctrl+N must get past the browser to the program's own action.
TEST_F(PreviewFixture, RefreshIsRefusedAndCtrlNWritesMail)
{
    const qint32 pos = add(htmlMail("Taste", "<p>Bleibt stehen</p>"));
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    int newMail = 0;
    QAction *send = window->findChild<QAction *>(QStringLiteral("cSend"));
    // A disabled action ignores its shortcut, so it is enabled here by hand and the key test does
    // not depend on whether accounts are set up.
    send->setEnabled(true);
    QObject::connect(send, &QAction::triggered, [&] { ++newMail; });
    QSignalSpy loads(pane->EWBMSHTML->page(), &QWebEnginePage::loadStarted);
    pane->EWBMSHTML->setFocus();
    // A browser view hands its keyboard input to an inner widget, its focus proxy. Keys sent to
    // the outer view could miss the path real ones take, so the view itself is used only if it has
    // no proxy.
    QWidget *target = pane->EWBMSHTML->focusProxy() ? pane->EWBMSHTML->focusProxy() : pane->EWBMSHTML;
    QTest::keyClick(target, Qt::Key_F5);
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the key to be handled")));
    EXPECT_FALSE(pane->EWBMSHTML->isLoading()) << "a load is marked at its start";
    // The spy was made after the message had loaded, so a single start would mean that F5 loaded
    // the page again. The loop is drained first, as the engine reports with a delay.
    EXPECT_EQ(loads.count(), 0);
    EXPECT_TRUE(pane->isIdle());
    EXPECT_TRUE(text(pane->EWBMSHTML).contains(QStringLiteral("Bleibt stehen")));
    QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
    // Exactly one is expected: zero would mean the view kept the key, two that the shortcut fired
    // twice on its way.
    EXPECT_EQ(newMail, 1);
}

TEST_F(PreviewFixture, ALoadThatNeverReportsStillSetsTheIdleMark)
{
    // The timeout of 1500 ms is what brings the pane back to idle if no load reports its end. The
    // wait at the end of the test allows 5000 ms and has to stay clearly longer than this value.
    pane->setLoadTimeout(1500);
    const qint32 pos = add(htmlMail("Abbruch", "<p>x</p>"));
    ASSERT_EQ(fill(), 1);
    QSignalSpy idleSpy(pane, &TPreviewPane::idleChanged);
    // The pane is called directly, as the next line needs to see it while it is still busy.
    pane->ShowSelectedMail(NodeInbox, itemAt(pos));
    EXPECT_FALSE(pane->isIdle());
    // Both views are stopped, so that neither goes on loading in the ordinary way.
    pane->EWBMSHTML->page()->triggerAction(QWebEnginePage::Stop);
    pane->EWBText->page()->triggerAction(QWebEnginePage::Stop);
    EXPECT_TRUE(pumpUntil([&] { return pane->isIdle(); }, 5000));
}

TEST_F(PreviewFixture, DecodedBodiesAreShownAsText)
{
    // uuencoded by Python's binascii, not by us.
    const QByteArray payload = "<b id=fett>fett</b><img src=x>";
    // The payload is 30 bytes long and fits into one uuencoded line; b2a_uu takes at most 45 bytes
    // per call, so a longer payload would have to be split. The file name in the begin line ends
    // in .html and climbs out of its folder, to show that neither its type nor its path changes
    // how the text is displayed.
    const QString uu = ShellTestEnv::python(
        QStringLiteral("import binascii,sys; d=sys.argv[1].encode(); print('begin 644 ../../boese.html'); "
                       "print(binascii.b2a_uu(d).decode(), end=''); print('`'); print('end')"),
        QString::fromUtf8(payload));
    // Without this check a missing Python would give an empty body, and the failure would appear
    // later as one of the preview.
    ASSERT_TRUE(uu.startsWith(QStringLiteral("begin 644")));
    const qint32 pos = add(textMail("UU", uu.toUtf8().replace("\n", "\r\n")));
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    ASSERT_TRUE(pumpUntil([&] { return text(pane->EWBText).contains(QStringLiteral("<b id=fett>")); }, 5000))
        << text(pane->EWBText).toStdString();
    // Seeing the tags as text is half of the proof. The other half is that the page has no such
    // element and no image, so the decoded markup was escaped and not built into the page as well.
    EXPECT_FALSE(scriptResult(pane->EWBText, QStringLiteral("!!document.getElementById('fett')")).toBool());
    EXPECT_EQ(scriptResult(pane->EWBText, QStringLiteral("document.images.length")).toInt(), 0);
}

// Mail labelled Latin-1 that holds Windows-1252 bytes (dashes, quotes, the euro) shows those characters,
// not boxes; other labels keep their own table.
TEST_F(PreviewFixture, LatinOneLabelsShowWindowsPunctuation)
{
    // One case per path: a plain label, a quoted alias, the HTML view, and a label that must keep
    // its own table.
    struct Case {
        const char *type;
        QByteArray body;
        QString shown;
    };
    // In Windows-1252 the byte 0x96 is an en dash and 0x80 the euro sign, while real Latin-1 has
    // control characters there. The last case is the opposite one: 0xA4 is the euro in ISO-8859-15
    // but a general currency sign in the other two. Some literals are split, as in "\xdf" "e",
    // because a hex escape swallows every hex digit that follows it.
    const QList<Case> cases = {
        {"text/plain; charset=iso-8859-1", "Preis \x96 10 \x80, \x84gut\x93 und gr\xfc\xdf" "e", QStringLiteral("Preis \u2013 10 \u20ac, \u201egut\u201c und gr\u00fc\u00dfe")},
        {"text/plain; charset=\"Latin1\"", "A\x97" "B", QStringLiteral("A\u2014B")},
        {"text/html; charset=ISO-8859-1", "<html><body><p>Ende \x96 gut</p></body></html>", QStringLiteral("Ende \u2013 gut")},
        {"text/plain; charset=iso-8859-15", "Preis 10 \xa4", QStringLiteral("Preis 10 \u20ac")},
    };
    for (const Case &c : cases) {
        const QByteArray mail = QByteArray("From: anna@example.org\r\nTo: bob@example.org\r\nSubject: Strich\r\nMIME-Version: 1.0\r\n"
                                           "Content-Type: ") + c.type + "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + c.body + "\r\n";
        // The messages pile up in the folder from case to case, so the fill is checked for at
        // least one and the message is found by its position; the subjects are all alike.
        const qint32 pos = add(mail);
        ASSERT_GE(fill(), 1);
        ASSERT_TRUE(show(itemAt(pos))) << c.type;
        // The expected text is looked for in the view that belongs to the content type: the HTML
        // case in the HTML view, the others in the text view.
        Platform::WebView *view = QByteArray(c.type).startsWith("text/html") ? pane->EWBMSHTML : pane->EWBText;
        EXPECT_TRUE(pumpUntil([&] { return text(view).contains(c.shown); }, 5000))
            << c.type << ": " << text(view).toStdString();
    }
}

TEST_F(PreviewFixture, HeaderAddressOpensTheEditorWithThatAddressOnly)
{
    // The display name looks like a command-line switch with a file behind it. The editor must
    // receive the address and nothing of the name.
    const qint32 pos = add(textMail("Kopf", "x", "\"-attach /etc/passwd\" <anna@example.org>"));
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    // The label's signal is raised directly, first with a proper mail link and then with a text
    // that is none. The comparison below expects one entry, so the second must have been dropped.
    emit pane->HeaderLFrom->linkActivated(QStringLiteral("mailto:anna@example.org"));
    emit pane->HeaderLFrom->linkActivated(QStringLiteral("-attach /etc/passwd"));
    EXPECT_EQ(mailtos, QStringList{QStringLiteral("mailto:anna@example.org")});
    // The recipients' anchor opens the menu of the recipients instead.
    emit pane->HeaderLTo->linkActivated(QStringLiteral("Anchor9"));
    QStringList entries;
    for (QAction *a : pane->PMReceivers->actions())
        entries << a->text();
    // The menu lists the recipients one by one, with the name where there is one and else the bare
    // address, in the order of the header.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Bob <bob@example.org>"), QStringLiteral("carl@example.net")}));
    // The menu is put away so that it does not stay open and catch input once the test is over.
    pane->PMReceivers->hide();
}

TEST_F(PreviewFixture, WebBugsAreReplacedAndTheNoticeOffersTheWhiteList)
{
    // The picture has the marks of a counter: one pixel by one, from another host, with an id in
    // the query.
    const qint32 pos = add(htmlMail("Bug", "<p>Newsletter</p><img src=\"https://track.example.net/open?id=42\" width=1 height=1>"));
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    ASSERT_TRUE(pumpUntil([&] { return pane->PanelWebbug->isVisible(); }, 5000));
    // The element stays in the page but its source is now a local file, so nothing is requested
    // from the tracking host and the layout keeps its place for it.
    EXPECT_TRUE(scriptResult(pane->EWBMSHTML, QStringLiteral("document.images[0].src")).toString().startsWith(QStringLiteral("file:")));
    // Setting the box from code raises its state signals but not clicked, so the reaction has to
    // hang on the change of state. Ticking it puts the sender on the list and takes the notice
    // away.
    pane->LWebBugWhiteListCheckBox->setChecked(true);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitScaled([&] { return IsWebBugWhiteListed(QStringLiteral("anna@example.org")) && !pane->PanelWebbug->isVisible(); },
                           5000, QStringLiteral("the sender on the white list and the notice gone")));
    EXPECT_TRUE(IsWebBugWhiteListed(QStringLiteral("anna@example.org")));
    EXPECT_FALSE(pane->PanelWebbug->isVisible());
}

// Here the preview is driven through the window: a selection by code, a real mouse click, an empty
// selection and a change of folder. The steps depend on their order, as the unread count falls
// from two to one to none along the way.
TEST_F(PreviewFixture, TheListSelectionDrivesThePreview)
{
    const qint32 first = add(textMail("Erste", "Inhalt der ersten Nachricht"));
    const qint32 second = add(textMail("Zweite", "Inhalt der zweiten Nachricht", "Carl Vogt <carl@example.net>"));
    ASSERT_EQ(fill(), 2);
    tree.setSelected(NodeInbox); // the list shows the selected folder
    TMailListPane *listPane = window->listPane();
    // The list builds its model on demand. It has to exist before a row is selected, and it needs
    // the tree's selection from above to know which folder to show.
    listPane->ensureModel();
    listPane->SelectMailItem(list().model().rowOfPosition(first));
    ASSERT_TRUE(idle());
    EXPECT_EQ(pane->HeaderLSubject->text(), QStringLiteral("Erste"));
    EXPECT_TRUE(text(pane->EWBText).contains(QStringLiteral("Inhalt der ersten Nachricht")));
    // Shown is read: the inbox counts one unread message less.
    EXPECT_TRUE(pumpUntil([&] { return NodeInbox->text().endsWith(QStringLiteral("(1)")); }, 3000))
        << NodeInbox->text().toStdString();

    // A click on the other row, as a user does it (right of the check box).
    QTreeView *view = listPane->view();
    // The row is found in two steps: from the position in the file to the row of the source model,
    // then through the proxy to the index the view uses. Row numbers of the two models need not
    // agree once the list is sorted or grouped.
    const QModelIndex other = listPane->proxy()->mapFromSource(list().model().index(list().model().rowOfPosition(second), 0));
    ASSERT_TRUE(other.isValid());
    // Scrolling comes before the rectangle is asked for, as a row outside the visible part has no
    // place there that a click could hit.
    view->scrollTo(other);
    const QRect rect = view->visualRect(other);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
    ASSERT_TRUE(pumpUntil([&] { return pane->currentItem() == itemAt(second); }, 3000));
    ASSERT_TRUE(idle());
    EXPECT_EQ(pane->HeaderLSubject->text(), QStringLiteral("Zweite"));
    EXPECT_TRUE(pane->HeaderLFrom->text().contains(QStringLiteral("carl@example.net")));
    EXPECT_TRUE(text(pane->EWBText).contains(QStringLiteral("Inhalt der zweiten Nachricht")));
    EXPECT_FALSE(text(pane->EWBText).contains(QStringLiteral("ersten")));
    // With both messages read the count disappears altogether, brackets included, so the test
    // looks for an opening bracket and not for a zero.
    EXPECT_TRUE(pumpUntil([&] { return !NodeInbox->text().contains(u'('); }, 3000)) << NodeInbox->text().toStdString();

    // No selection, then a folder change: the preview is empty.
    emit listPane->selectedMailChanged(NodeInbox, -1, -1);
    // The signal just raised carries -1 for the selection. The pane has to drop its item, the
    // subject and the page's text together.
    ASSERT_TRUE(idle());
    EXPECT_EQ(pane->currentItem(), nullptr);
    EXPECT_TRUE(pane->HeaderLSubject->text().isEmpty());
    EXPECT_FALSE(text(pane->EWBText).contains(QStringLiteral("zweiten")));
    listPane->SelectMailItem(list().model().rowOfPosition(first));
    ASSERT_TRUE(idle());
    // The first message must be back before the folder change is tested; otherwise the pane would
    // be empty already and the checks after it would prove nothing.
    ASSERT_EQ(pane->currentItem(), itemAt(first));
    emit window->treePane()->folderChanged(NodeLocalFolders);
    ASSERT_TRUE(idle());
    EXPECT_EQ(pane->currentItem(), nullptr);
    EXPECT_FALSE(text(pane->EWBText).contains(QStringLiteral("ersten")));
}

// "Speichern unter ..." as ".html" takes the body in the form the preview shows: the HTML page, or the text.
TEST_F(PreviewFixture, SavingAsHtmlTakesTheFormShown)
{
    // The two forms hold different words, so the saved file shows which one was taken: italic
    // markup for the HTML form, "Nur Text hier" for the text.
    const qint32 both = add("From: Anna <anna@example.org>\r\nTo: bob@example.org\r\nSubject: Beides\r\n"
                            "Message-ID: <beides@example.org>\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n"
                            "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nNur Text hier\r\n"
                            "--b\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><body><i>Schr&auml;g im HTML</i></body></html>\r\n"
                            "--b--\r\n");
    ASSERT_EQ(fill(), 1);
    tree.setSelected(NodeInbox);
    TMailListPane *listPane = window->listPane();
    listPane->ensureModel();
    listPane->SelectMailItem(list().model().rowOfPosition(both));
    ASSERT_TRUE(idle());
    // Page 1 of the tab widget is the HTML view and page 0 the text view. The saved form follows
    // this choice, so it is checked before each save.
    ASSERT_EQ(pane->pctext->currentIndex(), 1);
    QTemporaryDir out;
    QString target;
    // The hook answers the save dialog with OK and a path. It refers to the variable target and
    // does not copy it, so every save can name a new file without setting the hook again.
    NkDlg::setTestHook([&target](const DialogQuestion &) { return DialogAnswer{mrOk, false, target}; });
    QAction *save = window->findChild<QAction *>(QStringLiteral("aSaveMail"));
    ASSERT_TRUE(save);
    // The target has to be set before the action runs, since the dialog is answered during the
    // trigger. A file that was not written gives an empty string, which then fails the check on
    // its content.
    const auto saved = [&](const char *name) {
        target = out.filePath(QString::fromLatin1(name));
        save->trigger();
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString html = saved("html.html");
    EXPECT_TRUE(html.contains(QStringLiteral("<i>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("Nur Text hier")));
    window->findChild<QAction *>(QStringLiteral("cShowAsHTMLOrPlain"))->trigger();
    ASSERT_TRUE(idle());
    ASSERT_EQ(pane->pctext->currentIndex(), 0);
    // From here on the local name hides the fixture's text function, so the views cannot be read
    // through it below this line.
    const QString text = saved("text.html");
    EXPECT_TRUE(text.contains(QStringLiteral("Nur Text hier"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<i>")));
}

// The message's popup starts with "&Kopieren", which copies what is selected in the message.
TEST_F(PreviewFixture, ThePopupCopiesTheSelectedText)
{
    const qint32 position = add(textMail("Kopie", "Dieser Satz wird kopiert."));
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(position)));
    // The visible view is the one to use, as the popup works on the view the request comes from.
    WebView *view = pane->pctext->currentIndex() == 0 ? pane->EWBText : pane->EWBMSHTML;
    // An emptied clipboard makes sure that the text found at the end was copied by this test.
    QApplication::clipboard()->clear();
    view->activateWindow();
    view->setFocus(); // as the right click does
    scriptResult(view, QStringLiteral("window.getSelection().selectAllChildren(document.body); true"));
    // The script makes the selection inside the page, and the view learns of it with a delay.
    // Copying before that would find nothing selected.
    ASSERT_TRUE(pumpUntil([&] { return view->hasSelection(); }, 3000));
    QStringList entries;
    // This is queued before the menu is requested: a menu that runs its own event loop holds up
    // the line that opens it, so the code that reads, triggers and closes it has to be waiting
    // already.
    QTimer::singleShot(0, [&] {
        for (QAction *a : pane->PMBody->actions())
            if (!a->isSeparator())
                entries << a->text();
        // The first action is triggered by its place, and its caption is checked afterwards. If
        // another entry moved to the front, the caption check would tell.
        pane->PMBody->actions().first()->trigger();
        pane->PMBody->close();
    });
    emit view->customContextMenuRequested(view->rect().center());
    ASSERT_TRUE(pumpUntil([&] { return !entries.isEmpty(); }, 3000));
    EXPECT_EQ(entries.first(), QStringLiteral("&Kopieren"));
    // The copy is made by the browser engine, so the clipboard fills some time after the action
    // has returned.
    EXPECT_TRUE(pumpUntil([] { return QApplication::clipboard()->text().contains(QStringLiteral("Dieser Satz wird kopiert.")); }, 5000))
        << QApplication::clipboard()->text().toStdString();
}

// "Anzeige Kopfzeilen ein-/ausschalten" hides the shown message's header at once and brings it back, and
// keeps the choice.
TEST_F(PreviewFixture, TheHeaderSwitchActsOnTheShownMessageAtOnce)
{
    const qint32 position = add(textMail("Kopfzeile", "Ein Text."));
    ASSERT_EQ(fill(), 1);
    // The global setting and the tick of the action are brought to the same start. Setting the
    // tick from code does not raise triggered, so the first real switch is the one below.
    States.ShowHeader = true;
    QAction *header = window->findChild<QAction *>(QStringLiteral("aShowHeader"));
    ASSERT_TRUE(header);
    header->setChecked(true);
    // isVisible needs every parent to be shown as well, so the window has to be open for the
    // checks on the header panel to mean anything.
    window->show();
    ASSERT_TRUE(show(itemAt(position)));
    ASSERT_TRUE(pane->PHeader9->isVisible());
    header->trigger();
    EXPECT_FALSE(States.ShowHeader);
    EXPECT_FALSE(pane->PHeader9->isVisible());
    // The default passed here is true. Getting false back therefore proves that the choice was
    // written and not merely absent.
    EXPECT_FALSE(OptionsIni->readBool(CurrentUser, QStringLiteral("ShowHeader"), true));
    header->trigger();
    EXPECT_TRUE(pane->PHeader9->isVisible());
    // The message was not selected again, so the header must have kept its content while hidden.
    EXPECT_EQ(pane->HeaderLSubject->text(), QStringLiteral("Kopfzeile"));
}

TEST_F(PreviewFixture, ZoomButtonCyclesAndZoomStaysInRange)
{
    // 125 is the start from which two clicks show both a step up and the wrap: first 150, then
    // back to 100.
    pane->SetZoom(125);
    window->BtnZoom->click();
    EXPECT_EQ(States.Zoom, 150);
    window->BtnZoom->click();
    EXPECT_EQ(States.Zoom, 100);
    EXPECT_EQ(window->BtnZoom->text(), QStringLiteral("100 %"));
    QAction *out = pane->findChild<QAction *>(QStringLiteral("aZoomOut"));
    // Ten steps down from 100 are more than the range holds. The zoom has to stop at 25, which is
    // the factor 0.25 in the view, and the stored value must be the limited one as well.
    for (int i = 0; i < 10; ++i)
        out->trigger();
    EXPECT_EQ(States.Zoom, 25);
    EXPECT_DOUBLE_EQ(pane->EWBMSHTML->zoomFactor(), 0.25);
    EXPECT_EQ(OptionsIni->readInteger(CurrentUser, QStringLiteral("Zoom"), 0), 25);
}

// With TOLVAR_SCREENSHOT set, the window with a message in the preview is saved there (for the docs).
TEST_F(PreviewFixture, Screenshot)
{
    const QString target = qEnvironmentVariable("TOLVAR_SCREENSHOT");
    // The picture is made on request, so an ordinary run reports this test as skipped and writes
    // no file.
    if (target.isEmpty())
        GTEST_SKIP() << "TOLVAR_SCREENSHOT not set";
    const qint32 pos = add(richMail());
    ASSERT_EQ(fill(), 1);
    window->listPane()->ensureModel();
    window->listPane()->SelectMailItem(list().model().rowOfPosition(pos));
    ASSERT_TRUE(show(itemAt(pos)));
    ASSERT_TRUE(pumpUntil([&] { return pane->PanelAttach->isVisible(); }, 3000));
    // The panel counts as visible before everything is painted. The short wait gives the browser
    // view time to draw, and it grows with the factor for slow machines.
    QTest::qWait(scaledMs(500));
    EXPECT_TRUE(window->grab().save(target));
}

namespace {

// Runs openssl in a folder; its standard output, empty on failure.
QByteArray opensslIn(const QString &folder, const QStringList &args, const QByteArray &input = {})
{
    // The folder becomes the working directory, so the callers can name keys and certificates by
    // bare file name and everything vanishes with the temporary folder.
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("openssl"), args);
    p.write(input);
    // Closing the channel gives openssl the end of its input. Without it a command that reads from
    // standard input would wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(scaledMs(60000)) || p.exitCode() != 0)
        return {};
    const QByteArray out = p.readAllStandardOutput();
    // Commands that write their result to a file print nothing to standard output. They return
    // "ok" so that the callers can treat an empty result as failure in every case.
    return out.isEmpty() ? QByteArray("ok") : out;
}

} // namespace

TEST_F(PreviewFixture, SignatureIconShowsTheCheckAndSavingStartsInAKnownFolder)
{
    // A CA and Anna's certificate from it, made and used by openssl alone.
    QTemporaryDir pki;
    const QString d = pki.path();
    // This is the root the check has to trust. It signs itself and is marked as a CA that may sign
    // certificates, which a chain check demands of an issuer.
    ASSERT_FALSE(opensslIn(d, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-subj",
                               "/CN=Preview Test CA", "-days", "2", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                               "keyUsage=critical,keyCertSign,cRLSign"}).isEmpty());
    // The address and the allowed uses go into a file of their own, because x509 does not take
    // extensions over from the request unless told to. It has to be closed before openssl reads
    // it.
    QFile ext(d + "/anna.ext");
    ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=email:anna@tolvar.test\nkeyUsage=digitalSignature\nextendedKeyUsage=emailProtection\n");
    ext.close();
    ASSERT_FALSE(opensslIn(d, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "anna.key", "-out", "anna.csr", "-subj",
                               "/CN=anna/emailAddress=anna@tolvar.test"}).isEmpty());
    ASSERT_FALSE(opensslIn(d, {"x509", "-req", "-in", "anna.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                               "-out", "anna.pem", "-days", "2", "-extfile", "anna.ext"}).isEmpty());
    // The result is a complete MIME entity with its own headers, so the mails below are made by
    // putting From, To and Subject straight in front of it. The crlfeol option keeps the line ends
    // as mail carries them; changed line ends would break the signature.
    const QByteArray signedPart = opensslIn(d, {"cms", "-sign", "-signer", "anna.pem", "-inkey", "anna.key", "-crlfeol"},
                                            "Content-Type: text/plain\r\n\r\nVon Anna signiert\r\n");
    ASSERT_TRUE(signedPart.contains("application/pkcs7-signature"));
    // The test's CA is made known for the whole process. It is taken back after the loop, so that
    // later tests do not trust it.
    Platform::NetStream::setExtraCaFile(d + "/ca.pem");

    const QByteArray head = "To: bob@example.org\r\nSubject: signiert\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n";
    // The text changes while the signature stays, so the digest in the signature no longer fits.
    // Sender and certificate are still right in that case.
    QByteArray tampered = signedPart;
    tampered.replace("Von Anna signiert", "Von Anna geaendert");
    struct Case {
        const char *name;
        QByteArray mail;
        int image;
        QString hint;
    };
    // Both failures show the same picture, 55, so it is the hint that tells a foreign sender from
    // a changed text. In the second case the signature itself is sound; it is just not Anna's
    // address in the From line.
    const QList<Case> cases = {
        {"good", "From: Anna <anna@tolvar.test>\r\n" + head + signedPart, 273, "gültig"},
        {"other sender", "From: Anna <mallory@evil.example>\r\n" + head + signedPart, 55, "gehört nicht zum Absender"},
        {"changed text", "From: Anna <anna@tolvar.test>\r\n" + head + tampered, 55, "verändert"},
    };
    auto *smime = pane->findChild<QToolButton *>(QStringLiteral("Btnsmime"));
    ASSERT_TRUE(smime);
    for (const Case &c : cases) {
        const qint32 pos = add(c.mail);
        ASSERT_GE(pos, 0) << c.name;
        fill();
        ASSERT_TRUE(show(itemAt(pos))) << c.name;
        // The button appears with a neutral hint first and the verdict arrives later. Waiting for
        // the hint to change keeps the picture from being read too early.
        const auto checked = [&] {
            return smime->isVisible() && smime->defaultAction()->toolTip() != "Diese Nachricht ist signiert oder verschlüsselt";
        };
        ASSERT_TRUE(pumpUntil(checked, 5000)) << c.name << ": " << smime->defaultAction()->toolTip().toStdString();
        EXPECT_EQ(smime->defaultAction()->property("imageIndex").toInt(), c.image) << c.name;
        EXPECT_TRUE(smime->defaultAction()->toolTip().contains(c.hint)) << c.name << ": " << smime->defaultAction()->toolTip().toStdString();
    }
    Platform::NetStream::setExtraCaFile(QString());

    // "Speichern unter..." of the signature part: the last folder saved into, else the home folder.
    QStringList startedIn;
    // The hook notes the folder a save dialog would start in and then cancels, so no attachment is
    // written.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        if (q.kind == DialogQuestion::Kind::SaveFile)
            startedIn << q.text;
        return DialogAnswer{mrCancel, false, {}};
    });
    // The last message of the loop is still shown, and its first attachment is the signature part.
    pane->lvAttach->setCurrentRow(0);
    QAction *saveAs = pane->findChild<QAction *>(QStringLiteral("cAttachSaveAs"));
    ASSERT_TRUE(saveAs);
    // The three values are no folder yet, one that does not exist, and one that does. The first
    // two must lead to the home folder, the third to itself.
    for (const QString &last : {QString(), d + "/fehlt", d}) {
        States.PathSaveAttach = last;
        saveAs->trigger();
    }
    // The hook refers to a local list and must not outlive it. The stored path is cleared next, as
    // it is global too.
    NkDlg::setTestHook({});
    States.PathSaveAttach.clear();
    EXPECT_EQ(startedIn, (QStringList{QDir::homePath(), QDir::homePath(), QDir(d).absolutePath()}));
}

TEST_F(PreviewFixture, PanesKeepTheirWidthsFromMessageToMessage)
{
    // Two words of 60 letters cannot be broken at a space, and the table in the body is 3000
    // pixels wide. Either could push a splitter apart if the panes took their width from the
    // content.
    const QString longWord = QString(60, QLatin1Char('W'));
    const qint32 html = add("From: Anna <anna@example.org>\r\nTo: bob@example.org\r\nSubject: " + longWord.toLatin1() + " "
                            + longWord.toLatin1() + "\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                            "<html><body><table width=3000><tr><td>breit</td></tr></table></body></html>\r\n");
    const qint32 plain = add("From: b@example.org\r\nTo: bob@example.org\r\nSubject: kurz\r\n\r\nText\r\n");
    ASSERT_EQ(fill(), 2);
    window->resize(1100, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), scaledMs(5000)));
    auto *nav = window->findChild<QSplitter *>(QStringLiteral("SplitterNav"));
    auto *header = window->findChild<QSplitter *>(QStringLiteral("SplitterHeader"));
    ASSERT_TRUE(nav && header);
    nav->setSizes({250, 850});
    header->setSizes({400, 450});
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the window to be laid out")));
    // The sizes are read back and not assumed, since a splitter fits the requested numbers to the
    // space it has.
    const QList<int> navSizes = nav->sizes(), headerSizes = header->sizes();
    // The wide message comes first and last with the narrow one between, so both widening and
    // shrinking would be noticed.
    for (const qint32 pos : {html, plain, html}) {
        ASSERT_TRUE(show(itemAt(pos)));
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the message's panes to be laid out")));
        EXPECT_EQ(nav->sizes(), navSizes) << pos;
        EXPECT_EQ(header->sizes(), headerSizes) << pos;
    }
}

TEST_F(PreviewFixture, NamedInlineTextIsShownAsTheBody)
{
    // The text part has a file name but is marked inline, so it must count as the body. The PDF
    // beside it is a true attachment and brings up the panel, which shows that the parts were
    // sorted and not all treated alike.
    const qint32 pos = add("From: Anna <anna@example.org>\r\nTo: bob@example.org\r\nSubject: Notiz\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=\"N\"\r\n\r\n"
                           "--N\r\nContent-Type: text/plain; charset=utf-8; name=\"notiz.txt\"\r\n"
                           "Content-Disposition: inline; filename=\"notiz.txt\"\r\n\r\nInhalt der Notiz\r\n"
                           "--N\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n\r\n"
                           "%PDF-1.4\r\n--N--\r\n");
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    EXPECT_TRUE(pumpUntil([&] { return pane->PanelAttach->isVisible(); }, 3000));
    EXPECT_EQ(pane->pctext->currentWidget(), pane->EWBText);
    EXPECT_TRUE(text(pane->EWBText).contains(QStringLiteral("Inhalt der Notiz"))) << text(pane->EWBText).toStdString();
}

// A long list of recipients wraps in the header instead of pushing the date out of a narrow preview.
TEST_F(PreviewFixture, HeaderDateStaysInSightBesideManyRecipients)
{
    QByteArray to;
    for (int i = 0; i < 5; ++i)
        to += (i ? ", " : "") + QByteArray("Empf\xc3\xa4nger ") + QByteArray::number(i) + " <empfaenger" + QByteArray::number(i) + "@example.org>";
    const qint32 pos = add("From: Anna Berg <anna@example.org>\r\nTo: " + to + "\r\nSubject: Viele\r\n"
                           "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nText\r\n");
    ASSERT_EQ(fill(), 1);
    window->resize(1280, 760);
    ASSERT_TRUE(show(itemAt(pos)));
    // Text, label height and header are settled by layout events that can cause further ones, so
    // the loop is run several times before anything is measured.
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    QLabel *line = pane->HeaderLTo;
    ASSERT_TRUE(line->text().contains(QStringLiteral("Datum:")));
    // The label's text laid out at its width, as the user reads it: all of it inside the label.
    QTextDocument doc;
    // The label does not say whether its text fits, so the same text is laid out again with its
    // font and width. If the result is taller than the label, lines are cut off. With a label 40
    // pixels high, up to 42 pass; the two pixels allow for rounding.
    doc.setDefaultFont(line->font());
    doc.setDocumentMargin(0); // as a label lays out its text
    doc.setHtml(line->text());
    doc.setTextWidth(line->contentsRect().width());
    EXPECT_LE(doc.size().height(), line->contentsRect().height() + 2) << "lines below the label's edge; label " << line->width() << "x" << line->height() << ", header " << pane->PHeader9->width();
    EXPECT_LE(line->width(), pane->PHeader9->width());
}

// "Bilder anzeigen" is ticked only while the shown message lost no picture to the block of the internet;
// with pictures blocked the tick loads them for this message, and the option stays as it was.
TEST_F(PreviewFixture, ShowImagesTickFollowsTheBlockedPictures)
{
    // The address is on this machine and nothing has to answer there. The tick depends on whether
    // the picture was blocked, not on whether it could be fetched.
    const qint32 remote = add(htmlMail("Fern", "<p>Mit Bild</p><img src=\"http://127.0.0.1:9/bild.png\" width=40 height=40>"));
    const qint32 local = add(htmlMail("Nah", "<p>Ohne Bild aus dem Netz</p>"));
    ASSERT_GT(fill(), 0);
    QAction *images = pane->findChild<QAction *>(QStringLiteral("cInsertImage"));
    QAction *once = pane->findChild<QAction *>(QStringLiteral("cLoadImagesOnce"));
    ASSERT_TRUE(images && once);
    // The options file is kept as bytes, so that at the end any write to it would show, not just a
    // changed value.
    const QByteArray optionsBefore = env.readFile(QStringLiteral("Options9.ini"));

    // The tick follows the document once it is read.
    const auto ticked = [&](bool on) { return pumpUntil([&] { return images->isChecked() == on; }, 5000); };
    ASSERT_TRUE(show(itemAt(remote)));
    EXPECT_TRUE(ticked(false)) << "ticked while the picture from the internet is blocked";
    EXPECT_TRUE(once->isEnabled());
    EXPECT_FALSE(pane->EWBMSHTML->remoteContentAllowed());

    // The message without a remote picture comes in between to turn the tick on. The blocked one
    // after it then has to turn it off again, so the tick is shown to move both ways.
    ASSERT_TRUE(show(itemAt(local)));
    EXPECT_TRUE(ticked(true));

    ASSERT_TRUE(show(itemAt(remote)));
    ASSERT_TRUE(ticked(false));
    // From here the remote content is allowed for this display. The tick must come on and the
    // options file must not change.
    images->trigger(); // as a person ticks it
    ASSERT_TRUE(idle());
    EXPECT_TRUE(pane->EWBMSHTML->remoteContentAllowed());
    EXPECT_TRUE(ticked(true));
    EXPECT_TRUE(States.HTMLImage);
    EXPECT_EQ(env.readFile(QStringLiteral("Options9.ini")), optionsBefore);
}

// "Bilder temporär nachladen": the tick of "Bilder anzeigen" follows what a small web server on
// loopback was really asked for. A counter picture (an address with a query) stays out, and the
// box stays unticked; a picture that is loaded ticks it.
TEST_F(PreviewFixture, ImagesTickAfterLoadingOnceFollowsWhatWasLoaded)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    QTcpServer server;
    // No port is given, so the system picks a free one, and the addresses in the mails are built
    // from it afterwards.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QStringList requests;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                // The request line can arrive in pieces, so nothing is noted or answered until it
                // is complete. The other header lines are not looked at.
                if (!socket->canReadLine())
                    return;
                requests << QString::fromLatin1(socket->readLine().trimmed());
                // The length and the closing of the connection both mark the end of the picture,
                // so the browser does not wait for more. disconnectFromHost sends what is still
                // buffered before it closes.
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(png.size())
                              + "\r\nConnection: close\r\n\r\n" + png);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
    // The counter has a query and a size of one pixel, while the photo has neither. Both are on
    // the same server, so the difference in the outcome comes from the address and size alone.
    const qint32 counter = add(htmlMail("Zaehler", "<p>Newsletter</p><img src=\"" + base + "/pixel.gif?u=42\" width=1 height=1>"));
    const qint32 photo = add(htmlMail("Foto", "<p>Foto</p><img src=\"" + base + "/foto.png\" width=40 height=40>"));
    ASSERT_EQ(fill(), 2);
    QAction *images = pane->findChild<QAction *>(QStringLiteral("cInsertImage"));
    QAction *once = pane->findChild<QAction *>(QStringLiteral("cLoadImagesOnce"));
    ASSERT_TRUE(images && once);

    ASSERT_TRUE(show(itemAt(counter)));
    ASSERT_TRUE(pumpUntil([&] { return !images->isChecked(); }, 5000));
    // The page loaded again with pictures allowed: the pane has asked the document which it holds by then
    // (its own handler of the load runs before this one).
    int loads = 0;
    const QMetaObject::Connection counted =
        QObject::connect(pane->EWBMSHTML, &Platform::WebView::documentLoaded, [&loads] { ++loads; });
    once->trigger();
    ASSERT_TRUE(pumpUntil([&] { return loads > 0; }, 10000)) << "the message was not loaded again";
    // The handler writes to a local counter, so it is removed once the one load has been seen and
    // does not count the photo's loads.
    QObject::disconnect(counted);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(pane->EWBMSHTML->remoteContentAllowed());
    ASSERT_TRUE(pumpUntil([&] { return pane->PanelWebbug->isVisible(); }, 5000)) << "the counter picture was not replaced";
    // Scripts are answered in order, so when this one returns, earlier questions to the page have
    // been answered too. The tick can then be read without waiting for a change that is not meant
    // to come.
    scriptResult(pane->EWBMSHTML, QStringLiteral("1")); // the page's earlier answers have come in
    EXPECT_FALSE(images->isChecked()) << "ticked, yet nothing was loaded";
    // Remote content is allowed at this point, yet the server heard nothing: the counter picture
    // was replaced before the page could ask for it.
    EXPECT_TRUE(requests.isEmpty()) << requests.join(u'|').toStdString();

    ASSERT_TRUE(show(itemAt(photo)));
    ASSERT_TRUE(pumpUntil([&] { return !images->isChecked(); }, 5000));
    once->trigger();
    ASSERT_TRUE(idle());
    // The server's own record is the proof that the picture was fetched. The tick is checked after
    // it, since it follows from that load.
    EXPECT_TRUE(pumpUntil([&] { return requests.contains(QStringLiteral("GET /foto.png HTTP/1.1")); }, 5000))
        << requests.join(u'|').toStdString();
    EXPECT_TRUE(pumpUntil([&] { return images->isChecked(); }, 5000));
}

// The picture rule the preview puts into a message's page keeps the page's mode: after a leading comment
// and doctype it stands in the head, and the page stays in standards mode.
TEST_F(PreviewFixture, ThePictureRuleKeepsTheMessagesDoctype)
{
    const qint32 pos = add("From: Anna Berg <anna@example.org>\r\nTo: bob@example.org\r\nSubject: Modus\r\n"
                           "Date: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: text/html; charset=utf-8\r\n\r\n"
                           "<!-- Vorlage 3 -->\r\n<!DOCTYPE html>\r\n<html><head><title>Modus</title></head>"
                           "<body><p>Standard</p><img src=\"http://127.0.0.1:9/x.png\"></body></html>\r\n");
    ASSERT_EQ(fill(), 1);
    ASSERT_TRUE(show(itemAt(pos)));
    // A browser answers BackCompat when anything but comments or blanks stands before the doctype.
    // CSS1Compat thus shows that the rule was not put at the very front of the page.
    EXPECT_EQ(scriptResult(pane->EWBMSHTML, QStringLiteral("document.compatMode")).toString(), QStringLiteral("CSS1Compat"));
    // The question mark expression gives an empty string if the head has no such element, so a
    // missing rule fails the comparison and does not end in a script error. The expected rule
    // names data, blob and file, which leaves out the http picture in the body.
    EXPECT_EQ(scriptResult(pane->EWBMSHTML, QStringLiteral("document.head.querySelector('meta[http-equiv]') ? "
                                                           "document.head.querySelector('meta[http-equiv]').content : ''"))
                  .toString(),
              QStringLiteral("img-src data: blob: file:"));
    EXPECT_TRUE(text(pane->EWBMSHTML).contains(QStringLiteral("Standard")));
}
