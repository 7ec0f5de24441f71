/*
 * Covers the small shared helpers: size and date texts, flag bits, hash ids, status messages, the
 * names of data files, fresh folder data and the lists of temporary files. Tests that need a mail
 * folder or the status hook create a CoreTestEnv first, and ReadUserSettings runs before the mail
 * root is asked for. The date tests count back from the current day, because the wording depends
 * on a mail's age. The temporary file lists exist only between InitGlobalState and DoneGlobals.
 */
#include "CoreTestEnv.h"

#include "core/SystemTools.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

TEST(Global, SizeTexts)
{
    const struct {
        // Below 1024 the text has a space and "b", from there on no space and "kb". Division drops
        // the rest, so 2047 still gives "1kb", and 5 << 20 bytes are 5120 times 1024. Zero and
        // negative sizes give a bare "0".
        qint64 bytes;
        const char *text;
    } sizes[] = {{0, "0"}, {-5, "0"}, {1, "1 b"}, {1023, "1023 b"}, {1024, "1kb"}, {2047, "1kb"}, {5 << 20, "5120kb"}};
    for (const auto &c : sizes)
        EXPECT_EQ(FormatSizeKb(c.bytes), QString::fromLatin1(c.text)) << c.bytes;

    const struct {
        const char *text;
        // 12 times 1024 is 12288. A number without a unit, and text without a number, both count
        // as 0. A space before the unit is optional for kb.
        qint64 bytes;
    } parses[] = {{"12kb", 12288}, {"500 b", 500}, {"1023 b", 1023}, {"7", 0}, {"", 0}, {"xkb", 0}, {"3 kb", 3072}};
    for (const auto &c : parses)
        EXPECT_EQ(ParseSize(QString::fromLatin1(c.text)), c.bytes) << c.text;
}

TEST(Global, FlagWordKeepsNineBits)
{
    // Bits above the ninth are lost on the way through the flags: 0x0A21 comes back as 0x0021 and
    // 0x8100 as 0x0100.
    for (quint16 w : {quint16(0), quint16(0x1FF), quint16(0xFFFF), quint16(0x0A21), quint16(0x8100)})
        EXPECT_EQ(FlagsToWord(FlagsFromWord(w)), quint16(w & 0x1FF)) << w;
    // Bit 31 is the top bit, so the test values are unsigned.
    EXPECT_TRUE(IsBitSet(0x80000000u, 31));
    EXPECT_FALSE(IsBitSet(0x7FFFFFFFu, 31));
    EXPECT_EQ(SetBit(0, 5), 32u);
    // Bits are counted from 0, so clearing bit 0 turns 0xFF into 0xFE, just as setting bit 5 above
    // gives 32.
    EXPECT_EQ(ClearBit(0xFF, 0), 0xFEu);
}

TEST(Global, HashId)
{
    // The id is a dollar sign followed by 40 upper-case hex digits, two for each byte of a 20-byte
    // SHA-1 digest.
    EXPECT_EQ(GetHashId(QString()), QStringLiteral("$DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
    // The digest is taken over the UTF-16LE bytes of the text.
    EXPECT_EQ(GetHashId(QStringLiteral("abc")), QStringLiteral("$9F04F41A848514162050E3D68C1A7ABB441DC2B5"));
}

TEST(Global, ListDateTexts)
{
    const QDate today = QDate::currentDate();
    EXPECT_EQ(FormatMailDate(QDateTime()), QString());
    EXPECT_EQ(FormatMailDate(QDateTime(today, QTime(8, 5))), QStringLiteral("Heute 08:05"));
    EXPECT_EQ(FormatMailDate(QDateTime(today.addDays(-1), QTime(23, 59))), QStringLiteral("Gest. 23:59"));

    const QDate threeBack = today.addDays(-3);
    const QString dm = threeBack.toString(QStringLiteral("dd.MM"));
    // Monday comes first because QDate::dayOfWeek counts from 1 for Monday, hence the minus 1
    // below.
    const QString shortDays[] = {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"),
                                 QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So")};
    EXPECT_EQ(FormatMailDate(QDateTime(threeBack, QTime(10, 0))), shortDays[threeBack.dayOfWeek() - 1] + u' ' + dm);
    const QString longDays[] = {QStringLiteral("Montag"),  QStringLiteral("Dienstag"), QStringLiteral("Mittwoch"),
                                QStringLiteral("Donnerstag"), QStringLiteral("Freitag"), QStringLiteral("Samstag"),
                                QStringLiteral("Sonntag")};
    EXPECT_EQ(FormatMailDateLong(QDateTime(threeBack, QTime(10, 0))), longDays[threeBack.dayOfWeek() - 1] + u' ' + dm);

    // A week back still shows the weekday; eight days back the date.
    const QDate eightBack = today.addDays(-8);
    EXPECT_EQ(FormatMailDate(QDateTime(eightBack, QTime(10, 0))), eightBack.toString(QStringLiteral("dd.MM.yyyy")));
    // Two letters, a space and "dd.MM" make 8 characters, while the full date has 10, so the
    // length alone tells which form was used.
    EXPECT_EQ(FormatMailDate(QDateTime(today.addDays(-7), QTime(1, 0))).size(), 8);
    // A day in the future falls into the weekday form.
    EXPECT_EQ(FormatMailDate(QDateTime(today.addDays(30), QTime(1, 0))).size(), 8);

    EXPECT_EQ(FormatLongDate(QDateTime(QDate(2026, 3, 2), QTime(14, 7))), QStringLiteral("Montag, 2. März 2026 14:07"));
    EXPECT_EQ(FormatLongDate(QDateTime()), QString()); // a mail without a date header
    // Outside the weekday range the long form gives the same text as FormatLongDate.
    EXPECT_EQ(FormatMailDateLong(QDateTime(QDate(2026, 3, 2), QTime(14, 7))),
              QStringLiteral("Montag, 2. März 2026 14:07"));
}

TEST(Global, StatusTextsGoThroughTheHook)
{
    CoreTestEnv env;
    env.services().setStatusAnswer(42);
    // An empty text is dropped before it reaches the hook and returns 1.
    EXPECT_EQ(ShowStatusText(0, QString(), true), 1);
    // With true the message is sent and the handler's answer comes back. With false, as in the
    // next call, it is posted, and the result is 1 whatever the handler answers.
    EXPECT_EQ(ShowStatusText(0, QStringLiteral("links"), true), 42);
    EXPECT_EQ(ShowStatusText(0, QStringLiteral("gepostet"), false), 1);
    EXPECT_EQ(ShowStatusText(1, QStringLiteral("zweiter"), false), 42); // mode 1 always sends
    EXPECT_EQ(ShowStatusText(2, QStringLiteral("nichts"), true), 1);
    EXPECT_EQ(ShowStatusInfo(true, QStringLiteral("übersprungen")), 1);
    EXPECT_EQ(ShowStatusInfo(false, QStringLiteral("info")), 0); // code 108 has no handler

    const auto calls = env.services().callsOf(QStringLiteral("status"));
    // Four of the seven calls arrive. The empty text, mode 2 and the call with true as skip flag
    // are not passed on.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].code, 106);
    EXPECT_EQ(calls[1].code, 106);
    EXPECT_EQ(calls[1].text, QStringLiteral("gepostet"));
    EXPECT_EQ(calls[2].code, 107);
    EXPECT_EQ(calls[3].code, 108);
}

TEST(Global, MailFolderFiles)
{
    CoreTestEnv env;
    ReadUserSettings();
    // The root ends with a separator, so file names can be appended directly.
    const QString root = GetMailRootFolder();
    EXPECT_EQ(GetAccountsFile(), root + QStringLiteral("accounts.xml"));
    EXPECT_EQ(GetFolderTreeFile(false), root + QStringLiteral("Folder7.xml"));
    EXPECT_EQ(GetFolderTreeFile(true), root + QStringLiteral("folder4.lw"));
    EXPECT_EQ(GetTextBlocksFile(), root + QStringLiteral("TextBauStein.da1"));
    EXPECT_EQ(GetHistoryFile(), root + QStringLiteral("History.lst"));
    EXPECT_EQ(GetCalendarHistoryFile(), root + QStringLiteral("HistoryCal.txt"));

    // Only "Calendar4.xml" is taken from the given path; its folder is replaced by the one below
    // the mail root, which is created if needed.
    const QString sub = GetDataSubFile(QStringLiteral("Calendar"), QStringLiteral("/x/y/Calendar4.xml"), true);
    EXPECT_EQ(sub, root + QStringLiteral("Calendar/Calendar4.xml"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("Calendar")).isDir());

    // The older accounts file: ".kt1" wins over ".ktc".
    const QString kt1 = root + QStringLiteral("Mails.kt1");
    const QString ktc = root + QStringLiteral("Mails.ktc");
    // With neither file present the ".kt1" name is the default, so a returned name does not mean
    // that the file exists.
    EXPECT_EQ(GetKontenFileName(), kt1);
    QFile(ktc).open(QIODevice::WriteOnly);
    EXPECT_EQ(GetKontenFileName(), ktc);
    QFile(kt1).open(QIODevice::WriteOnly);
    EXPECT_EQ(GetKontenFileName(), kt1);

    // Folder files: the encrypted ".msc" when it exists.
    std::unique_ptr<TOrdnerData> data(NewOrdnerData());
    data->sFileName = QStringLiteral("Posteingang");
    EXPECT_EQ(GetFolderFilePath(data.get()), root + QStringLiteral("Posteingang.ms1"));
    QFile(root + QStringLiteral("Posteingang.msc")).open(QIODevice::WriteOnly);
    EXPECT_EQ(GetFolderFilePath(data.get()), root + QStringLiteral("Posteingang.msc"));
    // A full path in sFileName is used as it stands; the root is not put in front a second time.
    data->sFileName = root + QStringLiteral("Posteingang");
    EXPECT_EQ(GetFolderFileName(data.get()), root + QStringLiteral("Posteingang.msc"));
}

TEST(Global, NewNodeData)
{
    TFolderTree tree;
    TTreeNode *node = tree.addTop(QStringLiteral("lokale Ordner"));
    node->setData(NewOrdnerData());
    const TOrdnerData *d = OrdnerDataOf(node);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->bExpanded);
    EXPECT_TRUE(d->Active);
    EXPECT_TRUE(d->NeedsSync);
    EXPECT_FALSE(d->bImap);
    EXPECT_EQ(d->Busy.load(), 0);
    EXPECT_EQ(d->ViewSwitches, (std::array<bool, 6>{false, false, false, false, true, false}));
    EXPECT_TRUE(d->Created.isValid());
    // Both times are equal to the last digit, so they have to come from one reading of the clock.
    EXPECT_EQ(d->Created, d->Changed);
    TTreeNode *child = node->addChild(QStringLiteral("Posteingang"));
    EXPECT_EQ(child->level(), 1);
    EXPECT_EQ(child->parent(), node);
    // A new child has no data until setData is called, so callers have to expect null here.
    EXPECT_EQ(OrdnerDataOf(child), nullptr);
}

TEST(Global, DeleteListedFiles)
{
    CoreTestEnv env;
    const QString a = env.rootPath() + QStringLiteral("/a.tmp");
    const QString b = env.rootPath() + QStringLiteral("/b=c.tmp");
    QFile(a).open(QIODevice::WriteOnly);
    QFile(b).open(QIODevice::WriteOnly);
    // Creates the lists; TempFileList must not be dereferenced before this.
    InitGlobalState();
    TempFileList->append(QStringLiteral("Bild=") + a);
    // An entry whose file is already gone does not stop the run, and it leaves the list like the
    // others.
    TempFileList->append(env.rootPath() + QStringLiteral("/missing.tmp"));
    // Cutting at the last equals sign would give "c.tmp" and miss the file.
    TempFileList->append(QStringLiteral("x=") + b); // the part behind the first equals sign
    // A path alone that holds an equals sign (an attachment "Rechnung=Mai.pdf") names that file, not
    // "Mai.pdf" in the working folder.
    const QString work = env.rootPath() + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(work));
    // The working folder belongs to the whole process, so it is put back before the temporary
    // folders go and other tests run.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    const QString d = env.rootPath() + QStringLiteral("/Rechnung=Mai.pdf");
    QFile(d).open(QIODevice::WriteOnly);
    // A relative name, so this file lands in the work folder, where a wrongly split entry would
    // find and delete it.
    QFile(QStringLiteral("Mai.pdf")).open(QIODevice::WriteOnly);
    TempFileList->append(d);
    DeleteListedFiles(*TempFileList);
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("/Mai.pdf")));
    QDir::setCurrent(before);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_FALSE(QFileInfo::exists(d));
    EXPECT_TRUE(TempFileList->isEmpty());

    AddTempImageFile(QStringLiteral("/b"));
    AddTempImageFile(QStringLiteral("/a"));
    AddTempImageFile(QStringLiteral("/b"));
    // The list stays sorted and free of duplicates: b, a, b becomes a, b.
    EXPECT_EQ(*TempImageFiles, (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    DoneGlobals();
    // DoneGlobals also sets the pointer to null, so later code can tell that the list is gone.
    EXPECT_EQ(TempFileList, nullptr);
}

TEST(Global, TitleText)
{
    // The version is a global that GetTitleText reads at each call, so it is set first.
    ProgramVersion = QStringLiteral("9.1.0.7");
    EXPECT_EQ(GetTitleText(), QStringLiteral("Tolvar 9.1.0.7(RG%1)").arg(GetWindowsVersionCode()));
}
