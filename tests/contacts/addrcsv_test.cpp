/*
 * Checks the separated-text parser and the contact CSV export and import. Text goes through
 * ParseSeparatedText directly, or through ContactCsvImport, whose records and column map decide
 * what reaches the address book. The Csv fixture opens a fresh own book in the global
 * AddrDataBase; tests write contacts to it, export or import, and read the rows back with all().
 * In the round trip Python reads the exported file before the import does, so an error shared by
 * writer and reader would still show.
 */
#include "support/TestTime.h"
#include "contacts/AddrCsv.h"

#include "contacts/AddrDataBase.h"
#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QByteArray readBytes(const QString &path)
{
    // A file that cannot be opened reads as empty, so a caller sees only bytes that differ from
    // the expected ones.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

class Csv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the book is opened: the flag is global state and outlives a single test.
        States.GlobalAddressBook = false;
        EnsureAddressBook();
    }
    void TearDown() override { FreeAddressBook(); }
    // Walks the table by moving db->Row, the cursor ReadContactRecord reads from. The table is
    // closed again before returning; if it does not open, the empty list makes the callers' size
    // checks fail.
    QList<TAddrItem> all()
    {
        QList<TAddrItem> out;
        TAddrDataBase *db = AddrDataBase;
        if (!db->openTable())
            return out;
        for (db->Row = 0; db->Row < db->table().rowCount(); ++db->Row) {
            TAddrItem item;
            ReadContactRecord(db, item, false, false);
            out << item;
        }
        db->closeTable();
        return out;
    }
    CoreTestEnv env;
};

} // namespace

TEST(SeparatedText, QuotingBothWays)
{
    // Quotes protect separators and line breaks, and a doubled quote stands for one. The blank
    // line before "d,," yields no record, while "d,," yields three fields, two of them empty. A
    // quote left open runs to the end of the text.
    const struct {
        QString text;
        QList<QStringList> records;
    } cases[] = {
        {"a,b,c\r\n", {{"a", "b", "c"}}},
        {"\"a,1\",\"b \"\"x\"\"\",\"Zeile 1\r\nZeile 2\"\n\nd,,\n", {{"a,1", "b \"x\"", "Zeile 1\r\nZeile 2"}, {"d", "", ""}}},
        {"ein Wert", {{"ein Wert"}}},
        {"x,\"unfertig", {{"x", "unfertig"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseSeparatedText(c.text, u','), c.records) << c.text.toStdString();
    // Only fields holding the separator, a quote or a line break are quoted: "g,h" stays bare
    // because the separator here is a semicolon.
    EXPECT_EQ(JoinSeparatedLine({"a;b", "c\"d", "e\nf", "g,h"}, u';'), "\"a;b\";\"c\"\"d\";\"e\nf\";g,h");
    // The first line decides: this text has two semicolons and one comma, but its first line has
    // one of each, and on that tie the comma wins. A tab beats a comma in the same way.
    EXPECT_EQ(DetectSeparator("a;b,c\nx;y"), u',');
    EXPECT_EQ(DetectSeparator("a;b\nx,y"), u';');
    EXPECT_EQ(DetectSeparator("a\tb,c"), u'\t');
}

// Export, read by Python's csv module, imported back unchanged; the header is no contact.
TEST_F(Csv, ExportImportRoundTrip)
{
    TAddrItem a;
    a.GROUP = "Kunden";
    // Semicolon, quotes, comma and line break in these fields each need the writer's quoting to
    // survive.
    a.N = "Meier; \"Sohn\"";
    a.FIRSTNAME = "Max, Moritz";
    a.NOTE = "Zeile 1\r\nZeile 2";
    a.EMAIL1 = "m@x.de";
    a.EMAIL2 = "zwei@x.de";
    a.TITLE = "Dr.";
    a.ORG = "Ä & Ö";
    a.WORKURL = "http://w.de";
    WriteContactRecord(AddrDataBase, &a, true, true);
    TAddrItem b;
    b.GROUP = "Andere";
    b.N = "Nicht exportiert";
    WriteContactRecord(AddrDataBase, &b, true, true);

    const QString path = env.rootPath() + "/export.csv";
    ContactCsvExportOptions options;
    options.group = "Kunden";
    // One contact gives two rows, one for each of its addresses; the contact of the other group is
    // left out.
    ASSERT_EQ(ExportContactsCsv(AddrDataBase, path, options), 2);

    QProcess py;
    // utf-8-sig drops the byte order mark and newline='' keeps the CRLF inside the quoted note, so
    // Python sees the fields as they were written.
    py.start("/usr/bin/python3", {"-c", "import sys, csv\n"
                                        "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                                        "print(len(rows), len(rows[0]), rows[0][27], rows[0][7])\n"
                                        "print(rows[1][0] + '|' + rows[1][1] + '|' + rows[1][5] + '|' + rows[1][6].replace('\\r\\n', '<br>') + '|' + rows[1][27])\n"
                                        "print(rows[2][5])",
                                  path});
    ASSERT_TRUE(finishProcess(py, {}, 30000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()),
              "3 28 Anrede Straße (privat)\nMax, Moritz|Meier; \"Sohn\"|m@x.de|Zeile 1<br>Zeile 2|Dr.\nzwei@x.de\n");

    // The book is released before its file is deleted; the import then starts from an empty book
    // and back holds imported rows only.
    FreeAddressBook();
    QFile::remove(GetOwnContactsFile());
    EnsureAddressBook();
    ContactCsvImport import;
    ASSERT_TRUE(import.load(path));
    EXPECT_TRUE(import.hadHeader);
    EXPECT_EQ(import.records.size(), 2);
    EXPECT_EQ(import.importInto(AddrDataBase, "Import"), 2);
    const QList<TAddrItem> back = all();
    ASSERT_EQ(back.size(), 2);
    // GROUP and the addresses are left out of this loop: the group comes from the importInto
    // argument, and the two addresses now belong to two contacts.
    for (auto field : {&TAddrItem::N, &TAddrItem::FIRSTNAME, &TAddrItem::NOTE, &TAddrItem::TITLE, &TAddrItem::ORG,
                       &TAddrItem::WORKURL})
        EXPECT_EQ(back[0].*field, a.*field);
    EXPECT_EQ(back[0].EMAIL1, "m@x.de");
    EXPECT_EQ(back[1].EMAIL1, "zwei@x.de");
    EXPECT_EQ(back[0].GROUP, "Import");
    // The contact was written without SAVEAS; the import builds it from N, a space and FIRSTNAME.
    EXPECT_EQ(back[0].SAVEAS, "Meier; \"Sohn\" Max, Moritz");
}

TEST_F(Csv, AddressOnlyUsesTheChosenSeparatorEverywhere)
{
    TAddrItem a;
    a.FN = "Meier, Max";
    a.EMAIL1 = "m@x.de";
    WriteContactRecord(AddrDataBase, &a, true, true);
    const QString path = env.rootPath() + "/nur.txt";
    ContactCsvExportOptions options;
    options.separator = u'\t';
    options.onlyAddress = true;
    ASSERT_EQ(ExportContactsCsv(AddrDataBase, path, options), 1);
    // The comma in the name needs no quotes, since the tab is the separator in both header and
    // row.
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF" "Anzeige\tE-Mail-Adresse\r\nMeier, Max\tm@x.de\r\n");
}

TEST_F(Csv, ImportWithoutHeaderPreviewAndRotation)
{
    TAddrItem before;
    before.N = "Vorher";
    WriteContactRecord(AddrDataBase, &before, true, true);
    const QByteArray stateBefore = readBytes(GetOwnContactsFile());

    ContactCsvImport import;
    // Thirty columns, more than have captions. Columns 21 and 26 hold different addresses, and
    // WORKURL must end up with the one from 26.
    QStringList wide(30, QString());
    wide[0] = "Erna";
    wide[21] = "http://firma";
    wide[26] = "http://spaeter";
    wide[29] = "extra";
    import.loadText("Hans;Huber;;;;h@x.de\n\n;;;;;\n" + wide.join(';') + "\n");
    EXPECT_EQ(import.separator, u';');
    EXPECT_FALSE(import.hadHeader);
    // The blank line is dropped, but the line of bare semicolons still counts as a record here;
    // importInto skips it later and reports 2.
    EXPECT_EQ(import.records.size(), 3);
    EXPECT_EQ(import.map[1].value, "Huber");
    import.showPreview(2);
    EXPECT_EQ(import.map.size(), 30);
    // A row is ticked when the shown record has a value there and the column has a caption: column
    // 1 is empty in this record, column 29 has text but no caption.
    EXPECT_TRUE(import.map[0].checked);
    EXPECT_FALSE(import.map[1].checked);
    EXPECT_TRUE(import.map[26].checked);
    EXPECT_FALSE(import.map[29].checked); // no caption
    import.showPreview(0);
    // Ticks follow the record shown, and the first one has nothing in column 26, so every
    // captioned column is ticked by hand before the import.
    for (ImportMapRow &row : import.map)
        row.checked = !row.caption.isEmpty();
    import.moveRow(1, -1);
    // The move is undone by the next one; otherwise "Hans" would be imported as the last name.
    EXPECT_EQ(import.map[0].caption, "Nachname");
    import.moveRow(0, 1);

    EXPECT_EQ(import.importInto(AddrDataBase, "Neu"), 2);
    // The ".1" copy equals the book before the whole import, so two imported contacts cause one
    // rotation, not two.
    EXPECT_EQ(readBytes(GetOwnContactsFile() + ".1"), stateBefore);
    const QList<TAddrItem> back = all();
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[1].SAVEAS, "Huber Hans");
    // Without a last name SAVEAS stays empty, although the first name is there.
    EXPECT_EQ(back[2].SAVEAS, "");
    EXPECT_EQ(back[2].WORKURL, "http://spaeter");
    EXPECT_EQ(back[2].FIRSTNAME, "Erna");
}

// Mutated text must never crash the reader (run under AddressSanitizer in the checked build).
TEST(SeparatedText, FuzzedInput)
{
    const QString seed = "Vorname,Nachname,E-Mail-Adresse\r\n\"a,\"\"b\",c,\"x\r\ny\"\r\n;;\t\"\r\n";
    // A fixed seed gives the same texts on every run, so a crash can be repeated.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 3000; ++round) {
        QString text = seed;
        // The limit is drawn again before each pass, which gives between one and eight edits.
        for (int e = 0; e < 1 + int(rng.bounded(8)); ++e) {
            // One past the last character is allowed, so inserts can also append; the removal
            // checks for that position itself.
            const int at = int(rng.bounded(text.size() + 1));
            switch (rng.bounded(3)) {
            case 0: text.insert(at, QChar(char16_t(rng.bounded(0x3000)))); break;
            case 1: if (at < text.size()) text.remove(at, 1 + int(rng.bounded(4))); break;
            default: text.insert(at, QString(",;\t\"\r\n"[rng.bounded(6)])); break;
            }
        }
        ContactCsvImport import;
        import.loadText(text);
        // Records differ in length, so the map is refilled at changing sizes. The move afterwards
        // starts from row -5 to 34, often outside the map.
        for (int line = 0; line < import.records.size(); ++line)
            import.showPreview(line);
        import.moveRow(int(rng.bounded(40)) - 5, int(rng.bounded(3)) - 1);
    }
    SUCCEED();
}
