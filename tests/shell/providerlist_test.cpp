// The provider list that comes with the program: put into the data folder once (a list the user has
// there stays), well-formed for an outside XML parser, and its entries read as the wizards read them.
#include "core/CoreTestEnv.h"

#include "core/AccountsFile.h"
#include "shell/actions/AccountActions.h"
#include "transport/TestAccounts.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(ProviderList, ShippedListIsInstalledOnceAndReads)
{
    CoreTestEnv env;
    const QString path = GetProviderFileName();
    ASSERT_FALSE(QFile::exists(path));
    InstallProviderList();
    ASSERT_TRUE(QFile::exists(path));

    // Every entry has a name, TLS servers and ports, as Python's parser sees it.
    const QString check = runPython(QStringLiteral(R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
bad = [e.get('Provider') for e in root if e.tag in ('item', 'domain')
       and not (e.get('Provider') and e.get('sIMAP') and e.get('sSMTP') and e.get('sSPort') in ('465', '587'))]
print(len(root), bad)
)"),
                                    {path});
    EXPECT_TRUE(check.endsWith(QLatin1String("[]"))) << check.toStdString();
    EXPECT_GT(check.section(u' ', 0, 0).toInt(), 20);

    ASSERT_TRUE(FindProviderByDomain(QStringLiteral("item"), QStringLiteral("GMX.de"), QString()));
    EXPECT_EQ(StandardProvider.sIMAP, QStringLiteral("imap.gmx.net"));
    EXPECT_EQ(StandardProvider.sIPort, QStringLiteral("993"));
    EXPECT_TRUE(StandardProvider.OnlySSL);
    ASSERT_TRUE(FindProviderByDomain(QStringLiteral("domain"), QStringLiteral("Standard: mail.<Domain>"), QStringLiteral("firma.test")));
    EXPECT_EQ(StandardProvider.sPOP3, QStringLiteral("mail.firma.test"));
    EXPECT_EQ(StandardProvider.sSMTP, QStringLiteral("mail.firma.test"));

    // A list of the user's own is not replaced.
    {
        QFile own(path);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write("<Provider/>");
    }
    InstallProviderList();
    QFile own(path);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("<Provider/>"));
}
