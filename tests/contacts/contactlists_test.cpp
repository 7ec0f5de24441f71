/*
 * Checks the code behind the contact lists without opening a window: filling and sorting the list
 * model, assigning groups, deleting, moving, searching, and turning recipients into text and back.
 * The fixture opens an address book for each test and add() writes records into it; ids count up
 * from 1, so many expectations name a contact by its place in the order of writing. Results are
 * read through the program's own lookups and also by a Python process that parses the saved XML or
 * the formatted text, so an error shared by writer and reader cannot hide.
 */
#include "support/TestTime.h"
#include "contacts/ColumnChoice.h"
#include "contacts/ContactFill.h"
#include "contacts/ContactGroups.h"
#include "contacts/ContactPrint.h"
#include "contacts/RecipientLists.h"

#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

QString runPython(const QString &script, const QStringList &args, const QByteArray &input = {})
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    py.write(input);
    // A script that reads sys.stdin to its end waits until the write channel is closed, so this
    // has to come before the wait for the process.
    py.closeWriteChannel();
    finishProcess(py, {}, 30000);
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// The book's rows as an outside reader sees them: "ID|GROUP|FN|EMAIL1" (and any further columns asked
// for) per row, in file order.
QStringList bookRowsByPython(const QString &file, const QStringList &more = {})
{
    // A row that lacks an attribute prints an empty place between its bars, so the columns keep
    // their positions; the extra names follow the four fixed keys in the order given.
    const QString out = runPython(QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                                 "keys = ['ID','GROUP','FN','EMAIL1'] + sys.argv[2:]\n"
                                                 "for r in E.parse(sys.argv[1]).getroot().iter('ROW'):\n"
                                                 "    print('|'.join(r.get(k, '') for k in keys))\n"),
                                  QStringList{file} + more);
    // split() on an empty text returns one empty string, and an empty book would then look like a
    // book with one row.
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

// GoogleTest builds a new fixture object per test, so env, db and file are not shared. db is the
// global AddrDataBase borrowed for short access; its release is left to FreeAddressBook() in
// TearDown().
class ContactLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both flags outlive a test, so they are set before EnsureAddressBook() opens the book.
        // AddrDataBase is copied only after that call, when it points to the book in use.
        States.GlobalAddressBook = false;
        ContactsChanged = false;
        EnsureAddressBook();
        db = AddrDataBase;
        file = GetOwnContactsFile();
    }
    void TearDown() override { FreeAddressBook(); }

    // Writes a new record and returns its id. The id is asked for just before the write, so no
    // other record may be written between the two calls or the returned number would name the
    // wrong contact.
    qint32 add(const QString &fn, const QString &mail, const QString &group, const QString &n = {}, bool list = false)
    {
        TAddrItem item;
        item.FN = fn;
        item.N = n;
        item.EMAIL1 = mail;
        item.GROUP = group;
        item.DLIST = list ? 1 : 0;
        const qint32 id = NextContactId(db);
        EXPECT_TRUE(WriteContactRecord(db, &item, true, true));
        return id;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    CoreTestEnv env;
    TAddrDataBase *db = nullptr;
    QString file;
};

} // namespace

TEST(ContactAddressLists, FormattedListsParseBackAndAgreeWithPython)
{
    const QList<MailAddressList> cases = {
        {{"", "a@x.de"}},
        {{"Anna Weber", "anna@x.de"}, {"", "b@y.org"}},
        {{"Weber, Anna", "anna@x.de"}},
        {{"Dr. Jörg Müller", "jm@x.de"}},
        {{"Sie sagt \"hallo\"", "s@x.de"}},
        {{"back\\slash", "b@x.de"}, {"Ärger (Büro)", "a@x.de"}},
        {{"at@name", "n@x.de"}, {"Zoë", "z@x.de"}, {"C; D", "cd@x.de"}},
    };
    QJsonArray expected;
    QStringList texts;
    for (const MailAddressList &list : cases) {
        const QString text = FormatAddressList(list);
        texts << text;
        const MailAddressList back = ParseAddressList(text);
        // This has to stop the test on a mismatch, because the loop below indexes back with the
        // positions of list.
        ASSERT_EQ(back.size(), list.size()) << text.toStdString();
        QJsonArray pairs;
        for (int i = 0; i < list.size(); ++i) {
            EXPECT_EQ(back[i].name, list[i].name) << text.toStdString();
            EXPECT_EQ(back[i].address, list[i].address) << text.toStdString();
            pairs.append(QJsonArray{list[i].name, list[i].address});
        }
        expected.append(pairs);
        EXPECT_EQ(FormatAddressList(back), text); // byte for byte the second time round
    }
    // All texts travel as one JSON array on stdin, so one process serves the whole table. Calling
    // getaddresses() once per text keeps the pairs grouped by list; one call over all texts would
    // run them together.
    const QString python = runPython(QStringLiteral("import sys, json\n"
                                                    "from email.utils import getaddresses\n"
                                                    "texts = json.load(sys.stdin)\n"
                                                    "print(json.dumps([[list(p) for p in getaddresses([t])] for t in texts]))\n"),
                                     {}, QJsonDocument(QJsonArray::fromStringList(texts)).toJson());
    EXPECT_EQ(QJsonDocument::fromJson(python.toUtf8()).array(), expected) << python.toStdString();
}

TEST_F(ContactLists, FillsShareOneNameRuleAndOneGroupPerSpelling)
{
    add("Zander", "z@x.de", "privat");
    add("MÜLLER", "m1@x.de", "Privat");
    add("Ärger", "ae@x.de", "Geschäft");
    add("Abel", "a@x.de", "");
    add("Müller", "m2@x.de", "PRIVAT");
    // The sixth record is a distribution list: two addresses, but one row in the page and the
    // picker, and none in the member chooser.
    add("Liste", "a@x.de, z@x.de", "Privat", {}, true);
    TAddrItem three;
    three.FN = "Drei";
    three.EMAIL1 = "d1@x.de";
    three.EMAIL2 = "d2@x.de";
    three.EMAIL3 = "d3@x.de";
    three.GROUP = "Geschäft";
    WriteContactRecord(db, &three, true, true);

    TContactListModel page(TContactLayout::PageList);
    // The caption for all groups means no filter, as the empty group does in the later calls.
    page.fill(db, AllGroupsText(), 0, Qt::AscendingOrder, true);
    EXPECT_EQ(page.groups(), (QStringList{"Geschäft", "privat"})); // first spelling met
    QStringList captions;
    for (const TContactRow &r : page.rows())
        captions << r.caption;
    // "Ärger" stands between "Abel" and "Drei", where a comparison by code point would put it
    // after "Zander"; the two spellings of Müller stay side by side whatever their case.
    EXPECT_EQ(captions, (QStringList{"Abel", "Ärger", "Drei", "Liste", "MÜLLER", "Müller", "Zander"}));
    const TContactRow &drei = page.row(page.rowOfId(7));
    EXPECT_EQ(drei.columns.value(2), "d1@x.de,d2@x.de,d3@x.de");
    page.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(page.row(0).caption, "Zander");
    EXPECT_EQ(page.row(6).caption, "Abel");

    // Any spelling of the group finds every row of it.
    page.fill(db, "PRIVAT", 0, Qt::AscendingOrder, true);
    // Ids 1, 2, 5 and 6, stored under the spellings "privat", "Privat" and "PRIVAT".
    EXPECT_EQ(page.rowCount(), 4);

    TContactListModel picker(TContactLayout::Picker);
    picker.fill(db, {}, -1, Qt::AscendingOrder, false);
    // Five contacts with one address, three rows for "Drei" and one for the list make 5 + 3 + 1 =
    // 9; the member chooser below drops the list and has 8.
    EXPECT_EQ(picker.rowCount(), 9); // three rows for "Drei", one for the list
    TContactListModel members(TContactLayout::MemberChooser);
    members.fill(db, {}, -1, Qt::AscendingOrder, false);
    EXPECT_EQ(members.rowCount(), 8);
    for (const TContactRow &r : members.rows())
        EXPECT_FALSE(r.isList);

    ASSERT_EQ(DeleteContactsByIds(db, {1, 2, 3, 4, 5, 6, 7}).deleted, 7);
    // Refilling the same model from an emptied book shows that neither rows nor group names stay
    // behind from the earlier fill.
    page.fill(db, {}, 0, Qt::AscendingOrder, true);
    EXPECT_EQ(page.rowCount(), 0);
    EXPECT_TRUE(page.groups().isEmpty());
}

TEST_F(ContactLists, OnlyTheNewestRequestedFillRunsAndAFreedModelIsLeftAlone)
{
    add("Anna", "a@x.de", "Privat");
    add("Bernd", "b@x.de", "Geschäft");
    TContactListModel model(TContactLayout::PageList);
    // Counting the signal shows that the first request was dropped; looking at the rows alone
    // could not tell that from two fills in a row.
    QSignalSpy filled(&model, &TContactListModel::filled);
    model.requestFill("Privat", 0);
    model.requestFill("Geschäft", 0);
    EXPECT_EQ(model.rowCount(), 0); // nothing before the caller returns
    EXPECT_TRUE(model.fillPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(filled.count(), 1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.row(0).caption, "Bernd");
    EXPECT_FALSE(model.fillPending());

    auto *gone = new TContactListModel(TContactLayout::PageList);
    gone->requestFill({}, 0);
    delete gone; // the queued fill must not touch it
    // No value is compared here: a queued fill that reached the deleted model would show as a
    // crash or in a memory checker.
    QCoreApplication::processEvents();
}

// A fill keeps the rows it read, shared with the book rather than copied: a change to the open book
// shows at the next fill and not before, a sort carries a held index along, and the rows a refill
// replaces are freed elsewhere without touching the new ones.
TEST_F(ContactLists, AFillShowsTheBookAsReadUntilTheNextFill)
{
    const qint32 anna = add("Anna", "a@x.de", "Privat");
    add("Bernd", "b@x.de", "Privat");
    TContactListModel model(TContactLayout::PageList);
    ASSERT_TRUE(db->openTable());
    model.fill(db, {}, 0, Qt::AscendingOrder, true);
    TAddrItem changed;
    // The id picks the record to change, and the third argument of the write is false where new
    // records pass true.
    changed.ID = anna;
    changed.FN = "Zora";
    changed.EMAIL1 = "z@x.de";
    changed.GROUP = "Privat";
    ASSERT_TRUE(WriteContactRecord(db, &changed, false, false));
    EXPECT_EQ(model.index(0, 0).data().toString(), "Anna");
    EXPECT_EQ(model.row(0).columns.value(2), "a@x.de");
    ASSERT_TRUE(db->closeTable());
    // The rows must outlive the table they came from. Model column 3 shows what the row's columns
    // hold at 2, so the two numberings differ by one.
    EXPECT_EQ(model.index(0, 3).data().toString(), "a@x.de");

    // The index starts in row 1. Sorting "Anna", "Bernd" in descending order brings Bernd to row
    // 0, and the held index has to go with him.
    const QPersistentModelIndex bernd = model.index(1, 3);
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(bernd.row(), 0);
    EXPECT_EQ(bernd.data().toString(), "b@x.de");

    model.fill(db, {}, 0, Qt::AscendingOrder, true);
    // Waits for the background release of the replaced rows, so that a release that hit the new
    // rows would show in the checks below.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), "Bernd");
    EXPECT_EQ(model.index(1, 0).data().toString(), "Zora");
    EXPECT_EQ(model.index(1, 3).data().toString(), "z@x.de");
    EXPECT_EQ(model.idAt(1), anna);
}

// OK changes only what the user changed in the dialog: a record of the same person in a group that
// stays assigned keeps its own phone, note and ID, and OK without a change writes nothing.
TEST_F(ContactLists, GroupAssignmentTouchesOnlyTheGroupsTheUserChanged)
{
    const auto addFull = [this](const QString &fn, const QString &mail, const QString &group, const QString &phone,
                                const QString &note) {
        TAddrItem item;
        item.FN = fn;
        item.N = QStringLiteral("Weber");
        item.EMAIL1 = mail;
        item.GROUP = group;
        item.HOMEVOICE = phone;
        item.NOTE = note;
        const qint32 id = NextContactId(db);
        EXPECT_TRUE(WriteContactRecord(db, &item, true, true));
        return id;
    };
    // The two Anna records differ in the case of the address and count as one person. Bernd shares
    // address and family name but not the display name, and Carl and Dora both lack an address,
    // which must not join them.
    const qint32 anna = addFull("Anna Weber", "familie@x.de", "Privat", "030 111", "zu Hause");
    const qint32 annaWork = addFull("Anna Weber", "FAMILIE@x.de", "Geschäft", "089 222", "Büro, 3. Stock");
    const qint32 bernd = add("Bernd Weber", "familie@x.de", "Privat", "Weber");
    const qint32 carl = add("Carl", "", "Privat");
    const qint32 dora = add("Dora", "", "Privat");
    const QStringList columns{"HOMEVOICE", "NOTE"};
    const QString a = QString::number(anna), w = QString::number(annaWork), b = QString::number(bernd),
                  c = QString::number(carl), d = QString::number(dora);
    const QStringList before = bookRowsByPython(file, columns);
    ASSERT_EQ(before.size(), 5);

    // OK with nothing changed, from either record of the person.
    for (qint32 id : {anna, annaWork}) {
        TAddrItem item = *FindContactById(db, id, false);
        const QStringList former = GroupsOfContact(db, item);
        EXPECT_EQ(former, (QStringList{"Privat", "Geschäft"}));
        ASSERT_TRUE(AssignContactGroups(db, item, former, former));
        EXPECT_EQ(bookRowsByPython(file, columns), before);
    }

    // "Privat" taken away, "Verein" added: the work record stays as it is, the new group gets a copy
    // of the record the dialog was opened for.
    TAddrItem annaItem = *FindContactById(db, anna, false);
    // The third argument is the choice when the dialog opened, the fourth the choice at OK; only
    // the difference between them is carried out.
    ASSERT_TRUE(AssignContactGroups(db, annaItem, {"Privat", "Geschäft"}, {"Geschäft", "Verein"}));
    TAddrItem carlItem = *FindContactById(db, carl, false);
    EXPECT_EQ(GroupsOfContact(db, carlItem), QStringList{"Privat"});
    // The caption for all groups stands for no group here: the copy of Carl is stored as row 7
    // with an empty GROUP.
    ASSERT_TRUE(AssignContactGroups(db, carlItem, {"Privat"}, {"Privat", AllGroupsText()}));

    // The freed id 1 is not handed out again; the copies get 6 and 7 and stand at the end of the
    // file.
    EXPECT_EQ(bookRowsByPython(file, columns),
              (QStringList{w + "|Geschäft|Anna Weber|FAMILIE@x.de|089 222|Büro, 3. Stock", b + "|Privat|Bernd Weber|familie@x.de||",
                           c + "|Privat|Carl|||", d + "|Privat|Dora|||",
                           "6|Verein|Anna Weber|familie@x.de|030 111|zu Hause", "7||Carl|||"}));
    EXPECT_FALSE(FindContactById(db, anna, false));

    // Every group taken away: every record of the person goes, no other row.
    const auto work = FindContactById(db, annaWork, false);
    ASSERT_TRUE(work);
    ASSERT_TRUE(AssignContactGroups(db, *work, GroupsOfContact(db, *work), {}));
    EXPECT_EQ(bookRowsByPython(file),
              (QStringList{b + "|Privat|Bernd Weber|familie@x.de", c + "|Privat|Carl|", d + "|Privat|Dora|", "7||Carl|"}));
}

TEST_F(ContactLists, MassDeleteByIdsInOneSaveKeepsOtherPictures)
{
    const QString folder = QFileInfo(file).absolutePath() + "/";
    auto touch = [](const QString &path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("jpeg");
    };
    const QString own = folder + "images 1.92x92.jpg", shared = folder + "images 2.92x92.jpg";
    QDir outside(env.rootPath());
    const QString foreign = outside.filePath("mein-bild.jpg");
    touch(own);
    touch(shared);
    touch(foreign);
    QList<qint32> doomed;
    for (int i = 0; i < 30; ++i) {
        TAddrItem item;
        item.FN = QStringLiteral("K%1").arg(i);
        item.EMAIL1 = QStringLiteral("k%1@x.de").arg(i);
        // Contact i has id i + 1. Id 1 has a picture to itself, ids 2 and 3 share one, and id 4
        // links a file outside the book's folder.
        item.IMAGELINK = i == 0 ? own : i < 3 ? shared : i == 3 ? foreign : QString();
        const qint32 id = NextContactId(db);
        WriteContactRecord(db, &item, true, true);
        // Keeps ids 3, 6, ... 30 and dooms the other 20. Of the two contacts that share a picture,
        // id 2 goes and id 3 stays.
        if (i % 3 != 2)
            doomed << id;
    }
    // An id the book does not hold is counted as missing and must not stop the other deletions.
    doomed << 999;
    const TDeleteResult r = DeleteContactsByIds(db, doomed);
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(r.deleted, 20);
    EXPECT_EQ(r.missing, 1);
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_TRUE(QFile::exists(shared)); // row 3 still shows it
    EXPECT_TRUE(QFile::exists(foreign)); // not the book's picture
    const QStringList rows = bookRowsByPython(file);
    ASSERT_EQ(rows.size(), 10);
    for (const QString &row : rows)
        EXPECT_EQ(row.section('|', 0, 0).toInt() % 3, 0) << row.toStdString(); // ids 3, 6, ... survive
}

TEST_F(ContactLists, MoveAsksOnceForADuplicateAndStopLeavesTheRest)
{
    const qint32 a = add("A", "a@x.de", "Privat");
    const qint32 b = add("B", "b@x.de", "Privat");
    const qint32 c = add("C", "c@x.de", "Privat");
    add("B2", "B@X.DE", "Verein");
    QStringList asked;
    auto stop = [&](const QString &address, const QString &group) {
        asked << address + "/" + group;
        return TDuplicateAnswer::Stop;
    };
    // With false the contacts move, so id 1 itself changes its group. A goes through, B meets the
    // duplicate, and Stop ends the run before C: one contact moved.
    EXPECT_EQ(CopyContactsToGroup(db, {a, b, c}, "Verein", false, stop), 1);
    EXPECT_EQ(asked, QStringList{"b@x.de/Verein"});
    EXPECT_EQ(FindContactById(db, a, false)->GROUP, "Verein");
    EXPECT_EQ(FindContactById(db, c, false)->GROUP, "Privat");

    // With true the contact is copied, and the copy gets the next id, 5. The unknown id 4242 is
    // not counted.
    EXPECT_EQ(CopyContactsToGroup(db, {c, 4242}, AllGroupsText(), true, stop), 1);
    EXPECT_EQ(bookRowsByPython(file).last(), "5||C|c@x.de");
}

TEST_F(ContactLists, SearchesByCriterionAndByPrefix)
{
    add("Jörg Müller", "jm@x.de", "Privat");
    add("MÜLLER", "m@x.de", "Privat");
    TAddrItem phone;
    phone.FN = "Telefonkontakt";
    phone.HOMEVOICE = "0301234";
    WriteContactRecord(db, &phone, true, true);

    TFindCriteria byPhone;
    byPhone.phone = "1234";
    const QList<TFindRow> found = FindContacts(db, byPhone);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].fn, "Telefonkontakt");
    // Group and address both match in any case; MÜLLER was written second, hence 2.
    EXPECT_EQ(FindContactIdInGroup(db, "privat", "M@X.DE"), 2);

    TBookSearchIndex index;
    index.rebuild(BookEntries(db));
    EXPECT_EQ(index.find("mul", 10).size(), 2); // accents and case ignored, any word of the name
    EXPECT_EQ(index.find("jm@", 10).size(), 1);
    // The second argument limits the hits: both names match, one is returned.
    EXPECT_EQ(index.find("mül", 1).size(), 1);
}

TEST(ContactRecipients, PicksMoveOnceAndJoinWithTheOneFormatter)
{
    QList<TRecipientRow> to = RecipientRowsFromText("\"Weber, Anna\" <anna@x.de>");
    int missing = 0;
    // Of the four picks, Anna is in the field already, Bernd lacks an address and calls the
    // callback, and Jo and the list are added: two added, one missing.
    const int added = AddPickedRecipients({{"Weber, Anna", "ANNA@x.de", false},
                                           {"Bernd", "", false},
                                           {"Müller, Jo", "jo@x.de", false},
                                           {"Team", "a@x.de, \"B, C\" <bc@x.de>", true}},
                                          to, [&] { ++missing; });
    EXPECT_EQ(added, 2);
    EXPECT_EQ(missing, 1);
    // The comma in the picked name becomes a blank next to the one already there, while the row
    // parsed from text keeps its comma.
    EXPECT_EQ(to[1].text, "\"Müller  Jo\" <jo@x.de>"); // a double blank survives only quoted
    EXPECT_EQ(RecipientRowsText(to),
              "\"Weber, Anna\" <anna@x.de>, \"Müller  Jo\" <jo@x.de>, a@x.de, \"B, C\" <bc@x.de>");

    // The result is the whole new field: a known address leaves it unchanged, a name equal to its
    // address is not repeated, and an empty field gets no leading comma.
    EXPECT_EQ(AddContactToRecipientText("Anna <anna@x.de>", "Anna", "ANNA@X.DE", false), "Anna <anna@x.de>");
    EXPECT_EQ(AddContactToRecipientText("", "bo@x.de", "bo@x.de", false), "bo@x.de");
    EXPECT_EQ(AddContactToRecipientText("a@x.de", "Bo Li", "bo@x.de", false), "a@x.de, Bo Li <bo@x.de>");
    EXPECT_EQ(AddContactToRecipientText("a@x.de, b@x.de", "L", "b@x.de, a@x.de", true), "a@x.de, b@x.de");
}

TEST_F(ContactLists, NameCheckFindsFragmentsInAnyCase)
{
    add("Anna Weber", "anna@x.de", "Privat");
    add("Bernd", "bernd@web.de", "Privat");
    add("Team", "anna@x.de, bernd@web.de", "Privat", {}, true);
    const QList<TNameMatch> web = CheckNamesMatches(db, "WEB", false);
    // "WEB" is in Anna's name, in Bernd's domain and in a member address of the list.
    ASSERT_EQ(web.size(), 3);
    EXPECT_EQ(CheckNamesAnswer(web[0]), "Anna Weber <anna@x.de>");
    EXPECT_EQ(CheckNamesAnswer(web[2]), "anna@x.de, bernd@web.de");
    EXPECT_EQ(CheckNamesMatches(db, "zzz", false).size(), 0);
    // With the last argument true the text no longer filters, and the whole book comes back.
    EXPECT_EQ(CheckNamesMatches(db, "zzz", true).size(), 3);
}

TEST(ContactColumnChoice, HiddenAndShownWidthsPairByLogicalIndex)
{
    const QStringList captions{"Sortierung", "Anzeige", "Name", "Adresse"};
    QList<TColumnEntry> entries = OfferedColumns(captions, {120, 0, 80, 150}, {0, -1, 0, 0});
    // "Anzeige" is not offered, so entry 1 is "Name" with logical index 2. Using the position in
    // the list as the column number would hide the wrong column.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].caption, "Name");
    EXPECT_EQ(entries[1].column, 2);
    entries[1].shown = false;
    QList<int> widths = ChosenColumnWidths({120, 0, 80, 150}, entries);
    EXPECT_EQ(widths, (QList<int>{120, 0, 0, 150}));
    entries[1].shown = true;
    // Hiding stored a 0 in place of the old width 80, so the column comes back with 100.
    EXPECT_EQ(ChosenColumnWidths(widths, entries), (QList<int>{120, 0, 100, 150}));
}

TEST(ContactPrintTable, ValuesAreEscapedCutAndNeverTakenForPlaceholders)
{
    const QString html = ContactsTableHtml({"Name", "Adresse", "Telefon privat", "Telefon geschäftlich"},
                                           {{"#Phone <b>&", "a@x.de", "#PhonePrivat", "0301234567890123456789012345678"}});
    const QStringList lines = html.split("\r\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("<table border=\"0\""));
    // The last number has 31 characters and is cut to its first 25; markup in the name is escaped.
    EXPECT_EQ(lines[2], "<tr><td width=\"23%\">#Phone &lt;b&gt;&amp;</td><td width=\"23%\">a@x.de</td>"
                        "<td width=\"23%\">#PhonePrivat</td><td width=\"23%\">0301234567890123456789012</td></tr>");
    EXPECT_EQ(lines[3], "</table>");
}
