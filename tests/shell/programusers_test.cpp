// Program users: which names a new user may take, which data folders delete and move may touch, and
// that the main user's mail survives every refused or failed operation (read back by Python's mailbox).
#include "support/TestTime.h"
#include "core/AccountsFile.h"
#include "core/CoreTestEnv.h"
#include "core/FileTools.h"
#include "core/unitGlobal.h"
#include "shell/settings/ProgramUsers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Two messages in mbox form. Each begins with a "From " line and ends with a blank line, which is
// how Python's reader tells them apart. Every check for "Erste|Zweite" below rests on these two
// subjects, so change them together.
const QByteArray kMainMbox = "From a@example.org Mon Jan  1 00:00:00 2024\n"
                             "From: a@example.org\nSubject: Erste\n\nHallo\n\n"
                             "From b@example.org Mon Jan  1 00:00:00 2024\n"
                             "From: b@example.org\nSubject: Zweite\n\nWelt\n\n";

// Creates the missing parent folders first, because QFile::open does not. WriteOnly truncates, so
// an existing file is replaced. ASSERT_TRUE needs a void function and leaves only this one: after
// a failed open the caller runs on with the test already marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The subjects of an mbox file as Python's mailbox module reads them.
QString pythonSubjects(const QString &mbox)
{
    QProcess p;
    // The path travels as a separate argument and arrives as sys.argv[1], so blanks or quotes in
    // it need no escaping.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import mailbox,sys; print('|'.join(m['subject'] for m in mailbox.mbox(sys.argv[1])))"), mbox});
    finishProcess(p, {}, 30000);
    // Only standard output counts. Python's mbox creates a missing file by default, so a lost
    // mailbox reads as an empty string and fails the comparison; test for existence before calling
    // this, not afterwards.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Gives each test a base folder with the three user folders Mails, Anna and Bert, all holding the
// same two messages. The globals for base folder, current user and user folder are set anew before
// every test, so a test may change them without putting them back.
class ProgramUsersFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The closing slash is part of the value: the tests append folder names directly to base.
        base = env.rootPath() + QStringLiteral("/users/");
        QDir().mkpath(base);
        UserBaseFolder = base;
        CurrentUser = QStringLiteral("Hauptbenutzer");
        UserFolderName = QStringLiteral("Mails");
        writeFile(base + QStringLiteral("Mails/Posteingang.mbox"), kMainMbox);
        for (const char *user : {"Anna", "Bert"})
            writeFile(base + QString::fromLatin1(user) + QStringLiteral("/Posteingang.mbox"), kMainMbox);
    }
    // DeleteUserData is given no base folder, so a base is recorded here under each user's name
    // before it is called.
    void addUsers(const QList<TUserRow> &rows)
    {
        for (const TUserRow &row : rows)
            WriteUserFolder(row.name, base);
    }
    // Compares the content and not just the existence of the file. EXPECT lets the calling loop go
    // on, so one failing row does not hide the next.
    void expectMainMailIntact()
    {
        EXPECT_EQ(pythonSubjects(base + QStringLiteral("Mails/Posteingang.mbox")), QStringLiteral("Erste|Zweite"));
    }

    CoreTestEnv env;
    QString base;
};

} // namespace

TEST_F(ProgramUsersFixture, NewUserNamesThatWouldReachAnotherUsersFolderAreRefused)
{
    const QList<TUserRow> rows = {{QStringLiteral("Hauptbenutzer"), QStringLiteral("Mails")},
                                  {QStringLiteral("Anna"), QStringLiteral("Anna")}};
    // This folder exists on disk but belongs to no row, so "Fremd" has to be refused because of
    // the disk alone. "mails" and "anna" differ from taken names only in letter case.
    QDir().mkpath(base + QStringLiteral("Fremd"));
    const struct
    {
        const char *typed;
        bool accepted;
    } cases[] = {
        {"", false},        {" ", false},        {".", false},          {"..", false},    {" . ", false},
        {"...", false},     {"Mails", false},    {"mails", false},      {"anna", false},  {"HAUPTBENUTZER", false},
        {"Fremd", false},   {" Neu", false},     {"Neu", true},         {"Neu Name", true}, {"a:b/c", true},
        {"..\\..", false},
    };
    for (const auto &c : cases) {
        // The typed text is cleaned first and then checked, and an empty reason means accepted. So
        // "a:b/c" is judged as "abc" and passes, while " Neu" is refused for its leading blank
        // although "Neu" and "Neu Name" are fine.
        const QString name = CleanUserName(QString::fromUtf8(c.typed));
        EXPECT_EQ(CheckNewUserName(name, rows, base).isEmpty(), c.accepted) << c.typed;
    }
    EXPECT_EQ(CleanUserName(QStringLiteral("a:b/c")), QStringLiteral("abc"));
}

TEST_F(ProgramUsersFixture, DeleteTouchesOnlyTheUsersOwnFolderStrictlyInsideItsBase)
{
    // Rows 0 to 8 must each be refused, and the order matters to the indexes below. Empty, blank
    // and "." lead to the base itself, ".." to its parent, "../users/Mails" back to the main
    // user's mail, and "Fremd" shares the folder Mails. Only Bert, the last row, may go in the
    // end.
    QList<TUserRow> rows = {{QStringLiteral("Hauptbenutzer"), QStringLiteral("Mails")},
                            {QStringLiteral("Leer"), QString()},
                            {QStringLiteral("Blank"), QStringLiteral("  ")},
                            {QStringLiteral("Punkt"), QStringLiteral(".")},
                            {QStringLiteral("Oben"), QStringLiteral("..")},
                            {QStringLiteral("Pfad"), QStringLiteral("../users/Mails")},
                            {QStringLiteral("Fremd"), QStringLiteral("Mails")},
                            {QStringLiteral("Basis"), QStringLiteral("users")},
                            {QStringLiteral("Anna"), QStringLiteral("Anna")},
                            {QStringLiteral("Bert"), QStringLiteral("Bert")}};
    addUsers(rows);
    // Replaces the base that addUsers recorded for this user. The root joined with "users" is the
    // base folder of all the others, so deleting it would take Mails, Anna and Bert along.
    WriteUserFolder(QStringLiteral("Basis"), env.rootPath() + QLatin1Char('/')); // its folder holds everyone's
    // With Anna as current user, row 0 cannot be refused merely for being the current one; the
    // main user's folder needs protection of its own.
    CurrentUser = QStringLiteral("Anna");
    UserFolderName = QStringLiteral("Anna");

    // Stops before the last row, Bert. The mail is checked after every refusal, so damage shows up
    // at the row that caused it.
    for (int i = 0; i < rows.size() - 1; ++i) {
        const TUserResult r = DeleteUserData(rows, i, CurrentUser);
        EXPECT_FALSE(r.ok) << rows.at(i).name.toStdString();
        EXPECT_FALSE(r.reason.isEmpty()) << rows.at(i).name.toStdString();
        expectMainMailIntact();
    }
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("Anna/Posteingang.mbox"))); // the current user
    EXPECT_TRUE(QFileInfo::exists(base));

    // Bert's folder lies inside the folder of "Basis": refused while that user is listed.
    EXPECT_FALSE(DeleteUserData(rows, int(rows.size()) - 1, CurrentUser).ok);
    // Index 7 is "Basis". Nine rows remain and Bert moves to index 8, so the same call that was
    // refused just above must now succeed.
    rows.removeAt(7);
    const TUserResult bert = DeleteUserData(rows, int(rows.size()) - 1, CurrentUser);
    EXPECT_TRUE(bert.ok) << bert.reason.toStdString();
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("Bert")));
    // Hidden entries are listed too, so a leftover under a dotted name would also fail here. The
    // list comes sorted by name, which the fixed order relies on.
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("Anna"), QStringLiteral("Mails")}));
    expectMainMailIntact();
}

TEST_F(ProgramUsersFixture, UserListRoundTripKeepsCopiesAndHasSeveralUsers)
{
    EXPECT_EQ(LoadUserRows().size(), 1); // no file: the main user alone
    EXPECT_EQ(LoadUserRows().first().folder, QStringLiteral("Mails"));
    EXPECT_FALSE(HasSeveralUsers());
    const QList<TUserRow> rows = {{QStringLiteral("Hauptbenutzer"), QStringLiteral("Mails")},
                                  {QStringLiteral("Jürgen"), QStringLiteral("Jürgen")}};
    ASSERT_TRUE(SaveUserRows(rows));
    // The second save meets a list that is already there, the case for which the numbered copy
    // checked at the end is expected.
    ASSERT_TRUE(SaveUserRows(rows));
    EXPECT_TRUE(HasSeveralUsers());
    const QList<TUserRow> back = LoadUserRows();
    ASSERT_EQ(back.size(), 2);
    // The umlaut shows that names outside ASCII survive writing and reading.
    EXPECT_EQ(back.at(1).name, QStringLiteral("Jürgen"));
    EXPECT_EQ(back.at(1).folder, QStringLiteral("Jürgen"));
    EXPECT_TRUE(QFileInfo::exists(NumberedFileName(GetUsersFileName(), 1)));
}

TEST_F(ProgramUsersFixture, MoveRenamesOnOneFileSystemAndRefusesCollisionsAndItself)
{
    // The target folder does not exist yet, so the move has to create it. It lies under the same
    // root as the base.
    const QString other = env.rootPath() + QStringLiteral("/other/");
    TUserResult r = MoveUserData(base, QStringLiteral("Bert"), other);
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(pythonSubjects(other + QStringLiteral("Bert/Posteingang.mbox")), QStringLiteral("Erste|Zweite"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("Bert")));

    // A folder of that name at the target: nothing moves, the reason names it.
    QDir().mkpath(other + QStringLiteral("Anna"));
    // The folder in the way is empty, yet it still counts as a collision: the move must not merge
    // into it.
    r = MoveUserData(base, QStringLiteral("Anna"), other);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("Anna")));
    EXPECT_EQ(pythonSubjects(base + QStringLiteral("Anna/Posteingang.mbox")), QStringLiteral("Erste|Zweite"));

    // Into itself, and bad folder names.
    EXPECT_FALSE(MoveUserData(base, QStringLiteral("Mails"), base + QStringLiteral("Mails/sub/")).ok);
    // Joined to the base, ".." would mean the parent folder and an empty name the whole base with
    // every user in it.
    EXPECT_FALSE(MoveUserData(base, QStringLiteral(".."), other).ok);
    EXPECT_FALSE(MoveUserData(base, QString(), other).ok);
    expectMainMailIntact();
}

TEST_F(ProgramUsersFixture, MoveOntoAnotherFileSystemCopiesVerifiesAndNeverLeavesHalf)
{
    // A tmpfs is a file system of its own, and a rename cannot cross from one to another, so the
    // data has to be copied. Its 1 MiB limit also provides the failing case further down.
    QTemporaryDir mountPoint;
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=1m"), QStringLiteral("tmpfs"), mountPoint.path()});
    finishProcess(mount, {}, 10000);
    // Mounting usually needs special rights, so a failure skips the test. The exit status is
    // looked at first because the exit code means something only after a normal exit.
    if (mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << mount.readAllStandardError().trimmed().toStdString()
                     << "): the move across file systems is not tested";
    // Declared after mountPoint and therefore run before its destructor, which could not remove a
    // folder that is still mounted. It also covers the early returns of the ASSERT lines.
    auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint.path()}); });
    const QString target = mountPoint.path() + QLatin1Char('/');

    // 204800 bytes fit into the 1048576 of the target, and the subfolder makes the copy descend a
    // level.
    writeFile(base + QStringLiteral("Bert/sub/anhang.bin"), QByteArray(200 * 1024, 'x'));
    TUserResult r = MoveUserData(base, QStringLiteral("Bert"), target);
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(pythonSubjects(target + QStringLiteral("Bert/Posteingang.mbox")), QStringLiteral("Erste|Zweite"));
    EXPECT_EQ(QFileInfo(target + QStringLiteral("Bert/sub/anhang.bin")).size(), 200 * 1024);
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("Bert")));

    // Too large for the target: the copy fails, the source stays whole and no partial copy is left.
    writeFile(base + QStringLiteral("Anna/gross.bin"), QByteArray(2 * 1024 * 1024, 'y'));
    r = MoveUserData(base, QStringLiteral("Anna"), target);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_EQ(QFileInfo(base + QStringLiteral("Anna/gross.bin")).size(), 2 * 1024 * 1024);
    EXPECT_EQ(pythonSubjects(base + QStringLiteral("Anna/Posteingang.mbox")), QStringLiteral("Erste|Zweite"));
    // Bert is left from the first move. Anna's 2097152 bytes cannot fit, and no trace of that
    // attempt may remain, not even under a hidden name.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList(QStringLiteral("Bert")));
    expectMainMailIntact();
}

TEST_F(ProgramUsersFixture, ImportNeedsAMailFileWithTheExactExtensionAndANewName)
{
    const QList<TUserRow> rows = {{QStringLiteral("Hauptbenutzer"), QStringLiteral("Mails")},
                                  {QStringLiteral("Anna"), QStringLiteral("Anna")}};
    const QString root = env.rootPath() + QStringLiteral("/import/");
    // One folder for each outcome: no mail file, the extension in capitals, a good file under a
    // name that differs from Anna only in case, and a good file with a free name.
    writeFile(root + QStringLiteral("Leer/readme.txt"), "x");
    writeFile(root + QStringLiteral("Gross/Posteingang.MS1"), "x");
    writeFile(root + QStringLiteral("anna/Posteingang.ms1"), "x");
    writeFile(root + QStringLiteral("Carla/Posteingang.ms1"), "x");
    EXPECT_FALSE(CheckImportFolder(root + QStringLiteral("Leer"), rows).ok);
    EXPECT_FALSE(CheckImportFolder(root + QStringLiteral("Gross"), rows).ok);
    EXPECT_FALSE(CheckImportFolder(root + QStringLiteral("anna"), rows).ok);
    // Given with a closing slash, unlike the others. The name must still be the last folder, and
    // the base its parent with a slash.
    const TImportCheck carla = CheckImportFolder(root + QStringLiteral("Carla/"), rows);
    ASSERT_TRUE(carla.ok) << carla.reason.toStdString();
    EXPECT_EQ(carla.userName, QStringLiteral("Carla"));
    EXPECT_EQ(carla.baseFolder, root);
}

TEST_F(ProgramUsersFixture, PasswordSetAndRemoveKeepTheAccountsReadable)
{
    Konten.clear();
    TKonto k;
    k.AccountName = QStringLiteral("Konto");
    k.Address = QStringLiteral("a@example.org");
    k.Password = QStringLiteral("geheim-4711");
    Konten.push_back(k);
    // Without a master password the accounts are written to the plain file; with one, only the
    // .cry file may exist.
    MasterPassword.clear();
    ASSERT_TRUE(SaveAccountsXML());
    const QString plain = GetAccountsFile();
    const QString cry = plain + QStringLiteral(".cry");
    ASSERT_TRUE(QFileInfo::exists(plain));

    ASSERT_TRUE(SetAccountsPassword(QStringLiteral("master")));
    EXPECT_TRUE(QFileInfo::exists(cry));
    EXPECT_FALSE(QFileInfo::exists(plain));

    // A wrong password: nothing changes, the enciphered file stays.
    env.services().addPasswordAnswer(QStringLiteral("falsch"));
    // The right password is in memory, so the refusal must come from the wrong answer queued
    // above.
    MasterPassword = QStringLiteral("master");
    EXPECT_FALSE(RemoveAccountsPassword());
    EXPECT_EQ(MasterPassword, QStringLiteral("master"));
    EXPECT_TRUE(QFileInfo::exists(cry));

    env.services().addPasswordAnswer(QStringLiteral("master"));
    ASSERT_TRUE(RemoveAccountsPassword());
    EXPECT_TRUE(MasterPassword.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(plain));
    EXPECT_FALSE(QFileInfo::exists(cry));
    // Emptied so that the account and its password can only come from the file just written.
    Konten.clear();
    ASSERT_TRUE(LoadKonten());
    ASSERT_EQ(Konten.size(), size_t(1));
    EXPECT_EQ(Konten.front().Password, QStringLiteral("geheim-4711"));
    Konten.clear();
}
