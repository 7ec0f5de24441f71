// The editor's small and settings dialogs, driven offscreen: links, password, template editor and its
// placeholders, spelling options, text blocks.
#include "message/write/EditorDialogs.h"
#include "message/write/SettingsDialogs.h"
#include "message/write/TfmXEDialogWriteBackGround.h"

#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/SpellCheck.h"
#include "message/compose/Templates.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QClipboard>
#include <QLabel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QApplication>
#include <QHeaderView>

namespace {

// An unreadable or missing file gives an empty array, the same as an empty file, so callers
// compare the bytes with content they know to be there.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(EditorDialogs, HyperlinkTagsRefuseScriptAndDataTargets)
{
    // Each row holds the address, the shown name and the expected tag. An empty name lets the
    // address stand as the link text, and an empty tag means refusal. The script rows cover mixed
    // case, a leading space and a tab inside the scheme. The row starting with a quotation mark is
    // accepted, but its quotes become &quot;, so they cannot end the href attribute and begin a
    // new one.
    const struct { const char *address, *name, *tag; } cases[] = {
        {"https://example.org/a?b=1&c=2", "", "<a href=\"https://example.org/a?b=1&amp;c=2\">https://example.org/a?b=1&amp;c=2</a>"},
        {"mailto:bob@example.org", "Bob <b>", "<a href=\"mailto:bob@example.org\">Bob &lt;b&gt;</a>"},
        {"javascript:alert(1)", "x", ""},
        {" JavaScript:alert(1)", "x", ""},
        {"java\tscript:alert(1)", "x", ""},
        {"data:text/html,<script>alert(1)</script>", "x", ""},
        {"vbscript:msgbox", "x", ""},
        {"\" onmouseover=\"alert(1)", "x", "<a href=\"&quot; onmouseover=&quot;alert(1)\">x</a>"},
        {"", "x", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildHyperlinkTag(QString::fromUtf8(c.address), QString::fromUtf8(c.name)), QString::fromUtf8(c.tag)) << c.address;

    TfmInsertHyperlink d;
    EXPECT_EQ(d.eLink->text(), QStringLiteral("http://"));
    d.eLink->setText(QStringLiteral("http://example.org"));
    // The scheme list writes a fresh prefix into eLink, so a scheme must be chosen before the
    // address is typed; the address set above is lost.
    d.cbTyp->setCurrentIndex(1); // "mailto:" replaces what was typed
    EXPECT_EQ(d.eLink->text(), QStringLiteral("mailto:"));
    // A width of 100 leaves both size attributes out. Any quotation mark in the alternative text
    // is escaped, as it stands inside an attribute.
    EXPECT_EQ(BuildImageTag(QStringLiteral("a\"b"), QStringLiteral("file:///x.png"), 100), QStringLiteral("<img alt=\"a&quot;b\" src=\"file:///x.png\">"));
    EXPECT_EQ(BuildImageTag(QStringLiteral("a"), QStringLiteral("file:///x.png"), 30),
              QStringLiteral("<img alt=\"a\" src=\"file:///x.png\" width=\"30%\" height=\"auto\">"));
}

TEST(EditorDialogs, PasswordDialogNeedsOneToFiftySixCharacters)
{
    TfmXEDialogPassWordSynchron d;
    // The dialog has to be on screen first: whether it is still visible after accept() is what
    // tells a refusal from a close.
    d.show();
    d.accept(); // "Ok" with nothing typed
    EXPECT_TRUE(d.isVisible());
    // Typed as key events, so the field's length limit applies: of the 60 characters the first 56
    // stay and the last four are dropped.
    QTest::keyClicks(d.editPasswort, QString(60, QLatin1Char('x')));
    EXPECT_EQ(d.editPasswort->text().size(), 56);
    EXPECT_EQ(d.editPasswort->echoMode(), QLineEdit::Password);
    d.showPlain->setChecked(true);
    EXPECT_EQ(d.editPasswort->echoMode(), QLineEdit::Normal);
    // With 56 characters, the longest text the field takes, the same accept() that was refused on
    // the empty field now closes the dialog.
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(EditorDialogs, ReadReceiptQuestionCancelGivesMinusOne)
{
    TfmXEDialogAnswerAsk d(QStringLiteral("eva@example.org"));
    EXPECT_TRUE(d.label->text().contains(QStringLiteral("Der Absender eva@example.org möchte")));
    // The choice is made before cancelling, so the -1 below shows that reject() overrules a button
    // that is already checked.
    d.rgAsk->button(2)->setChecked(true);
    d.reject();
    EXPECT_EQ(d.choice(), -1);
    TfmXEDialogAnswerAsk ok(QStringLiteral("eva@example.org"));
    // On acceptance choice() is the id of the checked button in rgAsk.
    ok.rgAsk->button(1)->setChecked(true);
    ok.accept();
    EXPECT_EQ(ok.choice(), 1);
}

// The small dialogs take the program's style, as its other windows do: with "Textgröße" "Grösser" their
// font is the larger one.
TEST(EditorDialogs, SmallDialogsTakeTheProgramsStyle)
{
    // States is shared by the whole program, so the old size is kept and put back at the end. The
    // new size is set before any dialog is built, and the dialogs below are compared with a plain
    // QDialog run through StyleForm.
    const int saved = States.DefaultFontSize;
    States.DefaultFontSize = 3;
    QDialog styled;
    StyleForm(&styled);
    // If both fonts were equal, the comparisons below would pass for an unstyled dialog too.
    ASSERT_NE(styled.font(), QApplication::font()) << "the larger text must differ from the plain font";
    TfmInsertHyperlink link;
    TfmXEDialogHTMLCode code;
    TfmXEDialogPassWordSynchron password;
    TfmXEDialogAnswerAsk receipt(QStringLiteral("eva@example.org"));
    TfmXEDialogWriteBackGround background;
    for (QDialog *d : std::initializer_list<QDialog *>{&link, &code, &password, &receipt, &background}) {
        EXPECT_EQ(d->font(), styled.font()) << d->objectName().toStdString();
        // A button is checked as well, since a font set on the dialog alone would not prove that
        // its controls follow. Only the size is compared here.
        if (auto *button = d->findChild<QPushButton *>()) {
            EXPECT_EQ(button->font().pointSizeF(), styled.font().pointSizeF()) << d->objectName().toStdString();
        }
    }
    // The picture dialog, made when a picture is chosen.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bild.png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(file));
    QFont pictureFont;
    // InsertImageDialog blocks in its own event loop, so the check is queued beforehand and runs
    // inside that loop. It reads the font while the dialog is alive, then rejects it, which lets
    // the call below return.
    QTimer::singleShot(0, [&] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        pictureFont = d->font();
        static_cast<QDialog *>(d)->reject();
    });
    InsertImageDialog(nullptr, file);
    EXPECT_EQ(pictureFont, styled.font());
    States.DefaultFontSize = saved;
}

// Gives each test its own folder with a small ini file: one entry under DEFAULT and two under
// CUSTOM. The folder and the file go away with the fixture.
class TemplateDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath(QStringLiteral("NkTemplate.ini"));
        // In the literal below, fc and df are "ü" and "ß" as single bytes. It is split after \xdf
        // because a hex escape takes every hex digit that follows and would swallow the "e". The
        // file is closed when f goes out of scope, before a test reads it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The ini file is in the 8-bit code page.
        f.write("[DEFAULT]\r\nBETREFF=Betreff der Nachricht\r\n[CUSTOM]\r\nGRUSS=Viele Gr\xfc\xdf" "e\r\nFIRMA=Beispiel GmbH\r\n");
    }
    // The hooks set in tests capture local variables by reference, so none may outlive its test.
    void TearDown() override { NkDlg::setTestHook({}); }
    QTemporaryDir dir;
    QString ini;
};

TEST_F(TemplateDialogs, EditorMarksPlaceholdersPreviewsAndAsksOnClose)
{
    TPatterns patterns(ini, "From: a@example.org\r\nSubject: Hallo\r\n\r\n");
    TfmXEDialogTemplateAdd d(patterns);
    ASSERT_GE(d.lvTemplate->topLevelItemCount(), 3);
    d.setText(QStringLiteral("Text %GRUSS% und %UNBEKANNT%"));
    d.show();
    // "%GRUSS%" red, "%UNBEKANNT%" black and unchanged in the preview.
    auto colourAt = [&](int pos) {
        QTextCursor c(d.re->document());
        c.setPosition(pos + 1);
        return c.charFormat().foreground().color();
    };
    EXPECT_EQ(colourAt(5), QColor(Qt::red));
    EXPECT_NE(colourAt(16), QColor(Qt::red));
    // Text typed right behind a variable is not red.
    {
        // "%GRUSS%" fills positions 5 to 11, so the cursor at 12 is just behind it. Typed text
        // would normally inherit the format to its left, which is red here. Afterwards "x" is at
        // 12, "y" at 13 and the closing "%" still at 11.
        QTextCursor behind(d.re->document());
        behind.setPosition(12); // after "%GRUSS%"
        d.re->setTextCursor(behind);
        QTest::keyClicks(d.re, QStringLiteral("xy"));
        ASSERT_EQ(d.text(), QStringLiteral("Text %GRUSS%xy und %UNBEKANNT%"));
        EXPECT_NE(colourAt(12), QColor(Qt::red));
        EXPECT_NE(colourAt(13), QColor(Qt::red));
        EXPECT_EQ(colourAt(11), QColor(Qt::red)) << "the variable stays red";
        // Puts the text back to what the preview check further down expects.
        d.setText(QStringLiteral("Text %GRUSS% und %UNBEKANNT%"));
    }
    // Every variable and its name shown whole: the columns fit their texts and the list both columns.
    QApplication::processEvents();
    for (int i = 0; i < d.lvTemplate->topLevelItemCount(); ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_LE(d.lvTemplate->fontMetrics().horizontalAdvance(d.lvTemplate->topLevelItem(i)->text(c)),
                      d.lvTemplate->columnWidth(c))
                << d.lvTemplate->topLevelItem(i)->text(c).toStdString();
    EXPECT_LE(d.lvTemplate->header()->length(), d.lvTemplate->viewport()->width()) << "the names beyond the list's edge";
    // Turning to the second page shows the text with its placeholders filled in: "%GRUSS%" becomes
    // its value from CUSTOM, while a name without an entry stays as typed.
    d.pages->setCurrentIndex(1);
    EXPECT_EQ(d.reView->toPlainText(), QStringLiteral("Text Viele Grüße und %UNBEKANNT%"));
    // Inserting a variable works on the edit page only, with a variable chosen.
    auto *insert = d.findChild<QPushButton *>(QStringLiteral("btnInsertVariable"));
    ASSERT_NE(insert, nullptr);
    EXPECT_FALSE(insert->isEnabled()) << "no variable chosen; preview page";
    d.pages->setCurrentIndex(0);
    EXPECT_FALSE(insert->isEnabled()) << "no variable chosen";
    // The item is looked up by the name in its second column, so the test does not depend on the
    // order of the list.
    QTreeWidgetItem *firma = nullptr;
    for (int i = 0; i < d.lvTemplate->topLevelItemCount(); ++i)
        if (d.lvTemplate->topLevelItem(i)->text(1) == QLatin1String("FIRMA"))
            firma = d.lvTemplate->topLevelItem(i);
    ASSERT_NE(firma, nullptr);
    // An item view receives its mouse events on the viewport, and visualItemRect() is in viewport
    // coordinates. A real click is used so that the selection and the button's state follow as
    // they do for a user.
    QTest::mouseClick(d.lvTemplate->viewport(), Qt::LeftButton, {}, d.lvTemplate->visualItemRect(firma).center());
    EXPECT_EQ(d.lvTemplate->currentItem(), firma);
    EXPECT_TRUE(insert->isEnabled());
    d.pages->setCurrentIndex(1);
    EXPECT_FALSE(insert->isEnabled()) << "preview page";
    d.pages->setCurrentIndex(0);
    // The variable goes in at the caret, so the caret is moved to the end for the endsWith check.
    d.re->moveCursor(QTextCursor::End);
    QTest::mouseClick(insert, Qt::LeftButton);
    EXPECT_TRUE(d.text().endsWith(QStringLiteral("%FIRMA%")));
    // The column counts from 1 and is padded to three places. The text has 28 characters and
    // "%FIRMA%" adds 7, so with the caret at the end the column is 36 and the length 35.
    EXPECT_EQ(d.statusText(), QStringLiteral("Z 1   S %1 -%2").arg(d.text().size() + 1, -3).arg(d.text().size()));
    EXPECT_TRUE(d.isModified());

    int answer = mrCancel;
    // The hook answers in place of a message box. It holds answer by reference, so changing the
    // variable later changes the reply without setting a new hook.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        EXPECT_EQ(q.text, QStringLiteral("Wollen Sie die Änderungen speichern?"));
        return DialogAnswer{answer, false, {}};
    });
    d.reject();
    EXPECT_TRUE(d.isVisible()); // Cancel: still open with its text
    EXPECT_TRUE(d.text().contains(QStringLiteral("%FIRMA%")));
    answer = mrYes;
    d.reject();
    EXPECT_EQ(d.result(), QDialog::Accepted); // Yes: the caller saves
}

TEST_F(TemplateDialogs, TemplateTextReplacesTheOldFileOnlyWhenWritten)
{
    const QString file = dir.filePath(QStringLiteral("Antwort.txt"));
    ASSERT_TRUE(SaveTemplateText(file, QStringLiteral("alt")));
    // The second save goes over an existing file. Reading the bytes back as UTF-8 checks both the
    // replacement and the encoding.
    ASSERT_TRUE(SaveTemplateText(file, QStringLiteral("neu äö")));
    EXPECT_EQ(QString::fromUtf8(readAll(file)), QStringLiteral("neu äö"));
    // A target that cannot be written leaves the old file whole.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    const bool written = SaveTemplateText(file, QStringLiteral("kaputt"), &error);
    // Restored at once, before any check, so that the temporary folder can be cleaned up.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!written) { // (root may write anyway)
        EXPECT_EQ(QString::fromUtf8(readAll(file)), QStringLiteral("neu äö"));
    }
}

TEST_F(TemplateDialogs, PlaceholderDialogRewritesCustomOnlyOnOk)
{
    const QByteArray before = readAll(ini);
    // The callback stands in for the user: it edits the open dialog, and its return value decides
    // between Cancel (false) and Ok (true). After Cancel the file must be the same byte for byte.
    EXPECT_FALSE(RunTemplateKeysDialog(nullptr, ini, [](TfmXEDialogTemplateKeys &d) {
        d.VLECustom->item(0, 1)->setText(QStringLiteral("geändert"));
        return false;
    }));
    EXPECT_EQ(readAll(ini), before);
    EXPECT_TRUE(RunTemplateKeysDialog(nullptr, ini, [](TfmXEDialogTemplateKeys &d) {
        EXPECT_EQ(d.VLEConst->rowCount(), 1);
        EXPECT_FALSE(d.VLEConst->isEnabled());
        EXPECT_EQ(d.VLECustom->rowCount(), 2);
        // A row without a key is left out on saving, so clearing the key is how an entry is
        // deleted.
        d.VLECustom->item(1, 0)->setText(QString()); // FIRMA's key cleared
        const int row = d.VLECustom->rowCount();
        d.VLECustom->insertRow(row);
        // insertRow() creates cells without items, so both must be set before the row has a key
        // and a value.
        d.VLECustom->setItem(row, 0, new QTableWidgetItem(QStringLiteral("ORT")));
        d.VLECustom->setItem(row, 1, new QTableWidgetItem(QStringLiteral("Köln")));
        return true;
    }));
    // A new IniFile reads what really reached the disk. FIRMA is gone, ORT follows GRUSS, and
    // DEFAULT, whose table is disabled, is unchanged.
    Platform::IniFile back(ini);
    EXPECT_EQ(back.readSectionValues(QStringLiteral("CUSTOM")),
              (QStringList{QStringLiteral("GRUSS=Viele Grüße"), QStringLiteral("ORT=Köln")}));
    EXPECT_EQ(back.readSectionValues(QStringLiteral("DEFAULT")), QStringList{QStringLiteral("BETREFF=Betreff der Nachricht")});
}

// The placeholder dialog's Copy, Cut, Paste and Undo on the cells of the own placeholders.
TEST_F(TemplateDialogs, PlaceholderDialogCopiesCutsPastesAndUndoes)
{
    EXPECT_FALSE(RunTemplateKeysDialog(nullptr, ini, [](TfmXEDialogTemplateKeys &d) {
        // A missing button is reported by name and then skipped, so the remaining steps still run.
        const auto click = [&d](const char *name) {
            auto *b = d.findChild<QPushButton *>(QLatin1String(name));
            EXPECT_NE(b, nullptr) << name;
            if (b)
                b->click();
        };
        d.VLECustom->setCurrentCell(0, 1); // "Viele Grüße"
        click("btnCopy");
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Viele Grüße"));
        // Row 1 holds FIRMA's value. Paste replaces the whole cell text, and one Undo takes that
        // away again.
        d.VLECustom->setCurrentCell(1, 1);
        click("btnPaste");
        EXPECT_EQ(d.VLECustom->item(1, 1)->text(), QStringLiteral("Viele Grüße"));
        click("btnUndo");
        EXPECT_NE(d.VLECustom->item(1, 1)->text(), QStringLiteral("Viele Grüße"));
        d.VLECustom->setCurrentCell(0, 1);
        // Cut empties the cell and Undo brings the full text back, so each button works on the
        // current cell as a whole.
        click("btnCut");
        EXPECT_EQ(d.VLECustom->item(0, 1)->text(), QString());
        click("btnUndo");
        EXPECT_EQ(d.VLECustom->item(0, 1)->text(), QStringLiteral("Viele Grüße"));
        return false;
    }));
    TPatterns patterns(ini, QByteArray());
    TfmXEDialogTemplateAdd editor(patterns);
    EXPECT_NE(editor.findChild<QPushButton *>(QStringLiteral("btnContents")), nullptr) << "\"Inhalt\"";
}

TEST(EditorDialogs, SpellingOptionsFromAnEmptySectionAndBeyondTheList)
{
    QTemporaryDir dir;
    Platform::IniFile ini(dir.filePath(QStringLiteral("Options9.ini")));
    // States is reset so that values left by another test cannot pass for the defaults of an empty
    // section.
    States = TStates{};
    TfmXEDialogHunSpellOptions d;
    d.LoadSpellOptions(ini);
    EXPECT_EQ(d.CBDictionary->currentIndex(), 0); // German interface: "de_de_frami"
    EXPECT_EQ(d.CBDictionary->count(), 23);
    EXPECT_TRUE(d.IgnoreCaps->isChecked());
    EXPECT_TRUE(d.IgnoreNumbers->isChecked());
    EXPECT_TRUE(d.CustomDic->isChecked());
    EXPECT_FALSE(d.Automatic->isChecked());
    // The list has 23 entries, so index 30 points past its end. Loading then selects nothing
    // rather than the nearest or first entry.
    ini.writeInteger(QStringLiteral("HUNSPELL"), QStringLiteral("SelectedIndex"), 30);
    d.LoadSpellOptions(ini);
    EXPECT_EQ(d.CBDictionary->currentIndex(), -1);
    d.CBDictionary->setCurrentIndex(5);
    d.Automatic->setChecked(true);
    // Saving writes to the ini file and also updates States, so both are checked: the index
    // through a second IniFile, Automatic through the global.
    d.SaveSpellOptions(ini);
    Platform::IniFile back(dir.filePath(QStringLiteral("Options9.ini")));
    EXPECT_EQ(back.readInteger(QStringLiteral("HUNSPELL"), QStringLiteral("SelectedIndex"), -1), 5);
    EXPECT_TRUE(States.Automatic);
}

// Opened while the editor shows the busy cursor, the dialog shows the normal one; the opener's own
// restore still ends the busy cursor.
TEST(EditorDialogs, SpellingOptionsShowTheNormalCursor)
{
    QTemporaryDir dir;
    Platform::IniFile ini(dir.filePath(QStringLiteral("Options9.ini")));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stays -1 if the dialog never appears, which then fails the comparison with the arrow shape
    // below.
    int shown = -1;
    QTimer poll;
    // The timer repeats because the dialog may not be visible at the first tick. Once it is, the
    // cursor is recorded and reject() ends the modal loop. No override cursor at all counts as the
    // arrow.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TfmXEDialogHunSpellOptions *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        shown = QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : int(Qt::ArrowCursor);
        d->reject();
    });
    poll.start(10);
    EXPECT_FALSE(RunSpellOptionsDialog(nullptr, ini));
    poll.stop();
    EXPECT_EQ(shown, int(Qt::ArrowCursor));
    // One restore matches the one set above. If the dialog had left an extra cursor on the stack
    // or taken one off for good, the two would no longer balance.
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// "Text einfügen" starts in "Path Insert Text" and keeps the folder it took the file from; a web address
// in the text is found under the pointer.
TEST(EditorDialogs, TextBlockDialogKeepsItsFolderAndFindsLinks)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("Texte")));
    const QString file = dir.filePath(QStringLiteral("Texte/gruss.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Mit freundlichen Gr\xc3\xbc\xc3\x9f" "en");
    }
    Platform::IniFile options(dir.filePath(QStringLiteral("Options9.ini")));
    // OptionsIni will point to a local object, so the old pointer and user have to be back before
    // this test ends. The user's name is the ini section in which the folder is stored.
    Platform::IniFile *savedOptions = OptionsIni;
    const QString savedUser = CurrentUser;
    OptionsIni = &options;
    CurrentUser = QStringLiteral("Anna");
    States.PathInsertText = dir.path();
    QString startedIn;
    // For a file question the text is the starting folder, which is kept for the check further
    // down; the reply names the file as chosen.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        startedIn = q.text;
        return DialogAnswer{mrOk, false, file};
    });
    TfmXEDialogFreeTextAdd d;
    d.show();
    d.activateWindow();
    // A widget has the focus only in an active window, so the focus checks below mean nothing
    // until this has happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto *insert = d.findChild<QPushButton *>(QStringLiteral("btnInsertText"));
    // Offered while the text is the active control: the file goes in at its caret.
    d.eBezeichnung->setFocus();
    EXPECT_FALSE(insert->isEnabled());
    QTest::mouseClick(d.reFreeText->viewport(), Qt::LeftButton);
    ASSERT_TRUE(d.reFreeText->hasFocus());
    EXPECT_TRUE(insert->isEnabled());
    // The click must not move the focus to the button, since the button is enabled only while the
    // text has it.
    QTest::mouseClick(insert, Qt::LeftButton);
    EXPECT_TRUE(d.reFreeText->hasFocus()) << "the text stays the active control";
    d.eBezeichnung->setFocus();
    EXPECT_FALSE(insert->isEnabled());
    NkDlg::setTestHook({});
    EXPECT_EQ(QDir::cleanPath(startedIn), QDir::cleanPath(dir.path()));
    EXPECT_EQ(d.reFreeText->toPlainText(), QStringLiteral("Mit freundlichen Grüßen"));
    // The stored folder is that of the chosen file, "Texte", not the parent in which the dialog
    // started. It is updated in States and in the ini file.
    EXPECT_EQ(States.PathInsertText, dir.filePath(QStringLiteral("Texte")));
    EXPECT_EQ(Platform::IniFile(dir.filePath(QStringLiteral("Options9.ini"))).readString(QStringLiteral("Anna"), QStringLiteral("Path Insert Text")),
              dir.filePath(QStringLiteral("Texte")));
    OptionsIni = savedOptions;
    CurrentUser = savedUser;

    // A file too large to insert, or one that cannot be read, is named in a message; the text stays.
    const QString huge = dir.filePath(QStringLiteral("Texte/riesig.txt"));
    const QString locked = dir.filePath(QStringLiteral("Texte/gesperrt.txt"));
    {
        QFile big(huge), closed(locked);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(17 * 1024 * 1024)); // sparse
        ASSERT_TRUE(closed.open(QIODevice::WriteOnly) && closed.write("x") == 1);
    }
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Tries the file itself rather than asking who is running, and the loop leaves out the locked
    // case if it opens.
    const bool readable = QFile(locked).open(QIODevice::ReadOnly); // root reads it all the same
    // The focus was last moved to the name field, so the text is clicked again to enable the
    // button.
    QTest::mouseClick(d.reFreeText->viewport(), Qt::LeftButton);
    ASSERT_TRUE(insert->isEnabled());
    for (const QString &chosen : {huge, locked}) {
        if (chosen == locked && readable)
            continue;
        QStringList told;
        // Both the file question and the error message come through this hook. Only the message is
        // collected, so exactly one entry means one message for each failed file.
        NkDlg::setTestHook([&](const DialogQuestion &q) {
            if (q.kind != DialogQuestion::Kind::OpenFile)
                told << q.text;
            return DialogAnswer{mrOk, false, chosen};
        });
        QTest::mouseClick(insert, Qt::LeftButton);
        NkDlg::setTestHook({});
        ASSERT_EQ(told.size(), 1) << chosen.toStdString();
        EXPECT_TRUE(told.first().contains(QDir::toNativeSeparators(chosen))) << told.first().toStdString();
        EXPECT_TRUE(told.first().contains(chosen == huge ? QStringLiteral("zu groß") : QStringLiteral("nicht gelesen")))
            << told.first().toStdString();
        EXPECT_EQ(d.reFreeText->toPlainText(), QStringLiteral("Mit freundlichen Grüßen"));
    }

    d.reFreeText->setPlainText(QStringLiteral("Siehe www.tolvar.de/faq, danke"));
    QTextCursor c(d.reFreeText->document());
    c.setPosition(10); // inside the address
    const QPoint inside = d.reFreeText->cursorRect(c).center();
    EXPECT_EQ(d.linkAt(inside), QStringLiteral("http://www.tolvar.de/faq"));
    c.setPosition(2);
    EXPECT_EQ(d.linkAt(d.reFreeText->cursorRect(c).center()), QString());
}

// "Bild einfügen": the picture is previewed, "Durchsuchen..." takes another one, "Hinzufügen" only with a
// picture named.
TEST(EditorDialogs, PictureDialogPreviewsBrowsesAndAddsOnlyWithAPicture)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("rot.png")), second = dir.filePath(QStringLiteral("blau.png"));
    // Each picture has a single colour, so the middle pixel of the preview tells which one is
    // shown, whatever size it is scaled to.
    for (const auto &[path, colour] : {std::pair{first, Qt::red}, std::pair{second, Qt::blue}}) {
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(path));
    }
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        return DialogAnswer{mrOk, false, q.kind == DialogQuestion::Kind::OpenFile ? second : QString()};
    });
    QColor before, after;
    bool addWithout = true;
    // Queued before the dialog opens, because InsertImageDialog returns only when it is closed.
    // The results are stored outside the lambda and checked after that return.
    QTimer::singleShot(0, [&] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        auto *preview = d->findChild<QLabel *>(QStringLiteral("Image1"));
        auto *image = d->findChild<QLineEdit *>(QStringLiteral("LEImage"));
        auto *add = d->findChild<QPushButton *>(QStringLiteral("btnOk"));
        ASSERT_TRUE(preview && image && add);
        before = preview->pixmap().toImage().pixelColor(preview->pixmap().width() / 2, preview->pixmap().height() / 2);
        // The hook answers the file question with the second picture. Browsing also fills the
        // alternative text with the bare file name.
        d->findChild<QPushButton *>(QStringLiteral("btnBrowse"))->click();
        EXPECT_EQ(image->text(), second);
        EXPECT_EQ(d->findChild<QLineEdit *>(QStringLiteral("LEAlt"))->text(), QStringLiteral("blau.png"));
        after = preview->pixmap().toImage().pixelColor(preview->pixmap().width() / 2, preview->pixmap().height() / 2);
        // The name is cleared only to read the button's state, then put back, as a disabled button
        // would ignore the click that closes the dialog.
        image->clear();
        addWithout = add->isEnabled();
        image->setText(second);
        add->click();
    });
    const QString tag = InsertImageDialog(nullptr, first);
    NkDlg::setTestHook({});
    EXPECT_EQ(before, QColor(Qt::red));
    EXPECT_EQ(after, QColor(Qt::blue));
    EXPECT_FALSE(addWithout);
    EXPECT_TRUE(tag.contains(QStringLiteral("blau.png"))) << tag.toStdString();
}

TEST(EditorDialogs, TextBlockDialogRefusesEmptyAndDropsAmpersands)
{
    QStringList warnings;
    // Every message is recorded and answered with Ok, so the list at the end shows which refusals
    // came and in what order.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        warnings << q.text;
        return DialogAnswer{mrOk, false, {}};
    });
    TfmXEDialogFreeTextAdd d;
    d.show();
    // The name is checked before the text: with both empty, only the missing name is reported. The
    // next try has a name and fails on the text, and the third passes without a message.
    d.accept();
    EXPECT_TRUE(d.isVisible());
    d.eBezeichnung->setText(QStringLiteral("Gruß & Dank"));
    d.accept();
    EXPECT_TRUE(d.isVisible());
    d.reFreeText->setPlainText(QStringLiteral("Danke!"));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Only the "&" is removed; the spaces on either side of it stay, which leaves two in a row.
    EXPECT_EQ(d.eBezeichnung->text(), QStringLiteral("Gruß  Dank"));
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Der Textbaustein muss eine Bezeichnung haben."),
                                     QStringLiteral("Kein Text im Baustein.")}));
    NkDlg::setTestHook({});
}
