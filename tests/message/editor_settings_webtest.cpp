// The text-block page and the template page as a user drives them, and what the editor makes of it:
// its text-block menu fills from what the page saved; an account without a signature gets a question,
// never an error with a file path.
#include "support/FakeBrowser.h"
#include "support/TestShots.h"
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "EditorWindows.h"
#include "message/write/web/TfmMainWrite7.h"

#include "core/AccountsFile.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "message/compose/Signatures.h"
#include "message/compose/Templates.h"
#include "message/write/SettingsDialogs.h"
#include "message/write/TfmXESettingsFreeText.h"
#include "message/write/TfmXESettingsTemplates.h"
#include "message/write/web/TfmXEDialogSignatureAdd.h"
#include "platform/IniFile.h"
#include "platform/web/WebView.h"
#include "store/MailRootFixture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRadioButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QTextBrowser>
#include <QToolBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Runs the text-block page, the template page and the signature dialog as a user would, then
// checks the lists, the saved files and the editor's menu and text. A test hook stands in for the
// question boxes: it logs each question in a list and replies from two fields, which a test sets
// before it triggers an action. Dialogs that block are served by a callback registered before the
// call that opens them, and the callback has to close the dialog or that call does not return. The
// editor and the signature dialog hold web pages, so tests wait for loading and poll for results.
class EditorSettingsPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetEditorSettings();
        States.MaxMenuItems = 25;
        // A question that offers Yes gets the value of answer, and any other gets mrOk. The text
        // of input goes back with every reply, so it only matters where the caller asks for a
        // text.
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            asked << q.text;
            DialogAnswer a;
            a.result = q.buttons & mbYes ? answer : mrOk;
            a.text = input;
            return a;
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        NkDlg::setTestHook({});
        closeEditorWindows();
        Konten.clear();
    }
    void newBlock(TfmXESettingsFreeText &page, const QString &name, const QString &text)
    {
        // Registered first because aNewExecute stays inside the modal dialog until accept() ends
        // it. The strings are captured by value, so the callback does not depend on the caller's
        // references.
        whenModal<TfmXEDialogFreeTextAdd>([name, text](TfmXEDialogFreeTextAdd *d) {
            d->eBezeichnung->setText(name);
            d->reFreeText->setPlainText(text);
            d->accept();
        });
        page.aNewExecute();
    }
    TfmMainWrite7 *openEditor()
    {
        auto *e = new TfmMainWrite7;
        e->NewMailTo(QStringLiteral("bob@example.org"));
        e->InitWindow(false, false);
        e->show();
        // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a
        // function that returns a pointer. After a failed wait the editor is therefore still
        // handed back.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(e));
        EXPECT_TRUE(e->waitForBody(scaledMs(30000)));
        return e;
    }
    // innerText gives the text as displayed, without markup, so tests can search it for plain
    // words.
    QString body(TfmMainWrite7 *e) { return scriptResult(e->EWB, QStringLiteral("document.body.innerText")).toString(); }

    ScopedMailRoot mail;
    ScopedDataFolder data;
    // Question texts in the order they came up. A test that looks at the first one must clear the
    // list if an earlier step may have asked something.
    QStringList asked;
    // Yes unless a test changes it; a changed value holds for later questions until it is set
    // again.
    int answer = mrYes;
    QString input;
};

} // namespace

TEST_F(EditorSettingsPages, TextBlocksMadeOnThePageFillTheEditorMenu)
{
    TfmXESettingsFreeText page;
    page.show();
    newBlock(page, QStringLiteral("Gruß && Dank"), QStringLiteral("Mit freundlichen Grüßen\nAnna"));
    // Two lines, the second of 60 characters, to show that the list's second column is a shortened
    // preview: only "Kurz" and three dots remain.
    newBlock(page, QStringLiteral("Anfahrt"), QStringLiteral("Kurz\n") + QString(60, u'x'));
    newBlock(page, QStringLiteral("Zu löschen"), QStringLiteral("weg"));
    ASSERT_EQ(page.lvFreeText->topLevelItemCount(), 3);
    // Both ampersands go but the blanks on either side stay, hence two spaces in the expected
    // name.
    EXPECT_EQ(page.lvFreeText->topLevelItem(0)->text(0), QStringLiteral("Gruß  Dank")); // "&" taken out
    EXPECT_EQ(page.lvFreeText->topLevelItem(1)->text(1), QStringLiteral("Kurz..."));
    // "Bearbeiten" renames; "Löschen" asks first.
    page.lvFreeText->setCurrentItem(page.lvFreeText->topLevelItem(1));
    // The dialog must come up with the stored text and not with the shortened preview of the list.
    whenModal<TfmXEDialogFreeTextAdd>([](TfmXEDialogFreeTextAdd *d) {
        EXPECT_TRUE(d->reFreeText->toPlainText().startsWith(QStringLiteral("Kurz")));
        d->eBezeichnung->setText(QStringLiteral("Anfahrt Büro"));
        d->reFreeText->setPlainText(QStringLiteral("Zweiter Stock, Raum 12"));
        d->accept();
    });
    page.aEditExecute();
    page.lvFreeText->setCurrentItem(page.lvFreeText->topLevelItem(2));
    // With No the block stays and so does the selection, which is why the second aDeleteExecute
    // below removes the same row without selecting it again.
    answer = mrNo;
    page.aDeleteExecute();
    EXPECT_EQ(page.lvFreeText->topLevelItemCount(), 3);
    answer = mrYes;
    page.aDeleteExecute();
    ASSERT_EQ(page.lvFreeText->topLevelItemCount(), 2);
    // The renamed block keeps its row; editing neither moves it nor adds a second one.
    EXPECT_EQ(page.lvFreeText->topLevelItem(1)->text(0), QStringLiteral("Anfahrt Büro"));
    EXPECT_TRUE(page.grab().save(TestShots::path(QStringLiteral("tolvar-textblocks-page.png"))));

    // The page is still open and was never confirmed, so the editor can only find the blocks if
    // each action on the page has saved them at once.
    TfmMainWrite7 *e = openEditor();
    auto *menu = e->findChild<QMenu *>(QStringLiteral("AdvPMBauStein"));
    ASSERT_TRUE(menu);
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << a->text();
    // The menu's order is not the page's: "Anfahrt Büro" is the second row there but the first
    // entry here. Index 1 below is therefore "Gruß  Dank".
    EXPECT_EQ(captions, QStringList({QStringLiteral("Anfahrt Büro"), QStringLiteral("Gruß  Dank")}));
    menu->actions().at(1)->trigger();
    // The text reaches the web page asynchronously, so the body is polled instead of read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return body(e).contains(QStringLiteral("Mit freundlichen Grüßen")); }, 10000));
}

TEST_F(EditorSettingsPages, AnAccountWithoutSignatureIsToldWhichFileIsMissing)
{
    TfmMainWrite7 *e = openEditor();
    // Declines the offer, so that the check at the end can show that a refused question leaves the
    // mail unmodified.
    answer = mrNo;
    e->findChild<QAction *>(QStringLiteral("cInsertSignatur"))->trigger();
    ASSERT_EQ(asked.size(), 1);
    // Only the start of the question is compared, up to the full path of the missing file; the
    // wording after it is free to change.
    EXPECT_TRUE(asked.first().startsWith(QStringLiteral("Die Signaturdatei \n%1 \nist nicht vorhanden")
                                             .arg(SignatureFile(QStringLiteral("Privat")))))
        << asked.first().toStdString();
    EXPECT_FALSE(e->IsModified());
}

// "Umbenennen" and "Löschen" of the page; a read-only standard template asks before editing and stays
// read-only afterwards.
TEST_F(EditorSettingsPages, TemplatePageRenamesDeletesAndKeepsStandardTemplatesProtected)
{
    // File names are appended directly, so the folder has to come with its closing separator.
    const QString folder = GetTemplateDir();
    for (const QString &name : {QStringLiteral("Alt"), QStringLiteral("Standard")}) {
        QFile f(folder + name + QStringLiteral(".txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Hallo %TFromName%");
    }
    // Owner read is the only permission left, and this is what makes the page treat the file as a
    // protected standard template further down.
    QFile::setPermissions(folder + QStringLiteral("Standard.txt"), QFile::ReadOwner);
    // Created after the files, since the list is expected to be filled as soon as the page exists.
    TfmXESettingsTemplates page;
    ASSERT_EQ(page.lvTemplates->count(), 2);
    EXPECT_TRUE(QFile::exists(GetTemplateIniFile())); // the built-in placeholders are there for the editor

    page.lvTemplates->setCurrentRow(0); // "Alt"
    // A slash would be read as a folder separator in the file name. The test fixes only that it
    // disappears and takes the resulting name from the list, so the replacement may be chosen
    // freely.
    input = QStringLiteral("Neu/Name");
    page.aRenameExecute();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Alt.txt")));
    ASSERT_EQ(page.lvTemplates->count(), 2);
    const QString renamed = page.lvTemplates->item(0)->text();
    EXPECT_FALSE(renamed.contains(u'/')) << renamed.toStdString();
    EXPECT_TRUE(QFile::exists(folder + renamed + QStringLiteral(".txt")));

    page.lvTemplates->setCurrentRow(1); // "Standard"
    // Drops what the rename may have logged, so that first() below is the question asked on
    // editing.
    asked.clear();
    whenModal<TfmXEDialogTemplateAdd>([](TfmXEDialogTemplateAdd *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Vorlage bearbeiten Standard"));
        EXPECT_EQ(d->re->toPlainText(), QStringLiteral("Hallo %TFromName%"));
        // The source box keeps the raw placeholder while the preview shows it filled with a sample
        // name.
        EXPECT_TRUE(d->reView->toPlainText().contains(QStringLiteral("Max Mustermann")));
        d->re->setPlainText(QStringLiteral("Guten Tag %TFromName%"));
        d->setModified(true);
        d->reject(); // saved on "Ja"
    });
    page.aEditExecute();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.first().startsWith(QStringLiteral("Diese Datei ist eine Standardvorlgae und schreibgeschützt.")));
    bool ok = false;
    EXPECT_EQ(ReadTemplateText(folder + QStringLiteral("Standard.txt"), &ok), QStringLiteral("Guten Tag %TFromName%"));
    // The new text was written although the file was read-only, so the save has to put the
    // protection back: the owner's write bit must be off again.
    EXPECT_FALSE(QFile::permissions(folder + QStringLiteral("Standard.txt")) & QFile::WriteOwner);
    EXPECT_TRUE(page.grab().save(TestShots::path(QStringLiteral("tolvar-templates-page.png"))));

    page.lvTemplates->setCurrentRow(0);
    answer = mrYes;
    page.aDeleteExecute();
    EXPECT_FALSE(QFile::exists(folder + renamed + QStringLiteral(".txt")));
    EXPECT_EQ(page.lvTemplates->count(), 1);
    // Makes the file writable again, because some platforms refuse to delete a read-only file when
    // the folder is cleared away.
    QFile::setPermissions(folder + QStringLiteral("Standard.txt"), QFile::ReadOwner | QFile::WriteOwner);
}

// The signature dialog opens a signature file whose HTML names a file of the disk: that file is not
// taken into the dialog, and saving the signature again does not embed it.
TEST_F(EditorSettingsPages, SignatureDialogDropsFilesOfTheDiskNamedInTheSignature)
{
    QTemporaryDir secrets;
    const QString secret = secrets.filePath(QStringLiteral("konto.png"));
    QFile s(secret);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // A plain marker instead of picture data: it can be searched for in the saved file, and the
    // test does not need the picture to be displayed.
    s.write("GEHEIM-4711");
    s.close();
    QFile sig(SignatureFile(QStringLiteral("Privat")));
    ASSERT_TRUE(sig.open(QIODevice::WriteOnly));
    // Insert 0 and Separator 1 are the values the dialog must show as "manual" chosen and the
    // separator box ticked. The empty line ends the headers, and the HTML follows.
    sig.write("XTolvar_Signature_Insert: 0\r\nXTolvar_Signature_Separator: 1\r\nMIME-Version: 1.0\r\n"
              "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>Gruss Anna</p><img src=\""
              + QUrl::fromLocalFile(secret).toEncoded() + "\"></body></html>\r\n");
    sig.close();
    QString shown;
    whenModal<TfmXEDialogSignatureAdd>([&shown](TfmXEDialogSignatureAdd *d) {
        EXPECT_TRUE(d->EWBSignature->waitForLoad(scaledMs(30000)));
        EXPECT_TRUE(d->cbSignaturSeparator->isChecked());
        EXPECT_TRUE(d->rbManual->isChecked());
        // The whole document is taken, not just the body's text, because a file name would sit in
        // an attribute.
        shown = scriptResult(d->EWBSignature, QStringLiteral("document.documentElement.outerHTML")).toString();
        d->btnOk->click();
    });
    ASSERT_TRUE(EditSignature(QStringLiteral("Privat"), nullptr));
    // Shows that the signature really was loaded; without this an empty page would pass the next
    // check too.
    EXPECT_TRUE(shown.contains(QStringLiteral("Gruss Anna")));
    EXPECT_FALSE(shown.contains(QStringLiteral("konto.png")));
    QFile saved(SignatureFile(QStringLiteral("Privat")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains("Gruss Anna"));
    EXPECT_FALSE(bytes.contains("GEHEIM-4711"));
    // An embedded file would normally be stored as base64, where the plain marker cannot be found.
    // The file consists of exactly these 11 bytes, so its encoding would begin with the same 16
    // characters.
    EXPECT_FALSE(bytes.contains(QByteArray("GEHEIM-4711").toBase64()));
    EXPECT_FALSE(bytes.contains("konto.png"));
}

// "Signatur bearbeiten" keeps its size and place in FormSize9.ini of the mail folder, however it is
// closed, and opens with them the next time.
TEST_F(EditorSettingsPages, SignatureDialogKeepsItsSizeInFormSize9)
{
    whenModal<TfmXEDialogSignatureAdd>([](TfmXEDialogSignatureAdd *d) {
        d->resize(720, 520);
        d->move(40, 30);
        // Cancel makes EditSignature return false, yet size and place must be stored all the same.
        d->btnCancel->click();
    });
    EXPECT_FALSE(EditSignature(QStringLiteral("Privat"), nullptr));
    const QString ini = GetMailRootFolder() + QStringLiteral("FormSize9.ini");
    // Read back by an outside ini reader.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
                                                   "s=c['fmXEDialogSignatureAdd']\nprint(s['Left'], s['Top'], s['Width'], s['Height'])"),
              ini});
    ASSERT_TRUE(finishProcess(py, QStringLiteral("the Python ini reader"), 20000));
    // Left and top come from move(40, 30), width and height from resize(720, 520).
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("40 30 720 520"))
        << py.readAllStandardError().constData();

    QSize shown;
    QPoint place;
    whenModal<TfmXEDialogSignatureAdd>([&](TfmXEDialogSignatureAdd *d) {
        // Read before the resize below, so these are the values the dialog opened with.
        shown = d->size();
        place = d->pos();
        d->resize(680, 500);
        EXPECT_TRUE(d->EWBSignature->waitForLoad(scaledMs(30000)));
        // This time closed with OK, after a change to 680 x 500: the width of 680 read at the end
        // shows that this way of closing stores the size as well.
        d->btnOk->click();
    });
    EXPECT_TRUE(EditSignature(QStringLiteral("Privat"), nullptr));
    EXPECT_EQ(shown, QSize(720, 520));
    EXPECT_EQ(place, QPoint(40, 30));
    EXPECT_TRUE(Platform::IniFile(ini).readInteger(QStringLiteral("fmXEDialogSignatureAdd"), QStringLiteral("Width")) == 680);
}


// The signature dialog: the style buttons show the state of the selection, "Absatzwechsel" and
// "Zeilenvorschub" make a paragraph and a line break, and a new message's colour is the text's colour.
TEST_F(EditorSettingsPages, SignatureDialogShowsStylesBreaksAndTheNewMailColour)
{
    // States is global, so the old colour is put back after the dialog to keep it out of other
    // tests.
    const int savedColour = States.FontColorNew;
    States.FontColorNew = 0x0000ff; // red, as Windows keeps colours
    QString html;
    // The two bold flags start with the values that fail, so a callback that never ran cannot
    // pass. typed starts true and is cleared by the first text that does not arrive.
    bool boldShown = false, boldAfter = true, typed = true;
    whenModal<TfmXEDialogSignatureAdd>([&](TfmXEDialogSignatureAdd *d) {
        EXPECT_TRUE(d->EWBSignature->waitForLoad(scaledMs(30000)));
        QAction *bold = d->findChild<QAction *>(QStringLiteral("cBold"));
        QAction *paragraph = d->findChild<QAction *>(QStringLiteral("cParagraph"));
        QAction *lineBreak = d->findChild<QAction *>(QStringLiteral("cLineBreak"));
        EXPECT_TRUE(bold && paragraph && lineBreak);
        // An ASSERT here would leave only the callback and keep the modal dialog open, so it is
        // closed by hand before returning.
        if (!bold || !paragraph || !lineBreak) {
            d->btnCancel->click();
            return;
        }
        const auto body = [d] { return scriptResult(d->EWBSignature, QStringLiteral("document.body.innerHTML")).toString(); };
        // The page is ready for typing once the colour's run is in it.
        EXPECT_TRUE(waitScaled([&] { return body().contains(QStringLiteral("<font")); }, 10000)) << body().toStdString();
        const auto type = [&](const QString &text) {
            // Triggering an action may move the focus, so the target is looked up for each text.
            // Without a focus widget the keys go to the view's focus proxy, the widget that takes
            // its input.
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : d->EWBSignature->focusProxy();
            QTest::keyClicks(target, text);
            // Waits until the page holds the text, otherwise the next paragraph, break or style
            // action could overtake the keys. After one failure the later waits are skipped.
            typed = typed && waitScaled([&] { return body().contains(text); }, 10000);
        };
        d->activateWindow();
        d->EWBSignature->setFocus();
        // Asks the page itself, since it can learn of the focus later than the widget does.
        EXPECT_TRUE(waitScaled([&] { return scriptResult(d->EWBSignature, QStringLiteral("document.hasFocus()")).toBool(); }, 10000))
            << "the text never had the focus";
        // The first words as the page takes text at the caret; then keys, after each action.
        scriptResult(d->EWBSignature, QStringLiteral("document.execCommand('insertText', false, 'Eins')"));
        paragraph->trigger();
        type(QStringLiteral("Zwei"));
        lineBreak->trigger();
        type(QStringLiteral("Drei"));
        // The style button shows the state at the selection, on and off.
        EXPECT_TRUE(bold->isCheckable());
        bold->trigger();
        boldShown = waitScaled([&] { return bold->isChecked(); }, 5000);
        bold->trigger();
        // Negated on purpose: the flag stays true only if the button is still checked after the
        // wait.
        boldAfter = !waitScaled([&] { return !bold->isChecked(); }, 5000);
        // Taken before Cancel, while the dialog and its page still exist.
        html = body();
        d->btnCancel->click();
    });
    EditSignature(QStringLiteral("Privat"), nullptr);
    States.FontColorNew = savedColour;
    EXPECT_TRUE(typed) << html.toStdString();
    EXPECT_TRUE(boldShown) << "Fett shows no state";
    EXPECT_FALSE(boldAfter);
    // Either p or div may open the new paragraph, but "Zwei" and "Drei" must be parted by a bare
    // br and nothing else.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Eins.*<(p|div)[^>]*>.*Zwei<br>Drei")).match(html).hasMatch())
        << "no new paragraph or line break: " << html.toStdString();
    // The colour is stored with red in the lowest byte, so 0x0000ff has to become #ff0000 in HTML.
    // No other tag may stand between the font tag and "Eins".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("<font color=\"#ff0000\">[^<]*Eins")).match(html).hasMatch())
        << html.toStdString();
}

// "Hilfe" of the template page and of the text-block page opens each page's topic of the online help.
TEST_F(EditorSettingsPages, HelpOfTheTemplateAndTextBlockPages)
{
    QTemporaryDir program;
    QDir().mkpath(program.filePath(QStringLiteral("help")));
    QFile help(program.filePath(QStringLiteral("help/help9.ini")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    // Maps a page's help number to its topic: 4050 belongs to the template page and 4040 to the
    // text-block page, in the order the loop visits them.
    help.write("[HelpContext]\r\n4050=vorlagen.htm\r\n4040=textbausteine.htm\r\n");
    help.close();
    SetProgramFolder(program.path() + QLatin1Char('/'));
    FakeBrowser opened; // takes the address the system's browser would get
    TfmXESettingsTemplates templates;
    TfmXESettingsFreeText blocks;
    QStringList addresses;
    for (QDialog *page : {static_cast<QDialog *>(&templates), static_cast<QDialog *>(&blocks)}) {
        page->show();
        QAction *a = page->findChild<QAction *>(QStringLiteral("aHelp"));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text(), QStringLiteral("Hilfe"));
        // On the page's tool bar, where the user finds it.
        auto *bar = page->findChild<QToolBar *>();
        // widgetForAction gives null if the action is not on this bar. Clicking the button it
        // returns tests the way a user takes, which trigger() would bypass.
        ASSERT_TRUE(bar && bar->widgetForAction(a));
        QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
        // The count so far is the index of the address expected next: 0 on the first pass, 1 on
        // the second. value() yields an empty string if no address was opened, so the comparison
        // at the end fails instead of the access.
        addresses << opened.urls.value(addresses.size());
        page->hide();
    }
    // The program folder is a global setting and must not keep pointing at the temporary folder,
    // which is deleted when the test ends.
    SetProgramFolder(QString());
    EXPECT_EQ(addresses, (QStringList{QStringLiteral("https://www.tolvar.de/hilfe/vorlagen.htm"),
                                      QStringLiteral("https://www.tolvar.de/hilfe/textbausteine.htm")}));
}
