// The editor's insert tools driven as a user drives them, each draft stored in the real drafts folder
// and read back with Python's email package: a signature after typed text starts on a line of its own
// with its "-- " line and brings only its body; a second copy is asked for; a text file keeps its line
// breaks and its folder is kept; the "Textbaustein" button opens its menu.
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "EditorWindows.h"
#include "message/write/web/TfmMainWrite7.h"

#include "core/AccountsFile.h"
#include "core/uToolsCompStyle.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/TextBlocks.h"
#include "platform/IniFile.h"
#include "platform/web/WebView.h"
#include "store/MailFolder.h"
#include "store/StoreTestTree.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QJsonObject>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Python's email on a stored draft: each text part (CR LF as LF) and the HTML part's body.
QJsonObject draftParts(const QByteArray &message)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, json, re, email, email.policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
out = {}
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
    if (!py.waitForFinished(scaledMs(20000)))
        ADD_FAILURE() << timeoutText(scaledMs(20000), QStringLiteral("Python reading the draft")).toStdString();
    else if (py.exitCode() != 0)
        ADD_FAILURE() << "python: " << py.readAllStandardError().constData();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

// A signature as the signature dialog stores it: both parts, the HTML one a whole page with its own
// meta and style; the "-- " separator on, inserted by hand.
const QByteArray kSignature =
    "Message-ID: <SIG1Privat>\r\nXTolvar_Signature_Insert: 0\r\nXTolvar_Signature_Separator: 1\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"=-sig\"\r\n\r\n"
    "--=-sig\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
    "Anna M=C3=BCller\r\nTel. 0221 4711\r\n"
    "--=-sig\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
    "<html><head><meta http-equiv=3D\"Content-Type\" content=3D\"text/html; charset=3Dutf-8\">"
    "<style>p { color: #804000; } body { font-family: Courier; }</style></head>"
    "<body><p>Anna M=C3=BCller<br>Tel. 0221 4711</p></body></html>\r\n"
    "--=-sig--\r\n";

class EditorInserts : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        resetEditorSettings();
        CurrentUser = QStringLiteral("Tester");
        options = std::make_unique<Platform::IniFile>(mailRoot.root + QStringLiteral("Options9.ini"));
        OptionsIni = options.get();
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text;
            return DialogAnswer{answer, false, {}};
        });
        QFile sig(SignatureFile(QStringLiteral("Privat")));
        ASSERT_TRUE(sig.open(QIODevice::WriteOnly));
        sig.write(kSignature);
    }
    void TearDown() override
    {
        NkDlg::setTestHook({});
        closeEditorWindows();
        OptionsIni = nullptr;
        Konten.clear();
        StoreTestTree::TearDown();
    }
    TfmMainWrite7 *openEditor()
    {
        auto *e = new TfmMainWrite7;
        e->NewMailTo(QStringLiteral("bob@example.org"));
        e->InitWindow(true, false);
        e->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(e));
        if (e->SendFormat() != 0) {
            EXPECT_TRUE(e->waitForBody(scaledMs(30000)));
        }
        return e;
    }
    QWidget *typingTarget(TfmMainWrite7 *e)
    {
        if (e->SendFormat() == 0) {
            e->PlainEdit->setFocus();
            return e->PlainEdit;
        }
        e->EWB->setFocus();
        EXPECT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the focus to reach the page")));
        return e->EWB->focusProxy() ? e->EWB->focusProxy() : e->EWB;
    }
    // Typed as a person types, umlauts included.
    void type(TfmMainWrite7 *e, const QString &text)
    {
        QWidget *target = typingTarget(e);
        for (const QChar c : text) {
            if (c == u'\n')
                QTest::keyClick(target, Qt::Key_Return);
            else if (c.unicode() < 0x80)
                QTest::keyClick(target, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    QString shownText(TfmMainWrite7 *e)
    {
        if (e->SendFormat() == 0)
            return e->PlainEdit->toPlainText();
        return scriptResult(e->EWB, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }
    // The page has run what the program sent it so far (it runs the scripts in order), and what their
    // answers set going, twice over.
    void pageCaughtUp(TfmMainWrite7 *e)
    {
        if (e->SendFormat() == 0)
            return;
        for (int i = 0; i < 2; ++i) {
            scriptResult(e->EWB, QStringLiteral("true"));
            ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the page's answers to be handled")));
        }
    }
    // "Speichern", then the one draft of the drafts folder.
    QByteArray storeDraft(TfmMainWrite7 *e)
    {
        pageCaughtUp(e);
        e->findChild<QAction *>(QStringLiteral("cSave"))->trigger();
        QByteArray draft;
        int live = 0;
        for (const MailRecord &r : records(NodeDrafts)) {
            if (!r.deleted) {
                ++live;
                draft = r.text;
            }
        }
        EXPECT_EQ(live, 1) << questions.join(QStringLiteral(" | ")).toStdString();
        return draft;
    }

    std::unique_ptr<Platform::IniFile> options;
    QStringList questions;
    int answer = mrYes;
};

} // namespace

// The signature goes in after "Grüße" on a line of its own: a blank line, "-- " with its blank, then its
// text, in the text part and (as lines of the page) in the HTML part; into an empty text the same. The
// HTML part holds the signature's body, none of its own page settings.
TEST_F(EditorInserts, SignatureAfterTypedTextStartsOnItsOwnLine)
{
    const struct
    {
        int format; // 0 plain text, 1 text and HTML
        QString typed;
        const char *action;
    } cases[] = {{1, QStringLiteral("Grüße"), "cInsertSignatur"},
                 {0, QStringLiteral("Grüße"), "cInsertSignatur"},
                 {1, QString(), "cInsertSignatur"},
                 {0, QString(), "cInsertSignatur"},
                 {1, QStringLiteral("Hallo Bob,\nbis bald.\nGrüße"), "cInsertSignatur"},
                 {1, QStringLiteral("Grüße"), "cInsertSignUnformatted"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("format %1, typed \"%2\", %3").arg(c.format).arg(c.typed, QString::fromLatin1(c.action)).toStdString());
        States.SendformatIndex = c.format;
        QPointer<TfmMainWrite7> e = openEditor();
        ASSERT_EQ(e->SendFormat(), c.format);
        e->edtSubject->setText(QStringLiteral("Signatur"));
        if (!c.typed.isEmpty())
            type(e, c.typed);
        else
            typingTarget(e);
        e->findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
        ASSERT_TRUE(waitScaled([&] { return shownText(e).contains(QStringLiteral("Tel. 0221 4711")); }, 15000,
                               QStringLiteral("the signature in the text")));
        EXPECT_TRUE(questions.isEmpty()) << questions.join(u'|').toStdString();

        const QJsonObject parts = draftParts(storeDraft(e));
        const QString expected = (c.typed.isEmpty() ? QString() : c.typed + QStringLiteral("\n"))
                                 + QStringLiteral("\n-- \nAnna Müller\nTel. 0221 4711");
        EXPECT_EQ(parts[QStringLiteral("plain")].toString().trimmed().toStdString(), expected.trimmed().toStdString());
        if (c.format == 1) {
            const QString body = parts[QStringLiteral("body")].toString();
            EXPECT_FALSE(body.contains(QStringLiteral("<meta"), Qt::CaseInsensitive)) << body.toStdString();
            EXPECT_FALSE(body.contains(QStringLiteral("<style"), Qt::CaseInsensitive)) << body.toStdString();
            EXPECT_FALSE(body.contains(QStringLiteral("Courier"))) << body.toStdString();
            EXPECT_TRUE(body.contains(QStringLiteral("Anna Müller")));
        }
        e->SetModified(false);
        e->close();
        ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 10000, QStringLiteral("the editor to close")));
        for (const MailRecord &r : records(NodeDrafts)) {
            if (!r.deleted) {
                ASSERT_TRUE(DeleteMailItem(OrdnerDataOf(NodeDrafts), r.position, false));
            }
        }
    }
}

// A signature already in the text is asked for before a second copy goes in: "Nein" keeps one, "Ja"
// inserts the second.
TEST_F(EditorInserts, SecondSignatureIsAskedFor)
{
    for (const int format : {1, 0}) {
        SCOPED_TRACE(format);
        States.SendformatIndex = format;
        QPointer<TfmMainWrite7> e = openEditor();
        type(e, QStringLiteral("Text"));
        QAction *insert = e->findChild<QAction *>(QStringLiteral("cInsertSignatur"));
        insert->trigger();
        ASSERT_TRUE(waitScaled([&] { return shownText(e).count(QStringLiteral("Tel. 0221 4711")) == 1; }, 15000,
                               QStringLiteral("the first signature")));
        EXPECT_TRUE(questions.isEmpty());
        answer = mrNo;
        insert->trigger();
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0], QStringLiteral("Die Signatur schon vorhanden. Wollen Sie die Signatur trotzdem \neinfügen?"));
        pageCaughtUp(e);
        EXPECT_EQ(shownText(e).count(QStringLiteral("Tel. 0221 4711")), 1);
        answer = mrYes;
        insert->trigger();
        EXPECT_EQ(questions.size(), 2);
        EXPECT_TRUE(waitScaled([&] { return shownText(e).count(QStringLiteral("Tel. 0221 4711")) == 2; }, 15000,
                               QStringLiteral("the second signature")));
        questions.clear();
        e->SetModified(false);
        e->close();
        ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 10000, QStringLiteral("the editor to close")));
    }
}

// "Durchsuchen...": a text that marks its line breaks with "<BR>" goes in with them (no "<BR>" shows),
// any other text gets a break per line; the file's folder becomes the next start folder, also in
// Options9.ini.
TEST_F(EditorInserts, TextFileKeepsItsLineBreaksAndItsFolder)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString shown; // the lines as the draft's text part holds them
    } cases[] = {
        {"mitbr.txt", "Erste Zeile<BR>Zweite <b>fett</b><br>\r\nDritte", QStringLiteral("Erste Zeile\nZweite fett\nDritte")},
        {"ohne.txt", "eins\r\nzwei\nx < y & z", QStringLiteral("eins\nzwei\nx < y & z")},
        // Ending in a line break: once, not twice.
        {"ende.txt", "Erste\r\nZweite\r\n", QStringLiteral("Erste\nZweite")},
        // Latin-1 from an older system, and UTF-8 as the desktop writes it.
        {"latin.txt", "Gr\xf6\xdf""e aus K\xf6ln\n", QString::fromUtf8("Größe aus Köln")},
        {"utf8.txt", "Gr\xc3\xb6\xc3\x9f""e aus K\xc3\xb6ln", QString::fromUtf8("Größe aus Köln")},
    };
    States.PathInsertText = QStringLiteral("/");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QPointer<TfmMainWrite7> e = openEditor();
        typingTarget(e);
        QString startFolder;
        whenModal<QFileDialog>([&startFolder, path](QFileDialog *d) {
            startFolder = d->directory().absolutePath();
            // As a person picks it: the folder, then the name typed into the name field.
            d->setDirectory(QFileInfo(path).absolutePath());
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(path).fileName());
            static_cast<QDialog *>(d)->accept();
        });
        e->findChild<QAction *>(QStringLiteral("cInsertFile"))->trigger();
        ASSERT_TRUE(waitScaled([&] { return shownText(e).contains(c.shown.section(u'\n', -1)); }, 15000,
                               QStringLiteral("the file's text in the body")));
        EXPECT_FALSE(shownText(e).contains(QStringLiteral("<BR>"), Qt::CaseInsensitive));
        const QJsonObject parts = draftParts(storeDraft(e));
        EXPECT_EQ(parts[QStringLiteral("plain")].toString().trimmed().toStdString(), c.shown.toStdString());
        EXPECT_EQ(States.PathInsertText, dir.path());
        Platform::IniFile ini(mailRoot.root + QStringLiteral("Options9.ini"));
        EXPECT_EQ(ini.readString(QStringLiteral("Tester"), QStringLiteral("Path Insert Text")), dir.path());
        if (&c == &cases[1]) {
            EXPECT_EQ(startFolder, dir.path()); // the second dialog started in the kept folder
        }
        e->SetModified(false);
        e->close();
        ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 10000, QStringLiteral("the editor to close")));
        for (const MailRecord &r : records(NodeDrafts)) {
            if (!r.deleted) {
                ASSERT_TRUE(DeleteMailItem(OrdnerDataOf(NodeDrafts), r.position, false));
            }
        }
    }
}

// "Durchsuchen..." and "HTML Datei" with a file too large to insert, or one that cannot be read: a
// message names the file and why; the body and the send format stay as they were. The unreadable file
// opens and then fails every read with an I/O error (the test's own memory from address 0), for root too.
TEST_F(EditorInserts, TextFileTooLargeOrUnreadableIsNamed)
{
    QTemporaryDir dir;
    const QString failingReads = QStringLiteral("/proc/%1/mem").arg(QCoreApplication::applicationPid());
    {
        QFile probe(failingReads);
        ASSERT_TRUE(probe.open(QIODevice::ReadOnly)) << "the failing file does not even open";
        probe.read(16);
        ASSERT_NE(probe.error(), QFileDevice::NoError) << "the failing file reads";
    }
    const struct
    {
        const char *action;
        const char *name; // empty: the file whose reads fail
        const char *why;
    } cases[] = {
        {"cInsertFile", "riesig.txt", "zu groß"},
        {"cInsertHTMLFile", "riesig.html", "zu groß"},
        {"cInsertFile", "", "nicht gelesen"},
        {"cInsertHTMLFile", "", "nicht gelesen"},
    };
    QPointer<TfmMainWrite7> e = openEditor();
    QWidget *target = typingTarget(e);
    QTest::keyClicks(target, QStringLiteral("Hallo"));
    ASSERT_TRUE(waitScaled([&] { return shownText(e).contains(QStringLiteral("Hallo")); }, 10000, QStringLiteral("the typed text")));
    const int format = e->SendFormat();
    for (const auto &c : cases) {
        const QString path = *c.name ? dir.filePath(QString::fromLatin1(c.name)) : failingReads;
        SCOPED_TRACE(path.toStdString());
        if (*c.name) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(65 * 1024 * 1024)); // sparse, above the editor's 64 MB
            f.close();
        }
        questions.clear();
        whenModal<QFileDialog>([path](QFileDialog *d) {
            d->setDirectory(QFileInfo(path).absolutePath());
            if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(path).fileName());
            static_cast<QDialog *>(d)->accept();
        });
        e->findChild<QAction *>(QString::fromLatin1(c.action))->trigger();
        ASSERT_EQ(questions.size(), 1) << questions.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(questions.first().contains(QDir::toNativeSeparators(path))) << questions.first().toStdString();
        EXPECT_TRUE(questions.first().contains(QString::fromUtf8(c.why))) << questions.first().toStdString();
        EXPECT_EQ(e->SendFormat(), format);
        EXPECT_EQ(shownText(e).trimmed(), QStringLiteral("Hallo"));
    }
    e->SetModified(false);
    e->close();
    ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 10000, QStringLiteral("the editor to close")));
}

// The "Textbaustein" button opens its menu from its main part too, and a chosen block goes in.
TEST_F(EditorInserts, TextBlockButtonOpensItsMenu)
{
    ASSERT_EQ(TTextBlocks().Save(QString(), QStringLiteral("Gruß"), QStringLiteral("Mit freundlichen Grüßen")),
              TTextBlocks::SaveResult::Saved);
    QPointer<TfmMainWrite7> e = openEditor();
    auto *menu = e->findChild<QMenu *>(QStringLiteral("AdvPMBauStein"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitScaled([&] { return !menu->isEmpty(); }, 10000, QStringLiteral("the text-block menu")));
    QToolButton *button = nullptr;
    for (QToolButton *b : e->findChildren<QToolButton *>())
        if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("cpmBaustein") && b->isVisible())
            button = b;
    ASSERT_TRUE(button) << "no visible Textbaustein button";
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    ASSERT_TRUE(waitScaled([&] { return menu->isVisible(); }, 5000, QStringLiteral("the menu after a click on the button")));
    typingTarget(e);
    menu->actions().first()->trigger();
    menu->close();
    EXPECT_TRUE(waitScaled([&] { return shownText(e).contains(QStringLiteral("Mit freundlichen Grüßen")); }, 10000,
                           QStringLiteral("the text block in the body")));
}

// A text file that ends in a line break goes in once, also after a line typed before it.
TEST_F(EditorInserts, TextFileEndingInALineBreakGoesInOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ende.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Erste Zeile\r\nZweite Zeile\r\n");
    f.close();
    QPointer<TfmMainWrite7> e = openEditor();
    QWidget *target = typingTarget(e);
    QTest::keyClicks(target, QStringLiteral("Hallo"));
    QTest::keyClick(target, Qt::Key_Return);
    ASSERT_TRUE(waitScaled([&] { return shownText(e).contains(QStringLiteral("Hallo")); }, 15000,
                           QStringLiteral("the typed text in the body")));
    whenModal<QFileDialog>([path](QFileDialog *d) {
        d->setDirectory(QFileInfo(path).absolutePath());
        if (auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(path).fileName());
        static_cast<QDialog *>(d)->accept();
    });
    e->findChild<QAction *>(QStringLiteral("cInsertFile"))->trigger();
    ASSERT_TRUE(waitScaled([&] { return shownText(e).contains(QStringLiteral("Zweite Zeile")); }, 15000,
                           QStringLiteral("the file's text in the body")));
    pageCaughtUp(e);
    const QJsonObject parts = draftParts(storeDraft(e));
    const QString plain = parts[QStringLiteral("plain")].toString();
    EXPECT_EQ(plain.count(QStringLiteral("Erste Zeile")), 1) << plain.toStdString();
    EXPECT_EQ(plain.count(QStringLiteral("Zweite Zeile")), 1) << plain.toStdString();
    EXPECT_TRUE(plain.startsWith(QStringLiteral("Hallo"))) << plain.toStdString();
    e->SetModified(false);
    e->close();
    ASSERT_TRUE(waitScaled([&] { return e.isNull(); }, 10000, QStringLiteral("the editor to close")));
}

// A draft that carries the automatic signature, opened again: the signature is not put in a second
// time without the question; "Nein" keeps one, and a new mail gets it without a question.
TEST_F(EditorInserts, DraftOpenedAgainAsksBeforeASecondAutomaticSignature)
{
    QFile sig(SignatureFile(QStringLiteral("Privat")));
    ASSERT_TRUE(sig.open(QIODevice::WriteOnly | QIODevice::Truncate));
    sig.write(QByteArray(kSignature).replace("XTolvar_Signature_Insert: 0", "XTolvar_Signature_Insert: 1"));
    sig.close();
    for (const int format : {1, 0}) {
        SCOPED_TRACE(format);
        States.SendformatIndex = format;
        QPointer<TfmMainWrite7> fresh = openEditor();
        ASSERT_TRUE(waitScaled([&] { return shownText(fresh).count(QStringLiteral("Tel. 0221 4711")) == 1; }, 15000,
                               QStringLiteral("the automatic signature")));
        EXPECT_TRUE(questions.isEmpty());
        type(fresh, QStringLiteral("Hallo"));
        ASSERT_TRUE(waitScaled([&] { return shownText(fresh).contains(QStringLiteral("Hallo")); }, 15000,
                               QStringLiteral("the typed text in the body")));
        pageCaughtUp(fresh);
        fresh->findChild<QAction *>(QStringLiteral("cSave"))->trigger();
        QByteArray draft;
        for (const MailRecord &r : records(NodeDrafts))
            if (!r.deleted)
                draft = r.text; // the newest
        ASSERT_FALSE(draft.isEmpty());
        fresh->close();
        ASSERT_TRUE(waitScaled([&] { return fresh.isNull(); }, 10000, QStringLiteral("the editor to close")));

        answer = mrNo;
        QPointer<TfmMainWrite7> again = new TfmMainWrite7;
        ASSERT_TRUE(again->LoadMessageForEdit(draft, true, nullptr, NodeDrafts));
        again->InitWindow(false, false);
        again->show();
        ASSERT_TRUE(waitScaled([&] { return !questions.isEmpty(); }, 15000, QStringLiteral("the signature question")));
        EXPECT_EQ(questions.first(), QStringLiteral("Die Signatur schon vorhanden. Wollen Sie die Signatur trotzdem \neinfügen?"));
        pageCaughtUp(again);
        EXPECT_EQ(shownText(again).count(QStringLiteral("Tel. 0221 4711")), 1);
        EXPECT_FALSE(again->IsModified());
        again->SetModified(false);
        again->close();
        ASSERT_TRUE(waitScaled([&] { return again.isNull(); }, 10000, QStringLiteral("the editor to close")));
        questions.clear();
        answer = mrYes;
    }
}
