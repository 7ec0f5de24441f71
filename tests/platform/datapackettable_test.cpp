/*
 * Tests a table of typed fields and rows that is loaded from and saved to DATAPACKET XML.
 * Hand-written packets go in as bytes and the cells are compared, which pins down change logs,
 * code pages, date forms and name matching. The other direction fills a table, saves it and reads
 * it back, once also with Python's XML parser, so that a mistake shared by writer and reader would
 * show. The last tests turn to the files themselves: a save that fails half way, the rotation of
 * backup copies and the setting aside of a damaged file.
 */
#include "support/TestTime.h"
#include "platform/DataPacketTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace Platform;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE needs a function returning void, and it ends only this helper, not the calling test.
// The bytes are on disk when the function returns, as the QFile closes on destruction.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One field of each of six types; only the string has a width. The order matters, because the
// round-trip test compares the field list as written.
QList<FieldDef> smallFields()
{
    return {{"ID", FieldType::AutoInc, 0},
            {"N", FieldType::Memo, 0},
            {"GROUP", FieldType::String, 255},
            {"DLIST", FieldType::UInt16, 0},
            {"BIRTHDAY", FieldType::DateTime, 0},
            {"ALARM", FieldType::Boolean, 0}};
}

// One field's text from all rows in table order, so a single comparison checks the values, the row
// count and the order.
QStringList column(const DataPacketTable &t, const QString &field)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.text(r, field);
    return out;
}

} // namespace

// Hand-made packet with a change log: row 1 inserted, row 2 original + row 3 its modified version,
// row 4 a deleted original.
TEST(DataPacketTable, AppliesChangeLog)
{
    // CHANGE_LOG holds groups of three numbers: a row counted from 1, the row it is based on or 0,
    // and its state. Here 1 0 4 is row 1 inserted, 3 2 8 is row 3 changing row 2, and 4 0 2 is row
    // 4 deleted. The fifth row is not in the log and stays as it is.
    const QByteArray packet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
        "<FIELD attrname=\"N\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
        "<FIELD attrname=\"EMAIL1\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
        "</FIELDS><PARAMS AUTOINCVALUE=\"9\" CHANGE_LOG=\"1 0 4 3 2 8 4 0 2\"/></METADATA><ROWDATA>"
        "<ROW RowState=\"4\" ID=\"7\" N=\"Neu\" EMAIL1=\"neu@x.de\"/>"
        "<ROW RowState=\"1\" ID=\"1\" N=\"Alt\" EMAIL1=\"alt@x.de\"/>"
        "<ROW RowState=\"8\" N=\"M\xC3\xBCller\"/>"
        "<ROW RowState=\"2\" ID=\"2\" N=\"Weg\"/>"
        "<ROW ID=\"3\" N=\"Bleibt\"/>"
        "</ROWDATA></DATAPACKET>";
    DataPacketTable t;
    ASSERT_TRUE(t.loadFromBytes(packet));
    EXPECT_EQ(column(t, "N"), (QStringList{"Neu", "Müller", "Bleibt"}));
    // The modified version names only N, so its address and its ID 1 come from the original row 2;
    // the two rows merge into one.
    EXPECT_EQ(column(t, "EMAIL1"), (QStringList{"neu@x.de", "alt@x.de", ""}));
    EXPECT_EQ(column(t, "ID"), (QStringList{"7", "1", "3"}));
    EXPECT_EQ(t.autoIncValue(), 9);
}

// The plain form: no encoding in the declaration, bytes in the system code page.
TEST(DataPacketTable, ReadsPlainFormAsCodePage)
{
    // Byte 0x80 stands for the euro sign and 0xE4 for ä; read as UTF-8, both would be invalid. In
    // the date, the closing 30250 is 30 seconds and 250 milliseconds.
    const QByteArray packet =
        "<?xml version=\"1.0\" standalone=\"yes\"?>"
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>"
        "<FIELD attrname=\"N\" fieldtype=\"string\" WIDTH=\"40\"/>"
        "<FIELD attrname=\"BIRTHDAY\" fieldtype=\"dateTime\"/>"
        "<FIELD attrname=\"ALARM\" fieldtype=\"boolean\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW ID=\"4\" N=\"Preis 5\x80 f\xE4llig\" BIRTHDAY=\"19700215T13:45:30250\" ALARM=\"TRUE\"/>"
        "<ROW ID=\"2\" N=\"&amp;\"/>"
        "</ROWDATA></DATAPACKET>";
    DataPacketTable t;
    ASSERT_TRUE(t.loadFromBytes(packet));
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.text(0, "N"), QString::fromUtf8("Preis 5€ fällig"));
    EXPECT_EQ(t.dateTime(0, "BIRTHDAY"), QDateTime(QDate(1970, 2, 15), QTime(13, 45, 30, 250)));
    EXPECT_TRUE(t.boolean(0, "ALARM"));
    EXPECT_FALSE(t.dateTime(1, "BIRTHDAY").isValid());
    EXPECT_EQ(t.fields()[1].width, 40);
    // No AUTOINCVALUE: the counter goes on after the highest ID.
    EXPECT_EQ(t.autoIncValue(), 5);
    EXPECT_EQ(t.integer(t.appendRow(), "ID"), 5);
}

// Stored dates in every form a packet may hold: the packet's own form, ISO, and broken ones (empty
// cells); each read as a local date-time, found by findRow and written back in the packet's form.
TEST(DataPacketTable, ReadsStoredDatesInEveryForm)
{
    struct Case {
        const char *field, *text;
        QDateTime expected; // invalid: the cell reads as empty
        const char *written;
    };
    // A field that holds only a time still reads as a date-time, and this is the day it is given.
    const QDate zero(1899, 12, 30);
    // 15123 is 15 seconds and 123 milliseconds; missing milliseconds are written back as 000.
    // February 29 exists in 2024 but not in 2026. ISO text may have a leading blank, and its
    // fraction .5 means 500 milliseconds. A date field is written without a time, and the short
    // time 7:5 comes back padded to 07:05:00000.
    const Case cases[] = {
        {"D", "20261214T10:30:15123", QDateTime(QDate(2026, 12, 14), QTime(10, 30, 15, 123)), "20261214T10:30:15123"},
        {"D", "20261214T10:30:15", QDateTime(QDate(2026, 12, 14), QTime(10, 30, 15)), "20261214T10:30:15000"},
        {"D", "20260229", {}, nullptr},                       // no such day
        {"D", "20240229", QDateTime(QDate(2024, 2, 29), QTime(0, 0)), "20240229T00:00:00000"},
        {"D", " 2026-03-01T08:09:10.5", QDateTime(QDate(2026, 3, 1), QTime(8, 9, 10, 500)), "20260301T08:09:10500"},
        {"D", "20261214T25:00:00000", {}, nullptr},
        {"D", "2026121x", {}, nullptr},
        {"D", "", {}, nullptr},
        {"DAY", "19991231", QDateTime(QDate(1999, 12, 31), QTime(0, 0)), "19991231"},
        {"T", "07:05:03042", QDateTime(zero, QTime(7, 5, 3, 42)), "07:05:03042"},
        {"T", "7:5", QDateTime(zero, QTime(7, 5)), "07:05:00000"},
    };
    for (const Case &c : cases) {
        const QByteArray packet = QByteArray("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                             "<FIELD attrname=\"D\" fieldtype=\"dateTime\"/>"
                                             "<FIELD attrname=\"DAY\" fieldtype=\"date\"/>"
                                             "<FIELD attrname=\"T\" fieldtype=\"time\"/>"
                                             "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW ")
            + c.field + "=\"" + c.text + "\"/></ROWDATA></DATAPACKET>";
        DataPacketTable t;
        ASSERT_TRUE(t.loadFromBytes(packet)) << c.text;
        ASSERT_EQ(t.rowCount(), 1);
        const QVariant v = t.value(0, c.field);
        if (!c.expected.isValid()) {
            EXPECT_FALSE(v.isValid()) << c.text;
            EXPECT_TRUE(t.text(0, c.field).isEmpty()) << c.text;
            // Broken cases have no written form; the null pointer must not reach the comparison
            // below.
            continue;
        }
        EXPECT_EQ(v.typeId(), QMetaType::QDateTime) << c.text;
        EXPECT_EQ(t.dateTime(0, c.field), c.expected) << c.text;
        EXPECT_EQ(t.dateTime(0, c.field).timeSpec(), Qt::LocalTime) << c.text;
        // The search goes by the moment, not by the stored text, so it also finds cells that were
        // not in the packet's own form.
        EXPECT_EQ(t.findRow(c.field, c.expected), 0) << c.text;
        // The quote on either side makes the match exact: a value with extra digits at the end
        // would not be found.
        EXPECT_NE(t.toXml().indexOf(QByteArray(c.field) + "=\"" + c.written + '"'), -1) << t.toXml().constData();
    }
}

// Rows name their fields in any order and case, non-ASCII names by Unicode rules; unknown names are
// skipped.
TEST(DataPacketTable, MatchesAttributesToFieldsInAnyOrderAndCase)
{
    // The bytes C3 84 and C3 A4 are Ä and ä in UTF-8, so folding only ASCII letters would miss the
    // second row's attribute. The third row names one field and must not inherit the others from
    // the row before.
    const QByteArray packet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                              "<FIELD attrname=\"ID\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>"
                              "<FIELD attrname=\"N\" fieldtype=\"string.uni\" WIDTH=\"80\"/>"
                              "<FIELD attrname=\"\xc3\x84NDERUNG\" fieldtype=\"string.uni\" WIDTH=\"80\"/>"
                              "<FIELD attrname=\"NOTE\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
                              "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                              "<ROW ID=\"1\" N=\"eins\" \xc3\x84NDERUNG=\"gestern\" NOTE=\"a\"/>"
                              "<ROW note=\"b\" \xc3\xa4nderung=\"heute\" Fremd=\"x\" n=\"zwei\" id=\"2\"/>"
                              "<ROW NOTE=\"c\"/>"
                              "</ROWDATA></DATAPACKET>";
    DataPacketTable t;
    ASSERT_TRUE(t.loadFromBytes(packet));
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(column(t, "N"), QStringList({"eins", "zwei", ""}));
    EXPECT_EQ(column(t, QString::fromUtf8("\xc3\x84NDERUNG")), QStringList({"gestern", "heute", ""}));
    EXPECT_EQ(column(t, "NOTE"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(t.integer(1, "ID"), 2);
    EXPECT_FALSE(t.hasField("Fremd"));
}

TEST(DataPacketTable, RejectsDamagedPackets)
{
    const char *cases[] = {
        "",
        "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"string\"/></FIELDS></METADATA><ROWDATA><ROW N=\"a\"",
        "<OTHER/>",
        "<DATAPACKET><ROWDATA/></DATAPACKET>",
        "\x00\x01\x02garbage",
    };
    for (const char *c : cases) {
        DataPacketTable t;
        // The table already has fields and a row, so the check below can tell a load that failed
        // without effect from one that emptied the table first.
        t.setFields(smallFields());
        t.appendRow();
        QString error;
        EXPECT_FALSE(t.loadFromBytes(QByteArray(c), &error)) << c;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(t.rowCount(), 1); // left as it was
    }
}

// What we write is read back by an outside XML reader with the same values, and by ourselves.
TEST(DataPacketTable, RoundTripKeepsAwkwardText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.xml");
    // An XML parser turns raw tabs and line breaks in an attribute into blanks, so they survive
    // only as character references. The emoji lies outside the 16-bit range and takes two UTF-16
    // units.
    const QString awkward = QString::fromUtf8("Zeile 1\r\nZeile 2\n\tTab & \"Zitat\" <b> € Ω 😀");
    DataPacketTable t;
    t.setFields(smallFields());
    const int r = t.appendRow();
    t.setValue(r, "N", awkward);
    t.setValue(r, "GROUP", "Kunden");
    t.setValue(r, "DLIST", 1);
    t.setValue(r, "BIRTHDAY", QDateTime(QDate(1980, 12, 31), QTime(23, 59, 58, 7)));
    // The second row gets no values, only its automatic ID 2, which leaves the counter at 3 after
    // loading.
    t.appendRow();
    ASSERT_TRUE(t.saveToFile(path));
    EXPECT_FALSE(t.isDirty());

    DataPacketTable back;
    ASSERT_TRUE(back.loadFromFile(path));
    ASSERT_EQ(back.rowCount(), 2);
    EXPECT_EQ(back.text(0, "N"), awkward);
    EXPECT_EQ(back.integer(0, "DLIST"), 1);
    EXPECT_EQ(back.dateTime(0, "BIRTHDAY"), QDateTime(QDate(1980, 12, 31), QTime(23, 59, 58, 7)));
    EXPECT_EQ(back.integer(1, "ID"), 2);
    EXPECT_EQ(back.autoIncValue(), 3);
    EXPECT_EQ(back.fields().size(), 6);

    QProcess py;
    // The script prints one line describing the fields, then the raw UTF-8 of N. It writes to
    // stdout.buffer so that neither the locale's encoding nor newline translation can alter the
    // bytes.
    py.start("/usr/bin/python3",
             {"-c", "import sys, xml.etree.ElementTree as E\n"
                    "r = E.parse(sys.argv[1]).getroot()\n"
                    "f = [x.get('attrname') + ':' + x.get('fieldtype') + ':' + (x.get('WIDTH') or '') for x in r.iter('FIELD')]\n"
                    "sys.stdout.buffer.write(('|'.join(f) + '\\n').encode())\n"
                    "row = r.find('ROWDATA').find('ROW')\n"
                    "sys.stdout.buffer.write(row.get('N').encode('utf-8'))\n",
              path});
    ASSERT_TRUE(finishProcess(py, {}, 30000));
    const QString out = QString::fromUtf8(py.readAllStandardOutput());
    // Only the first line feed separates the two parts; the later ones belong to the text itself.
    const qsizetype nl = out.indexOf('\n');
    EXPECT_EQ(out.left(nl), "ID:i4:|N:bin.hex:|GROUP:string:255|DLIST:ui2:|BIRTHDAY:dateTime:|ALARM:boolean:");
    EXPECT_EQ(out.mid(nl + 1), awkward);
}

TEST(DataPacketTable, FailedWriteLeavesOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.xml");
    DataPacketTable t;
    t.setFields(smallFields());
    t.setValue(t.appendRow(), "N", "klein");
    ASSERT_TRUE(t.saveToFile(path));
    const QByteArray before = readBytes(path);
    // 2000 rows of 50 letters come to at least 100,000 characters, far beyond the limit set below
    // at four times the one-row file.
    for (int i = 0; i < 2000; ++i)
        t.setValue(t.appendRow(), "N", QString(50, 'x'));

    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // makes the write fail with an error that saveToFile() can report.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = rlim_t(before.size() * 4);
    ::setrlimit(RLIMIT_FSIZE, &small);
    QString error;
    // The result is stored and checked only after limit and handler are restored; a failing ASSERT
    // in between would leave the whole test process limited.
    const bool saved = t.saveToFile(path, &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    // The rows are still unsaved, so the table must go on saying so, or a caller would skip the
    // next attempt.
    EXPECT_TRUE(t.isDirty());
    EXPECT_EQ(readBytes(path), before);
    // The name alone in the listing shows that no temporary file of the failed save was left
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"t.xml"});
}

TEST(DataPacketTable, RotationAndDamagedFileKeeping)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("b.xml");
    // Ordered from newest to oldest: each rotation moves a file one place along the chain and
    // frees the first name.
    const QStringList chain{f, f + ".1", f + ".2", f + ".3"};
    for (const char *content : {"A", "B", "C", "D", "E"}) {
        // In the first round none of the files exists, and that still has to count as success.
        // Five contents meet four places: the rotation before E moves D, C and B along and drops
        // A.
        ASSERT_TRUE(RotateFileCopies(chain));
        writeBytes(f, content);
    }
    EXPECT_EQ(readBytes(f), "E");
    EXPECT_EQ(readBytes(f + ".1"), "D");
    EXPECT_EQ(readBytes(f + ".2"), "C");
    EXPECT_EQ(readBytes(f + ".3"), "B");

    const QString kept = KeepDamagedFile(f);
    EXPECT_EQ(kept, f + ".defekt");
    // A second damaged file under the same name: .defekt is taken, so the next one gets .defekt1
    // and the kept E is not overwritten.
    writeBytes(f, "F");
    EXPECT_EQ(KeepDamagedFile(f), f + ".defekt1");
    EXPECT_EQ(readBytes(kept), "E");
    // The damaged file is moved, not copied, which leaves the name free for a new one.
    EXPECT_FALSE(QFile::exists(f));
}
