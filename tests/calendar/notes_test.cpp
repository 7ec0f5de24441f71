/*
 * Exercises the notes store through its files: the XML index with one item per note, the numbered
 * copies of that index, and the names of the body files. StoreNoteEntry gives a new note its ID
 * and updates the stored item when called again; LoadNotes reads the index back, so the tests
 * store first and then compare what load() returns. Some tests overwrite the index bytes directly
 * to set up a given order or a damaged file. The fixture owns the loaded notes.
 */
#include "support/TestTime.h"
#include "calendar/NotesStore.h"

#include "core/CoreTestEnv.h"
#include "core/FileTools.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QByteArray notesReadBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void notesWriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

QList<qint32> ids(const QList<TNoteData *> &notes)
{
    QList<qint32> out;
    for (auto *n : notes)
        out << n->ID;
    return out;
}

class Notes : public ::testing::Test
{
protected:
    // Frees the notes of the previous call first, so pointers from an earlier load() are invalid
    // after the next one. The returned list holds the same pointers as loaded; callers must not
    // delete them.
    QList<TNoteData *> load()
    {
        qDeleteAll(loaded);
        loaded.clear();
        LoadNotes(loaded);
        return loaded;
    }
    void TearDown() override { qDeleteAll(loaded); }
    CoreTestEnv env;
    QList<TNoteData *> loaded;
};

} // namespace

TEST_F(Notes, IdsFollowTheHighestWhateverTheOrder)
{
    QList<TNoteData *> none;
    // Without an index there is nothing to read, and LoadNotes reports that with false.
    EXPECT_FALSE(LoadNotes(none));
    TNoteData first;
    EXPECT_EQ(StoreNoteEntry(first), 1);
    EXPECT_EQ(first.Group, "Alle");
    // The highest ID stands first on purpose: the next one must be 5 + 1 = 6, whereas last ID plus
    // one or count plus one would give 3.
    notesWriteBytes(GetNotesIndexFile(), "<?xml version=\"1.0\"?><Notes App=\"Tolvar8\"><item ID=\"5\"/><item ID=\"2\"/></Notes>");
    TNoteData next;
    EXPECT_EQ(StoreNoteEntry(next), 6);
    next.Title = "Geändert";
    // The note now has an ID, so storing it again changes its item in place: still 6, and no
    // fourth item in the index.
    EXPECT_EQ(StoreNoteEntry(next), 6);
    EXPECT_EQ(ids(load()), (QList<qint32>{5, 2, 6}));
    EXPECT_EQ(loaded[2]->Title, "Geändert");
    // The handwritten items have nothing but an ID; missing attributes read as an empty title and
    // an invalid date.
    EXPECT_EQ(loaded[0]->Title, "");
    EXPECT_FALSE(loaded[0]->Created.isValid());
}

TEST_F(Notes, TitlesAndExcerpts)
{
    // The limit is 40 characters: 40 stay whole, 41 are cut to the first 40 plus three dots.
    const struct { QString in, title; } titles[] = {
        {"", "Unbenannte Notiz"},
        {QString(40, 'a'), QString(40, 'a')},
        {QString(41, 'a'), QString(40, 'a') + "..."},
    };
    for (const auto &c : titles)
        EXPECT_EQ(MakeNoteTitle(c.in), c.title);
    EXPECT_EQ(MakeNotesPart(QString(250, 'b')), QString(250, 'b'));
    EXPECT_EQ(MakeNotesPart(QString(251, 'b')), QString(250, 'b') + "...");
}

// What the index holds is read back by an outside XML reader: attribute order, dates, awkward text.
TEST_F(Notes, IndexAttributesRoundTrip)
{
    TNoteData note;
    note.Title = "Einkauf & \"Rest\"";
    note.NotesPart = "Zeile 1\r\nZeile 2\tTab <b>";
    note.Tags = "Kunde A;Projekt";
    // The 250 milliseconds check that the index keeps fractions of a second.
    note.Created = QDateTime(QDate(2026, 7, 1), QTime(8, 30, 15, 250));
    note.Changed = note.Created.addDays(1);
    ASSERT_EQ(StoreNoteEntry(note), 1);
    QProcess py;
    // astimezone() turns the stored time into local time, so 08:30:15.25 is expected in whatever
    // zone the test runs. The Z is replaced because older Python versions do not accept it in
    // fromisoformat(). Joining e.keys() shows the order of the attributes in the file.
    py.start("/usr/bin/python3", {"-c", "import sys, datetime, xml.etree.ElementTree as E\n"
                                        "r = E.parse(sys.argv[1]).getroot()\n"
                                        "e = r.find('item')\n"
                                        "c = datetime.datetime.fromisoformat(e.get('Created').replace('Z', '+00:00'))\n"
                                        "out = [r.tag, r.get('App'), ','.join(e.keys()), e.get('Title'), e.get('NotesPart'),\n"
                                        "       c.astimezone().strftime('%Y-%m-%d %H:%M:%S.%f')]\n"
                                        "sys.stdout.buffer.write('|'.join(out).encode())",
                                  GetNotesIndexFile()});
    ASSERT_TRUE(finishProcess(py, {}, 30000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()),
              "Notes|Tolvar8|ID,Group,Title,Tags,NotesPart,Created,Changed|Einkauf & \"Rest\"|Zeile 1\r\nZeile 2\tTab <b>|"
              "2026-07-01 08:30:15.250000");
    load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0]->NotesPart, note.NotesPart);
    EXPECT_EQ(loaded[0]->Created, note.Created);
    EXPECT_EQ(loaded[0]->Changed, note.Changed);

    // Tags removed when emptied; an empty excerpt keeps the stored one.
    note.Tags.clear();
    note.NotesPart.clear();
    StoreNoteEntry(note);
    load();
    EXPECT_EQ(loaded[0]->Tags, "");
    EXPECT_EQ(loaded[0]->NotesPart, "Zeile 1\r\nZeile 2\tTab <b>");
}

TEST_F(Notes, RewriteKeepsGivenOrderAndDropsTheExcluded)
{
    QList<TNoteData> notes(4);
    for (auto &n : notes)
        StoreNoteEntry(n);
    const QByteArray before = notesReadBytes(GetNotesIndexFile());
    // The IDs in this order are 3, 1, 4, 2; with 4 excluded, 3, 1, 2 must remain.
    QList<TNoteData *> sorted{&notes[2], &notes[0], &notes[3], &notes[1]};
    ASSERT_TRUE(RewriteNotesIndex(4, sorted));
    EXPECT_EQ(ids(load()), (QList<qint32>{3, 1, 2}));
    // Copy 2 lags one write behind: it holds the index as it was before the rewrite.
    EXPECT_EQ(notesReadBytes(NumberedFileName(GetNotesIndexFile(), 2)), before);
}

TEST_F(Notes, TagsSplitOnlyAtSemicolons)
{
    // Parts are trimmed and freed of quotes, empty ones dropped, and the rest sorted. "projekt"
    // counts as a repeat of "Projekt", and the first spelling stays.
    EXPECT_EQ(SplitNoteTags("Projekt; Kunde A;;projekt;\"Team B\""), (QStringList{"Kunde A", "Projekt", "Team B"}));
    EXPECT_EQ(JoinNoteTags({"Kunde A", "", "Projekt"}), "Kunde A;Projekt");
    TNoteData a, b;
    a.Tags = "Projekt;Kunde;Projekt";
    b.Tags = "Zoo;kunde";
    StoreNoteEntry(a);
    StoreNoteEntry(b);
    QStringList mine, all;
    ASSERT_TRUE(LoadNoteTags(1, mine, all));
    EXPECT_EQ(mine, (QStringList{"Kunde", "Projekt"}));
    // The second list covers the tags of both notes; "kunde" from the other note merges into
    // "Kunde".
    EXPECT_EQ(all, (QStringList{"Kunde", "Projekt", "Zoo"}));
}

TEST_F(Notes, DamagedIndexFallsBackToItsCopies)
{
    TNoteData a, b;
    a.Title = "Erste";
    b.Title = "Zweite";
    StoreNoteEntry(a);
    StoreNoteEntry(b);
    const QString index = GetNotesIndexFile();
    notesWriteBytes(index, "<Notes App=\"Tolvar8\"><item ID=\"1\"");
    // With the index and copy 1 both unreadable, the store has to go further back, to the state
    // before the second note was stored. That is why "Erste" alone comes back.
    notesWriteBytes(NumberedFileName(index, 1), "kaputt");
    load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0]->Title, "Erste");
    // The damaged index is not lost: its bytes are kept unchanged under the added ending.
    EXPECT_EQ(notesReadBytes(index + ".defekt"), "<Notes App=\"Tolvar8\"><item ID=\"1\"");
    EXPECT_EQ(env.services().callsOf("msg").size(), 2);
}

TEST_F(Notes, BodyFilesStayInTheNotesFolder)
{
    TNoteData note;
    note.ID = 7;
    note.Group = "Alle";
    const QString folder = QFileInfo(GetNotesIndexFile()).absolutePath() + "/";
    EXPECT_EQ(GetNoteBodyFile(note), folder + "Notes.Alle.7.rte");
    // The group becomes part of the file name, so a group with path separators must not lead out
    // of the notes folder.
    note.Group = "../../../etc/x";
    EXPECT_EQ(QFileInfo(GetNoteBodyFile(note)).absolutePath() + "/", folder);
}
