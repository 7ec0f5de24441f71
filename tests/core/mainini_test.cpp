/*
 * Checks where the program keeps its settings, users and mails, and that settings survive being
 * written and read back. Many of the functions work on globals such as CurrentUser, UserFolderName
 * and UserBaseFolder, so the tests set or inspect these around the calls. CoreTestEnv comes first
 * in every test and supplies the program and data folders and a record of service calls.
 * ReadUserSettings fills the globals from the ini, GetMailRootFolder and GetMailFilePath build
 * paths from them, and WriteUserSettings stores them. The last test looks up help pages in an ini
 * of the installation.
 */
#include "CoreTestEnv.h"

#include "core/OnlineHelp.h"
#include "core/Translation.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include "support/TestTime.h"

#include <gtest/gtest.h>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

TEST(MainIni, WithoutIniBesideTheProgramEverythingGoesIntoTheDataFolder)
{
    CoreTestEnv env;
    const QString shared = env.dataFolder() + QStringLiteral("Tolvar/");

    EXPECT_EQ(GetMainIniName(), shared + QStringLiteral("brisel.ini"));
    // The folder has to exist by now, because the ini and the users file are written into it.
    EXPECT_TRUE(QFileInfo(shared).isDir());
    EXPECT_EQ(GetUsersFileName(), shared + QStringLiteral("benutzer.usr"));

    ReadUserSettings();
    // Without an ini these are the defaults for missing keys. A key that is present but empty
    // gives another user name, as EmptyNamesTakeTheirDefaults shows.
    EXPECT_EQ(CurrentUser, QStringLiteral("Hauptbenutzer"));
    EXPECT_EQ(UserBaseFolder, shared);
    EXPECT_EQ(GetMailRootFolder(), shared + QStringLiteral("Mails/"));
    EXPECT_TRUE(QFileInfo(shared + QStringLiteral("Mails")).isDir());
    EXPECT_EQ(GetMailFilePath(QStringLiteral("Options9.ini")), shared + QStringLiteral("Mails/Options9.ini"));

    // The choice of base folder is remembered for the user; nothing lands beside the program.
    Platform::IniFile ini(GetMainIniName());
    // The key is the user's name, so each user can have a base folder of their own.
    EXPECT_EQ(ini.readString(QStringLiteral("Benutzer Dateien"), QStringLiteral("Hauptbenutzer")), shared);
    EXPECT_TRUE(QDir(env.programFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(MainIni, IniBesideTheProgramIsUsed)
{
    CoreTestEnv env;
    // A brisel.ini in the program folder keeps everything there: the users file, the base folder
    // and the mails follow it.
    const QString ini = env.programFolder() + QStringLiteral("brisel.ini");
    {
        // The block ends this IniFile before the functions under test open the same file.
        Platform::IniFile file(ini);
        file.writeString(QStringLiteral("Benutzer"), QStringLiteral("Name"), QStringLiteral("Anna"));
        file.writeString(QStringLiteral("Benutzer"), QStringLiteral("Ordner"), QStringLiteral("AnnaMails"));
    }
    QDir().mkpath(env.programFolder() + QStringLiteral("AnnaMails"));

    EXPECT_EQ(GetMainIniName(), ini);
    EXPECT_EQ(GetUsersFileName(), env.programFolder() + QStringLiteral("benutzer.usr"));
    ReadUserSettings();
    EXPECT_EQ(CurrentUser, QStringLiteral("Anna"));
    EXPECT_EQ(UserBaseFolder, env.programFolder());
    EXPECT_EQ(GetMailRootFolder(), env.programFolder() + QStringLiteral("AnnaMails/"));
    // The program folder is the default base: not written back.
    WriteUserSettings();
    Platform::IniFile check(ini);
    EXPECT_FALSE(check.valueExists(QStringLiteral("Benutzer Dateien"), QStringLiteral("Anna")));
}

TEST(MainIni, EmptyNamesTakeTheirDefaults)
{
    CoreTestEnv env;
    {
        // Both keys exist with empty values here, unlike in a run without an ini. The user is then
        // called "Benutzer" and not "Hauptbenutzer", while the folder is "Mails" either way.
        Platform::IniFile ini(GetMainIniName());
        ini.writeString(QStringLiteral("Benutzer"), QStringLiteral("Name"), QString());
        ini.writeString(QStringLiteral("Benutzer"), QStringLiteral("Ordner"), QString());
    }
    ReadUserSettings();
    EXPECT_EQ(CurrentUser, QStringLiteral("Benutzer"));
    EXPECT_EQ(UserFolderName, QStringLiteral("Mails"));
}

TEST(MainIni, UserFolderEntryIsWrittenOnlyWhenItDiffers)
{
    CoreTestEnv env;
    // ReadUserFolder answers with the program folder when the ini has no entry for the user.
    // WriteUserFolder can therefore leave out the entry for A, and reading still gives the folder
    // that was written.
    WriteUserFolder(QStringLiteral("A"), env.programFolder());
    WriteUserFolder(QStringLiteral("B"), QStringLiteral("/srv/mail/"));
    EXPECT_EQ(ReadUserFolder(QStringLiteral("A")), env.programFolder());
    EXPECT_EQ(ReadUserFolder(QStringLiteral("B")), QStringLiteral("/srv/mail/"));
    Platform::IniFile ini(GetMainIniName());
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Benutzer Dateien"), QStringLiteral("A")));
    DeleteUserFolder(QStringLiteral("B"));
    EXPECT_EQ(ReadUserFolder(QStringLiteral("B")), env.programFolder());

    // Data moved back beside the program: the old place is not read again, neither after the move nor
    // after the settings of the current user are written at the end.
    WriteUserFolder(QStringLiteral("B"), QStringLiteral("/srv/mail/"));
    // Merely not writing the default would not do here: the entry from the line before is still in
    // the ini and has to be removed, or the next read would return "/srv/mail/".
    WriteUserFolder(QStringLiteral("B"), env.programFolder());
    EXPECT_EQ(ReadUserFolder(QStringLiteral("B")), env.programFolder());
    // WriteUserSettings takes user and folder from the globals, so the same move there and back is
    // tried on this second way into the ini.
    CurrentUser = QStringLiteral("C");
    UserBaseFolder = QStringLiteral("/srv/mail/");
    WriteUserSettings();
    EXPECT_EQ(ReadUserFolder(QStringLiteral("C")), QStringLiteral("/srv/mail/"));
    UserBaseFolder = env.programFolder();
    WriteUserSettings();
    EXPECT_EQ(ReadUserFolder(QStringLiteral("C")), env.programFolder());
}

TEST(MainIni, UserFromTheCommandLine)
{
    CoreTestEnv env;
    // A record holds number, name and mail folder. The file has to be there before CheckUserParam,
    // which looks the name up in it.
    CoreTestEnv::writeUsersFile(GetUsersFileName(),
                                {{QStringLiteral("1"), QStringLiteral("Hauptbenutzer"), QStringLiteral("Mails")},
                                 {QStringLiteral("2"), QStringLiteral("Gast"), QStringLiteral("GastMails")}});
    const QString program = QStringLiteral("tolvar");

    // The result tells whether a user switch was given, not whether the user was found: "-s" gives
    // false, while the unknown "Fremder" further down still gives true.
    EXPECT_FALSE(CheckUserParam({program, QStringLiteral("-s")}));
    EXPECT_EQ(CurrentUser, QStringLiteral("Hauptbenutzer"));

    // The lookup ignores case. A match changes both globals, and with them the mail folder, and
    // the name is also stored in the ini.
    EXPECT_TRUE(CheckUserParam({program, QStringLiteral("-u"), QStringLiteral("gast")}));
    EXPECT_EQ(CurrentUser, QStringLiteral("Gast")); // as the users file spells it
    EXPECT_EQ(UserFolderName, QStringLiteral("GastMails"));
    EXPECT_TRUE(GetMailRootFolder().endsWith(QStringLiteral("/GastMails/")));
    Platform::IniFile ini(GetMainIniName());
    EXPECT_EQ(ini.readString(QStringLiteral("Benutzer"), QStringLiteral("Name")), QStringLiteral("Gast"));

    // "-u" as the last parameter looks up the main user.
    EXPECT_TRUE(CheckUserParam({program, QStringLiteral("-u")}));
    EXPECT_EQ(CurrentUser, QStringLiteral("Hauptbenutzer"));
    // The folder has to change back together with the name, or the main user would be shown the
    // mails of "Gast".
    EXPECT_EQ(UserFolderName, QStringLiteral("Mails"));

    // A name the users file does not know changes nobody.
    EXPECT_TRUE(CheckUserParam({program, QStringLiteral("-U"), QStringLiteral("Fremder")}));
    EXPECT_EQ(CurrentUser, QStringLiteral("Hauptbenutzer"));
}

TEST(MainIni, CommandLineUserWithoutUsersFile)
{
    CoreTestEnv env;
    // With no users file there is nobody to find: the switch counts as given and the current user
    // stays.
    EXPECT_TRUE(CheckUserParam({QStringLiteral("tolvar"), QStringLiteral("-u"), QStringLiteral("Gast")}));
    EXPECT_EQ(CurrentUser, QStringLiteral("Hauptbenutzer"));
}

TEST(MainIni, HostileUserFolderNamesStayInsideTheBaseFolder)
{
    CoreTestEnv env;
    const QString base = env.rootPath() + QStringLiteral("/base/");
    // The base has to exist, since canonicalPath gives an empty string for a missing folder and
    // the comparisons below would then say nothing.
    QDir().mkpath(base);
    UserBaseFolder = base;
    // Empty, made of dots, climbing, with backslashes, absolute or with a line break: whatever the
    // name, the mail folder has to be a direct child of the base.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("..."),
                                QStringLiteral("../x"), QStringLiteral("a/../.."), QStringLiteral("..\\.."),
                                QStringLiteral("/etc"), QStringLiteral("a\nb")}) {
        SCOPED_TRACE(name.toStdString());
        UserFolderName = name;
        const QString root = GetMailRootFolder();
        ASSERT_FALSE(root.isEmpty());
        EXPECT_TRUE(Platform::isInsideFolder(root, base));
        // Simply joined to the base, an empty name or "." would give the base itself.
        EXPECT_NE(QDir(root).canonicalPath(), QDir(base).canonicalPath());
        // cleanPath takes off the trailing slash. With it, absoluteDir would return the folder
        // itself and not its parent. A parent equal to the base also rules out a folder nested
        // more deeply.
        EXPECT_EQ(QFileInfo(QDir::cleanPath(root)).absoluteDir().canonicalPath(), QDir(base).canonicalPath());
    }
    // All these names lead to a usable folder, so none may end in the fatal message.
    EXPECT_TRUE(env.services().callsOf(QStringLiteral("fatal")).isEmpty());
}

TEST(MainIni, MailFolderThatCannotBeCreatedStops)
{
    CoreTestEnv env;
    // A file where the base folder should be: no one can create the mail folder below it.
    const QString blocker = env.rootPath() + QStringLiteral("/blocker");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    UserBaseFolder = blocker;

    // The test services record the fatal call and return, so the code runs on and needs a defined
    // result: an empty root, and from GetMailFilePath the bare file name.
    EXPECT_EQ(GetMailRootFolder(), QString());
    EXPECT_EQ(GetMailFilePath(QStringLiteral("x.txt")), QStringLiteral("x.txt"));
    const auto fatal = env.services().callsOf(QStringLiteral("fatal"));
    // One call from each of the two functions, as GetMailFilePath asks for the root again.
    ASSERT_EQ(fatal.size(), 2);
    EXPECT_EQ(fatal.first().text,
              QStringLiteral("Kann Verzeichnis der Mails nicht finden.\r\nPrüfen Sie den Abschnitt [Benutzer "
                             "Dateien] in der brisel.ini.\r\nProgramm wird beendet."));
}

TEST(MainIni, SharedFilesFromBesideTheProgramAreCopiedOnce)
{
    CoreTestEnv env;
    QFile old(env.programFolder() + QStringLiteral("JunkList.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("spam.example\r\n");
    old.close();

    // The returned path lies in the data folder. With true, a file of that name in the program
    // folder is copied there if the copy is missing.
    const QString path = GetSharedFileName(QStringLiteral("JunkList.txt"), true);
    EXPECT_EQ(path, env.dataFolder() + QStringLiteral("Tolvar/JunkList.txt"));
    QFile copied(path);
    ASSERT_TRUE(copied.open(QIODevice::ReadWrite));
    EXPECT_EQ(copied.readAll(), QByteArray("spam.example\r\n"));
    // readAll has left the position at the end, so this appends. The extra line marks the copy and
    // would vanish if the second call copied again.
    copied.write("more\r\n");
    copied.close();
    // An existing copy is never overwritten.
    GetSharedFileName(QStringLiteral("JunkList.txt"), true);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("spam.example\r\nmore\r\n"));
    // Without the copy flag nothing is copied.
    QFile other(env.programFolder() + QStringLiteral("WUPDATE.LOG"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // With false the call only names the place.
    EXPECT_FALSE(QFileInfo::exists(GetSharedFileName(QStringLiteral("WUPDATE.LOG"), false)));
}

TEST(MainIni, ProxyPasswordIsNotStoredInTheClear)
{
    CoreTestEnv env;
    const QString ini = GetMainIniName();
    ProxyServer = QStringLiteral("proxy.example");
    ProxyPort = QStringLiteral("3128");
    ProxyUsername = QStringLiteral("me");
    ProxyPassword = QStringLiteral("geheim!");
    // The values come from the globals set above; only the ini's name is passed.
    WriteProxySettings(ini);
    {
        Platform::IniFile file(ini);
        const QString stored = file.readString(QStringLiteral("Proxy"), QStringLiteral("ProxyPassword"));
        // Both checks are needed, as a password that was dropped would not contain the clear text
        // either.
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_FALSE(stored.contains(QStringLiteral("geheim")));
    }
    // Cleared first, so that the comparisons below can succeed only with values read from the ini.
    ProxyPassword.clear();
    ProxyServer.clear();
    ReadProxySettings(ini);
    EXPECT_EQ(ProxyServer, QStringLiteral("proxy.example"));
    EXPECT_EQ(ProxyPassword, QStringLiteral("geheim!"));

    // A plain value from an older file is still accepted.
    {
        Platform::IniFile file(ini);
        // Stored without encoding, this has to come back as it stands, so reading must tell the
        // two forms apart.
        file.writeString(QStringLiteral("Proxy"), QStringLiteral("ProxyPassword"), QStringLiteral("alt"));
    }
    ReadProxySettings(ini);
    EXPECT_EQ(ProxyPassword, QStringLiteral("alt"));
}

TEST(MainIni, SymbolSettings)
{
    CoreTestEnv env;
    const QString ini = GetMainIniName();
    // An unusual value as a marker: if it is still there afterwards, a missing file leaves the
    // globals alone and sets no defaults.
    SymbolSize = 99;
    ReadSymbolSettings(ini); // no file yet: nothing is read
    EXPECT_EQ(SymbolSize, 99);
    SymbolSize = 32;
    SymbolCaption = true;
    WriteSymbolSettings(ini);
    // Other values than those written, so that the read has to bring them back.
    SymbolSize = 0;
    SymbolCaption = false;
    ReadSymbolSettings(ini);
    EXPECT_EQ(SymbolSize, 32);
    EXPECT_TRUE(SymbolCaption);
}

TEST(MainIni, InterfaceLanguageSetting)
{
    CoreTestEnv env;
    EXPECT_EQ(LoadLanguage(), 0); // no main settings file
    LanguageIndex = 1;
    SaveLanguage(); // writes nothing without the file
    EXPECT_FALSE(QFileInfo::exists(GetMainIniName()));

    // Pairs of stored and loaded value: -1, -2 and -3 turn into 0, while 0, 2 and -4 stay as they
    // are.
    for (auto [stored, expected] : {std::pair{2, 2}, {-2, 0}, {-1, 0}, {-3, 0}, {-4, -4}, {0, 0}}) {
        {
            // The first pass creates the main ini, without which SaveLanguage below would write
            // nothing. The block closes it before LoadLanguage reads.
            Platform::IniFile ini(GetMainIniName());
            ini.writeInteger(QStringLiteral("Language"), QStringLiteral("Language"), stored);
        }
        EXPECT_EQ(LoadLanguage(), expected) << stored;
    }
    LanguageIndex = 2;
    SaveLanguage();
    Platform::IniFile ini(GetMainIniName());
    EXPECT_EQ(ini.readInteger(QStringLiteral("Language"), QStringLiteral("Language")), 2);
    // The global outlives this test, so it goes back to 0 for others in the same process.
    LanguageIndex = 0;
}

// The help page of a context: from help/help9.ini beside the program when it names one, else the
// help's start; contexts above 100000 open nothing.
TEST(OnlineHelp, PageOfAContextFromTheHelpFile)
{
    CoreTestEnv env;
    const QString base = HelpBaseAddress();
    EXPECT_TRUE(base.startsWith(QStringLiteral("https://")));
    EXPECT_EQ(HelpTopicAddress(4060), base) << "no help file";
    QDir().mkpath(env.programFolder() + QStringLiteral("help"));
    QFile file(env.programFolder() + QStringLiteral("help/help9.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[HelpContext]\r\n4060=konten.htm\r\n4030=signaturen.htm\r\n");
    file.close();
    // 2000 is allowed but not listed and gives the start page. 100000 is the last context allowed;
    // 100001 gives an empty address, which is not the same as the start page.
    const struct {
        int context;
        QString address;
    } cases[] = {{4060, base + QStringLiteral("konten.htm")},
                 {4030, base + QStringLiteral("signaturen.htm")},
                 {2000, base},
                 {100000, base},
                 {100001, QString()}};
    for (const auto &c : cases)
        EXPECT_EQ(HelpTopicAddress(c.context), c.address) << c.context;

    // The file of the installation read only as a regular file of a sensible size: one of more than a
    // megabyte (its entry first) or a FIFO gives the help's start, at once.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 1100 * 1024 is 1126400 bytes of padding, over a megabyte. It stands behind a semicolon as a
    // comment line, so the entry for 4060 is well formed and would be found if the file were read.
    file.write("[HelpContext]\r\n4060=konten.htm\r\n;" + QByteArray(1100 * 1024, 'x'));
    file.close();
    EXPECT_EQ(HelpTopicAddress(4060), base);
    // mkfifo fails when the name is taken, so the regular file goes first. An ordinary open of a
    // FIFO for reading waits until someone opens it for writing, and nobody does here.
    ASSERT_TRUE(QFile::remove(file.fileName()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file.fileName()).constData(), 0600), 0);
    // The call gets a thread of its own, so that this one can stop waiting and report.
    auto done = std::async(std::launch::async, [] { return HelpTopicAddress(4060); });
    if (done.wait_for(std::chrono::milliseconds(scaledMs(5000))) != std::future_status::ready) {
        ADD_FAILURE() << "HelpTopicAddress still blocked on a FIFO as help9.ini after the ceiling";
        // The future of std::async waits for its thread even when destroyed, so a blocked call
        // would hang the whole test program. Opening the writing end releases the reader, and
        // closing it gives an end of file. With O_NONBLOCK the open fails instead of waiting when
        // there is no reader.
        const int w = ::open(QFile::encodeName(file.fileName()).constData(), O_WRONLY | O_NONBLOCK);
        if (w >= 0)
            ::close(w);
    }
    EXPECT_EQ(done.get(), base);
}
