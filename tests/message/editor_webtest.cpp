// The mail editor window, driven as a user drives it: type, paste, store a draft (built into a message
// file by Python's email package), close, open the draft again; the close question's three answers
// with a store that fails; pasted markup loses everything active; a screenshot of the window.
#include "support/WebScript.h"
#include "support/FailingOpener.h"
#include "support/TestTime.h"
#include "EditorWindows.h"
#include "message/write/web/TfmMainWrite7.h"

#include "MessageFixtures.h"
#include "core/AddressBookService.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/EditorStore.h"
#include "message/compose/TWriteToMsg.h"
#include "store/MailFolder.h"
#include "message/write/EditorText.h"
#include "platform/web/WebView.h"
#include "store/MailRootFixture.h"
#include "store/StoreTestTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QWebEngineHistory>
#include <QWebEnginePage>

namespace {

template <typename Done>
bool waitUntil(Done done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < scaledMs(ms))
        QTest::qWait(20);
    return done();
}

// Builds a message file from a snapshot with Python's email package: the placed pictures become
// related parts named by cid.
bool buildWithPython(const TMailDocument &doc, const QString &target)
{
    QJsonArray pictures;
    for (const QString &p : doc.placedPictures)
        pictures.append(QJsonObject{{QStringLiteral("path"), p}, {QStringLiteral("url"), QUrl::fromLocalFile(p).toString()}});
    const QJsonObject json{{QStringLiteral("html"), doc.html}, {QStringLiteral("text"), doc.plainText},
                           {QStringLiteral("to"), doc.to}, {QStringLiteral("subject"), doc.subject},
                           {QStringLiteral("pictures"), pictures}};
    QFile in(target + QStringLiteral(".json"));
    if (!in.open(QIODevice::WriteOnly))
        return false;
    in.write(QJsonDocument(json).toJson());
    in.close();
    const QString code = QStringLiteral(R"PY(
import sys, json, os
from email.message import EmailMessage
d = json.load(open(sys.argv[1] + '.json'))
m = EmailMessage()
m['From'] = 'ich@example.org'; m['To'] = d['to']; m['Subject'] = d['subject']
html = d['html']
for i, p in enumerate(d['pictures']):
    html = html.replace(p['url'], 'cid:bild%d' % i)
m.set_content(d['text'])
m.add_alternative(html, subtype='html')
part = m.get_payload()[1]
for i, p in enumerate(d['pictures']):
    part.add_related(open(p['path'], 'rb').read(), 'image', 'png', cid='<bild%d>' % i, filename=os.path.basename(p['path']))
open(sys.argv[1], 'wb').write(bytes(m))
)PY");
    return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), code, target}) == 0;
}

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetEditorSettings(QStringLiteral("Ich Selbst"));
    }
    void TearDown() override
    {
        SetEditorStoreHandler({});
        NkDlg::setTestHook({});
        closeEditorWindows();
        Konten.clear();
    }

    TfmMainWrite7 *openEditor(const QString &to = QString())
    {
        auto *e = new TfmMainWrite7;
        e->NewMailTo(to);
        e->InitWindow(true, false);
        e->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(e));
        EXPECT_TRUE(e->waitForBody(scaledMs(30000)));
        return e;
    }
    void typeIntoBody(TfmMainWrite7 *e, const QString &text)
    {
        e->EWB->setFocus();
        QWidget *target = e->EWB->focusProxy() ? e->EWB->focusProxy() : e->EWB;
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the focus to reach the page")));
        QTest::keyClicks(target, text);
        ASSERT_TRUE(waitScaled([&] { return bodyText(e).contains(text); }, 15000, QStringLiteral("the typed text in the page")));
    }
    QString bodyText(TfmMainWrite7 *e)
    {
        return scriptResult(e->EWB, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }

    ScopedMailRoot mail;
};

} // namespace

TEST_F(EditorWindowTest, TypeStoreDraftCloseAndOpenAgain)
{
    QString stored;
    int stores = 0;
    SetEditorStoreHandler([&](TEditorStoreRequest &r) {
        ++stores;
        EXPECT_EQ(r.target, TEditorTarget::Drafts);
        stored = mail.root + QStringLiteral("draft%1.eml").arg(stores);
        return buildWithPython(r.document, stored) ? TEditorStoreResult::Done : TEditorStoreResult::Failed;
    });
    QPointer<TfmMainWrite7> e = openEditor(QStringLiteral("bob@example.org"));
    EXPECT_EQ(e->EdtFrom->currentText(), QStringLiteral("Ich Selbst <ich@example.org>"));
    EXPECT_FALSE(e->IsModified());
    typeIntoBody(e, QStringLiteral("Hallo Bob"));
    ASSERT_TRUE(waitUntil([&] { return bodyText(e).contains(QStringLiteral("Hallo Bob")); }));
    EXPECT_TRUE(e->IsModified());
    EXPECT_EQ(e->ModifiedLabel->text(), QStringLiteral(" geändert"));

    // A picture pasted from the clipboard (Ctrl+V in the body) becomes a PNG the editor placed.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QApplication::clipboard()->setImage(red);
    QTest::keyClick(e->EWB->focusProxy(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] {
        return scriptResult(e->EWB, QStringLiteral("document.images.length")).toInt() == 1;
    }));
    EXPECT_TRUE(QApplication::clipboard()->image().isNull()); // emptied
    QTest::keyClicks(e->edtSubject, QStringLiteral("Entwurf eins"));

    const TMailDocument doc = e->Snapshot();
    ASSERT_TRUE(doc.valid);
    EXPECT_EQ(doc.to, QStringLiteral("bob@example.org"));
    EXPECT_EQ(doc.subject, QStringLiteral("Entwurf eins"));
    ASSERT_EQ(doc.placedPictures.size(), 1);
    EXPECT_TRUE(doc.placedPictures.first().endsWith(QStringLiteral(".png")));

    e->findChild<QAction *>(QStringLiteral("cSave"))->trigger();
    ASSERT_EQ(stores, 1);
    EXPECT_FALSE(e->IsModified());
    EXPECT_TRUE(e->isVisible()); // "Speichern" keeps the window
    const QString folder = e->folder().path();
    e->close(); // not modified: no question
    ASSERT_TRUE(waitUntil([&] { return e.isNull(); }));

    // The private temp folder emptied meanwhile: the draft brings its picture along.
    QDir(folder).removeRecursively();
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    QPointer<TfmMainWrite7> again = new TfmMainWrite7;
    ASSERT_TRUE(again->LoadMessageForEdit(raw, true, nullptr, nullptr));
    again->InitWindow(false, false);
    again->show();
    ASSERT_TRUE(again->waitForBody(scaledMs(30000)));
    EXPECT_EQ(again->edtTo->currentText(), QStringLiteral("bob@example.org"));
    EXPECT_EQ(again->edtSubject->text(), QStringLiteral("Entwurf eins"));
    EXPECT_EQ(again->windowTitle(), QStringLiteral("Entwurf eins"));
    EXPECT_TRUE(bodyText(again).contains(QStringLiteral("Hallo Bob")));
    EXPECT_TRUE(again->SourceRef.stored);
    const TMailDocument back = again->Snapshot();
    ASSERT_TRUE(back.valid);
    ASSERT_EQ(back.placedPictures.size(), 1);
    QImage picture(back.placedPictures.first());
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::red));
    // The picture shows (it loaded from the editor's folder through the base address).
    EXPECT_TRUE(waitUntil([&] {
        return scriptResult(again->EWB, QStringLiteral("document.images[0] ? document.images[0].naturalWidth : 0")).toInt() == 4;
    }));
}

TEST_F(EditorWindowTest, CloseQuestionAnswersWithAFailingStore)
{
    int stores = 0;
    bool fail = true;
    SetEditorStoreHandler([&](TEditorStoreRequest &r) {
        ++stores;
        if (fail) {
            r.error = QStringLiteral("Die Platte ist voll.");
            return TEditorStoreResult::Failed;
        }
        return TEditorStoreResult::Done;
    });
    QStringList questions;
    int answer = mrCancel;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        questions << q.text;
        DialogAnswer a;
        a.result = q.buttons & mbYes ? answer : mrOk;
        return a;
    });
    QPointer<TfmMainWrite7> e = openEditor(QStringLiteral("bob@example.org"));
    QTest::keyClicks(e->edtSubject, QStringLiteral("Wichtig"));
    e->UpdateCaption();
    typeIntoBody(e, QStringLiteral("Nicht verlieren"));
    ASSERT_TRUE(e->IsModified());

    // Cancel: the window stays, still modified, nothing stored.
    answer = mrCancel;
    EXPECT_FALSE(e->close());
    ASSERT_FALSE(e.isNull());
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(e->IsModified());
    EXPECT_EQ(stores, 0);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(), QStringLiteral("Die Nachricht \"Wichtig\" ist geändert worden.\n\nNachricht in den Ordner Entwurf speichern?"));

    // Yes with a store that fails: an error, the window stays with its text.
    answer = mrYes;
    EXPECT_FALSE(e->close());
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the refused close to be handled")));
    ASSERT_FALSE(e.isNull());
    EXPECT_EQ(stores, 1);
    EXPECT_TRUE(questions.last().contains(QStringLiteral("Die Platte ist voll.")));
    EXPECT_TRUE(e->IsModified());
    EXPECT_TRUE(bodyText(e).contains(QStringLiteral("Nicht verlieren")));

    // Yes with a store that works: closed.
    fail = false;
    EXPECT_TRUE(e->close());
    EXPECT_EQ(stores, 2);
    ASSERT_TRUE(waitUntil([&] { return e.isNull(); }));

    // No: closed without storing.
    QPointer<TfmMainWrite7> other = openEditor();
    typeIntoBody(other, QStringLiteral("x"));
    ASSERT_TRUE(other->IsModified());
    answer = mrNo;
    EXPECT_TRUE(other->close());
    EXPECT_EQ(stores, 2);
    ASSERT_TRUE(waitUntil([&] { return other.isNull(); }));

    // At program end only Yes and No are offered.
    QPointer<TfmMainWrite7> last = openEditor();
    typeIntoBody(last, QStringLiteral("y"));
    questions.clear();
    DialogQuestion seen;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        seen = q;
        DialogAnswer a;
        a.result = mrNo;
        return a;
    });
    TfmMainWrite7::CloseAllEditors();
    EXPECT_EQ(seen.buttons, MsgDlgButtons(mbYesNo));
    ASSERT_TRUE(waitUntil([&] { return last.isNull(); }));
}

TEST_F(EditorWindowTest, SnapshotOnlyFromAFinishedLoad)
{
    int stores = 0;
    SetEditorStoreHandler([&](TEditorStoreRequest &) {
        ++stores;
        return TEditorStoreResult::Done;
    });
    NkDlg::setTestHook([](const DialogQuestion &) { return DialogAnswer{mrOk, false, {}}; });
    QPointer<TfmMainWrite7> e = openEditor();
    e->SetBodyHtml(QStringLiteral("<p>neu</p>"));
    // The new page is still loading: no snapshot, and the store refuses instead of writing an empty message.
    EXPECT_FALSE(e->Snapshot().valid);
    EXPECT_FALSE(e->StoreTo(TEditorTarget::Drafts));
    EXPECT_EQ(stores, 0);
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    EXPECT_TRUE(e->Snapshot().valid);
    // Without a handler nothing is stored and the window says so.
    SetEditorStoreHandler({});
    EXPECT_FALSE(e->StoreTo(TEditorTarget::Drafts));
}

// A page whose engine process has gone cannot be read: the text is neither replaced by an empty plain
// text nor stored, the window says so, and nothing waits out the long ceiling of a large draft's read.
TEST_F(EditorWindowTest, AGonePageProcessKeepsTheTextAndSaysSo)
{
    QStringList said;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        said << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    QPointer<TfmMainWrite7> e = openEditor();
    typeIntoBody(e, QStringLiteral("Hallo Welt"));
    ASSERT_TRUE(waitUntil([&] { return bodyText(e).contains(QStringLiteral("Hallo Welt")); }));
    const qint64 pid = e->EWB->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    bool gone = false;
    QObject::connect(e->EWB->page(), &QWebEnginePage::renderProcessTerminated, e, [&] { gone = true; });
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return gone; })) << "the page process did not end";
    QElapsedTimer clock;
    clock.start();
    e->findChild<QAction *>(QStringLiteral("cFormatText"))->trigger();
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_NE(e->BodyPages->currentWidget(), e->PlainEdit);
    EXPECT_TRUE(e->PlainEdit->toPlainText().isEmpty());
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("konnte nicht gelesen werden"))) << said[0].toStdString();
    EXPECT_FALSE(e->StoreTo(TEditorTarget::Drafts));
}

// Pasted or inserted markup loses everything active; text and ordinary formatting stay.
TEST_F(EditorWindowTest, PastedMarkupIsCleaned)
{
    QPointer<TfmMainWrite7> e = openEditor();
    const struct { const char *html; const char *gone; } cases[] = {
        {"<p>A1</p><script>document.title='x'</script>", "<script"},
        {"<p>A2</p><img src=\"x.png\" onerror=\"alert(1)\"><b onmouseover=\"alert(2)\">fett</b>", "onmouseover"},
        {"<p>A3</p><iframe src=\"https://example.org/\"></iframe>", "<iframe"},
        {"<p>A4</p><a href=\" JaVa&#x09;script:alert(3)\">klick</a>", "script:"},
        {"<p>A5</p><meta http-equiv=\"refresh\" content=\"0;url=https://example.org/\">", "refresh"},
        {"<p>A6</p><base href=\"https://example.org/\">", "<base"},
        {"<p>A7</p><object data=\"x.swf\"></object><embed src=\"y.swf\">", "<object"},
        {"<p>A8</p><a href=\"data:text/html,<script>alert(4)</script>\">d</a>", "data:text"},
        {"<p>A9</p><img src=\"https://tracker.example/pixel.gif\">", "tracker.example"},
        {"<p>A10</p><form action=\"https://example.org\"><input></form>", "<form"},
        {"<p>A11</p><svg><script>alert(5)</script><a xlink:href=\"javascript:alert(6)\"><text>s</text></a></svg>", "alert("},
        {"<table background=\"https://tracker.example/bg.gif\"><tr><td>A12</td></tr></table>", "bg.gif"},
    };
    for (const auto &c : cases) {
        auto *data = new QMimeData;
        data->setHtml(QString::fromUtf8(c.html));
        QApplication::clipboard()->setMimeData(data);
        e->PasteFromClipboard();
    }
    // The last paste in the page: the ones before it are too (the page takes them in order).
    ASSERT_TRUE(waitUntil([&] { return scriptResult(e->EWB, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("A12")); }))
        << "timed out waiting for the last paste in the page";
    const TMailDocument doc = e->Snapshot();
    ASSERT_TRUE(doc.valid);
    for (const auto &c : cases) {
        EXPECT_FALSE(doc.html.contains(QString::fromUtf8(c.gone), Qt::CaseInsensitive)) << c.gone;
        // The live document is clean too, not only the stored copy.
    }
    const QString live = scriptResult(e->EWB, QStringLiteral("document.documentElement.outerHTML")).toString();
    for (const auto &c : cases)
        EXPECT_FALSE(live.contains(QString::fromUtf8(c.gone), Qt::CaseInsensitive)) << c.gone;
    for (int i = 1; i <= 12; ++i)
        EXPECT_TRUE(doc.plainText.contains(QStringLiteral("A%1").arg(i))) << i;
    EXPECT_TRUE(doc.html.contains(QStringLiteral("<b>fett</b>")));
    EXPECT_TRUE(doc.html.contains(QStringLiteral(">klick</a>")));
    EXPECT_NE(e->windowTitle(), QStringLiteral("x"));
}

// The next editor takes the edit view made ahead of need: it shows its own text only, nothing of the
// editor before it, no way back to an earlier page, and typing and cleaning work there as in any other.
TEST_F(EditorWindowTest, NextEditorTakesTheSpareViewClean)
{
    QPointer<TfmMainWrite7> first = openEditor(QStringLiteral("a@example.org"));
    typeIntoBody(first, QStringLiteral("Geheimnis"));
    ASSERT_TRUE(waitUntil([&] { return bodyText(first).contains(QStringLiteral("Geheimnis")); }));
    ASSERT_TRUE(waitUntil([] { return TfmMainWrite7::SpareBodyReady(); })) << "no spare view was made";
    const QString firstUrl = first->EWB->url().toString();

    auto *second = new TfmMainWrite7;
    EXPECT_FALSE(TfmMainWrite7::SpareBodyReady()); // taken
    second->SetBodyHtml(QStringLiteral("<p>Zweite</p><img src=\"https://tracker.example/p.gif\"><b onclick=\"x()\">fett</b>"
                                       "<img alt=\"punkt\" src=\" DATA:image/gif;base64,R0lGODlhAQABAAAAACw=\">"));
    second->InitWindow(false, false);
    second->show();
    ASSERT_TRUE(second->waitForBody(scaledMs(30000)));
    EXPECT_NE(second->EWB, first->EWB);
    EXPECT_EQ(second->EWB->parentWidget(), second->BodyPages);
    EXPECT_EQ(second->EWB->objectName(), QStringLiteral("EWB"));
    const QString live = scriptResult(second->EWB, QStringLiteral("document.documentElement.outerHTML")).toString();
    EXPECT_FALSE(live.contains(QStringLiteral("Geheimnis")));
    EXPECT_FALSE(live.contains(QStringLiteral("tracker.example")));
    EXPECT_FALSE(live.contains(QStringLiteral("onclick")));
    EXPECT_TRUE(live.contains(QStringLiteral("alt=\"punkt\""))); // a picture of its own data stays
    EXPECT_TRUE(scriptResult(second->EWB, QStringLiteral("document.designMode")).toString() == QStringLiteral("on"));
    for (const QWebEngineHistoryItem &item : second->EWB->history()->items()) {
        EXPECT_NE(item.url().toString(), firstUrl);
        // Back leads at most to the empty page the spare held, never to text.
        if (item.url() != second->EWB->url()) {
            EXPECT_LE(item.url().toLocalFile().isEmpty() ? 0 : QFileInfo(item.url().toLocalFile()).size(), 4096);
        }
    }
    typeIntoBody(second, QStringLiteral("Neu"));
    EXPECT_TRUE(waitUntil([&] { return bodyText(second).contains(QStringLiteral("Neu")); }));
    const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR");
    if (!keep.isEmpty())
        second->grab().save(keep + QStringLiteral("/editor-from-spare.png"));
    EXPECT_FALSE(bodyText(second).contains(QStringLiteral("Geheimnis")));
    // The first keeps its own text.
    EXPECT_TRUE(bodyText(first).contains(QStringLiteral("Geheimnis")));
    EXPECT_FALSE(bodyText(first).contains(QStringLiteral("Neu")));
    // Once the second's body is there a new spare follows for the third.
    EXPECT_TRUE(waitUntil([] { return TfmMainWrite7::SpareBodyReady(); }));
}

TEST_F(EditorWindowTest, InsertWithoutCaretAndMailLinkBodyIsText)
{
    auto *e = new TfmMainWrite7;
    e->LoadMailtoUrl(QStringLiteral("mailto:a@example.org?cc=c@example.org&subject=Hallo%20Welt&body=%3Cb%3Ekein%20Fett%3C%2Fb%3E%0D%0AZeile%202"));
    e->InitWindow(true, false);
    e->show();
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    EXPECT_EQ(e->edtTo->currentText(), QStringLiteral("a@example.org"));
    EXPECT_EQ(e->edtCC->text(), QStringLiteral("c@example.org"));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Hallo Welt"));
    EXPECT_TRUE(bodyText(e).contains(QStringLiteral("<b>kein Fett</b>\nZeile 2")));
    // No caret anywhere (the focus is in the To line): the text goes to the end of the body.
    e->edtTo->setFocus();
    e->InsertText(QStringLiteral("Ende"));
    ASSERT_TRUE(waitUntil([&] { return bodyText(e).trimmed().endsWith(QStringLiteral("Ende")); }));
    // Typing goes on where the user puts the caret afterwards, also after an insert at the caret.
    typeIntoBody(e, QStringLiteral("Weiter"));
    EXPECT_TRUE(waitUntil([&] { return bodyText(e).contains(QStringLiteral("Weiter")); }));
    e->InsertText(QStringLiteral("Mitte"));
    EXPECT_TRUE(waitUntil([&] { return bodyText(e).contains(QStringLiteral("WeiterMitte")); })) << bodyText(e).toStdString();
    typeIntoBody(e, QStringLiteral("Schluss"));
    EXPECT_TRUE(waitUntil([&] { return bodyText(e).contains(QStringLiteral("MitteSchluss")); })) << bodyText(e).toStdString();
    // A clicked link does not navigate away from the message.
    e->InsertHtml(QStringLiteral("<a id=\"l\" href=\"https://example.org/\">Link</a>"));
    ASSERT_TRUE(waitUntil([&] { return scriptResult(e->EWB, QStringLiteral("!!document.getElementById('l')")).toBool(); }))
        << "timed out waiting for the inserted link in the page";
    QSignalSpy loads(e->EWB->page(), &QWebEnginePage::loadStarted);
    scriptResult(e->EWB, QStringLiteral("document.getElementById('l').click()"));
    // The click's navigation request reaches the program before the page's next answer; a load it
    // allowed would have started by the time that answer has been handled.
    scriptResult(e->EWB, QStringLiteral("true"));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the link's navigation request to be handled")));
    EXPECT_EQ(loads.count(), 0);
    EXPECT_TRUE(bodyText(e).contains(QStringLiteral("Ende")));
    EXPECT_NE(e->EWB->url().host(), QStringLiteral("example.org"));
}

// "Öffnen" (a double click) on an attachment of the mail being written when the system's opener fails
// for it: the busy cursor shows at once; then the user learns that the program failed and gets the
// question that offers "Speichern unter...", which saves the bytes.
TEST_F(EditorWindowTest, AFailingSystemOpenerOffersToSaveTheAttachment)
{
    FailingPdfOpener desktop;
    ASSERT_TRUE(desktop.ok());
    QTemporaryDir dir;
    const QByteArray bytes("%PDF-1.4\n\x00\xff Rechnung\n", 21);
    const QString pdf = dir.filePath(QStringLiteral("Rechnung M\u00e4rz.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString copy = dir.filePath(QStringLiteral("Kopie.pdf"));
    QStringList questions;
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        DialogAnswer a;
        a.result = mrOk;
        if (q.kind == DialogQuestion::Kind::Message || q.kind == DialogQuestion::Kind::PlainMessage) {
            questions << q.text;
            a.result = mrYes;
        } else {
            a.text = copy; // "Speichern unter..."
        }
        return a;
    });
    TfmMainWrite7 *e = openEditor();
    e->AddAttachment(pdf);
    e->LayoutAttachments();
    ASSERT_EQ(e->lvAttach->count(), 1);
    ASSERT_TRUE(waitUntil([&] { return e->lvAttach->isVisible(); }));
    const QPoint at = e->lvAttach->visualItemRect(e->lvAttach->item(0)).center();
    QTest::mouseClick(e->lvAttach->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(e->lvAttach->viewport(), Qt::LeftButton, {}, at);
    // At once a sign of work: the busy cursor, while the program is sought and started.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_TRUE(waitScaled([&] { return !questions.isEmpty(); }, 20000, QStringLiteral("the question after the opener failed")));
    ASSERT_EQ(questions.size(), 1);
    // The type has a program: the question says that it failed, not that none is registered.
    EXPECT_EQ(questions.first(), QStringLiteral("Das Programm \"Bildbetrachter\" konnte den Anhang nicht \u00f6ffnen.\n\n"
                                                "Soll der Anhang mit \"Speichern unter...\" gespeichert werden?"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "nothing saved";
    EXPECT_EQ(saved.readAll(), bytes);
}

TEST_F(EditorWindowTest, ScreenshotOfTheEditor)
{
    auto *e = new TfmMainWrite7;
    e->FillNewMail(QStringLiteral("Bob Beispiel <bob@example.org>"), QStringLiteral("Angebot für nächste Woche"), {},
                   QStringLiteral("Hallo Bob,\r\n\r\nanbei das Angebot.\r\n\r\nViele Grüße"));
    const QString attachment = QDir::temp().filePath(QStringLiteral("Angebot.pdf"));
    QFile f(attachment);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4");
    f.close();
    e->AddAttachment(attachment);
    e->InitWindow(false, false);
    e->resize(1000, 700);
    e->show();
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e, scaledMs(5000)));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the window to be laid out")));
    const QString out = QDir::temp().filePath(QStringLiteral("editor-window.png"));
    ASSERT_TRUE(e->grab().save(out));
    const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR");
    if (!keep.isEmpty())
        e->grab().save(keep + QStringLiteral("/editor-window.png"));
    EXPECT_TRUE(e->pnlAttachSend->isVisible());
    EXPECT_EQ(e->lvAttach->count(), 1);
}

namespace {

class EditorAssemblyTest : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        resetEditorSettings();
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            return DialogAnswer{mrOk, false, {}};
        });
    }
    void TearDown() override
    {
        NkDlg::setTestHook({});
        closeEditorWindows();
        Konten.clear();
        StoreTestTree::TearDown();
    }
    std::vector<QByteArray> live(TTreeNode *node) const
    {
        std::vector<QByteArray> out;
        for (const MailRecord &r : records(node))
            if (!r.deleted)
                out.push_back(r.text);
        return out;
    }
    QStringList questions;
};

} // namespace

// The real store: "Speichern" files a draft whose picture lives in the mail folder; the draft opened
// again after the temp folder was emptied shows text and picture, and storing it again replaces it.
TEST_F(EditorAssemblyTest, DraftThroughTheAssemblyComesBackWithItsPicture)
{
    QPointer<TfmMainWrite7> e = new TfmMainWrite7;
    e->NewMailTo(QStringLiteral("bob@example.org"));
    e->InitWindow(true, false);
    e->show();
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    e->edtSubject->setText(QStringLiteral("Mit Bild"));
    e->InsertText(QStringLiteral("Siehe Bild"));
    QImage blue(3, 3, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QApplication::clipboard()->setImage(blue);
    e->PasteFromClipboard();
    ASSERT_TRUE(waitUntil([&] { return scriptResult(e->EWB, QStringLiteral("document.images.length")).toInt() == 1; }));
    e->findChild<QAction *>(QStringLiteral("cSave"))->trigger();
    ASSERT_EQ(live(NodeDrafts).size(), 1u) << questions.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(e->IsModified());
    const QString folder = e->folder().path();
    e->close();
    ASSERT_TRUE(waitUntil([&] { return e.isNull(); }));
    QDir(folder).removeRecursively();

    const QByteArray draft = live(NodeDrafts).front();
    QPointer<TfmMainWrite7> again = new TfmMainWrite7;
    ASSERT_TRUE(again->LoadMessageForEdit(draft, true, nullptr, NodeDrafts));
    again->SourceRef.recordPosition = records(NodeDrafts).front().position;
    again->InitWindow(false, false);
    again->show();
    ASSERT_TRUE(again->waitForBody(scaledMs(30000)));
    EXPECT_EQ(again->edtSubject->text(), QStringLiteral("Mit Bild"));
    const TMailDocument doc = again->Snapshot();
    ASSERT_TRUE(doc.valid);
    EXPECT_TRUE(doc.plainText.contains(QStringLiteral("Siehe Bild")));
    ASSERT_EQ(doc.placedPictures.size(), 1);
    EXPECT_EQ(QImage(doc.placedPictures.first()).pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_TRUE(waitUntil([&] {
        return scriptResult(again->EWB, QStringLiteral("document.images[0] ? document.images[0].naturalWidth : 0")).toInt() == 3;
    }));
    // Stored again: the old draft goes, one draft remains.
    again->InsertText(QStringLiteral(" und mehr"));
    again->findChild<QAction *>(QStringLiteral("cSave"))->trigger();
    const auto after = live(NodeDrafts);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after.front().contains("und mehr"));
}

namespace {

// The address book as the contacts side offers it (an in-memory book for the test).
class TestBook : public AddressBookService
{
public:
    QList<TBookEntry> entries() override { return book; }
    QList<TBookEntry> find(const QString &prefix, int max) override
    {
        QList<TBookEntry> out;
        for (const TBookEntry &e : book)
            if (out.size() < max && (e.name.startsWith(prefix, Qt::CaseInsensitive) || e.emails.value(0).startsWith(prefix, Qt::CaseInsensitive)))
                out << e;
        return out;
    }
    bool pickRecipients(QWidget *, QString &, QString &, QString &) override { return false; }
    bool addContact(const QString &, const QString &) override { return false; }
    QList<TBookEntry> book;
};

} // namespace

TEST_F(EditorWindowTest, ContactPanelAddsWholeAddressesAndAutosaveNeedsMinutes)
{
    TestBook book;
    book.book = {{QStringLiteral("1"), QStringLiteral("Ann Meier"), {QStringLiteral("ann@x.de")}, QStringLiteral("Privat"), false, {}},
                 {QStringLiteral("2"), QStringLiteral("Jo Ann"), {QStringLiteral("joann@x.de")}, QStringLiteral("Arbeit"), false, {}},
                 {QStringLiteral("3"), QStringLiteral("Müller, Jörg"), {QStringLiteral("jm@x.de")}, QStringLiteral("Arbeit"), false, {}}};
    SetAddressBookService(&book);
    States.Latching = true;
    States.LatchingMinutes = 0;
    TfmMainWrite7 *e = openEditor(QStringLiteral("Jo Ann <JOANN@x.de>"));
    // "Latching Minutes" 0: no automatic draft at all.
    EXPECT_FALSE(e->TimerLatching->isActive());
    ASSERT_EQ(e->LVSendContacts->topLevelItemCount(), 3);
    e->SearchContact(QStringLiteral("mei"));
    ASSERT_EQ(e->LVSendContacts->selectedItems().size(), 1);
    EXPECT_EQ(e->LVSendContacts->selectedItems().first()->text(0), QStringLiteral("Ann Meier"));
    e->AddSelectedContactsTo(e->edtTo->lineEdit());
    EXPECT_EQ(e->edtTo->currentText(), QStringLiteral("Jo Ann <JOANN@x.de>, Ann Meier <ann@x.de>"));
    // Jo Ann is there already (case ignored); a name with a comma is quoted.
    for (int i = 0; i < e->LVSendContacts->topLevelItemCount(); ++i)
        e->LVSendContacts->topLevelItem(i)->setSelected(i != 0);
    e->AddSelectedContactsTo(e->edtTo->lineEdit());
    EXPECT_EQ(e->edtTo->currentText(), QStringLiteral("Jo Ann <JOANN@x.de>, Ann Meier <ann@x.de>, \"Müller, Jörg\" <jm@x.de>"));
    SetAddressBookService(nullptr);
    e->FillContacts();
    EXPECT_EQ(e->LVSendContacts->topLevelItemCount(), 0); // without the book the panel stays empty
}

// Closing one editor while another sends leaves the other's send counted.
TEST_F(EditorWindowTest, SendsAreCountedPerEditor)
{
    SetEditorStoreHandler([](TEditorStoreRequest &r) {
        EXPECT_EQ(r.target, TEditorTarget::Send);
        return TEditorStoreResult::Done;
    });
    const int before = EditorSendsRunning();
    QPointer<TfmMainWrite7> sending = openEditor(QStringLiteral("bob@example.org"));
    sending->findChild<QAction *>(QStringLiteral("cMsgSendTread"))->trigger();
    EXPECT_EQ(EditorSendsRunning(), before + 1);
    EXPECT_TRUE(sending->isMinimized());
    QPointer<TfmMainWrite7> other = openEditor();
    other->close();
    ASSERT_TRUE(waitUntil([&] { return other.isNull(); }));
    EXPECT_EQ(EditorSendsRunning(), before + 1);
    // The library's success closes the sending editor and ends its send.
    sending->ApplySendAction(TSendReplyAction::Close);
    ASSERT_TRUE(waitUntil([&] { return sending.isNull(); }));
    EXPECT_EQ(EditorSendsRunning(), before);
}

namespace {

// Python's email on one stored or built message: the text of each text part (CR LF as LF) and the
// inside of the HTML part's body element.
QJsonObject readParts(const QByteArray &message)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, json, re, email, email.policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
out = {"subject": str(m["subject"] or ""), "inreplyto": str(m["in-reply-to"] or ""),
       "references": " ".join(str(m["references"] or "").split())}
for p in m.walk():
    if p.get_content_maintype() == "text":
        t = p.get_content().replace("\r\n", "\n")
        out[p.get_content_subtype()] = t
        if p.get_content_subtype() == "html":
            b = re.search(r"<body[^>]*>(.*)</body>", t, re.S | re.I)
            out["body"] = b.group(1) if b else t
print(json.dumps(out))
)PY")});
    py.write(message);
    py.closeWriteChannel();
    if (!py.waitForFinished(scaledMs(20000)) || py.exitCode() != 0)
        ADD_FAILURE() << "python: " << py.readAllStandardError().constData();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

} // namespace

// What the user typed in the HTML editor goes out line for line in the text part: one line break per
// Enter, an empty line only where one was typed.
TEST_F(EditorWindowTest, TypedLinesGoOutLineForLine)
{
    QPointer<TfmMainWrite7> e = openEditor(QStringLiteral("bob@example.org"));
    e->EWB->setFocus();
    QWidget *target = e->EWB->focusProxy() ? e->EWB->focusProxy() : e->EWB;
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the focus to reach the page")));
    const QStringList lines = {QStringLiteral("Hallo Bob,"), QStringLiteral("dies ist   Zeile zwei."), QString(),
                               QStringLiteral("Grüße, Änne")};
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(target, Qt::Key_Return);
        for (const QChar c : lines[i]) {
            if (c.unicode() < 0x80)
                QTest::keyClick(target, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Shift+Enter is a line break inside the paragraph.
    QTest::keyClick(target, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(target, QStringLiteral("PS"));
    ASSERT_TRUE(waitUntil([&] { return bodyText(e).contains(QStringLiteral("PS")); }));
    const TMailDocument doc = e->Snapshot();
    ASSERT_TRUE(doc.valid);
    const TBuildResult built = TWriteToMsg().BuildMessage(doc, TBuildTarget::Send);
    ASSERT_TRUE(built.ok) << built.error.toStdString();
    const QJsonObject parts = readParts(built.wire());
    EXPECT_EQ(parts[QStringLiteral("plain")].toString().trimmed().toStdString(),
              (lines + QStringList{QStringLiteral("PS")}).join(u'\n').toStdString());
}

// A long draft (2 MB, 20,000 paragraphs) is read whole within the usual wait when it is stored or
// sent: every line once and in order, with the spaces and breaks of the small cases before it.
TEST_F(EditorWindowTest, LongDraftIsReadWholeLineForLine)
{
    QString html = QStringLiteral("<p>Kopf  mit   Leerzeichen </p><p>Zeile<br>nach Umbruch   <br></p>"
                                  "<pre>  vor\n  formatiert</pre>");
    QStringList expected = {QStringLiteral("Kopf mit Leerzeichen"), QStringLiteral("Zeile"), QStringLiteral("nach Umbruch"),
                            QStringLiteral("  vor"), QStringLiteral("  formatiert")};
    for (int i = 0; i < 20000; ++i) {
        html += QStringLiteral("<p>Absatz %1 mit <b>fettem</b> Text und noch etwas mehr, damit die Zeile lang wird: "
                               "\u00e4\u00f6\u00fc \u00df.</p>\r\n").arg(i);
        expected << QStringLiteral("Absatz %1 mit fettem Text und noch etwas mehr, damit die Zeile lang wird: "
                                   "\u00e4\u00f6\u00fc \u00df.").arg(i);
    }
    ASSERT_GT(html.toUtf8().size(), 2000000);
    QPointer<TfmMainWrite7> e = new TfmMainWrite7;
    e->SetBodyHtml(html);
    e->InitWindow(false, false);
    e->show();
    ASSERT_TRUE(e->waitForBody(scaledMs(60000)));
    const TMailDocument doc = e->Snapshot();
    ASSERT_TRUE(doc.valid);
    const QStringList lines = doc.plainText.split(u'\n');
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].toStdString(), expected[i].toStdString()) << "line " << i;
}

// A draft comes back exactly as stored, opened again from "Entwurf" and stored again: plain text with
// a quote header, empty lines, a long line and non-ASCII text (stored as lines that end in a line
// break); HTML with and without a quote.
TEST_F(EditorAssemblyTest, DraftsComeBackExactlyAsStored)
{
    const QString longLine = QStringLiteral("lang ").repeated(260).trimmed();
    const QString plainCases[] = {
        QStringLiteral("Hallo Bob,\ndas ist mein Text.\n\n-----\nVon: Bob <bob@example.org>\nBetreff : Frage\n\n> eine "
                       "Zeile\n> zweite <b>keine</b> Auszeichnung"),
        QStringLiteral("Grüße aus Köln – ÄÖÜß € 😀\n\n\nnach zwei Leerzeilen\n  eingerückt"),
        QStringLiteral("Kurz\n") + longLine + QStringLiteral("\n") + QStringLiteral("x").repeated(1200),
    };
    for (const QString &text : plainCases) {
        States.SendformatIndex = 0;
        QPointer<TfmMainWrite7> e = new TfmMainWrite7;
        e->NewMailTo(QStringLiteral("bob@example.org"));
        e->InitWindow(true, false);
        e->show();
        ASSERT_EQ(e->SendFormat(), 0);
        e->edtSubject->setText(QStringLiteral("Textentwurf"));
        e->PlainEdit->setPlainText(text);
        e->findChild<QAction *>(QStringLiteral("cSave"))->trigger();
        auto drafts = live(NodeDrafts);
        ASSERT_EQ(drafts.size(), 1u) << questions.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(readParts(drafts.front())[QStringLiteral("plain")].toString().toStdString(), text.toStdString() + "\n");
        e->SetModified(false);
        e->close();
        ASSERT_TRUE(waitUntil([&] { return e.isNull(); }));

        QPointer<TfmMainWrite7> again = new TfmMainWrite7;
        ASSERT_TRUE(again->LoadMessageForEdit(drafts.front(), true, nullptr, NodeDrafts));
        again->SourceRef.recordPosition = records(NodeDrafts).back().position;
        again->InitWindow(false, false);
        again->show();
        ASSERT_EQ(again->SendFormat(), 0);
        EXPECT_EQ(again->PlainEdit->toPlainText().toStdString(), text.toStdString());
        if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR"); !keep.isEmpty() && text == plainCases[0])
            again->grab().save(keep + QStringLiteral("/editor-plain-draft.png"));
        again->findChild<QAction *>(QStringLiteral("cSave"))->trigger();
        drafts = live(NodeDrafts);
        ASSERT_EQ(drafts.size(), 1u);
        EXPECT_EQ(readParts(drafts.front())[QStringLiteral("plain")].toString().toStdString(), text.toStdString() + "\n");
        again->SetModified(false);
        again->close();
        ASSERT_TRUE(waitUntil([&] { return again.isNull(); }));
        // Next case: an empty drafts folder.
        for (const MailRecord &r : records(NodeDrafts)) {
            if (!r.deleted) {
                ASSERT_TRUE(DeleteMailItem(OrdnerDataOf(NodeDrafts), r.position, false));
            }
        }
    }

    // HTML: a new text, and an answer with its quote, each stored, opened again and stored again.
    States.SendformatIndex = 1;
    const QByteArray source = "From: Bob <bob@example.org>\r\nTo: ich@example.org\r\nSubject: Frage\r\n"
                              "Message-ID: <q1@example.org>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\n"
                              "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                              "<html><body><p>Erste Zeile</p><p>Zweite &lt;Zeile&gt; mit Ä</p></body></html>\r\n";
    for (const bool answer : {false, true}) {
        QPointer<TfmMainWrite7> e = new TfmMainWrite7;
        if (answer) {
            e->SourceRef.mode = 1;
            ASSERT_TRUE(e->LoadReply(source, true, QString(), QStringLiteral("Privat")));
        } else {
            e->NewMailTo(QStringLiteral("bob@example.org"));
        }
        e->InitWindow(false, false);
        e->show();
        ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
        e->InsertText(QStringLiteral("Mein Text – Ü"));
        ASSERT_TRUE(waitScaled([&] { return scriptResult(e->EWB, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("Mein Text – Ü")); },
                               15000, QStringLiteral("the inserted text in the page")));
        e->findChild<QAction *>(QStringLiteral("cSave"))->trigger();
        auto drafts = live(NodeDrafts);
        ASSERT_EQ(drafts.size(), 1u);
        const QJsonObject first = readParts(drafts.front());
        EXPECT_TRUE(first[QStringLiteral("plain")].toString().contains(QStringLiteral("Mein Text – Ü")));
        if (answer) {
            EXPECT_EQ(first[QStringLiteral("inreplyto")].toString(), QStringLiteral("<q1@example.org>"));
            EXPECT_TRUE(first[QStringLiteral("plain")].toString().contains(QStringLiteral("Erste Zeile\nZweite <Zeile> mit Ä")));
        }
        e->SetModified(false);
        e->close();
        ASSERT_TRUE(waitUntil([&] { return e.isNull(); }));

        QPointer<TfmMainWrite7> again = new TfmMainWrite7;
        ASSERT_TRUE(again->LoadMessageForEdit(drafts.front(), true, nullptr, NodeDrafts));
        again->SourceRef.recordPosition = records(NodeDrafts).back().position;
        again->InitWindow(false, false);
        again->show();
        ASSERT_TRUE(again->waitForBody(scaledMs(30000)));
        again->findChild<QAction *>(QStringLiteral("cSave"))->trigger();
        drafts = live(NodeDrafts);
        ASSERT_EQ(drafts.size(), 1u);
        const QJsonObject second = readParts(drafts.front());
        EXPECT_EQ(second[QStringLiteral("plain")].toString().toStdString(), first[QStringLiteral("plain")].toString().toStdString()) << answer;
        EXPECT_EQ(second[QStringLiteral("body")].toString().trimmed().toStdString(), first[QStringLiteral("body")].toString().trimmed().toStdString()) << answer;
        EXPECT_EQ(second[QStringLiteral("inreplyto")].toString(), first[QStringLiteral("inreplyto")].toString());
        again->SetModified(false);
        again->close();
        ASSERT_TRUE(waitUntil([&] { return again.isNull(); }));
        for (const MailRecord &r : records(NodeDrafts)) {
            if (!r.deleted) {
                ASSERT_TRUE(DeleteMailItem(OrdnerDataOf(NodeDrafts), r.position, false));
            }
        }
    }
}

namespace {

// The numbers of the "Absatz N:" paragraphs in a text, in their order.
QList<int> paragraphNumbers(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("Absatz (\\d+):"));
    QList<int> out;
    for (auto it = number.globalMatch(text); it.hasNext();)
        out << it.next().captured(1).toInt();
    return out;
}

QList<int> upTo(int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << i;
    return out;
}

} // namespace

// The answer to a large HTML mail takes keys before the engine has laid out the whole quote; the quote
// comes in behind. Whatever is stored meanwhile (right after the window is ready, after typing at the
// top) holds every paragraph of the quote once and in order, the typed text at the top; what comes in
// is cleaned; nothing of it counts as a change of the person's.
TEST_F(EditorAssemblyTest, LongQuoteIsWholeInEveryStoreWhileItComesIn)
{
    constexpr int kParagraphs = 3000;
    // 8-bit Latin-1 text, a table, a container of a thousand paragraphs, active content to be cleaned.
    auto paragraphs = [](int from, int to) {
        QByteArray html;
        for (int i = from; i < to; ++i) {
            html += (i % 500 == 7 ? "<p onclick=\"steal()\">" : "<p>") + QByteArray("Absatz ") + QByteArray::number(i)
                + ": Gr\xfc\xdf" "e aus K\xf6ln, \xe4\xf6\xfc und noch ein wenig Text dazu.</p>\r\n";
            if (i == 1000)
                html += "<table border=\"1\"><tr><td>Zelle links</td><td>Zelle rechts</td></tr></table>\r\n"
                        "<script>steal()</script><img src=\"https://example.org/spy.png\">\r\n";
        }
        return html;
    };
    struct Case {
        const char *name;
        QByteArray html;
    };
    const Case cases[] = {
        {"paragraphs and a table",
         "<html><body>" + paragraphs(0, 2000) + "<div class=\"rest\">" + paragraphs(2000, kParagraphs) + "</div></body></html>"},
        // A cell first: read as the body reads it, not as the start of a table.
        {"a stray cell first", "<html><body><td>Zelle vorn</td>" + paragraphs(0, kParagraphs) + "</body></html>"},
        // No <body> tag, so the quote is the whole text: an end of the body and of a template inside it.
        {"an end of body and template inside",
         paragraphs(0, 1200) + "</body>" + paragraphs(1200, 2400) + "</template>" + paragraphs(2400, kParagraphs)},
    };
    auto source = [](const QByteArray &html) {
        return "From: Bob <bob@example.org>\r\nTo: ich@example.org\r\nSubject: Rundbrief\r\n"
               "Message-ID: <big@example.org>\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
               "Content-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
            + html + "\r\n";
    };
    auto raw = [](TfmMainWrite7 *e, const QString &script) {
        bool ok = false;
        const QVariant v = e->EWB->runScriptRawAndWait(script, scaledMs(15000), &ok);
        if (!ok)
            ADD_FAILURE() << "no answer to " << script.toStdString();
        return v;
    };
    auto clearDrafts = [this] {
        for (const MailRecord &r : records(NodeDrafts)) {
            if (!r.deleted) {
                ASSERT_TRUE(DeleteMailItem(OrdnerDataOf(NodeDrafts), r.position, false));
            }
        }
    };
    // Stores a draft ("Entwurf", which closes the window) and reads it back with Python's email: every
    // paragraph once, in order, in both parts.
    auto storeAndCheck = [&](QPointer<TfmMainWrite7> &e, const char *name, const char *when, bool typed) {
        clearDrafts();
        e->findChild<QAction *>(QStringLiteral("cSaveEntWurf"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return e.isNull(); })) << name << ", " << when;
        const auto drafts = live(NodeDrafts);
        ASSERT_EQ(drafts.size(), 1u) << name << ", " << when << ": " << questions.join(QStringLiteral(" | ")).toStdString();
        const QJsonObject parts = readParts(drafts.front());
        const QString plain = parts[QStringLiteral("plain")].toString();
        const QString html = parts[QStringLiteral("body")].toString();
        EXPECT_FALSE(html.contains(QStringLiteral("<template"), Qt::CaseInsensitive)) << name << ", " << when;
        EXPECT_EQ(paragraphNumbers(plain), upTo(kParagraphs)) << name << ", " << when;
        EXPECT_EQ(paragraphNumbers(html), upTo(kParagraphs)) << name << ", " << when;
        EXPECT_TRUE(plain.contains(QStringLiteral("Absatz 17: Grüße aus Köln, äöü und noch"))) << name << ", " << when;
        EXPECT_TRUE(plain.contains(QStringLiteral("Zelle links\tZelle rechts"))) << name << ", " << when;
        if (QByteArray(name).contains("cell")) {
            EXPECT_TRUE(plain.contains(QStringLiteral("Zelle vorn\nAbsatz 0:"))) << name << ", " << when;
        }
        const qsizetype top = plain.indexOf(QStringLiteral("Oben getippt"));
        if (typed) {
            EXPECT_GE(top, 0) << name << ", " << when;
            EXPECT_LT(top, plain.indexOf(QStringLiteral("Betreff"))) << name << ", " << when;
        } else {
            EXPECT_LT(top, 0) << name << ", " << when;
        }
    };

    // An answer to the mail in a shown window, ready for typing; held: the quote stays in its template.
    int pause = -1; // the mover's own interval
    auto openAnswer = [&](const QByteArray &html, bool held) {
        QPointer<TfmMainWrite7> e = new TfmMainWrite7;
        e->SourceRef.mode = 1;
        EXPECT_TRUE(e->LoadReply(source(html), true, QString(), QStringLiteral("Privat")));
        auto *mover = e->findChild<QTimer *>(QStringLiteral("QuoteTimer"));
        EXPECT_TRUE(mover);
        if (mover && pause < 0)
            pause = mover->interval();
        if (mover && held)
            mover->setInterval(3600000);
        e->InitWindow(false, false);
        e->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(e));
        EXPECT_TRUE(e->waitForBody(scaledMs(60000)));
        return std::make_pair(e, mover);
    };

    // What an answer to a small mail says about its changes, untouched.
    QPointer<TfmMainWrite7> small = new TfmMainWrite7;
    small->SourceRef.mode = 1;
    ASSERT_TRUE(small->LoadReply(source("<html><body><p>Kurz</p></body></html>"), true, QString(), QStringLiteral("Privat")));
    small->InitWindow(false, false);
    small->show();
    ASSERT_TRUE(small->waitForBody(scaledMs(30000)));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the small answer settled")));
    const bool smallModified = small->IsModified();
    small->close();
    ASSERT_TRUE(waitUntil([&] { return small.isNull(); }));

    for (const Case &c : cases) {
        // Held: nothing of the quote is in the page when the draft is stored.
        auto [e, mover] = openAnswer(c.html, true);
        ASSERT_TRUE(e && mover);
        ASSERT_TRUE(raw(e, QStringLiteral("document.querySelectorAll('template').length === 1 && "
                                          "document.body.innerText.indexOf('Absatz 5:') < 0")).toBool())
            << c.name;
        storeAndCheck(e, c.name, "stored while ready", false);

        // Typed at the top while the quote waits; then stored while it comes in.
        std::tie(e, mover) = openAnswer(c.html, true);
        ASSERT_TRUE(e && mover);
        e->activateWindow();
        e->EWB->setFocus();
        QWidget *target = e->EWB->focusProxy() ? e->EWB->focusProxy() : e->EWB;
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the focus to reach the page")));
        QTest::keyClick(target, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(target, QStringLiteral("Oben getippt"));
        ASSERT_TRUE(waitScaled([&] { return raw(e, QStringLiteral("document.body.innerText.indexOf('Oben getippt') >= 0")).toBool(); },
                               15000, QStringLiteral("the typed text in the page")));
        ASSERT_TRUE(raw(e, QStringLiteral("document.querySelectorAll('template').length === 1")).toBool()) << c.name;
        mover->setInterval(pause);
        mover->start();
        ASSERT_TRUE(waitScaled([&] { return raw(e, QStringLiteral("document.body.innerText.indexOf('Absatz 20:') >= 0")).toBool(); },
                               30000, QStringLiteral("the quote's first part in the page")));
        storeAndCheck(e, c.name, "typed while the quote came in", true);

        // Left alone until the quote is in: cleaned, and no change of the person's.
        std::tie(e, mover) = openAnswer(c.html, false);
        ASSERT_TRUE(e && mover);
        EXPECT_EQ(mover->interval(), pause);
        ASSERT_TRUE(waitScaled([&] { return raw(e, QStringLiteral("document.querySelectorAll('template').length === 0 && "
                                                                 "document.body.innerText.indexOf('Absatz 2999:') >= 0")).toBool()
                                            && !mover->isActive(); },
                               60000, QStringLiteral("the whole quote in the page")));
        EXPECT_EQ(paragraphNumbers(raw(e, QStringLiteral("document.body.innerText")).toString()), upTo(kParagraphs)) << c.name;
        EXPECT_EQ(raw(e, QStringLiteral("document.querySelectorAll('[onclick], script, img').length")).toInt(), 0) << c.name;
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the answer settled")));
        EXPECT_EQ(e->IsModified(), smallModified) << c.name;
        storeAndCheck(e, c.name, "stored after the quote came in", false);
    }

    // The engine's own select all and copy, typed while the quote waits, take all of it.
    QPointer<TfmMainWrite7> e = openAnswer(cases[0].html, true).first;
    ASSERT_TRUE(e);
    ASSERT_TRUE(raw(e, QStringLiteral("document.querySelectorAll('template').length === 1")).toBool());
    QApplication::clipboard()->clear();
    e->activateWindow();
    e->EWB->setFocus();
    QWidget *target = e->EWB->focusProxy() ? e->EWB->focusProxy() : e->EWB;
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the focus to reach the page")));
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(waitScaled([] { return QApplication::clipboard()->text().contains(QStringLiteral("Rundbrief")); }, 30000,
                           QStringLiteral("the copied text on the clipboard")));
    EXPECT_EQ(paragraphNumbers(QApplication::clipboard()->text()), upTo(kParagraphs));
    e->SetModified(false);
    e->close();
    ASSERT_TRUE(waitUntil([&] { return e.isNull(); }));
}
