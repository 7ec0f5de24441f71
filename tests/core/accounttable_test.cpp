/*
 * Runs the account table's lookups, password prompt and connection test against two accounts held
 * in the global list Konten. A TableEnv at the top of each test fills that list and its destructor
 * empties it, so index 0 is Privat and index 1 is Arbeit throughout. The tests change entries of
 * Konten directly and then call functions that find the account by name, address or user. Where
 * the code would ask the user or contact a server, the environment's services record the call and
 * supply the prepared answer, which the tests read back afterwards.
 */
#include "CoreTestEnv.h"

#include "core/AccountTable.h"
#include "core/FolderNodes.h"

#include <gtest/gtest.h>

namespace {

TKonto konto(const QString &name, const QString &address, const QString &user = QString())
{
    TKonto k;
    k.AccountName = name;
    k.Address = address;
    k.Username = user;
    return k;
}

// Must outlive every use of Konten in a test: the accounts exist from its constructor until its
// destructor, which leaves the shared list empty for whatever runs next.
struct TableEnv : CoreTestEnv
{
    TableEnv()
    {
        Konten = {konto(QStringLiteral("Privat"), QStringLiteral("ich@example.org"), QStringLiteral("Ich")),
                  konto(QStringLiteral("Arbeit"), QStringLiteral("chef@firma.de"), QStringLiteral("chef"))};
    }
    ~TableEnv() { Konten.clear(); }
};

} // namespace

TEST(AccountTable, Lookups)
{
    TableEnv env;
    EXPECT_EQ(KontoIndex(QStringLiteral("Arbeit")), 1);
    EXPECT_EQ(KontoIndex(QStringLiteral("arbeit")), -1); // exact
    TKonto found;
    // Addresses and user names are compared without regard to case, unlike the account name above.
    // The index is returned and the account itself goes into the second argument.
    EXPECT_EQ(GetKontoByAddress(QStringLiteral("CHEF@firma.de"), found), 1);
    EXPECT_EQ(found.AccountName, QStringLiteral("Arbeit"));
    EXPECT_EQ(KontoAddress(QStringLiteral("Privat")), QStringLiteral("ich@example.org"));
    EXPECT_EQ(KontoNameByUser(QStringLiteral("ICH")), QStringLiteral("Privat"));
    EXPECT_TRUE(IsOwnAddress(QStringLiteral("<Chef@Firma.de>")));
    EXPECT_FALSE(IsOwnAddress(QStringLiteral("fremd@firma.de")));
    // Both entries belong to accounts, one of them in angle brackets; the result is the table
    // index of Privat. An empty list gives -1, the same as no match.
    EXPECT_EQ(KontoIndexFromList({QStringLiteral("<ich@example.org>"), QStringLiteral("chef@firma.de")}), 0);
    EXPECT_EQ(KontoIndexFromList({}), -1);

    EXPECT_FALSE(HasStandardKonto());
    EXPECT_EQ(StandardKontoAddress(false), QString());
    Konten[1].Standard = true;
    EXPECT_EQ(StandardKontoAddress(false), QStringLiteral("Arbeit<chef@firma.de>"));
    EXPECT_EQ(StandardKontoAddress(true), QStringLiteral("chef@firma.de"));
    ClearStandardKonto();
    EXPECT_FALSE(HasStandardKonto());
}

TEST(AccountTable, RecipientMatchesWholeAddressesOnly)
{
    TableEnv env;
    const struct {
        const char *recipient;
        const char *account;
    } cases[] = {{"Der Chef <chef@firma.de>", "Arbeit"},
                 {"chef@firma.de", "Arbeit"},
                 {"\"Chef\" CHEF@FIRMA.DE", "Arbeit"},
                 {"mailto:chef@firma.de", "Arbeit"},
                 {"xchef@firma.de", ""},          // a longer address is another one
                 {"chef@firma.de.evil.example", ""},
                 {"nobody@example.org", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(KontoByRecipient(QString::fromUtf8(c.recipient)), QString::fromUtf8(c.account)) << c.recipient;

    // Envelope-to outranks To: both name an own address here, and the account of the first is
    // returned.
    EXPECT_EQ(GetEnvelopeRecipient("Envelope-to: chef@firma.de\r\nTo: ich@example.org\r\n\r\nBody"),
              QStringLiteral("Arbeit"));
    // The address sits on a folded continuation line, which still belongs to To. The blank line
    // ends the header, so the To in the body, which would give Arbeit, is ignored.
    EXPECT_EQ(GetEnvelopeRecipient("From: x@y.z\r\nTo: Ich\r\n <ich@example.org>\r\n\r\nTo: chef@firma.de"),
              QStringLiteral("Privat"));
    // With neither Envelope-to nor To present, the sender's address decides.
    EXPECT_EQ(GetEnvelopeRecipient("From: chef@firma.de\r\n\r\n"), QStringLiteral("Arbeit"));
    EXPECT_EQ(GetEnvelopeRecipient(""), QString());
}

TEST(AccountTable, PasswordIsAskedOncePerRun)
{
    TableEnv env;
    EXPECT_FALSE(EnsureKontoPassword(QStringLiteral("Fehlt"), false));

    Konten[0].Password = QStringLiteral("pw");
    Konten[0].DoAuth = true;
    EXPECT_TRUE(EnsureKontoPassword(QStringLiteral("Privat"), true)); // empty AuthPassword: Password counts
    EXPECT_TRUE(env.services().callsOf(QStringLiteral("askAccountPassword")).isEmpty());

    // An empty optional stands for a prompt without an answer. The call then fails and nothing is
    // remembered, so the next one asks again.
    env.services().addPasswordAnswer(std::nullopt);
    EXPECT_FALSE(EnsureKontoPassword(QStringLiteral("Arbeit"), false));
    env.services().addPasswordAnswer(QStringLiteral("getippt"));
    EXPECT_TRUE(EnsureKontoPassword(QStringLiteral("Arbeit"), false));
    EXPECT_TRUE(EnsureKontoPassword(QStringLiteral("Arbeit"), true)); // not asked again
    const auto asks = env.services().callsOf(QStringLiteral("askAccountPassword"));
    // Two prompts in all: the unanswered one and the answered one. Neither the unknown account nor
    // Privat, which has a stored password, adds a prompt.
    ASSERT_EQ(asks.size(), 2);
    EXPECT_EQ(asks[0].text, QStringLiteral("Passwort für Konto: Arbeit"));
    // The typed password is held in SessionPassword, while the stored Password stays empty.
    EXPECT_EQ(Konten[1].SessionPassword, QStringLiteral("getippt"));
    EXPECT_TRUE(Konten[1].Password.isEmpty());
}

TEST(AccountTable, AccountTestGetsTheAccountsValues)
{
    TableEnv env;
    Konten[1].ServerType = 1;
    Konten[1].HostIMAP = QStringLiteral("imap.firma.de");
    // Text that is no number falls back to the IMAP port 143, just as the empty SMTP field below
    // falls back to 25.
    Konten[1].HostIMAPPort = QStringLiteral("x");
    Konten[1].HostSMTPPort = QStringLiteral("");
    TestKontoConnection(QStringLiteral("Arbeit"));
    // An unknown name starts no test, which is why one entry is expected after two calls.
    TestKontoConnection(QStringLiteral("Fehlt"));
    const auto tests = env.services().accountTests();
    ASSERT_EQ(tests.size(), 1);
    EXPECT_TRUE(tests[0].imap);
    EXPECT_EQ(tests[0].receiveHost, QStringLiteral("imap.firma.de"));
    EXPECT_EQ(tests[0].receivePort, 143);
    EXPECT_EQ(tests[0].smtpPort, 25); // SMTP's own port when the field holds none
}
