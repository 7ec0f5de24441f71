/*
 * Tests how user options get from an ini file into the global States, and what stands there when a
 * key is absent. The option tests set up a CoreTestEnv and read the user settings before they open
 * the file, then call LoadStates; the first backup date is fixed up only after that load. Mark
 * names and content types are tested without a file, through the translator and the global
 * charset. States and DefaultCharset outlive a test, so values can carry over unless they are set
 * again.
 */
#include "CoreTestEnv.h"

#include "core/UnitStates.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>

#include <set>
#include <string>

TEST(States, EmptyOptionFileGivesEveryDefault)
{
    CoreTestEnv env;
    ReadUserSettings();
    Platform::IniFile ini(GetMailFilePath(QStringLiteral("Options9.ini")));
    // States is global; without the reset, a value left by an earlier test could pass for a
    // default.
    States = TStates{};
    States.Zoom = -1; // proves the load sets it
    LoadStates(ini);

    // Every key of the tables, except the ones with computed defaults (checked below).
    const std::set<std::string> computed = {"SoundFile", "Path Insert Text", "Path Insert Cal", "Path Save Attach",
                                            "BackUp Dir"};
// The option tables are macros that apply their argument to each entry, so a new entry is checked
// here without a further line. The def value is built as the entry's type before it is compared.
#define CHECK_USER(type, field, key, def)                         \
    if (!computed.count(key)) {                                   \
        EXPECT_EQ(States.field, StatesDetail::type{def}) << key; \
    }
// The section is dropped: in an empty file it makes no difference where a key would stand.
#define CHECK_SECTION(section, type, field, key, def) CHECK_USER(type, field, key, def)
    TOLVAR_USER_OPTIONS(CHECK_USER)
    TOLVAR_SECTION_OPTIONS(CHECK_SECTION)
#undef CHECK_SECTION
#undef CHECK_USER
    EXPECT_TRUE(States.ShowHeader);
    EXPECT_EQ(States.Zoom, 100);
    EXPECT_EQ(States.NavBarIndex, 4);
    EXPECT_EQ(States.CloudID, -1);
    EXPECT_EQ(States.CloudServerFolder, QStringLiteral("Tolvar"));
    EXPECT_EQ(States.MainReceiptPosition, 2);
    EXPECT_EQ(States.LineLength, 78);
    EXPECT_TRUE(States.WebBugBlock); // blocked, as they always were for a new user
    EXPECT_TRUE(States.WebBugInfo);
    EXPECT_EQ(States.PrintScale, 1.0);
    EXPECT_EQ(States.ImapTrash, QStringLiteral("gelöschte Mails"));
    EXPECT_EQ(States.MinDiskSize, 100000000);

    // Computed defaults.
    EXPECT_EQ(States.SoundFile, env.programFolder() + QStringLiteral("sound/erinner.wav"));
    EXPECT_EQ(States.BackUpDir, Platform::documentsFolder() + QStringLiteral("/Tolvar Backup"))
        << "a backup lies outside the mail folder it saves";
    EXPECT_TRUE(States.PathInsertText.endsWith(u'/'));
    EXPECT_EQ(States.PathInsertText, States.PathSaveAttach);
    // Dates are stored as days since 30 December 1899, so 1 January 1900 is 2. With nothing
    // stored, the next backup is set 28 days ahead.
    const double today = QDate(1899, 12, 30).daysTo(QDate::currentDate());
    EXPECT_EQ(States.BackUpNextDate, today + 28);

    // Start values of the fields that are not stored.
    EXPECT_EQ(States.MessageCharset, QStringLiteral("utf-8"));
    EXPECT_EQ(DefaultCharset, QStringLiteral("utf-8"));
    EXPECT_TRUE(States.Awake);
    // Looked up through the index, so the test holds the encoding's name and not its place in the
    // table.
    EXPECT_EQ(TransferEncodings[size_t(States.TextEncodingIndex)], std::string("8bit"));
    EXPECT_EQ(TransferEncodings[size_t(States.HtmlEncodingIndex)], std::string("quoted-printable"));
    EXPECT_EQ(States.MarkNames[2], QStringLiteral("Geschäftlich"));
    EXPECT_EQ(States.MarkNames[6], QStringLiteral("erledigt"));
    // Nothing is written back.
    ini.updateFile();
    EXPECT_FALSE(QFileInfo::exists(ini.fileName()) && QFileInfo(ini.fileName()).size() > 0);
}

TEST(States, WrittenKeysReadBackAndOtherUsersStayApart)
{
    CoreTestEnv env;
    ReadUserSettings();
    Platform::IniFile ini(GetMailFilePath(QStringLiteral("Options9.ini")));
    // Personal options stand in a section named after the current user, while Backup and IMAP are
    // sections of their own. The same key under "Anderer" must not replace the 17.
    const QString me = CurrentUser;
    ini.writeBool(me, QStringLiteral("Ask Delete"), false);
    ini.writeInteger(me, QStringLiteral("Interval"), 17);
    ini.writeString(me, QStringLiteral("Attach Dir"), QStringLiteral("/srv/anh"));
    ini.writeString(me, QStringLiteral("SoundFile"), QStringLiteral("/snd/ding.wav"));
    ini.writeString(me, QStringLiteral("Path Insert Text"), QString());
    ini.writeBool(me, QStringLiteral("WebBugInfo"), false);
    ini.writeInteger(QStringLiteral("Backup"), QStringLiteral("Backup After Days"), 3);
    ini.writeString(QStringLiteral("IMAP"), QStringLiteral("SENT"), QStringLiteral("Gesendet"));
    ini.writeInteger(QStringLiteral("Anderer"), QStringLiteral("Interval"), 99);
    LoadStates(ini);

    EXPECT_FALSE(States.AskDelete);
    EXPECT_EQ(States.Interval, 17);
    EXPECT_EQ(States.AttachDir, QStringLiteral("/srv/anh"));
    EXPECT_EQ(States.SoundFile, QStringLiteral("/snd/ding.wav"));
    EXPECT_EQ(States.PathInsertText, QString()); // present, so no computed default
    EXPECT_FALSE(States.WebBugBlock);
    EXPECT_FALSE(States.WebBugInfo); // one key feeds both
    EXPECT_EQ(States.BackupAfterDays, 3);
    EXPECT_EQ(States.ImapSent, QStringLiteral("Gesendet"));
    // The next backup date's default adds 28, not the days read.
    EXPECT_EQ(States.BackUpNextDate, QDate(1899, 12, 30).daysTo(QDate::currentDate()) + 28.0);

    // An empty sound file falls back to the computed default, unlike Path Insert Text above, where
    // an empty value that is present stands.
    ini.writeString(me, QStringLiteral("SoundFile"), QString());
    LoadStates(ini);
    EXPECT_EQ(States.SoundFile, env.programFolder() + QStringLiteral("sound/erinner.wav"));
}

// The default reminder sound lies beside the program, as the option's default names it: a PCM WAVE file.
TEST(States, TheDefaultReminderSoundIsShipped)
{
    QFile sound(QCoreApplication::applicationDirPath() + QStringLiteral("/sound/erinner.wav"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly)) << sound.fileName().toStdString();
    // Enough for the start of a WAVE file: 12 bytes of RIFF header, 8 for the format chunk's name
    // and size, then the two-byte format number at 20. It is little-endian, so PCM is 01 00; the
    // explicit length below keeps the zero byte.
    const QByteArray head = sound.read(22);
    EXPECT_EQ(head.left(4), QByteArray("RIFF"));
    EXPECT_EQ(head.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(head.mid(20, 2), QByteArray("\x01\x00", 2)) << "PCM";
    EXPECT_GT(sound.size(), 1000);
}

namespace {

class FiveMarkNames : public QTranslator
{
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        // The names are parted by a backslash and the letter n as two characters, not by a line
        // break. Other texts get a null string.
        if (QString::fromUtf8(source).startsWith(QStringLiteral("Keine\\n")))
            return QStringLiteral("None\\nImportant\\nBusiness\\nPrivate\\nLater");
        return {};
    }
    // A QTranslator with no loaded file counts as empty, and installTranslator then returns false
    // and announces no language change.
    bool isEmpty() const override { return false; }
};

} // namespace

TEST(States, MarkNamesFallBackToTheBuiltInOnes)
{
    FiveMarkNames translator;
    QCoreApplication::installTranslator(&translator);
    LoadMarkNames();
    // The names are already in States, so the translator can go before the checks, and later tests
    // do not see it.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(States.MarkNames[0], QStringLiteral("None"));
    EXPECT_EQ(States.MarkNames[4], QStringLiteral("Later"));
    // The translation gives only five names, for 0 to 4; 5 and 6 have to keep the built-in ones.
    EXPECT_EQ(States.MarkNames[5], QStringLiteral("zu erledigen"));
    EXPECT_EQ(States.MarkNames[6], QStringLiteral("erledigt"));
}

TEST(States, ContentTypesFollowTheCharset)
{
    DefaultCharset = QStringLiteral("ISO-8859-1");
    EXPECT_EQ(ContentTypeTextPlain(), QStringLiteral("text/plain; charset=\"ISO-8859-1\""));
    EXPECT_EQ(ContentTypeTextHtml(), QStringLiteral("text/html; charset=\"ISO-8859-1\""));
    // Puts the global charset back to utf-8 for the tests that follow.
    DefaultCharset = QStringLiteral("utf-8");
    EXPECT_EQ(CharSetTable[7].DisplayName, QStringView(u"Türkei (WINDOWS-1254)"));
    EXPECT_EQ(CharSetTable.back().MimeName, std::string("KOI8-R"));
}

// The first start stores its first backup date; a later start must read that date, not push it on.
TEST(States, FirstBackupDateIsWrittenOnceAndReadLater)
{
    CoreTestEnv env;
    ReadUserSettings();
    const QString file = GetMailFilePath(QStringLiteral("Options9.ini"));
    const double today = QDate(1899, 12, 30).daysTo(QDate::currentDate());
    {
        // The block destroys the ini object before the raw file is read, so the check sees what is
        // on disk and not what is held in memory.
        Platform::IniFile ini(file);
        ini.writeInteger(QStringLiteral("Backup"), QStringLiteral("Backup After Days"), 10);
        LoadStates(ini);
        // The load alone would give today + 28. This call, which needs the loaded day count, turns
        // that into today + 10 and stores it.
        FixFirstBackupDate(ini);
        EXPECT_EQ(States.BackUpNextDate, today + 10);
    }
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains(QByteArray("BackUp Next Date=") + QByteArray::number(qint64(today) + 10)));
    raw.close();

    // A start ten days later (the date stored as it would be then): the stored date stands.
    {
        Platform::IniFile ini(file);
        // Yesterday's date is already due. Were it taken for a first start again, the result would
        // be today + 10 instead of today - 1.
        ini.writeInteger(QStringLiteral("Backup"), QStringLiteral("BackUp Next Date"), qint64(today) - 1);
    }
    Platform::IniFile again(file);
    LoadStates(again);
    FixFirstBackupDate(again);
    EXPECT_EQ(States.BackUpNextDate, today - 1);
}
