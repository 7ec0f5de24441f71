// The master password and the private S/MIME keys of the sending library: setting, changing and
// removing the password keeps every key usable (a message encrypted by the openssl tool still opens)
// and each key file opens under the password of the moment only (checked by openssl).
#include "support/TestTime.h"
#include "core/AccountsFile.h"
#include "core/BlowfishCipher.h"
#include "core/unitdynRecords.h"
#include "platform/CodePage.h"
#include "core/CoreTestEnv.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "shell/settings/ProgramUsers.h"
#include "shell/settings/TfmXESettingsUser.h"
#include "support/SmallDisk.h"
#include "transport/SharpLibrary.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QProcess>

#include <csignal>
#include <functional>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class MasterKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pki.isValid());
        UserBaseFolder = env.rootPath() + QStringLiteral("/users/");
        QDir().mkpath(UserBaseFolder + QStringLiteral("Mails"));
        TKonto k;
        k.AccountName = QStringLiteral("Konto");
        k.Address = QStringLiteral("anna@tolvar.test");
        Konten = {k};
        MasterPassword.clear();
        ASSERT_TRUE(SaveAccountsXML());
    }
    void TearDown() override
    {
        Konten.clear();
        MasterPassword.clear();
    }

    bool openssl(const QStringList &args)
    {
        QProcess p;
        p.setWorkingDirectory(pki.path());
        p.start(QStringLiteral("openssl"), args);
        return finishProcess(p) && p.exitCode() == 0;
    }

    // An own key for the address and a message that the openssl tool encrypted to it.
    QString keyAndMail(const QString &name, const QString &address)
    {
        if (!openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days",
                      "2", "-subj", "/CN=" + name, "-addext", "subjectAltName=email:" + address})
            || !openssl({"pkcs12", "-export", "-in", name + ".pem", "-inkey", name + ".key", "-out", name + ".p12", "-passout",
                         "pass:geheim"})
            || SMIMEImportCertificate(pki.filePath(name + ".p12"), QStringLiteral("geheim"), QString()) != address)
            return QString();
        QFile text(pki.filePath(name + ".txt"));
        if (!text.open(QIODevice::WriteOnly))
            return QString();
        text.write("Content-Type: text/plain; charset=utf-8\r\n\r\nNur f\xc3\xbcr " + name.toUtf8() + "\r\n");
        text.close();
        if (!openssl({"cms", "-encrypt", "-aes256", "-in", name + ".txt", "-out", name + ".p7m", name + ".pem"}))
            return QString();
        return pki.filePath(name + ".p7m");
    }

    // Files below the test's folders (mail, settings, data) that open with the password: an enciphered
    // file that begins with the password's check block (the accounts file keys it from the UTF-16 bytes,
    // record files from the 8-bit ones), or a PKCS#12 file that the openssl tool opens with it.
    QStringList openingWith(const QString &password)
    {
        QStringList found;
        if (password.isEmpty())
            return found;
        QByteArray utf16;
        for (QChar c : password) {
            utf16 += char(c.unicode() & 0xff);
            utf16 += char(c.unicode() >> 8);
        }
        const QByteArray checks[] = {BlowfishCipher::checkBlock(utf16), BlowfishCipher::checkBlock(Platform::toAnsi(password))};
        for (const QString &folder : {env.rootPath(), env.dataFolder()}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                QFile f(file);
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray head = f.read(32);
                if (head == checks[0] || head == checks[1]
                    || (head.startsWith('\x30')
                        && openssl({"pkcs12", "-in", file, "-passin", "pass:" + password, "-nodes", "-out", "/dev/null"})))
                    found << file;
            }
        }
        return found;
    }

    CoreTestEnv env;
    QTemporaryDir pki;
};

// Runs the step in a forked child that is killed with SIGKILL just before its n-th call that puts a file in
// place or removes one (counted by tracing its system calls). False when the step ended before that call.
bool killedBeforeFileCall(const std::function<void()> &step, int n)
{
    const pid_t pid = ::fork();
    if (pid < 0) { // no child: a kill of -1 would reach every process we may signal
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        step();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int seen = 0;
    bool entering = true;
    int pass = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(intptr_t(pass)));
        pass = 0;
        if (::waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status))
            return false;
        if (!WIFSTOPPED(status))
            continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);
            continue;
        }
        if (entering) {
            user_regs_struct regs{};
            ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
            const long call = long(regs.orig_rax);
            // A file comes into place by rename, or by link from an unnamed temporary file (QSaveFile).
            if ((call == SYS_rename || call == SYS_renameat || call == SYS_renameat2 || call == SYS_link
                 || call == SYS_linkat || call == SYS_unlink || call == SYS_unlinkat)
                && ++seen == n) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return true;
            }
        }
        entering = !entering;
    }
}

bool copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QProcess p;
    p.start(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    return finishProcess(p) && p.exitCode() == 0;
}

TEST_F(MasterKeys, KeysStayUsableWhenTheMasterPasswordIsSetChangedAndRemoved)
{
    ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "anna.key", "-out", "anna.pem", "-days", "2",
                         "-subj", "/CN=Anna", "-addext", "subjectAltName=email:anna@tolvar.test"}));
    ASSERT_TRUE(openssl({"pkcs12", "-export", "-in", "anna.pem", "-inkey", "anna.key", "-out", "anna.p12", "-passout", "pass:geheim"}));
    ASSERT_EQ(SMIMEImportCertificate(pki.filePath(QStringLiteral("anna.p12")), QStringLiteral("geheim"), QString()),
              QStringLiteral("anna@tolvar.test"));
    QFile text(pki.filePath(QStringLiteral("text.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Content-Type: text/plain; charset=utf-8\r\n\r\nNur f\xc3\xbcr Anna\r\n");
    text.close();
    ASSERT_TRUE(openssl({"cms", "-encrypt", "-aes256", "-in", "text.txt", "-out", "mail.p7m", "anna.pem"}));
    const QString p7m = pki.filePath(QStringLiteral("mail.p7m"));
    const QString certificates = GetMailRootFolder() + QStringLiteral("Certificates/");
    const QString keyFile = certificates + QStringLiteral("own/anna@tolvar.test.p12");
    ASSERT_TRUE(QFileInfo::exists(keyFile));
    ASSERT_TRUE(SMIMECertDecrypt(p7m).contains(QStringLiteral("Nur f")));

    const struct
    {
        const char *password; // empty: removed
        const char *before;
    } steps[] = {{"master", ""}, {"neu", "master"}, {"", "neu"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.password);
        if (*step.password) {
            ASSERT_TRUE(SetAccountsPassword(QString::fromLatin1(step.password)));
        } else {
            env.services().addPasswordAnswer(QString::fromLatin1(step.before));
            ASSERT_TRUE(RemoveAccountsPassword());
        }
        EXPECT_EQ(MasterPassword, QString::fromLatin1(step.password));
        EXPECT_TRUE(SMIMECertDecrypt(p7m).contains(QStringLiteral("Nur f")));
        QFile storeFile(certificates + QStringLiteral("store.key"));
        ASSERT_TRUE(storeFile.open(QIODevice::ReadOnly));
        const QString storeKey = QString::fromLatin1(storeFile.readAll().trimmed());
        const QString now = *step.password ? QString::fromLatin1(step.password) : storeKey;
        const QString before = *step.before ? QString::fromLatin1(step.before) : storeKey;
        EXPECT_TRUE(openssl({"pkcs12", "-in", keyFile, "-passin", "pass:" + now, "-nodes", "-out", "/dev/null"}));
        EXPECT_FALSE(openssl({"pkcs12", "-in", keyFile, "-passin", "pass:" + before, "-nodes", "-out", "/dev/null"}));
    }
    QDirIterator it(certificates, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("PRIVATE KEY")) << f.fileName().toStdString();
    }
}

// Each change of the master password leaves no file that opens with a replaced one: the accounts file's
// numbered copies, the older record file the accounts came from and the private keys.
TEST_F(MasterKeys, AReplacedPasswordOpensNoFile)
{
    // Accounts that came from the older record file, enciphered under the first password.
    QFile::remove(GetAccountsFile());
    {
        TdyRecords old(GetMailRootFolder() + QStringLiteral("Mails.ktc"));
        old.Encrypted = true;
        old.Password = "erst";
        old.NewRecord();
        old.CurrentKey = "1";
        for (const char *v : {"a", "b", "Konto", "smtp.x.de", "25", "pop.x.de", "110", "anna@tolvar.test", "Anna", "anna", "",
                              "1", "1", "0", "", "", "", "", "0", "0"})
            old.AddField(QString::fromLatin1(v));
        old.PostRecord();
        ASSERT_TRUE(old.SaveToFile());
    }
    env.services().addPasswordAnswer(QStringLiteral("erst"));
    ASSERT_TRUE(LoadKonten());
    ASSERT_EQ(MasterPassword, QStringLiteral("erst"));
    const QString mail = keyAndMail(QStringLiteral("anna"), QStringLiteral("anna@tolvar.test"));
    ASSERT_FALSE(mail.isEmpty());
    for (int i = 0; i < 3; ++i) // numbered copies under the first password
        ASSERT_TRUE(SaveAccountsXML());
    ASSERT_FALSE(openingWith(QStringLiteral("erst")).isEmpty()) << "the check finds the files of the password in force";

    const char *const passwords[] = {"erst", "zweit", "dritt", ""};
    for (int i = 1; i < 4; ++i) {
        const QString now = QString::fromLatin1(passwords[i]);
        SCOPED_TRACE(passwords[i]);
        if (!now.isEmpty()) {
            ASSERT_TRUE(SetAccountsPassword(now));
        } else {
            env.services().addPasswordAnswer(QString::fromLatin1(passwords[i - 1]));
            ASSERT_TRUE(RemoveAccountsPassword());
        }
        ASSERT_TRUE(SaveAccountsXML());
        for (int j = 0; j < i; ++j)
            EXPECT_EQ(openingWith(QString::fromLatin1(passwords[j])), QStringList()) << "replaced: " << passwords[j];
        // What is in force still opens everything.
        EXPECT_TRUE(SMIMECertDecrypt(mail).contains(QStringLiteral("Nur f")));
        Konten.clear();
        MasterPassword.clear();
        if (!now.isEmpty())
            env.services().addPasswordAnswer(now);
        ASSERT_TRUE(LoadKonten());
        ASSERT_EQ(Konten.size(), 1u);
        EXPECT_EQ(Konten[0].Address, QStringLiteral("anna@tolvar.test"));
    }
}

// A kill at any step of setting, changing or removing the master password: the restarted program asks
// for the password its accounts file holds (or none), every key opens under it, no key lies in clear,
// and the next change (to yet another password) keeps every key too. One test a change, each far inside
// ctest's limit on a busy machine (every step runs traced, system call by system call).
struct PasswordChange
{
    const char *name;
    const char *before, *after, *next; // empty: no password
};

// Printed by its name: ctest's name of each test carries the printed value, and the bytes printed by
// default hold addresses that change from run to run (no cost history, no rerun by name).
void PrintTo(const PasswordChange &change, std::ostream *os)
{
    *os << change.name;
}

class MasterKeysKill : public MasterKeys, public ::testing::WithParamInterface<PasswordChange>
{
};

TEST_P(MasterKeysKill, AKillAtAnyStepOfAPasswordChangeLosesNoKey)
{
    const QStringList names = {QStringLiteral("anna"), QStringLiteral("bert"), QStringLiteral("carl")};
    QStringList mails;
    for (const QString &name : names) {
        mails << keyAndMail(name, name + QStringLiteral("@tolvar.test"));
        ASSERT_FALSE(mails.last().isEmpty()) << name.toStdString();
    }
    const QString users = env.rootPath() + QStringLiteral("/users");
    const QString certificates = GetMailRootFolder() + QStringLiteral("Certificates/");
    ASSERT_TRUE(GetAccountsFile().startsWith(users));
    ASSERT_TRUE(certificates.startsWith(users));
    const QString snapshot = pki.filePath(QStringLiteral("users-before"));
    auto keysOpen = [&] {
        for (const QString &mail : mails)
            if (!SMIMECertDecrypt(mail).contains(QStringLiteral("Nur f")))
                return false;
        // Checked by the openssl tool too: no key file (staged or not) opens without a password or holds a key in clear.
        QDirIterator it(certificates, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly) || f.readAll().contains("PRIVATE KEY"))
                return false;
            if (file.contains(QStringLiteral(".p12"))
                && openssl({"pkcs12", "-in", file, "-passin", "pass:", "-nodes", "-out", "/dev/null"}))
                return false;
        }
        return true;
    };

    const PasswordChange change = GetParam();
    // The password in force before the change, set as a person sets it.
    if (*change.before) {
        ASSERT_TRUE(SetAccountsPassword(QString::fromLatin1(change.before)));
        ASSERT_TRUE(keysOpen());
    }
    ASSERT_TRUE(copyFolder(users, snapshot));
    const QString before = QString::fromLatin1(change.before), after = QString::fromLatin1(change.after);
    auto step = [&] {
        bool ok = false;
        if (!after.isEmpty()) {
            ok = SetAccountsPassword(after);
        } else {
            env.services().addPasswordAnswer(before);
            ok = RemoveAccountsPassword();
        }
        ::_exit(ok ? 0 : 1);
    };
    int n = 1;
    for (; n < 200; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(copyFolder(snapshot, users));
        MasterPassword = before;
        if (!killedBeforeFileCall(step, n))
            break;
        // The restart: the person types the password the program asks for; the new one first.
        MasterPassword.clear();
        Konten.clear();
        bool loaded = false;
        QString inForce;
        for (const QString &typed : {after, before}) {
            const bool asked = QFileInfo::exists(GetAccountsFile() + QStringLiteral(".cry"));
            if (asked && typed.isEmpty())
                continue;
            if (asked)
                env.services().addPasswordAnswer(typed);
            if (LoadKonten()) {
                loaded = true;
                inForce = asked ? typed : QString();
                break;
            }
            MasterPassword.clear();
        }
        ASSERT_TRUE(loaded);
        ASSERT_EQ(Konten.size(), 1u);
        // As the start does: put off, then done by the first call into the library (keysOpen's decrypt).
        SettlePasswordChangeBeforeUse();
        EXPECT_TRUE(keysOpen()) << "in force: " << inForce.toStdString();
        // The password not in force (replaced, or never committed) opens nothing.
        EXPECT_EQ(openingWith(inForce == after ? before : after), QStringList()) << "in force: " << inForce.toStdString();
        ASSERT_TRUE(SetAccountsPassword(QString::fromLatin1(change.next)));
        EXPECT_TRUE(keysOpen()) << "after the next change from " << inForce.toStdString();
    }
    // Each step was cut: at least three keys written beside, the accounts file, three keys settled.
    EXPECT_GE(n - 1, 7);
    // Not cut: the change is done.
    ASSERT_TRUE(copyFolder(snapshot, users));
    MasterPassword = before;
    if (!after.isEmpty()) {
        ASSERT_TRUE(SetAccountsPassword(after));
    } else {
        env.services().addPasswordAnswer(before);
        ASSERT_TRUE(RemoveAccountsPassword());
    }
    EXPECT_TRUE(keysOpen());
    QFile storeFile(certificates + QStringLiteral("store.key"));
    ASSERT_TRUE(storeFile.open(QIODevice::ReadOnly));
    const QString secret = after.isEmpty() ? QString::fromLatin1(storeFile.readAll().trimmed()) : after;
    for (const QString &name : names)
        EXPECT_TRUE(openssl({"pkcs12", "-in", certificates + "own/" + name + "@tolvar.test.p12", "-passin", "pass:" + secret,
                             "-nodes", "-out", "/dev/null"}))
            << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Changes, MasterKeysKill,
                         ::testing::Values(PasswordChange{"Set", "", "master", "dritt"},
                                           PasswordChange{"Changed", "master", "neu", "dritt"},
                                           PasswordChange{"Removed", "neu", "", "dritt"}),
                         [](const ::testing::TestParamInfo<PasswordChange> &info) { return std::string(info.param.name); });

// "Passwort entfernen" on a full disk, from the user dialog: the right password is refused with the
// reason, the program goes on under the password, and the accounts still open with it only. With room
// again the removal goes through.
TEST_F(MasterKeys, RemovingThePasswordOnAFullDiskSaysWhyAndKeepsItInForce)
{
    SmallDisk disk(UserBaseFolder + QStringLiteral("Mails"), 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs: " << disk.reason().toStdString();
    ASSERT_TRUE(SaveAccountsXML());
    QStringList said;
    NkDlg::setTestHook([&said](const DialogQuestion &q) {
        said << q.text;
        return DialogAnswer{mrOk, false, QString()};
    });
    struct HookOff
    {
        ~HookOff() { NkDlg::setTestHook({}); }
    } hookOff;
    const QString cry = GetAccountsFile() + QStringLiteral(".cry");
    // Without an own key the accounts file is the first write; with one, the keys' new forms are.
    const struct
    {
        bool withKey;
        const char *why;
    } rows[] = {{false, "Auf dem Datenträger ist nicht genug Platz frei."},
                {true, "Die privaten Schlüssel der Zertifikate konnten nicht neu geschrieben werden."}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.withKey);
        QString mail;
        if (row.withKey) {
            ASSERT_FALSE((mail = keyAndMail(QStringLiteral("anna"), QStringLiteral("anna@tolvar.test"))).isEmpty());
        }
        ASSERT_TRUE(SetAccountsPassword(QStringLiteral("master")));
        TfmXESettingsUser dialog;
        int ended = 0;
        dialog.setTerminate([&ended] { ++ended; });
        ASSERT_TRUE(dialog.aPasswordRemove->isEnabled());
        ASSERT_TRUE(disk.fillLeaving(0));
        said.clear();
        env.services().addPasswordAnswer(QStringLiteral("master"));
        dialog.aPasswordRemove->trigger();
        ASSERT_EQ(said.size(), 2) << said.join(u'|').toStdString();
        EXPECT_EQ(said[1], QStringLiteral("Das Passwort wurde nicht entfernt und bleibt bestehen.\n") + QString::fromUtf8(row.why));
        EXPECT_EQ(ended, 0);
        EXPECT_FALSE(ShuttingDown);
        EXPECT_EQ(MasterPassword, QStringLiteral("master"));
        EXPECT_TRUE(dialog.aPasswordRemove->isEnabled());
        EXPECT_FALSE(dialog.aPassword->isEnabled());
        disk.release();

        // The files as a restart finds them: the accounts ask for the password and open with it.
        EXPECT_TRUE(QFileInfo::exists(cry));
        EXPECT_FALSE(QFileInfo::exists(GetAccountsFile()));
        Konten.clear();
        MasterPassword.clear();
        env.services().addPasswordAnswer(QStringLiteral("master"));
        ASSERT_TRUE(LoadKonten());
        ASSERT_EQ(Konten.size(), 1u);
        if (row.withKey) {
            EXPECT_TRUE(SMIMECertDecrypt(mail).contains(QStringLiteral("Nur f")));
        }

        // With room again the same click removes it.
        said.clear();
        env.services().addPasswordAnswer(QStringLiteral("master"));
        dialog.aPasswordRemove->trigger();
        EXPECT_EQ(said.size(), 1) << said.join(u'|').toStdString();
        EXPECT_TRUE(MasterPassword.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(cry));
        EXPECT_TRUE(dialog.aPassword->isEnabled());
        if (row.withKey) {
            EXPECT_TRUE(SMIMECertDecrypt(mail).contains(QStringLiteral("Nur f")));
        }
    }
}

} // namespace
