// The editor's tools driven as a user drives them: its size kept in FormSize9.ini and kept on the
// screen, the close question with the drafts folder's shown name, redo, the source in the raw-text
// viewer, the help and new-entry actions reaching the main window, the background picture embedded in
// the stored draft (read by Python's email), the business card, printing, the recipient history and
// the contact list's columns, sorting and dragging.
#include "support/WebScript.h"
#include "support/FakeBrowser.h"
#include "support/TestTime.h"
#include "support/XFrame.h"
#include "support/NextDialog.h"
#include "EditorWindows.h"
#include "message/write/web/TfmMainWrite7.h"

#include "core/AddressBookService.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/output/TfmXEDialogGoogleTranslate.h"
#include "message/output/web/PrintJob.h"
#include "message/output/web/TfmXEDialogShowText.h"
#include "message/write/DraggedMails.h"
#include "message/write/TfmXEDialogWriteBackGround.h"
#include "platform/IniFile.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "platform/web/WebView.h"
#include "store/StoreTestTree.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QCryptographicHash>
#include <QImage>
#include <QDir>
#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The test waits for the window's own events; the ceiling scales with the machine's load.
template <typename Done>
bool waitFor(Done done, int ms = 15000)
{
    return waitScaled(done, ms);
}

QString python(const QString &code, const QStringList &args = {}, const QByteArray &input = {})
{
    QByteArray err;
    const QByteArray out = runPythonOracle(code, args, input, 20000, nullptr, &err);
    return QString::fromUtf8(out).trimmed() + QString::fromUtf8(err).trimmed();
}

QByteArray sourceFile(const QString &relative)
{
    // The source tree: two folders above this test file.
    QFile f(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../") + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EditorTools : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        resetEditorSettings();
        CurrentUser = QStringLiteral("Tester");
        options = std::make_unique<Platform::IniFile>(mailRoot.root + QStringLiteral("Options9.ini"));
        OptionsIni = options.get();
        savedTemps = TempFileList;
        TempFileList = &temps;
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text + q.instruction + q.content;
            return DialogAnswer{answer, false, fileAnswer};
        });
        // This test's main window takes the place of the tree fixture's.
        Platform::unregisterWindow(window);
        window = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                mainMessages << QStringLiteral("%1/%2/%3").arg(m.id).arg(m.code()).arg(m.value());
                return 0;
            },
            QStringLiteral("TfmBrisel"));
    }
    void TearDown() override
    {
        NkDlg::setTestHook({});
        closeEditorWindows();
        for (const QString &t : temps)
            QFile::remove(t);
        TempFileList = savedTemps;
        OptionsIni = nullptr;
        Konten.clear();
        StoreTestTree::TearDown();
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
    QAction *action(TfmMainWrite7 *e, const char *name) { return e->findChild<QAction *>(QString::fromLatin1(name)); }
    // The history file in its own (scrambled) form, as an earlier editor left it.
    void writeHistory(const QStringList &entries)
    {
        TNkIniComboBox box;
        for (const QString &entry : entries)
            box.addItem(entry);
        ASSERT_TRUE(box.SaveHistory(GetHistoryFile()));
    }
    QString bodyText(TfmMainWrite7 *e)
    {
        return scriptResult(e->EWB, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }
    void typeIntoBody(TfmMainWrite7 *e, const QString &text)
    {
        e->EWB->setFocus();
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the focus to reach the page")));
        QTest::keyClicks(e->EWB->focusProxy() ? e->EWB->focusProxy() : e->EWB, text);
        ASSERT_TRUE(waitScaled([&] { return bodyText(e).contains(text); }, 15000, QStringLiteral("the typed text in the page")));
    }
    std::vector<QByteArray> live(TTreeNode *node) const
    {
        std::vector<QByteArray> out;
        for (const MailRecord &r : records(node))
            if (!r.deleted)
                out.push_back(r.text);
        return out;
    }

    std::unique_ptr<Platform::IniFile> options;
    QStringList temps;
    QStringList *savedTemps = nullptr;
    QStringList questions;
    QStringList mainMessages;
    int answer = mrOk;
    QString fileAnswer;
};

} // namespace

// The print dialog (and the preview) stands over the editor it was asked from, not over the hidden view
// that prints. Under a window manager the frames and the owner are read from the X server.
TEST_F(EditorTools, ThePrintDialogStandsOverTheEditor)
{
    const bool managed = QGuiApplication::platformName() == QLatin1String("xcb") && qEnvironmentVariableIsSet("TOLVAR_WINDOW_MANAGER");
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    e->edtSubject->setText(QStringLiteral("Druckbetreff"));
    if (managed) {
        ASSERT_TRUE(waitScaled([&] { return XFrame::managedFrame(QString::number(e->winId())).isValid(); }, 10000,
                               QStringLiteral("the editor's frame")));
    }
    QPointer<QWidget> owner;
    QRect dialog, editor;
    QString transientFor;
    bool above = true;
    whenModal<QPrintDialog>([&](QPrintDialog *d) {
        owner = d->parentWidget();
        if (managed) {
            const QString id = QString::number(d->winId());
            waitScaled([&] { return XFrame::managedFrame(id).isValid(); }, 10000, QStringLiteral("the print dialog's frame"));
            dialog = XFrame::managedFrame(id);
            editor = XFrame::managedFrame(QString::number(e->winId()));
            transientFor = XFrame::runX(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_TRANSIENT_FOR")});
            above = waitScaled([&] { return XFrame::stackedAbove(d, e); }, 5000);
        } else {
            dialog = d->frameGeometry();
            editor = e->frameGeometry();
        }
        d->reject();
    });
    action(e, "aPrint")->trigger();
    EXPECT_EQ(owner.data(), static_cast<QWidget *>(e));
    EXPECT_TRUE(editor.contains(dialog.center())) << dialog.x() << "," << dialog.y() << " " << dialog.width() << "x"
                                                  << dialog.height() << " over " << editor.x() << "," << editor.y() << " "
                                                  << editor.width() << "x" << editor.height();
    if (managed) {
        EXPECT_TRUE(transientFor.trimmed().endsWith(QStringLiteral("0x") + QString::number(e->winId(), 16)))
            << "the print dialog does not belong to the editor: " << transientFor.toStdString();
        EXPECT_TRUE(above) << "the print dialog lies under the editor";
        const QRect room = e->screen()->availableGeometry();
        EXPECT_TRUE(room.contains(dialog)) << "the print dialog runs off the screen";
    }
}

TEST_F(EditorTools, SizeStoredRestoredAndKeptOnTheScreen)
{
    QPointer<TfmMainWrite7> first = openEditor();
    first->resize(710, 530);
    ASSERT_TRUE(waitScaled([&] { return first->size() == QSize(710, 530); }, 5000, QStringLiteral("the window at its new size")));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the new size to be handled")));
    first->close();
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }));
    const QString ini = mailRoot.root + QStringLiteral("FormSize9.ini");
    // Read back by an outside ini reader.
    EXPECT_EQ(python(QStringLiteral("import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
                                    "print(c['fmSend']['Width'], c['fmSend']['Height'])"),
                     {ini}),
              QStringLiteral("710 530"));

    QPointer<TfmMainWrite7> second = openEditor();
    EXPECT_EQ(second->size(), QSize(710, 530));
    second->close();
    ASSERT_TRUE(waitFor([&] { return second.isNull(); }));

    // A size larger than the screen (another monitor, another resolution) is cut down to it.
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[fmSend]\r\nLeft=0\r\nTop=0\r\nWidth=5000\r\nHeight=4000\r\nMaximized=0\r\n");
    f.close();
    TfmMainWrite7 *third = openEditor();
    const QRect area = third->screen()->availableGeometry();
    EXPECT_LE(third->x() + third->width(), area.right() + 1);
    EXPECT_LE(third->y() + third->height(), area.bottom() + 1);
    // The size the screen forced is not kept as the user's: the next editor is not smaller still.
    const QSize forced = third->size();
    QPointer<TfmMainWrite7> closing = third;
    third->close();
    ASSERT_TRUE(waitFor([&] { return closing.isNull(); }));
    EXPECT_EQ(python(QStringLiteral("import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
                                    "print(c['fmSend']['Width'], c['fmSend']['Height'])"),
                     {ini}),
              QStringLiteral("5000 4000"));
    // Opened and closed again further down: still the user's size in the file, nothing smaller.
    QPointer<TfmMainWrite7> fourth = openEditor();
    EXPECT_LE(fourth->y() + fourth->height(), area.bottom() + 1);
    fourth->close();
    ASSERT_TRUE(waitFor([&] { return fourth.isNull(); }));
    EXPECT_EQ(python(QStringLiteral("import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
                                    "print(c['fmSend']['Width'], c['fmSend']['Height'])"),
                     {ini}),
              QStringLiteral("5000 4000"));
    EXPECT_GT(forced.height(), 0);
}

TEST_F(EditorTools, CloseQuestionNamesTheDraftsFolderAsTheTreeShowsIt)
{
    NodeDrafts->setText(QStringLiteral("Meine Entwürfe(2)"));
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    e->edtSubject->setText(QStringLiteral("Frage"));
    e->UpdateCaption();
    e->SetModified(true);
    answer = mrCancel;
    e->close();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains(QStringLiteral("Nachricht in den Ordner Meine Entwürfe speichern?")))
        << questions.first().toStdString();
    EXPECT_TRUE(e->isVisible()); // cancelled: the text stays
}

TEST_F(EditorTools, RedoInAFieldAndInTheDocument)
{
    TfmMainWrite7 *e = openEditor();
    e->edtSubject->setFocus();
    QTest::keyClicks(e->edtSubject, QStringLiteral("Betreff"));
    e->edtSubject->undo();
    EXPECT_EQ(e->edtSubject->text(), QString());
    action(e, "cRedo")->trigger();
    EXPECT_EQ(e->edtSubject->text(), QStringLiteral("Betreff"));

    typeIntoBody(e, QStringLiteral("Zeile"));
    ASSERT_TRUE(waitFor([&] { return bodyText(e).contains(QStringLiteral("Zeile")); }));
    action(e, "EditUndo1")->trigger();
    ASSERT_TRUE(waitFor([&] { return !bodyText(e).contains(QStringLiteral("Zeile")); }));
    e->EWB->setFocus();
    action(e, "cRedo")->trigger();
    EXPECT_TRUE(waitFor([&] { return bodyText(e).contains(QStringLiteral("Zeile")); }));
}

TEST_F(EditorTools, SourceOpensTheRawTextViewer)
{
    TfmMainWrite7 *e = openEditor();
    e->InsertText(QStringLiteral("Quelle & Co"));
    ASSERT_TRUE(waitFor([&] { return bodyText(e).contains(QStringLiteral("Quelle & Co")); }));
    action(e, "aShowSource")->trigger();
    TfmXEDialogShowText *viewer = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<TfmXEDialogShowText *>(w); v && v->isVisible())
                viewer = v;
        return viewer != nullptr;
    }));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Source"));
    EXPECT_TRUE(viewer->MemoRaw->toPlainText().contains(QStringLiteral("<body")));
    EXPECT_TRUE(viewer->MemoRaw->toPlainText().contains(QStringLiteral("Quelle &amp; Co")));
    EXPECT_TRUE(viewer->MemoRaw->isReadOnly());
    viewer->close();
}

TEST_F(EditorTools, HelpAndNewEntriesReachTheMainWindowOrTheBrowser)
{
    QList<QUrl> opened;
    Platform::setExternalUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    TfmMainWrite7 *e = openEditor();
    {
        FakeBrowser browser;
        for (const char *name : {"aPreviewHelpFAQ", "cInfo", "aPreviewNewCalendar", "cHelp", "cBriselImWeb"})
            action(e, name)->trigger();
        ASSERT_EQ(browser.urls.size(), 2) << "the help and the product's site";
        EXPECT_TRUE(browser.urls[0].startsWith(QStringLiteral("https://"))) << browser.urls[0].toStdString();
        EXPECT_TRUE(browser.urls[1].startsWith(QStringLiteral("https://"))) << browser.urls[1].toStdString();
    }
    Platform::setExternalUrlOpener({});
    EXPECT_EQ(mainMessages, (QStringList{QStringLiteral("%1/650/653").arg(Platform::WM_MAINCOMMAND),
                                         QStringLiteral("%1/139/0").arg(Platform::WM_MAINCOMMAND),
                                         QStringLiteral("%1/150/0").arg(Platform::WM_SHOWPAGE)}));
    EXPECT_TRUE(opened.isEmpty());
    // Without a browser on the desktop the help says so instead of doing nothing.
    QStringList told;
    NkDlg::setTestHook([&told](const DialogQuestion &q) {
        told << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    {
        FakeBrowser none(false);
        action(e, "cHelp")->trigger();
        action(e, "cBriselImWeb")->trigger();
        EXPECT_TRUE(none.urls.isEmpty());
    }
    NkDlg::setTestHook({});
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Die Hilfe kann nicht geöffnet werden"))) << told[0].toStdString();
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("Die Seite kann nicht geöffnet werden"))) << told[1].toStdString();
    // Each tool sits on a ribbon page.
    for (const char *bar : {"BarHilfe", "BarDrucken", "BarÜbersetzung", "BarHintergrund", "BarEmpfängerliste", "BarKontakte"})
        EXPECT_TRUE(e->findChild<QWidget *>(QString::fromUtf8(bar))) << bar;
}

// The "?" in the ribbon's corner is "Hilfe Online": the help's start page, as the window has no topic.
TEST_F(EditorTools, RibbonHelpButtonOpensTheOnlineHelp)
{
    FakeBrowser browser;
    TfmMainWrite7 *e = openEditor();
    auto *button = e->findChild<QToolButton *>(QStringLiteral("PagerHelpButton"));
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("?"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Hilfe Online"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(browser.urls, QStringList{QStringLiteral("https://www.tolvar.de/hilfe/")});
    EXPECT_TRUE(mainMessages.isEmpty()) << mainMessages.join(u'|').toStdString();
}

// "als Bild..." with "Clouds": the picture lands in the stored draft as a related part whose bytes are
// the program's picture; a draft without a chosen background carries no picture at all.
TEST_F(EditorTools, BackgroundPictureOnlyWhenPickedAndEmbeddedInTheDraft)
{
    TfmMainWrite7 *plain = openEditor(QStringLiteral("bob@example.org"));
    plain->InsertText(QStringLiteral("Ohne Bild"));
    plain->edtSubject->setText(QStringLiteral("Ohne"));
    action(plain, "cSave")->trigger();
    ASSERT_EQ(live(NodeDrafts).size(), 1u) << questions.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(live(NodeDrafts).front().contains("image/")) << live(NodeDrafts).front().toStdString();

    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    e->InsertText(QStringLiteral("Mit Wolken"));
    e->edtSubject->setText(QStringLiteral("Wolken"));
    bool seen = false;
    onNextDialog<TfmXEDialogWriteBackGround>([&](TfmXEDialogWriteBackGround *d) {
        seen = d->windowTitle() == QStringLiteral("Hintergrundbild") && d->cb->count() == 5;
        d->cb->setCurrentIndex(d->cb->findText(QStringLiteral("Clouds")));
        d->BtnOK->click();
    }, QStringLiteral("the background picture dialog"));
    action(e, "cInsertImageBackGround")->trigger();
    EXPECT_TRUE(seen);
    ASSERT_EQ(temps.size(), 1); // the written picture is deleted at program end
    EXPECT_TRUE(temps.first().contains(QStringLiteral("Clouds")));
    EXPECT_TRUE(e->IsModified());
    const TMailDocument doc = e->Snapshot();
    ASSERT_FALSE(doc.background.isEmpty());
    EXPECT_TRUE(doc.placedPictures.contains(doc.background));

    // "Farbe": the colour dialog's choice becomes the body's background colour.
    onNextDialog<QColorDialog>([](QColorDialog *d) {
        d->setCurrentColor(QColor(QStringLiteral("#ffeecc")));
        d->accept();
    }, QStringLiteral("the colour dialog"));
    action(e, "cBackGroundColor")->trigger();
    action(e, "cSave")->trigger();
    const auto drafts = live(NodeDrafts);
    ASSERT_EQ(drafts.size(), 2u);
    const QByteArray clouds = sourceFile(QStringLiteral("resources/backgrounds/CLOUDS.jpg"));
    ASSERT_FALSE(clouds.isEmpty());
    const QString out = python(QStringLiteral(R"PY(
import sys, email, email.policy, re, hashlib
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
html = [p for p in m.walk() if p.get_content_type() == 'text/html'][0].get_content()
bg = re.search(r'<body[^>]*background="([^"]+)"', html, re.I).group(1)
imgs = [p for p in m.walk() if p.get_content_maintype() == 'image']
if bg.startswith('cid:'):
    data = [p for p in imgs if (p['Content-ID'] or '').strip('<>') == bg[4:]][0].get_payload(decode=True)
else:
    from urllib.parse import urlparse, unquote
    data = open(unquote(urlparse(bg).path), 'rb').read()
print(len(imgs) <= 1, hashlib.sha1(data).hexdigest(), re.search(r'<body[^>]*bgcolor="([^"]+)"', html, re.I).group(1))
)PY"),
                               {}, drafts.back());
    EXPECT_EQ(out, QStringLiteral("True ") + QString::fromLatin1(QCryptographicHash::hash(clouds, QCryptographicHash::Sha1).toHex())
                       + QStringLiteral(" #FFEECC"));
}

TEST_F(EditorTools, BuiltInBackgroundChosenTwiceGivesTwoFiles)
{
    TfmXEDialogWriteBackGround a, b;
    a.cb->setCurrentIndex(4);
    b.cb->setCurrentIndex(4);
    ASSERT_TRUE(a.okClicked());
    ASSERT_TRUE(b.okClicked());
    EXPECT_NE(a.picture(), b.picture());
    EXPECT_EQ(temps, (QStringList{a.picture(), b.picture()}));
    EXPECT_EQ(QImage(a.picture()).size(), QSize(240, 240));
}

TEST_F(EditorTools, BusinessCardAttachedOrMissing)
{
    TfmMainWrite7 *e = openEditor();
    EXPECT_FALSE(e->InsertvCard());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains(QStringLiteral("Keine Visitenkarte vorhanden")));
    const QString card = mailRoot.root + QStringLiteral("ich.vcf");
    QFile f(card);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Selbst;Ich\r\nFN:Ich Selbst\r\nEMAIL;INTERNET:ich@example.org\r\nEND:VCARD\r\n");
    f.close();
    OptionsIni->writeString(QStringLiteral("vCard"), QStringLiteral("Privat"), card);
    action(e, "cInsertvCard")->trigger();
    ASSERT_EQ(e->lvAttach->count(), 1);
    EXPECT_EQ(e->lvAttach->item(0)->text(), QStringLiteral("ich.vcf"));
    EXPECT_TRUE(e->pnlAttachSend->isVisible());
}

TEST_F(EditorTools, PrintGoesToThePrinterWithTheHeader)
{
    const QString pdf = mailRoot.root + QStringLiteral("druck.pdf");
    QList<bool> previews;
    setPrintDialogHook([&](QPrinter *printer, bool preview) {
        previews << preview;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return !preview;
    });
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    e->edtSubject->setText(QStringLiteral("Druckbetreff"));
    e->InsertText(QStringLiteral("Gedruckter Text"));
    action(e, "aPrintPreview")->trigger();
    action(e, "aPrint")->trigger();
    setPrintDialogHook({});
    EXPECT_EQ(previews, (QList<bool>{true, false}));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(finishProcess(text, {}, 20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Druckbetreff")));
    EXPECT_TRUE(printed.contains(QStringLiteral("bob@example.org")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Gedruckter Text")));
}

TEST_F(EditorTools, RecipientHistorySwitchedOffAndCleared)
{
    States.HistoryTo = true;
    writeHistory({QStringLiteral("alt@example.org"), QStringLiteral("zwei@example.org")});
    TfmMainWrite7 *e = openEditor(QStringLiteral("neu@example.org"));
    EXPECT_EQ(e->edtTo->count(), 2);
    EXPECT_TRUE(action(e, "cDoHistoryTo")->isChecked());
    action(e, "cDeleteHistoryList")->trigger();
    EXPECT_FALSE(QFile::exists(GetHistoryFile()));
    EXPECT_EQ(e->edtTo->count(), 0);
    EXPECT_EQ(e->edtTo->currentText(), QStringLiteral("neu@example.org")); // the typed text stays

    action(e, "cDoHistoryTo")->trigger(); // off
    EXPECT_FALSE(States.HistoryTo);
    EXPECT_FALSE(Platform::IniFile(mailRoot.root + QStringLiteral("Options9.ini")).readBool(CurrentUser, QStringLiteral("History To"), true));
    e->SetModified(false);
    e->close();
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the closed editor's end to be handled")));
    EXPECT_FALSE(QFile::exists(GetHistoryFile())); // nothing remembered while it is off
}

// The typed start of an address is completed from the history only after "History Delay" has passed
// (at once with a delay of 0); the To line of a closed editor, completion accepted, heads the next
// one's history.
TEST_F(EditorTools, RecipientHistoryCompletesAfterTheDelay)
{
    States.HistoryTo = true;
    writeHistory({QStringLiteral("zwanzig@example.org"), QStringLiteral("zwei@example.org")});
    const struct {
        int delay;
    } cases[] = {{400}, {0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.delay);
        States.HistoryDelay = c.delay;
        TfmMainWrite7 *e = openEditor();
        QLineEdit *line = e->edtTo->lineEdit();
        line->setFocus();
        QTest::keyClicks(e->edtTo, QStringLiteral("zw"));
        if (c.delay > 0) {
            EXPECT_EQ(line->text(), QStringLiteral("zw")); // still typing: nothing completed yet
            ASSERT_TRUE(waitFor([&] { return line->text() != QStringLiteral("zw"); })) << "no completion after the delay";
        }
        // The shortest entry that starts so; the completed part is selected, so typing goes on over it.
        EXPECT_EQ(line->text(), QStringLiteral("zwei@example.org"));
        EXPECT_EQ(line->selectedText(), QStringLiteral("ei@example.org"));
        QTest::keyClick(e->edtTo, Qt::Key_End); // accepted: the whole address is the person's
        EXPECT_EQ(line->text(), QStringLiteral("zwei@example.org"));
        EXPECT_FALSE(line->hasSelectedText());
        e->SetModified(false);
        QPointer<TfmMainWrite7> gone(e);
        e->close();
        ASSERT_TRUE(waitFor([&] { return gone.isNull(); }));
    }
    TfmMainWrite7 *next = openEditor();
    ASSERT_GE(next->edtTo->count(), 2);
    EXPECT_EQ(next->edtTo->itemText(0), QStringLiteral("zwei@example.org"));
    QFile stored(GetHistoryFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("example.org")); // the history is not plain text on the disk
}

// The main-menu button opens a menu that repeats the ribbon page by page, the S/MIME page included,
// and ends with "Senden"; its entries are the ribbon's own actions.
TEST_F(EditorTools, MainMenuRepeatsTheRibbonWithTheSmimeEntries)
{
    TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
    ASSERT_TRUE(e->MainMenuButton && e->MainMenuButton->isVisible());
    QTest::mouseClick(e->MainMenuButton, Qt::LeftButton);
    QMenu *menu = e->findChild<QMenu *>(QStringLiteral("PMMainMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); })) << "the main menu did not open";
    const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR");
    if (!keep.isEmpty())
        menu->grab().save(keep + QStringLiteral("/editor-main-menu.png"));
    menu->hide();
    QStringList top;
    for (QAction *a : menu->actions())
        top << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(top, (QStringList{QStringLiteral("Start"), QStringLiteral("Suchen"), QStringLiteral("Ansicht"),
                                QStringLiteral("Einfügen"), QStringLiteral("Format"), QStringLiteral("Nachricht"),
                                QStringLiteral("S/MIME"), QStringLiteral("Extra"), QStringLiteral("-"), QStringLiteral("Senden")}));
    auto sub = [&](const QString &title) -> QMenu * {
        for (QAction *a : menu->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    };
    QMenu *smime = sub(QStringLiteral("S/MIME"));
    ASSERT_TRUE(smime);
    QStringList entries;
    for (QAction *a : smime->actions())
        if (!a->isSeparator())
            entries << a->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Info Zertifikat"), QStringLiteral("Einstellungen"),
                                    QStringLiteral("Import Zertfikate \n(öffentlicher Schlüssel)"),
                                    QStringLiteral("Signieren (S/MIME)"), QStringLiteral("Permanent Signieren (S/MIME)"),
                                    QStringLiteral("Verschlüsseln (S/MIME)")}));
    // The menu buttons of the ribbon come along as sub-menus.
    QStringList format;
    for (QAction *a : sub(QStringLiteral("Format"))->actions())
        if (a->menu())
            format << a->text();
    EXPECT_EQ(format, (QStringList{QStringLiteral("Zeichensatz"), QStringLiteral("Priorität"), QStringLiteral("Hintergrund")}));

    // "Info Zertifikat" from the menu, for a sender without a certificate: the message names the address.
    for (QAction *a : smime->actions())
        if (a->text() == QStringLiteral("Info Zertifikat"))
            a->trigger();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains(
        QStringLiteral("Kann Zertifikat für ich@example.org nicht finden oder Zertifikat ist nicht mehr gültig")))
        << questions.first().toStdString();
}

// The states of the send format's actions hold from the moment the editor opens: in an HTML editor
// neither the body encryption nor "Text und HTML" can be chosen; in a plain-text one "Nur Text" cannot.
TEST_F(EditorTools, FormatActionStatesHoldWhenTheEditorOpens)
{
    const struct {
        int format;
        bool encrypt, text, textAndHtml, htmlOnly;
    } cases[] = {{1, false, true, false, true}, {0, true, false, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        States.SendformatIndex = c.format;
        TfmMainWrite7 *e = openEditor(QStringLiteral("bob@example.org"));
        // What the ribbon's buttons show.
        auto shown = [&](const QString &page, const char *name) {
            for (int i = 0; i < e->MenuPager->count(); ++i)
                if (e->MenuPager->tabText(i) == page)
                    for (QToolBar *tb : e->MenuPager->widget(i)->findChildren<QToolBar *>())
                        if (QWidget *button = tb->widgetForAction(action(e, name)))
                            return button->isEnabled();
            ADD_FAILURE() << name << " is not on the page";
            return false;
        };
        EXPECT_EQ(shown(QStringLiteral("Nachricht"), "cEncrypt"), c.encrypt);
        EXPECT_EQ(shown(QStringLiteral("Format"), "cFormatText"), c.text);
        EXPECT_EQ(shown(QStringLiteral("Format"), "cFormatTextAndHTML"), c.textAndHtml);
        EXPECT_EQ(shown(QStringLiteral("Format"), "cFormatHTML"), c.htmlOnly);
        EXPECT_EQ(e->BodyPages->currentWidget() == e->PlainEdit, c.format == 0);
        e->SetModified(false);
        QPointer<TfmMainWrite7> gone(e);
        e->close();
        ASSERT_TRUE(waitFor([&] { return gone.isNull(); }));
    }
}

namespace {

class ToolsBook : public AddressBookService
{
public:
    QList<TBookEntry> entries() override { return book; }
    QList<TBookEntry> find(const QString &, int) override { return {}; }
    bool pickRecipients(QWidget *, QString &, QString &, QString &) override { return false; }
    bool addContact(const QString &, const QString &) override { return false; }
    bool addAddresses(QWidget *, const QString &list) override
    {
        offered << list;
        return true;
    }
    QString checkNames(QWidget *, const QString &typed) override
    {
        checked << typed;
        return checkAnswer;
    }
    QList<TBookEntry> book;
    QStringList offered, checked;
    QString checkAnswer;
};

} // namespace

TEST_F(EditorTools, ContactListColumnsSortingViewAndDragging)
{
    ToolsBook book;
    book.book = {{QStringLiteral("1"), QStringLiteral("Bert Zander"), {QStringLiteral("bert@x.de")}, QString(), false, {}},
                 {QStringLiteral("2"), QStringLiteral("Anna Young"), {QStringLiteral("zora@x.de")}, QString(), false, {}},
                 {QStringLiteral("3"), QStringLiteral("Carl Xu"), {QStringLiteral("carl@x.de")}, QString(), false, {}}};
    SetAddressBookService(&book);
    TfmMainWrite7 *e = openEditor(QStringLiteral("bert@x.de"));
    QTreeWidget *list = e->LVSendContacts;
    auto column = [list](int c) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    };
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("Anna Young"), QStringLiteral("Bert Zander"), QStringLiteral("Carl Xu")}));

    // A click on the address header sorts by address, the next one turns the order round.
    action(e, "aViewStyle")->trigger(); // report view, with its header
    EXPECT_FALSE(list->isHeaderHidden());
    EXPECT_FALSE(OptionsIni->readBool(QStringLiteral("Style"), QStringLiteral("ViewStyleContactWrite"), true));
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionViewportPosition(1) + 5, list->header()->height() / 2));
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("zora@x.de"), QStringLiteral("carl@x.de"), QStringLiteral("bert@x.de")}));
    EXPECT_EQ(OptionsIni->readInteger(CurrentUser, QStringLiteral("Sort Addr Column Contact"), -1), 1);
    e->SortContacts(1);
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("bert@x.de"), QStringLiteral("carl@x.de"), QStringLiteral("zora@x.de")}));
    EXPECT_TRUE(OptionsIni->readBool(CurrentUser, QStringLiteral("Sort Addr Direction Connect"), false));

    // "Name" off while "Adresse" is off switches "Adresse" on again.
    action(e, "aContactAddr")->trigger();
    EXPECT_TRUE(list->isColumnHidden(1));
    action(e, "aContactName")->trigger();
    EXPECT_TRUE(action(e, "aContactAddr")->isChecked());
    EXPECT_FALSE(action(e, "aContactName")->isChecked());
    EXPECT_FALSE(list->isColumnHidden(1));
    EXPECT_TRUE(list->isColumnHidden(0));
    EXPECT_TRUE(OptionsIni->readBool(QStringLiteral("Style 2003"), QStringLiteral("Contact Window Address"), false));

    // Dragging two contacts onto Cc appends both; one already in To is not repeated there.
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    QModelIndexList indexes;
    for (QTreeWidgetItem *item : list->selectedItems())
        indexes << list->indexFromItem(item);
    std::unique_ptr<QMimeData> mime(list->model()->mimeData(indexes));
    ASSERT_TRUE(mime);
    ASSERT_TRUE(mime->hasFormat(QStringLiteral("application/x-tolvar-recipients"))) << mime->formats().join(',').toStdString();
    auto dropOn = [&](QWidget *target) {
        // As a real drag: it enters the field, then drops.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    };
    e->edtCC->setText(QStringLiteral("x@y.de"));
    ASSERT_TRUE(dropOn(e->edtCC));
    EXPECT_EQ(e->edtCC->text(), QStringLiteral("x@y.de, Bert Zander <bert@x.de>, Anna Young <zora@x.de>"));
    ASSERT_TRUE(dropOn(e->edtTo->lineEdit()));
    EXPECT_EQ(e->edtTo->currentText(), QStringLiteral("bert@x.de, Anna Young <zora@x.de>"));
    // Onto the document: the recipients as text at the cursor.
    ASSERT_TRUE(dropOn(e->EWB->focusProxy()));
    EXPECT_TRUE(waitFor([&] { return bodyText(e).contains(QStringLiteral("Anna Young <zora@x.de>")); }));

    // "Kontakt" offers this mail's recipients to the address book.
    action(e, "aPreviewNewContact")->trigger();
    ASSERT_EQ(book.offered.size(), 1);
    EXPECT_TRUE(book.offered.first().contains(QStringLiteral("zora@x.de")));

    // "Namen überprüfen": the selected text of the field goes to the book's name check; its answer
    // replaces the selection, an empty one leaves the field as it was.
    e->edtCC->setText(QStringLiteral("x@y.de, zor"));
    e->edtCC->setSelection(8, 3);
    // The command is offered once the window has seen the selection.
    ASSERT_TRUE(waitFor([&] { return action(e, "cNamenSuch")->isEnabled(); }));
    book.checkAnswer = QStringLiteral("Anna Young <zora@x.de>");
    action(e, "cNamenSuch")->trigger();
    EXPECT_EQ(book.checked, QStringList{QStringLiteral("zor")});
    EXPECT_EQ(e->edtCC->text(), QStringLiteral("x@y.de, Anna Young <zora@x.de>"));
    e->edtCC->setSelection(0, 6);
    ASSERT_TRUE(waitFor([&] { return action(e, "cNamenSuch")->isEnabled(); }));
    book.checkAnswer.clear();
    action(e, "cNamenSuch")->trigger();
    EXPECT_EQ(book.checked.size(), 2);
    EXPECT_EQ(e->edtCC->text(), QStringLiteral("x@y.de, Anna Young <zora@x.de>"));
    SetAddressBookService(nullptr);
}

// Every ribbon page shows its tool bars; with TOLVAR_SCREENSHOT_DIR set each page and the background
// menu are kept as pictures.
TEST_F(EditorTools, ScreenshotsOfTheRibbonPages)
{
    TfmMainWrite7 *e = openEditor(QStringLiteral("Bob Beispiel <bob@example.org>"));
    e->resize(1100, 720);
    e->InsertText(QStringLiteral("Hallo Bob,\nanbei das Angebot."));
    const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT_DIR");
    for (int i = 0; i < e->MenuPager->count(); ++i) {
        e->MenuPager->setCurrentIndex(i);
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the ribbon's page to be shown")));
        int bars = 0;
        for (QToolBar *bar : e->MenuPager->currentWidget()->findChildren<QToolBar *>())
            bars += bar->isVisible() ? 1 : 0;
        EXPECT_GT(bars, 0) << e->MenuPager->tabText(i).toStdString();
        if (!keep.isEmpty())
            e->grab().save(keep + QStringLiteral("/editor-page-%1.png").arg(i));
    }
    if (!keep.isEmpty())
        if (auto *menu = e->findChild<QMenu *>(QStringLiteral("PMBackGround"))) {
            menu->popup(e->mapToGlobal(QPoint(100, 100)));
            EXPECT_TRUE(QTest::qWaitForWindowExposed(menu, scaledMs(5000)));
            menu->grab().save(keep + QStringLiteral("/editor-background-menu.png"));
            menu->hide();
        }
}

// Messages dragged from the message list onto the document: attached as .eml files named after the
// first 20 characters of the entry, with the stored bytes.
TEST_F(EditorTools, MessagesDroppedOnTheDocumentBecomeAttachments)
{
    const QByteArray first = "From: a@b.de\r\nSubject: Rechnung\r\n\r\nBetrag\r\n";
    const QByteArray second = "From: c@d.de\r\n\r\nohne Betreff\r\n";
    SetDraggedMailsProvider([&] {
        return QList<TDraggedMail>{{QStringLiteral("Rechnung/März 2027 für Sie und Ihre Familie"), first}, {QString(), second}};
    });
    TfmMainWrite7 *e = openEditor();
    QMimeData mime;
    mime.setData(QString::fromLatin1(kDraggedMailsMime), "2");
    QWidget *target = e->EWB->focusProxy();
    ASSERT_TRUE(target);
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    SetDraggedMailsProvider({});
    ASSERT_EQ(e->lvAttach->count(), 2);
    EXPECT_EQ(e->lvAttach->item(0)->text(), QStringLiteral("RechnungMärz 2027 f.eml") /* the slash is dropped */);
    EXPECT_EQ(e->lvAttach->item(1)->text(), QStringLiteral("Attach.eml"));
    QFile a(e->lvAttach->item(0)->data(Qt::UserRole).toString()), b(e->lvAttach->item(1)->data(Qt::UserRole).toString());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), first);
    EXPECT_EQ(b.readAll(), second);
    EXPECT_TRUE(e->IsModified());
    EXPECT_EQ(temps.size(), 2);
}

// "Übersetzen": the panel docks beside the document with its text; no consent is assumed.
TEST_F(EditorTools, TranslationPanelDocksWithTheTextAndAsksFirst)
{
    TfmMainWrite7 *e = openEditor();
    e->InsertText(QStringLiteral("Guten Morgen"));
    ASSERT_TRUE(waitFor([&] { return bodyText(e).contains(QStringLiteral("Guten Morgen")); }));
    answer = mrNo;
    action(e, "cTranslate")->trigger();
    TfmXEDialogGoogleTranslate *panel = TfmXEDialogGoogleTranslate::instance();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(e->isAncestorOf(panel));
    EXPECT_TRUE(panel->RichEdit1->toPlainText().contains(QStringLiteral("Guten Morgen")));
    // Without the user's yes (the question answered No, or no service set up) no consent is kept.
    EXPECT_FALSE(TranslationConsentGiven());
}

// A window made narrower and wider again by the person: the start page's groups go on in further lines
// and come back, every caption and box in sight (none beyond the page's right or lower edge), and the
// text gets the ribbon's room back.
TEST_F(EditorTools, TheStartPageWrapsItsGroupsInANarrowWindow)
{
    TfmMainWrite7 *e = openEditor();
    auto *scroll = qobject_cast<QScrollArea *>(e->MenuPager->widget(0));
    ASSERT_TRUE(scroll && scroll->widget());
    e->MenuPager->setCurrentIndex(0);
    const auto outside = [&] {
        QStringList out;
        for (QWidget *shown : scroll->widget()->findChildren<QWidget *>()) {
            if (!shown->isVisible() || !(qobject_cast<QAbstractButton *>(shown) || qobject_cast<QComboBox *>(shown)))
                continue;
            const QRect place(shown->mapTo(scroll->viewport(), QPoint(0, 0)), shown->size());
            if (!scroll->viewport()->rect().contains(place))
                out << QStringLiteral("%1 at %2,%3").arg(shown->property("text").toString()).arg(place.x()).arg(place.y());
        }
        return out;
    };
    int ribbonAt[2] = {0, 0};
    int step = 0;
    for (const int width : {700, 1000}) {
        e->resize(width, 680);
        ASSERT_TRUE(waitFor([&] { return e->width() == width; })) << width;
        QStringList out;
        EXPECT_TRUE(waitFor([&] {
            out = outside();
            return out.isEmpty() && scroll->horizontalScrollBar()->maximum() == 0;
        })) << width << " pixels: " << out.join(QStringLiteral(", ")).toStdString();
        ribbonAt[step++] = e->MenuPager->height();
    }
    EXPECT_GT(ribbonAt[0], ribbonAt[1]) << "the ribbon as high at 1000 pixels as at 700";
}

// At its first size the editor shows the start page of its ribbon whole: "Anhang", its last button, is
// not behind a scroll bar.
TEST_F(EditorTools, FirstSizeShowsTheStartPageWhole)
{
    auto *e = new TfmMainWrite7;
    const QSize first = e->size();
    e->NewMailTo(QString());
    e->InitWindow(true, false);
    e->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e));
    // The test screen is narrower than a desktop's: the window the screen narrowed gets its first size back.
    e->resize(first);
    ASSERT_TRUE(waitScaled([&] { return e->size() == first; }, 5000, QStringLiteral("the window at its first size")));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the new size to be laid out")));
    auto *scroll = qobject_cast<QScrollArea *>(e->MenuPager->widget(0));
    ASSERT_TRUE(scroll);
    EXPECT_EQ(e->MenuPager->tabText(0), QStringLiteral("Start"));
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways at " << e->width() << " pixels";
    auto *bar = scroll->findChild<QToolBar *>(QStringLiteral("BarEinfügen")); // the start page's own
    ASSERT_TRUE(bar);
    QWidget *attach = bar->widgetForAction(action(e, "cAttachMentInsert"));
    ASSERT_TRUE(attach);
    const QRect shown(attach->mapTo(scroll->viewport(), QPoint(0, 0)), attach->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "\"Anhang\" at " << shown.x() << ".." << shown.right()
                                                            << " of " << scroll->viewport()->width();
    QPointer<TfmMainWrite7> closing = e;
    e->close();
    ASSERT_TRUE(waitFor([&] { return closing.isNull(); }));
}

// "Namen überprüfen" from the ribbon: the person selects a name in "CC", opens the ribbon's "Suchen" page
// and clicks the button; the selection goes to the name check as it does from the menu.
TEST_F(EditorTools, NameCheckFromTheRibbonTakesTheSelectionInCc)
{
    ToolsBook book;
    SetAddressBookService(&book);
    TfmMainWrite7 *e = openEditor();
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));
    e->edtCC->setText(QStringLiteral("x@y.de, zor"));
    e->edtCC->setFocus();
    ASSERT_TRUE(waitScaled([&] { return e->edtCC->hasFocus(); }, 5000, QStringLiteral("the keyboard in the CC line")));
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the focus change to be handled")));
    e->edtCC->setSelection(8, 3);
    book.checkAnswer = QStringLiteral("Anna Young <zora@x.de>");
    QTabBar *tabs = e->MenuPager->tabBar();
    int page = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("Suchen"))
            page = i;
    ASSERT_GE(page, 0);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    QToolButton *button = nullptr;
    for (QToolBar *bar : e->MenuPager->widget(page)->findChildren<QToolBar *>())
        if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(action(e, "cNamenSuch"))))
            button = b;
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled()) << "the selection in \"CC\" did not enable the button";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(book.checked, QStringList{QStringLiteral("zor")});
    EXPECT_EQ(e->edtCC->text(), QStringLiteral("x@y.de, Anna Young <zora@x.de>"));
    SetAddressBookService(nullptr);
}

// Closing an editor with a typed subject names that subject in its question, also when the subject
// field still has the focus.
TEST_F(EditorTools, CloseQuestionNamesTheTypedSubject)
{
    QPointer<TfmMainWrite7> e = openEditor(QStringLiteral("bob@example.org"));
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e));
    e->edtSubject->setFocus();
    QTest::keyClicks(e->edtSubject, QStringLiteral("Angebot Mai"));
    ASSERT_TRUE(e->IsModified());
    questions.clear();
    answer = mrNo;
    e->close();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QString::fromUtf8("Die Nachricht \"Angebot Mai\" ist geändert worden.")))
        << questions[0].toStdString();
}

// In a narrow editor the "S/MIME" page of the ribbon scrolls sideways as the other pages do: the window
// stays as narrow as the person made it, and every button of the page's bars is shown in the page (none
// hidden behind a bar's overflow arrow) and can be scrolled to.
TEST_F(EditorTools, TheSmimePageScrollsInANarrowEditor)
{
    TfmMainWrite7 *e = openEditor();
    int page = -1;
    for (int i = 0; i < e->MenuPager->count(); ++i)
        if (e->MenuPager->tabText(i) == QStringLiteral("S/MIME"))
            page = i;
    ASSERT_GE(page, 0);
    e->MenuPager->setCurrentIndex(page);
    e->resize(420, e->height());
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the narrowed window to be laid out")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_LE(e->width(), 420) << "the page widens the editor";
    auto *scroll = qobject_cast<QScrollArea *>(e->MenuPager->widget(page));
    ASSERT_TRUE(scroll && scroll->widget()) << "the page does not scroll";
    EXPECT_LE(scroll->mapTo(e, QPoint(scroll->width(), 0)).x(), e->width()) << "the page runs past the window";
    QWidget *content = scroll->widget();
    const QList<QToolBar *> bars = content->findChildren<QToolBar *>();
    ASSERT_EQ(bars.size(), 3);
    int right = 0;
    for (QToolBar *bar : bars)
        for (QAction *a : bar->actions()) {
            QWidget *shown = bar->widgetForAction(a);
            if (!a->isVisible() || !shown)
                continue;
            const QRect at(shown->mapTo(content, QPoint(0, 0)), shown->size());
            EXPECT_TRUE(shown->isVisible() && content->rect().contains(at))
                << qPrintable(a->text().simplified()) << " at " << at.x() << ".." << at.right() << " of a page "
                << content->width() << " wide";
            right = std::max(right, at.right());
        }
    EXPECT_GE(scroll->horizontalScrollBar()->maximum(), right + 1 - scroll->viewport()->width())
        << "the page's last button cannot be scrolled to";
    QPointer<TfmMainWrite7> closing = e;
    e->close();
    ASSERT_TRUE(waitFor([&] { return closing.isNull(); }));
}
