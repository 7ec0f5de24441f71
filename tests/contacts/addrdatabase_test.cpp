/*
 * Runs the contacts book against real XML files in the folders of CoreTestEnv, from creation
 * through edits and damage to conversion and the shared global book. EnsureAddressBook loads,
 * recovers, converts or creates the book behind the global AddrDataBase, so a test that needs a
 * particular file must write it first. Contacts then pass through WriteContactRecord,
 * FindContactById and DeleteContactById, while direct access to rows needs openTable before and
 * closeTable after. Results are checked in the table, in the bytes on disk and in the messages
 * recorded by env.services().
 */
#include "support/TestTime.h"
#include "contacts/AddrDataBase.h"

#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Gives an empty array when the file cannot be opened.
QByteArray bookReadBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Replaces the whole content. The file is closed when f goes out of scope, so the bytes are on
// disk before the book code looks at them.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// A hand-written book with the given rows (each "attr=value" pairs already escaped).
QByteArray book(const QList<QByteArray> &rows, const QByteArray &params = "AUTOINCVALUE=\"10\"")
{
    // Declares only five of the book's columns. Rows are pasted in as they are, and AUTOINCVALUE
    // lies above the IDs the tests use.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                     "<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
                     "<FIELD attrname=\"GROUP\" fieldtype=\"string\" WIDTH=\"255\"/>"
                     "<FIELD attrname=\"N\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
                     "<FIELD attrname=\"EMAIL1\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
                     "<FIELD attrname=\"IMAGELINK\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
                     "</FIELDS><PARAMS " + params + "/></METADATA><ROWDATA>";
    for (const QByteArray &r : rows)
        out += "<ROW " + r + "/>";
    return out + "</ROWDATA></DATAPACKET>";
}

class Contacts : public ::testing::Test
{
protected:
    // Leaves the book unopened, so that each test can first put its own file in place. The flag is
    // cleared before the path is asked for.
    void SetUp() override
    {
        States.GlobalAddressBook = false;
        ContactsChanged = false;
        file = GetOwnContactsFile();
    }
    void TearDown() override
    {
        // The book is released while the flag still has the test's value; only then is the flag
        // reset for the next test.
        FreeAddressBook();
        States.GlobalAddressBook = false;
    }
    QStringList names()
    {
        QStringList out;
        TAddrDataBase *db = AddrDataBase;
        // A marker instead of an empty list, so that a book that fails to open is not taken for
        // one without contacts.
        if (!db->openTable())
            return {"(nicht geladen)"};
        for (db->Row = 0; db->Row < db->table().rowCount(); ++db->Row) {
            TAddrItem item;
            // The last flag asks for the short read, which leaves some fields of the item
            // untouched; a new item for each row keeps values of the previous row out.
            ReadContactRecord(db, item, false, true);
            out << item.N;
        }
        db->closeTable();
        return out;
    }
    TAddrItem contact(const QString &n, const QString &mail, const QString &group = {})
    {
        TAddrItem item;
        item.N = n;
        item.EMAIL1 = mail;
        item.GROUP = group;
        return item;
    }

    CoreTestEnv env;
    QString file;
};

} // namespace

TEST_F(Contacts, NewBookHasTheColumnsInOrder)
{
    EnsureAddressBook();
    // The file is there before any contact has been written.
    ASSERT_TRUE(QFile::exists(file));
    QProcess py;
    // Prints each column name, with its width where it has one, and then the number of rows. A
    // separate XML parser does the reading, so the check does not lean on the book's own loader.
    py.start("/usr/bin/python3", {"-c", "import sys, xml.etree.ElementTree as E\n"
                                        "r = E.parse(sys.argv[1]).getroot()\n"
                                        "print(' '.join(x.get('attrname') + (x.get('WIDTH') and '/' + x.get('WIDTH') or '') for x in r.iter('FIELD')))\n"
                                        "print(len(r.find('ROWDATA')))",
                                  file});
    ASSERT_TRUE(finishProcess(py, {}, 30000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              "ID GROUP/255 N EMAIL1 EMAIL2 EMAIL3 FIRSTNAME FIRSTNAME2 FN SAVEAS SAVEASID NICKNAME TITLE NOTE "
              "HOMESTREET HOMETOWN HOMECOUNTRY HOMEURL HOMEZIP HOMELAND HOMEVOICE HOMEFAX HOMECELL WORKSTREET "
              "WORKTOWN WORKCOUNTRY WORKURL WORKZIP WORKLAND WORKVOICE WORKFAX WORKCELL ORG DLIST IMAGELINK FIELD1 "
              "FIELD2 FIELD3 FIELD4 SUBJECT SENDER SIGNATUR CREATED CHANGED BIRTHDAY ANNIVERSARY VERSION/20 RESERVE\n0");
}

TEST_F(Contacts, IdsVersionsAndUpdates)
{
    EnsureAddressBook();
    TAddrDataBase *db = AddrDataBase;
    TAddrItem a = contact("Meier", "m@x.de");
    // Line breaks and tabs written raw in an XML attribute are read back as spaces, and the
    // ampersand and quotes need escaping. The emoji takes two UTF-16 units.
    a.NOTE = "Zeile 1\r\nZeile 2\tTab & \"Zitat\" 😀";
    a.BIRTHDAY = QDateTime(QDate(1970, 5, 6), QTime(0, 0));
    ASSERT_TRUE(WriteContactRecord(db, &a, true, true));
    EXPECT_TRUE(ContactsChanged);
    // With the last flag true the record is appended whatever is there already, so the same item
    // becomes a second contact with ID 2.
    ASSERT_TRUE(WriteContactRecord(db, &a, true, true));
    auto first = FindContactById(db, 1, false);
    auto second = FindContactById(db, 2, false);
    ASSERT_TRUE(first && second);
    // Only the first row of the book carries a version; later rows leave the column empty.
    EXPECT_EQ(first->VERSION, "1");
    EXPECT_EQ(second->VERSION, "");
    EXPECT_EQ(first->NOTE, a.NOTE);
    EXPECT_EQ(first->BIRTHDAY, a.BIRTHDAY);
    // Appending stamps CREATED but not CHANGED, and a date that was never set comes back invalid.
    EXPECT_TRUE(first->CREATED.isValid());
    EXPECT_FALSE(first->CHANGED.isValid());
    EXPECT_FALSE(first->ANNIVERSARY.isValid());

    ASSERT_TRUE(DeleteContactById(db, 2));
    EXPECT_FALSE(DeleteContactById(db, 2));
    // The highest ID left is 1, yet the next one is 3: the ID of a deleted contact is not given
    // out again.
    EXPECT_EQ(NextContactId(db), 3);
    ASSERT_TRUE(WriteContactRecord(db, &a, true, true));
    EXPECT_TRUE(FindContactById(db, 3, false).has_value());

    // A reserved column set by someone else stays through an update.
    ASSERT_TRUE(db->openTable());
    // Set directly in the table, past WriteContactRecord. Row 0 is the contact with ID 1, the one
    // updated next.
    db->table().setValue(0, "FIELD1", "reserviert");
    db->closeTable();
    // The copy keeps ID 1, by which the update finds its row. The cleared birthday must empty the
    // stored one rather than be passed over.
    TAddrItem changed = *first;
    changed.N = "Meier-Lüdenscheid";
    changed.BIRTHDAY = {};
    ASSERT_TRUE(WriteContactRecord(db, &changed, true, false));
    auto after = FindContactById(db, 1, true);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->N, "Meier-Lüdenscheid");
    EXPECT_EQ(after->CREATED, first->CREATED);
    EXPECT_TRUE(after->CHANGED.isValid());
    EXPECT_FALSE(after->BIRTHDAY.isValid());
    // After a lookup with the last flag true, db->Item holds the contact in its new form.
    EXPECT_EQ(db->Item.N, "Meier-Lüdenscheid");
    ASSERT_TRUE(db->openTable());
    EXPECT_EQ(db->table().text(0, "FIELD1"), "reserviert");
    db->closeTable();

    // An update of an ID that is gone edits nothing.
    TAddrItem ghost = changed;
    // ID 2 was deleted above. The update must fail instead of appending, and the file must stay
    // the same byte for byte.
    ghost.ID = 2;
    ghost.N = "Geist";
    const QByteArray before = bookReadBytes(file);
    EXPECT_FALSE(WriteContactRecord(db, &ghost, true, false));
    EXPECT_EQ(bookReadBytes(file), before);
    EXPECT_EQ(names(), (QStringList{"Meier-Lüdenscheid", "Meier"}));
}

TEST_F(Contacts, ShortReadsCountsAndAddressLookups)
{
    EnsureAddressBook();
    TAddrDataBase *db = AddrDataBase;
    // A book without contacts counts as -1, not 0.
    EXPECT_EQ(CountContacts(db), -1);
    for (const char *g : {"Kunden", "Familie"}) {
        TAddrItem a = contact("Ärger", "Max@X.de", g);
        a.EMAIL2 = "zwei@x.de";
        WriteContactRecord(db, &a, true, true);
    }
    for (int i = 0; i < 3; ++i) {
        TAddrItem b = contact(QString("N%1").arg(i), QString("n%1@x.de").arg(i));
        // The false keeps the table open between these writes; closeTable after the loop saves
        // them together.
        WriteContactRecord(db, &b, false, true);
    }
    db->closeTable();
    // Five rows but four contacts: the two "Ärger" rows differ only in their group and count once.
    EXPECT_EQ(CountContacts(db), 4);

    TAddrItem item;
    item.EMAIL2 = "vorher";
    ASSERT_TRUE(db->openTable());
    db->Row = 0;
    ReadContactRecord(db, item, false, true);
    EXPECT_EQ(item.N, "Ärger");
    EXPECT_EQ(item.EMAIL2, "vorher");
    db->closeTable();

    QStringList groups;
    GetGroupsOfAddress(db, "max@x.DE", groups);
    EXPECT_EQ(groups, (QStringList{"Kunden", "Familie"}));
    EXPECT_TRUE(FindContactByAddress("MAX@x.de"));
    // Group names ignore case as well. With the last flag true the hit is also reported to the
    // user, in exactly one message.
    EXPECT_TRUE(IsAddressInGroup("max@x.de", "kunden", true));
    EXPECT_EQ(env.services().callsOf("msg").size(), 1);
    EXPECT_FALSE(IsAddressInGroup("max@x.de", "Verein", false));

    QString name, other;
    // The address is known already, so the call succeeds without adding a row. The check of ID 6
    // below confirms it: IDs 1 to 5 were taken, and the new address gets the next one.
    EXPECT_TRUE(AddAddressAsContact("Verein", other, "max@x.de", false));
    EXPECT_EQ(CountContacts(db), 4);
    EXPECT_TRUE(AddAddressAsContact("Verein", name, "neu@y.de", false));
    // The empty name is filled with the part before the @, which is also stored as FN.
    EXPECT_EQ(name, "neu");
    auto added = FindContactById(db, 6, false);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->FN, "neu");
    EXPECT_EQ(added->GROUP, "Verein");
}

TEST_F(Contacts, PicturesAreRemovedOnlyWhenUnsharedAndInsideTheBook)
{
    const QString folder = QFileInfo(file).absolutePath() + '/';
    const QString shared = folder + "images 1.92x92.jpg";
    const QString outside = env.rootPath() + "/fremd.jpg";
    writeBytes(shared, "jpg");
    writeBytes(outside, "jpg");
    const QByteArray link = shared.toUtf8();
    // Contacts 1 and 2 share a picture, and 3 points outside the book's folder. The path of 4
    // begins with that folder but climbs out through "../../", so comparing the start of the path
    // would not be enough.
    writeBytes(file, book({"ID=\"1\" N=\"A\" IMAGELINK=\"" + link + "\"", "ID=\"2\" N=\"B\" IMAGELINK=\"" + link + "\"",
                           "ID=\"3\" N=\"C\" IMAGELINK=\"" + outside.toUtf8() + "\"",
                           "ID=\"4\" N=\"D\" IMAGELINK=\"" + folder.toUtf8() + "../../fremd.jpg\""}));
    EnsureAddressBook();
    ASSERT_TRUE(DeleteContactById(AddrDataBase, 1));
    // Contact 2 still uses the picture; it goes with the last contact that links to it.
    EXPECT_TRUE(QFile::exists(shared));
    ASSERT_TRUE(DeleteContactById(AddrDataBase, 2));
    EXPECT_FALSE(QFile::exists(shared));
    ASSERT_TRUE(DeleteContactById(AddrDataBase, 3));
    ASSERT_TRUE(DeleteContactById(AddrDataBase, 4));
    EXPECT_TRUE(QFile::exists(outside));
    // The name is built from ID, size and extension, in the folder of the book.
    EXPECT_EQ(GetContactImageFile(12, "92x92", ".jpg"), folder + "images 12.92x92.jpg");
}

// Which copy takes the damaged book's place; the damaged file is kept, never written over.
TEST_F(Contacts, DamagedBookFallsBackToTheFirstGoodCopy)
{
    // Breaks off in the middle of the field list, so it cannot be read as XML.
    const QByteArray bad = "<DATAPACKET><METADATA><FIELDS>";
    struct Case {
        QList<QByteArray> copies; // ".1" to ".3"; empty = missing
        QStringList shown;
    };
    // Copies are tried in the order of their numbers, and missing or damaged ones are passed over:
    // in the second case ".3" is good too, but ".2" comes first. With no good copy the book starts
    // empty.
    const QList<Case> cases = {
        {{book({"ID=\"1\" N=\"Eins\""}), book({"ID=\"1\" N=\"Zwei\""}), {}}, {"Eins"}},
        {{bad, book({"ID=\"1\" N=\"Zwei\""}), book({"ID=\"1\" N=\"Drei\""})}, {"Zwei"}},
        {{{}, bad, book({"ID=\"1\" N=\"Drei\""})}, {"Drei"}},
        {{bad, bad, bad}, {}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        // Each case starts from nothing: the book is released before its files are deleted, and a
        // ".defekt" left by the previous case could otherwise pass the check below.
        FreeAddressBook();
        env.services().clear();
        QDir dir(QFileInfo(file).absolutePath());
        for (const QString &f : dir.entryList(QDir::Files))
            dir.remove(f);
        writeBytes(file, bad);
        for (int n = 0; n < c.copies.size(); ++n)
            if (!c.copies[n].isEmpty())
                writeBytes(file + "." + QString::number(n + 1), c.copies[n]);
        EnsureAddressBook();
        EXPECT_EQ(bookReadBytes(file + ".defekt"), bad);
        const auto msgs = env.services().callsOf("msg");
        // The first message names the damage; of the others only their presence is checked.
        ASSERT_GE(msgs.size(), 2);
        EXPECT_TRUE(msgs[0].text.startsWith("Die Kontakte-Datenbank ist fehlerhaft und kann nicht geladen werden.\r\n"));
        EXPECT_EQ(names(), c.shown);
        // The copies are not rotated away by the recovery.
        for (int n = 0; n < c.copies.size(); ++n) {
            if (!c.copies[n].isEmpty()) {
                EXPECT_EQ(bookReadBytes(file + "." + QString::number(n + 1)), c.copies[n]);
            }
        }
    }
}

TEST_F(Contacts, FailedSaveKeepsOldFileAndIsReported)
{
    EnsureAddressBook();
    TAddrItem a = contact("Klein", "k@x.de");
    ASSERT_TRUE(WriteContactRecord(AddrDataBase, &a, true, true));
    const QByteArray before = bookReadBytes(file);
    env.services().clear();

    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error that the book code can report.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again afterwards. The 100 spare bytes
    // are far too few for the note of 5000 characters below.
    small.rlim_cur = rlim_t(before.size() + 100);
    ::setrlimit(RLIMIT_FSIZE, &small);
    TAddrItem big = contact("Gross", "g@x.de");
    big.NOTE = QString(5000, 'x');
    WriteContactRecord(AddrDataBase, &big, true, true);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    // The old content is still whole, so the failed save did not write over it.
    EXPECT_EQ(bookReadBytes(file), before);
    EXPECT_GE(env.services().callsOf("msg").size(), 1);
    // The rows stayed open: the next close writes them.
    EXPECT_TRUE(AddrDataBase->isOpen());
    // With the limit lifted the same rows can be saved, and the contact from the failed write
    // appears after all.
    EXPECT_TRUE(AddrDataBase->closeTable());
    EXPECT_EQ(names(), (QStringList{"Klein", "Gross"}));
}

TEST_F(Contacts, ConvertsTheOlderBook)
{
    // Entries of the older book are lines of name and value. The two spell the value of
    // DistributionList differently, "yes" and "Yes", and the second has no name at all.
    CoreTestEnv::writeUsersFile(GetAddressBookOldFile(),
                                {{"k1", "Gruppe:Kunden\r\nN:Meier\r\nVorname:Max\r\neMail:m@x.de\r\nNote:Termin: 10:30 Uhr\r\n"
                                        "DistributionList:yes\r\nWorkBundesland:Bayern\r\nWorkLand:Deutschland"},
                                 {"k2", "eMail:liste@x.de\r\nDistributionList:Yes"}});
    EnsureAddressBook();
    auto one = FindContactById(AddrDataBase, 1, false);
    auto two = FindContactById(AddrDataBase, 2, false);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->GROUP, "Kunden");
    EXPECT_EQ(one->SAVEAS, "Meier Max");
    // Only the first colon of a line separates name from value; the later ones belong to the note.
    EXPECT_EQ(one->NOTE, "Termin: 10:30 Uhr");
    // The value is compared with its case: "yes" does not mark a distribution list, "Yes" in the
    // second entry does.
    EXPECT_EQ(one->DLIST, 0);
    // The federal state goes to WORKCOUNTRY and the country to WORKLAND.
    EXPECT_EQ(one->WORKCOUNTRY, "Bayern");
    EXPECT_EQ(one->WORKLAND, "Deutschland");
    EXPECT_EQ(one->VERSION, "1");
    // Without last and first name the address takes the place of the display name.
    EXPECT_EQ(two->SAVEAS, "liste@x.de");
    EXPECT_EQ(two->DLIST, 1);
    EXPECT_EQ(two->VERSION, "");
}

TEST_F(Contacts, GlobalBookMovesOnlyIntoAnEmptyPlaceAndIsLocked)
{
    States.GlobalAddressBook = true;
    const QString common = GetCommonContactsFolder();
    writeBytes(common + "Contacts.xml", book({"ID=\"1\" N=\"Alt\""}));
    // Asking for the path is what moves the old book: afterwards Contacts.xml is gone, and it was
    // not renamed to ContactsG.xml either.
    const QString global = GetGlobalContactsFile();
    EXPECT_FALSE(QFile::exists(common + "Contacts.xml"));
    EXPECT_FALSE(QFile::exists(common + "ContactsG.xml"));
    EnsureAddressBook();
    EXPECT_EQ(names(), QStringList{"Alt"});

    // A stale old book appearing later does not replace the live one.
    TAddrItem a = contact("Neu", "n@x.de");
    WriteContactRecord(AddrDataBase, &a, true, true);
    writeBytes(common + "ContactsG.xml", book({"ID=\"1\" N=\"Veraltet\""}));
    // The place is taken now, so the path stays the same and the live rows are kept.
    EXPECT_EQ(GetGlobalContactsFile(), global);
    EXPECT_EQ(names(), (QStringList{"Alt", "Neu"}));

    // While another instance holds the book, nothing is written.
    QLockFile other(global + ".lock");
    // Succeeds without waiting because names() closed the table, and a closed book holds no lock.
    ASSERT_TRUE(other.tryLock(0));
    const QByteArray before = bookReadBytes(global);
    // With the lock held elsewhere openTable must refuse, and the file must keep its bytes.
    EXPECT_EQ(AddrDataBase->openTable() ? 1 : 0, 0);
    other.unlock();
    EXPECT_EQ(bookReadBytes(global), before);
}
