/*
 * Drives the notes page with keys, clicks and actions and checks what reaches the files. SetUp
 * registers a substitute main window, which collects the paths of mail files, and then opens the
 * page; TearDown undoes both. Notes are saved when the selection leaves them, so the tests move
 * between notes before they read the index and bodies, partly with Python scripts independent of
 * the page's own code. Tests that need notes with chosen dates delete the page, store the notes
 * and open a new page, which then lists them.
 */
#include "support/TestTime.h"
#include "support/TestShots.h"
#include "support/NextDialog.h"
#include "calendar/notes/NotesPageLogic.h"
#include "calendar/notes/TfmMainNotes8.h"

#include "core/CoreTestEnv.h"
#include "core/FileTools.h"
#include "platform/WindowMessages.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Error output is appended to the normal output, so a failing script shows its traceback in the
// failed comparison instead of passing as an empty result.
QString python(const QString &script, const QStringList &args)
{
    QByteArray err;
    const QByteArray out = runPythonOracle(script, args, {}, 30000, nullptr, &err);
    return QString::fromUtf8(out) + QString::fromUtf8(err);
}

// The index and the body files as an outside reader sees them: per note ID, title, tags, and the
// text of its body file without markup ("-" when there is none).
QString readNotesFolder()
{
    // The head goes first, content included, because stripping the tags alone would leave its
    // style text among the words of the note. Runs of white space shrink to one blank, so line
    // breaks in the markup do not affect the comparison.
    return python("import sys, os, re, html, xml.etree.ElementTree as E\n"
                  "idx = sys.argv[1]\n"
                  "folder = os.path.dirname(idx)\n"
                  "out = []\n"
                  "for e in E.parse(idx).getroot().findall('item'):\n"
                  "    body = os.path.join(folder, 'Notes.%s.%s.rte' % (e.get('Group'), e.get('ID')))\n"
                  "    text = '-'\n"
                  "    if os.path.exists(body):\n"
                  "        t = open(body, encoding='utf-8').read()\n"
                  "        t = re.sub(r'(?s)<head>.*?</head>', '', t)\n"
                  "        text = ' '.join(html.unescape(re.sub(r'<[^>]+>', ' ', t)).split())\n"
                  "    out.append('|'.join([e.get('ID'), e.get('Title'), e.get('Tags') or '', text]))\n"
                  "print('\\n'.join(out), end='')",
                  {GetNotesIndexFile()});
}

// Draws the picture in memory, so the HTML carries its bytes itself and the tests need no image
// file.
QString pngDataUrl()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(png.toBase64());
}

class NotesPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The page's messages to the main window arrive here. Only command 141 is recorded, whose
        // text is the path of the finished mail file; the rest is answered with 0 and ignored.
        mainWindow = Platform::registerWindow(&fakeMain, [this](const Platform::Message &m) -> Platform::MessageResult {
            if (m.id == Platform::WM_MAINCOMMAND && m.code() == 141)
                mailFiles << m.text();
            return 0;
        }, QStringLiteral("TfmBrisel"));
        page = ShowNotes();
        page->resize(1000, 640);
        page->show();
    }
    void TearDown() override
    {
        delete page;
        // The callback captures this fixture, so the registration has to end before the fixture is
        // destroyed.
        Platform::unregisterWindow(mainWindow);
    }
    // Sends real key events instead of setting the texts, so the page notices the edits as it
    // would with a person typing. The title is cleared first because the keys add to what is
    // there; the body is not, so its text goes in at the cursor.
    void typeNote(const QString &title, const QString &body)
    {
        page->eTitle->clear();
        QTest::keyClicks(page->eTitle, title);
        page->RENotes->setFocus();
        QTest::keyClicks(page->RENotes, body);
    }

    CoreTestEnv env;
    QObject fakeMain;
    Platform::WindowHandle mainWindow = 0;
    QStringList mailFiles;
    // TearDown deletes the page, so a test that deletes it earlier must put a new one here.
    TfmMainNotes8 *page = nullptr;
};

} // namespace

// Made, edited while moving between notes, deleted; read back from the files by another reader.
TEST_F(NotesPage, MadeEditedAndDeletedNotesInTheFiles)
{
    page->action("aNotesNew")->trigger();
    page->LETags->setText("Kunde A");
    typeNote("Einkauf", "Milch & Brot");
    page->action("aNotesNew")->trigger(); // carries the open note's tag
    typeNote("Zweite", "Zweiter Text");
    QTest::keyClick(page->LVNotes, Qt::Key_Up); // leaves B: B saved
    EXPECT_EQ(page->eTitle->text(), "Einkauf");
    page->RENotes->moveCursor(QTextCursor::End);
    QTest::keyClicks(page->RENotes, " und Eier");
    QTest::keyClick(page->LVNotes, Qt::Key_Down); // leaves A: A saved
    EXPECT_EQ(page->eTitle->text(), "Zweite");
    // The added words are in the file of note 1 although no save command was given. Note 2 has the
    // tag that was set on the first note alone.
    EXPECT_EQ(readNotesFolder(), "1|Einkauf|Kunde A|Milch & Brot und Eier\n"
                                 "2|Zweite|Kunde A|Zweiter Text");

    page->LVNotes->selectAll();
    page->action("aNotesDelete")->trigger();
    EXPECT_EQ(page->LVNotes->topLevelItemCount(), 0);
    // The empty result also shows that the index still exists and can be parsed, since a Python
    // error would appear in the text.
    EXPECT_EQ(readNotesFolder(), "");
    EXPECT_TRUE(QDir(QFileInfo(GetNotesIndexFile()).absolutePath()).entryList({"*.rte"}).isEmpty());
}

// A note from a message's preview keeps only pictures it carries itself: no file, network or style
// address reaches the body file.
TEST_F(NotesPage, NoteFromThePreviewKeepsOnlyEmbeddedPictures)
{
    // The picture addresses come with double quotes, single quotes and none, so the filter has to
    // recognise the three spellings. The embedded picture is the unquoted one and has to survive.
    const QString html = "<p>Hallo <b>Welt</b></p>"
                         "<img src=\"http://tracker.example/pixel.png\"><img src='file:///etc/passwd'>"
                         "<img alt=x src=" + pngDataUrl() + ">"
                         "<div style=\"background:url(http://example.invalid/bg.png)\">Rest</div>"
                         "<script>alert(1)</script><iframe src=\"http://example.invalid\"></iframe>";
    page->AddNote("Betreff der Nachricht", html, "Klartext");
    ASSERT_NE(page->openNote(), nullptr);
    const QString body = GetNoteBodyFile(*page->openNote());
    // Prints the number of pictures, whether they are embedded PNGs, and whether certain words
    // occur. "example" covers the web addresses in the pictures, the style and the frame; "alert"
    // covers the script's content; "Welt" shows that the ordinary text stayed.
    EXPECT_EQ(python("import sys, re\n"
                     "t = open(sys.argv[1], encoding='utf-8').read()\n"
                     "srcs = re.findall(r'<img[^>]*src=\"([^\"]*)\"', t)\n"
                     "print(len(srcs), all(s.startswith('data:image/png;base64,') for s in srcs),\n"
                     "      'example' in t, 'file:' in t, 'alert' in t, 'Welt' in t, end='')",
                     {body}),
              "1 True False False False True");
    EXPECT_EQ(page->eTitle->text(), "Betreff der Nachricht");

    // Without HTML the plain text makes the note.
    page->AddNote("Nur Text", QString(), "Erste Zeile\nZweite Zeile");
    EXPECT_EQ(page->RENotes->toPlainText(), "Erste Zeile\nZweite Zeile");
    page->AddNote("Leer", QString(), QString()); // nothing happens
    // Two notes from three calls: the one without any content added no row.
    EXPECT_EQ(page->LVNotes->topLevelItemCount(), 2);
}

// "Nachricht erstellen": an HTML file in the private temporary folder with the title in front, handed
// to the main window.
TEST_F(NotesPage, NoteToMailIsBuiltInThePrivateTemporaryFolder)
{
    page->AddNote("Grüße <an alle>", "<p>Text mit Bild</p><img src=\"" + pngDataUrl() + "\">", QString());
    page->LVNotes->setCurrentItem(page->LVNotes->topLevelItem(0));
    page->action("aNote2Message")->trigger();
    ASSERT_EQ(mailFiles.size(), 1);
    const QString path = mailFiles[0];
    EXPECT_TRUE(path.startsWith(GetTempDir())) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".htm"));
    const QByteArray bytes = readBytes(path);
    // The title is plain text going into HTML, so its angle brackets must be escaped, while the
    // umlauts stay as UTF-8 bytes.
    EXPECT_TRUE(bytes.startsWith("Grüße &lt;an alle&gt;\r\n")) << bytes.left(40).toStdString();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.contains("data:image"));
    // The embedded picture is moved out into a file beside the page, named after it: for X.htm it
    // is X_1.png. That is why no data URL may remain in the HTML.
    EXPECT_TRUE(QFile::exists(QFileInfo(path).absolutePath() + "/" + QFileInfo(path).completeBaseName() + "_1.png"));
}

TEST_F(NotesPage, SaveAsFormats)
{
    // The number selects the format and with it the ending: 1 is text, 5 is PDF. The dot in "v1.2"
    // is dropped, which leaves the one before the ending.
    EXPECT_EQ(ProposedNoteFileName("Bericht v1.2", 1), "Bericht v12.txt");
    EXPECT_EQ(ProposedNoteFileName("", 5), "Unbenannte Notiz.pdf");
    page->AddNote("Bericht", QString(), QString::fromUtf8("Größe {1}\nZeile\\2"));
    const QString dir = env.rootPath();
    page->SaveAs(1, dir + "/n.txt");
    // The line break becomes CR LF. As the comparison covers the whole file, it also rules out a
    // byte order mark and an added line end.
    EXPECT_EQ(readBytes(dir + "/n.txt"), QString::fromUtf8("Größe {1}\r\nZeile\\2").toUtf8());
    page->SaveAs(4, dir + "/n.rtf");
    const QByteArray rtf = readBytes(dir + "/n.rtf");
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.contains("Gr\\u246?\\u223?e \\{1\\}\\par")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("Zeile\\\\2\\par"));
    page->SaveAs(5, dir + "/n.pdf");
    EXPECT_TRUE(readBytes(dir + "/n.pdf").startsWith("%PDF"));
    // The text inside the PDF is checked where pdftotext is installed; elsewhere the file
    // signature has to do.
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        QProcess p;
        p.start("pdftotext", {dir + "/n.pdf", "-"});
        ASSERT_TRUE(finishProcess(p, {}, 30000));
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QString::fromUtf8("Größe {1}")));
    }
}

// The first show lists newest first; "Datum" then turns the order each time; the search marks
// without regard to case and drops its earlier marks.
TEST_F(NotesPage, SortingAndSearch)
{
    // The page from SetUp was opened before these notes existed, so it makes way for a new one.
    delete page;
    const QDateTime base(QDate(2026, 11, 1), QTime(9, 0));
    for (int i = 0; i < 3; ++i) {
        TNoteData n;
        n.Title = QStringList{"Alpha Projekt", "beta", "Gamma"}[i];
        // The factor puts the dates out of step with the IDs: Alpha gets 1 November, beta the 6th
        // (1 * 5 days later) and Gamma the 3rd (2 * 1). Sorting by date and sorting by ID
        // therefore give different orders.
        n.Created = n.Changed = base.addDays(i * (i == 1 ? 5 : 1));
        StoreNoteEntry(n);
    }
    page = ShowNotes();
    const auto order = [this] {
        QStringList t;
        for (int i = 0; i < page->LVNotes->topLevelItemCount(); ++i)
            t << page->noteOf(page->LVNotes->topLevelItem(i))->Title;
        return t.join(u',');
    };
    EXPECT_EQ(order(), "beta,Gamma,Alpha Projekt");
    page->SortByColumn(1);
    EXPECT_EQ(order(), "Alpha Projekt,Gamma,beta");
    page->SortByColumn(1);
    EXPECT_EQ(order(), "beta,Gamma,Alpha Projekt");
    page->SortByColumn(0); // ascending now: by "ID Title"
    EXPECT_EQ(order(), "Alpha Projekt,beta,Gamma");

    page->Search("ALPHA");
    // A row without a mark returns a default QBrush, so any other brush means that the row is
    // marked.
    EXPECT_NE(page->LVNotes->topLevelItem(0)->background(0), QBrush());
    page->Search("gamma");
    EXPECT_EQ(page->LVNotes->topLevelItem(0)->background(0), QBrush());
    EXPECT_NE(page->LVNotes->topLevelItem(2)->background(0), QBrush());

    page->resize(1000, 640);
    page->show();
    page->LVNotes->setCurrentItem(page->LVNotes->topLevelItem(2));
    page->RENotes->setHtml("<h2>Gamma</h2><p>Die <b>Besprechung</b> am Montag:</p><ul><li>Budget</li><li>Termine</li></ul>");
    // save() does not create missing folders, so the folder has to exist before the first picture
    // is written.
    QDir().mkpath(TestShots::path(QStringLiteral("tolvar_shots")));
    page->grab().save(TestShots::path(QStringLiteral("tolvar_shots/notes.png")));
    page->action("aNotesDetailView")->trigger();
    EXPECT_EQ(page->LVNotes->columnCount(), 4);
    EXPECT_EQ(page->LVNotes->headerItem()->text(2), "Stichworte");
    page->grab().save(TestShots::path(QStringLiteral("tolvar_shots/notes_top.png")));
}

// The format bar: bold, centred and a bullet list are made by its buttons, kept in the note's file and
// shown again when the note comes back; the bar hides while the title has the focus.
TEST_F(NotesPage, FormatBarMakesBoldCentredBulletsThatStay)
{
    // The button clicks and the focus checks below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    page->action("aNotesNew")->trigger();
    typeNote("Formatiert", "Wichtig");
    page->RENotes->selectAll();
    // Looks the action up by its object name and clicks the tool bar widget that shows it, which
    // tests the button as well as the command. An action without a widget of its own on a bar is
    // triggered directly.
    const auto click = [this](const char *name) {
        QAction *a = page->AdvDockPanel1->findChild<QAction *>(QLatin1String(name));
        EXPECT_TRUE(a) << name;
        QWidget *button = nullptr;
        for (QToolBar *bar : page->AdvDockPanel1->findChildren<QToolBar *>())
            if (a && bar->widgetForAction(a))
                button = bar->widgetForAction(a);
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else if (a)
            a->trigger(); // an item of the "Ausrichtung" button's menu
    };
    click("aNotesBold");
    click("aNotesAlignCenter");
    click("aNotesBullets");
    page->action("aNotesNew")->trigger(); // leaves the note: saved
    // Going back fills the editor from the saved note, so the checks on the cursor below look at
    // stored formatting, not at what was left from typing.
    QTest::keyClick(page->LVNotes, Qt::Key_Up);
    ASSERT_EQ(page->eTitle->text(), "Formatiert");
    QFile body(GetNoteBodyFile(*page->openNote()));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(body.readAll());
    EXPECT_TRUE(html.contains("<ul")) << html.toStdString();
    EXPECT_TRUE(html.contains("align=\"center\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("font-weight:700")) << html.toStdString();
    QTextCursor at(page->RENotes->document());
    // charFormat() describes the character before the cursor, so the cursor has to stand behind
    // the first letter.
    at.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(at.currentList());

    page->eTitle->setFocus();
    // Lets the page react to the change of focus before its visibility is read.
    QApplication::processEvents();
    EXPECT_FALSE(page->AdvDockPanel1->isVisible());
    page->RENotes->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(page->AdvDockPanel1->isVisible());
}

// The list's context menu offers the note's commands with "Speichern als ...": the formats there
// write the note into the file the person names.
TEST_F(NotesPage, TheListMenuSavesTheNoteAs)
{
    page->action("aNotesNew")->trigger();
    typeNote("Einkauf", "Milch und Brot");
    QStringList entries, formats;
    QAction *text = nullptr;
    // Has to be in place before the click that opens the menu. It notes the entries and the
    // formats of the submenu, keeps the text format's action for later and closes the menu so that
    // the test can go on.
    onNextDialog<QMenu>([&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                continue;
            entries << a->text();
            if (a->menu())
                for (QAction *f : a->menu()->actions()) {
                    formats << f->text();
                    if (f->text() == QStringLiteral("reiner Text (TXT)"))
                        text = f;
                }
        }
        menu->close();
    });
    const QRect row = page->LVNotes->visualItemRect(page->LVNotes->currentItem());
    // The event carries the same point twice, relative to the viewport and on the screen, and goes
    // to the viewport, where item views receive their mouse and menu events.
    QContextMenuEvent click(QContextMenuEvent::Mouse, row.center(), page->LVNotes->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(page->LVNotes->viewport(), &click);
    // The entries are filled in by the callback, possibly after sendEvent() has returned, hence
    // the wait.
    ASSERT_TRUE(waitScaled([&] { return !entries.isEmpty(); }, 10000, QStringLiteral("the list's context menu")));
    EXPECT_EQ(entries, (QStringList{"Neue Notiz", "Notiz bearbeiten", "Notiz löschen", "Speichern", "Speichern als ...", "Drucken",
                                    "Nachricht erstellen"}));
    EXPECT_EQ(formats, (QStringList{"reiner Text (TXT)", "RTE Format", "HTML Format", "Richtext Format (RTF)", "PDF Format"}));
    ASSERT_TRUE(text);

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("Einkauf.txt"));
    onNextDialog<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(path);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(d, "accept"); // "Speichern", as the person clicks it
    });
    // The menu is closed by now; the kept action has to outlive it for this to work.
    text->trigger();
    EXPECT_EQ(readBytes(path), QByteArray("Milch und Brot"));
}

// The list's dates read as the mail list's do: "Heute" and the time for today, the date for older notes;
// with the list on top "Gesendet" too.
TEST_F(NotesPage, DatesReadAsInTheMailList)
{
    if (QTime::currentTime() >= QTime(23, 59, 30))
        GTEST_SKIP() << "today ends during the test";
    delete page;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime old(QDate::currentDate().addDays(-30), QTime(8, 5));
    // Both notes have the same old creation date and differ only in the change date. This tells
    // the columns apart: column 1 must follow Changed, column 3 Created.
    for (const auto &[title, changed] : {std::pair{"Heutig", now}, std::pair{"Alt", old}}) {
        TNoteData n;
        n.Group = QStringLiteral("Alle");
        n.Title = QString::fromLatin1(title);
        n.Created = old;
        n.Changed = changed;
        StoreNoteEntry(n);
    }
    page = ShowNotes();
    page->resize(1000, 640);
    page->show();
    // Compares the end of the text, so the first column may carry something before the title. The
    // row is looked up anew on each call, so no item pointer is kept across the switch of the
    // view.
    const auto row = [&](const QString &title) -> QTreeWidgetItem * {
        for (int i = 0; i < page->LVNotes->topLevelItemCount(); ++i)
            if (page->LVNotes->topLevelItem(i)->text(0).endsWith(title))
                return page->LVNotes->topLevelItem(i);
        return nullptr;
    };
    ASSERT_TRUE(row("Heutig") && row("Alt"));
    EXPECT_EQ(row("Heutig")->text(1), QStringLiteral("Heute ") + now.toString(QStringLiteral("HH:mm")));
    EXPECT_EQ(row("Alt")->text(1), old.toString(QStringLiteral("dd.MM.yyyy")));
    page->action("aNotesDetailView")->trigger(); // the list on top, with "Gesendet"
    ASSERT_EQ(page->LVNotes->columnCount(), 4);
    EXPECT_EQ(row("Heutig")->text(3), old.toString(QStringLiteral("dd.MM.yyyy")));
}
