// The online test, the neutral dial-up component and the TLS library check.
#include <gtest/gtest.h>

#include "core/UnitStates.h"
#include "transport/OnlineState.h"

#include <QFileInfo>

// Drives the online test through an override of the system's answer and through the global States,
// so the online results do not hang on the machine's real network. TearDown puts the override,
// States and ProgramDialed back, because they are shared by the whole process and would otherwise
// carry over into the next case. The library and name lookup cases ask the real system instead.
class OnlineState : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetSystemOnlineOverride(std::nullopt);
        States = TStates();
        ProgramDialed = false;
    }
};

TEST_F(OnlineState, FollowsSystemAndSuspendFlag)
{
    SetSystemOnlineOverride(true);
    EXPECT_TRUE(IsOnline(false));
    SetSystemOnlineOverride(false);
    EXPECT_FALSE(IsOnline(false));
    EXPECT_FALSE(IsOnline(true)); // dialling adds nothing here
    EXPECT_EQ(InternetCon().Error(), 0u);
    SetSystemOnlineOverride(true);
    States.Awake = false; // suspended: never online
    EXPECT_FALSE(IsOnline(true));
}

TEST_F(OnlineState, DialComponentFollowsTheStateField)
{
    TNkInternetCon con;
    con.SetActive(true); // the state field is true: nothing to do
    EXPECT_TRUE(con.Active());
    con.SetActive(false);
    EXPECT_FALSE(con.Active());
    EXPECT_EQ(con.Error(), 0u);

    // The shared component is made active and then marked as dialled by the program;
    // HangUpIfDialed must both deactivate it and clear that mark.
    States.TestOnline = States.DFUDisconnect = true;
    InternetCon().SetActive(true);
    ProgramDialed = true;
    HangUpIfDialed();
    EXPECT_FALSE(InternetCon().Active());
    EXPECT_FALSE(ProgramDialed);
}

TEST_F(OnlineState, SystemOpenSslIsTheTlsLibrary)
{
    EXPECT_TRUE(SSLLibsPresent());
    EXPECT_TRUE(QFileInfo(SSLLibPath()).fileName().startsWith(QStringLiteral("libssl"))) << SSLLibPath().toStdString();
    EXPECT_TRUE(QFileInfo(CryptoLibPath()).fileName().startsWith(QStringLiteral("libcrypto")));
    EXPECT_TRUE(GetSSLLibFolder().endsWith(QLatin1Char('/')));
}

TEST_F(OnlineState, ResolveShowsOnlyANewAnswer)
{
    EXPECT_EQ(ResolveIpOrName(QStringLiteral("127.0.0.1")), QStringLiteral("localhost"));
    // A lookup that brings nothing new gives the same text as a host that does not exist, so a
    // caller cannot tell the two apart by the string.
    EXPECT_EQ(ResolveIpOrName(QStringLiteral("localhost")), QStringLiteral("Kann IP oder Adresse nicht auflösen"));
    EXPECT_EQ(ResolveIpOrName(QStringLiteral("no-such-host.invalid")), QStringLiteral("Kann IP oder Adresse nicht auflösen"));
}
