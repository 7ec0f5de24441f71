/*
 * Exercises small widgets: a combo box with a history file, a rich text edit with links and
 * searching, a page control and a label showing letter pictures. Widgets are shown where clicks,
 * keys or geometry count. The history tests write through one box and load through a second on the
 * same path, so they cover the file as well as the list. A fake find dialog supplies the search
 * options and notes whether it was closed.
 */
#include "support/TestTime.h"
#include "core/MessageCipher.h"
#include "core/NkIniComboBox.h"
#include "core/PageControlEx.h"
#include "core/RichEditEx.h"
#include "core/ShowLetterImage.h"
#include "core/TextHtmlEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QStringList items(const QComboBox &box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out.append(box.itemText(i));
    return out;
}

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    // A file ending in a line break leaves an empty last piece after the split; dropping it makes
    // the list size equal the number of lines, and 0 for an empty file.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct FakeFindDialog : RichEditFindDialog {
    QString text;
    bool caseSensitive = false;
    bool whole = false;
    bool closed = false;
    QString findText() const override { return text; }
    bool matchCase() const override { return caseSensitive; }
    bool wholeWord() const override { return whole; }
    void closeDialog() override { closed = true; }
};

} // namespace

TEST(NkIniComboBox, HistoryKeepsOrderAndCountScrambled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.lst"));
    TNkIniComboBox box;
    box.setNkIniLocation(path);
    // The list starts with an empty entry and "a" twice. Adding "a" to the history has to leave it
    // once, in front, and drop the empty entry.
    box.addItems({QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("a")});
    box.setEditText(QStringLiteral("a"));
    box.AddTextToHistory();
    EXPECT_EQ(items(box), (QStringList{"a", "b"}));
    EXPECT_EQ(box.currentText(), QStringLiteral("a"));

    const QStringList stored = fileLines(path);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_NE(stored[0], QStringLiteral("a")); // not plain text
    EXPECT_EQ(textHtmlEnvironment().unscrambleText(stored[0]), QStringLiteral("a"));
    EXPECT_EQ(textHtmlEnvironment().unscrambleText(stored[1]), QStringLiteral("b"));

    // The newest first, at most NkIniMaxCount in the file; reloading gives the file's order.
    box.setNkIniMaxCount(3);
    // Starting from a, b: "c" gives c, a, b; "d" gives d, c, a, b; "b" moves up from the end and
    // gives b, d, c, a. The limit of 3 cuts only the file, so "a" stays in this box but is missing
    // in the next one.
    for (const char *entry : {"c", "d", "b"}) {
        box.setEditText(QString::fromLatin1(entry));
        box.AddTextToHistory();
    }
    EXPECT_EQ(items(box), (QStringList{"b", "d", "c", "a"}));
    TNkIniComboBox again;
    again.setNkIniLocation(path);
    EXPECT_EQ(items(again), (QStringList{"b", "d", "c"}));

    box.setEditText(QString());
    box.AddTextToHistory(); // an empty text changes nothing
    EXPECT_EQ(items(box).size(), 4);

    // A limit of 0 still saves successfully and leaves an empty file; the old entries must not
    // survive in it.
    box.setNkIniMaxCount(0);
    EXPECT_TRUE(box.SaveHistory(path));
    EXPECT_TRUE(fileLines(path).isEmpty());
    EXPECT_TRUE(QFile::exists(path));

    TNkIniComboBox off;
    // The order matters: the box is disabled first, so the location set afterwards is not taken.
    off.setNkIniEnbaled(false);
    off.setNkIniLocation(path);
    EXPECT_TRUE(off.NkIniLocation().isEmpty());
    EXPECT_EQ(off.Version(), QStringLiteral("1.0.0.0"));
}

TEST(NkIniComboBox, EveryEntryReadsBackWholeAndOlderFilesStillLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("History.lst"));
    // Covers a umlaut, characters outside Latin-1, escape characters and plain digits. The third
    // literal is split because "\x1b7" would be read as one longer hex escape.
    const QStringList entries = {QString::fromUtf8("Raum 73915 Süd"), QString::fromUtf8("東京 会議 🙂"),
                                 QString::fromUtf8("7\x1b" "7w\x1b"), QStringLiteral("73915")};
    {
        TNkIniComboBox box;
        box.setNkIniLocation(path);
        // Each added text goes to the front, so adding them from last to first leaves the file in
        // the order of the list.
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            box.setEditText(*it);
            box.AddTextToHistory();
        }
    }
    for (const QString &line : fileLines(path))
        EXPECT_FALSE(line.contains(QStringLiteral("Raum"))) << "still not plain text";
    TNkIniComboBox again;
    again.setNkIniLocation(path);
    EXPECT_EQ(items(again), entries);

    // A file of the older form: each line the ini-password form of the code page text.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Byte FC is "ü" in Latin-1. The loader has to accept this older form of line as well as the
    // one SaveHistory writes now.
    old.write(EncodeIniPassword(QString::fromLatin1("M\xfcnchen")).toUtf8() + "\r\n");
    old.close();
    TNkIniComboBox older;
    older.setNkIniLocation(path);
    EXPECT_EQ(items(older), QStringList{QString::fromUtf8("München")});
}

TEST(NkIniComboBox, TypeAheadCompletesFromHistory)
{
    // The result is an index, and the first match need not win: "max" at 1 is chosen before
    // "maxim" at 0. With case respected, "Ma" fits only "Maxim".
    EXPECT_EQ(TNkIniComboBox::findCompletion({"maxim", "max", "mAx2"}, QStringLiteral("MA"), false), 1);
    EXPECT_EQ(TNkIniComboBox::findCompletion({"Maxim", "max"}, QStringLiteral("Ma"), true), 0);
    // An entry of 999 characters is not offered although it matches; -1 means no completion.
    EXPECT_EQ(TNkIniComboBox::findCompletion({QString(999, QLatin1Char('m'))}, QStringLiteral("m"), false), -1);

    TNkIniComboBox box;
    box.show();
    box.addItems({QStringLiteral("maxim"), QStringLiteral("max")});
    box.setEditText(QString());
    // With no delay the text is completed during the key press. The added part is selected, so the
    // next key typed replaces it.
    box.setNkIniAutoFindDelay(0);
    QTest::keyClicks(&box, QStringLiteral("ma"));
    EXPECT_EQ(box.currentText(), QStringLiteral("max"));
    EXPECT_EQ(box.lineEdit()->selectedText(), QStringLiteral("x"));

    // With a delay the completion waits for the timer.
    box.setEditText(QString());
    box.setNkIniAutoFindDelay(30);
    QTest::keyClicks(&box, QStringLiteral("max"));
    EXPECT_EQ(box.currentText(), QStringLiteral("max"));
    // Pressed before the delay has run out, so the text must first read "maxi"; the timer then
    // adds the "m" and selects it.
    QTest::keyClick(&box, Qt::Key_I);
    EXPECT_EQ(box.currentText(), QStringLiteral("maxi"));
    EXPECT_TRUE(waitScaled([&] { return box.currentText() == QStringLiteral("maxim"); }, 5000,
                           QStringLiteral("the completion after the delay")));
    EXPECT_EQ(box.currentText(), QStringLiteral("maxim"));
    EXPECT_EQ(box.lineEdit()->selectedText(), QStringLiteral("m"));
}

TEST(RichEditEx, ClickOnLinkReportsTheWholeLink)
{
    TRichEditEx edit;
    edit.resize(600, 200);
    edit.show();
    const QString link = QStringLiteral("http://example.org/mail/abcdefghij123456"); // 40 characters
    ASSERT_EQ(link.size(), 40);
    edit.setPlainText(QStringLiteral("Siehe %1. Danke").arg(link));
    ASSERT_EQ(edit.links().size(), 1);
    // The full stop after the address must not count as part of the link, or the length would be
    // 41.
    EXPECT_EQ(edit.links().first().length, 40);

    QString clicked;
    edit.OnLinkClicked = [&](QObject *sender, const QString &text) {
        EXPECT_EQ(sender, &edit);
        clicked = text;
    };
    QTextCursor inside(edit.document());
    // "Siehe " takes 6 characters, so 6 + 20 falls in the middle of the link. The click point
    // comes from the cursor's rectangle, which keeps the test independent of font sizes.
    inside.setPosition(6 + 20);
    const QPoint at = edit.cursorRect(inside).center();
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicked, link);

    clicked.clear();
    inside.setPosition(1);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, edit.cursorRect(inside).center());
    EXPECT_TRUE(clicked.isEmpty());
    EXPECT_EQ(TRichEditEx::findLinks(QStringLiteral("www.x.de, mailto:a@b.de")).size(), 2);
}

TEST(RichEditEx, FindNextAndLoadFromStream)
{
    TRichEditEx edit;
    edit.setPlainText(QStringLiteral("Eins zwei eins Einsicht"));
    FakeFindDialog dialog;
    dialog.text = QStringLiteral("eins");
    dialog.whole = true;
    ASSERT_TRUE(RichEditFindNext(dialog, &edit));
    EXPECT_EQ(edit.textCursor().selectionStart(), 0);
    // The search goes on from the match at 0. "Eins " and "zwei " take 5 characters each, which
    // puts the lower-case word at 10. "Einsicht" fits neither the case nor the whole word, so the
    // third search finds nothing.
    dialog.caseSensitive = true;
    ASSERT_TRUE(RichEditFindNext(dialog, &edit));
    EXPECT_EQ(edit.textCursor().selectionStart(), 10);

    QString shown;
    // Queued before the search because the message box blocks inside RichEditFindNext. The timer
    // fires in the box's own event loop, reads the text and closes it; without this the test would
    // hang.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    EXPECT_FALSE(RichEditFindNext(dialog, &edit));
    EXPECT_EQ(shown, QStringLiteral("Suche beendet"));
    EXPECT_TRUE(dialog.closed);

    QByteArray bytes("xxGr\xfc\xdf" "e");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Reading starts at the stream's current position, so the two leading "xx" must not appear in
    // the result.
    buffer.seek(2);
    QTextCursor cursor(edit.document());
    // Positions 5 to 9 hold "zwei"; the loaded text replaces this selection and leaves the rest
    // alone.
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    RichEditLoadFromStream(&edit, &buffer);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Eins Gr\u00fc\u00dfe eins Einsicht"));
}

TEST(SmallControls, PagesFillTheControlAndLetterImages)
{
    TPageControlEx pages;
    auto *page = new QWidget;
    pages.addTab(page, QStringLiteral("Allgemein"));
    pages.resize(300, 200);
    pages.show();
    // Lets the pending layout events run, since the page has its final size only after them.
    QApplication::processEvents();
    const QRect area(page->mapTo(&pages, QPoint(0, 0)), page->size());
    EXPECT_EQ(area.left(), 0);
    EXPECT_EQ(area.width(), pages.width());
    // QRect's bottom is top + height - 1, so a page reaching the lower edge ends at height - 1.
    EXPECT_EQ(area.bottom(), pages.height() - 1);

    QLabel image;
    image.show();
    ShowLetterImage(&image, QLatin1Char('1'));
    EXPECT_TRUE(image.isHidden());
    // Every letter A to Z has its own 32 x 32 picture; two letters never share one.
    QList<QImage> shown;
    for (const QChar c : {QLatin1Char('A'), QLatin1Char('Q'), QLatin1Char('Z')}) {
        // Hidden again before each letter, so a visible label proves that the call itself showed
        // it.
        image.hide();
        ShowLetterImage(&image, c);
        EXPECT_FALSE(image.isHidden()) << c.toLatin1();
        const QImage picture = image.pixmap().toImage();
        EXPECT_EQ(picture.size(), QSize(32, 32)) << c.toLatin1();
        EXPECT_FALSE(shown.contains(picture)) << c.toLatin1();
        shown << picture;
    }
    ShowLetterImage(&image, QChar(0xC4)); // "Ä" is no letter of the pictures
    EXPECT_TRUE(image.isHidden());
}
