// Online contacts read page by page from the stand-in service (tests/servers/oauthserver.py) into the
// address book: matched by the service's ID, then by full name in any group (the contact moves to the
// service's group), else appended; a failing page keeps what earlier pages wrote.
#include "support/TestTime.h"
#include <gtest/gtest.h>

#include "contacts/AddrDataBase.h"
#include "contacts/online/OnlineContacts.h"
#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"
#include "platform/NetStream.h"
#include "platform/OnlineAuth.h"
#include "servers/TestServers.h"
#include "support/StandInService.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

using namespace Platform;

namespace {

struct BookRow
{
    qint32 id;
    QString group, fn, email1, email2, org, note, homecell, worktown, imagelink;
};

QList<BookRow> bookRows()
{
    QList<BookRow> rows;
    TAddrDataBase *db = AddrDataBase;
    if (!db->openTable())
        return rows;
    for (db->Row = 0; db->Row < db->table().rowCount(); ++db->Row) {
        TAddrItem i;
        ReadContactRecord(db, i, false, false);
        rows.append({i.ID, i.GROUP, i.FN, i.EMAIL1, i.EMAIL2, i.ORG, i.NOTE, i.HOMECELL, i.WORKTOWN, i.IMAGELINK});
    }
    db->closeTable();
    return rows;
}

QStringList namesIn(const QList<BookRow> &rows, const QString &group)
{
    QStringList out;
    for (const BookRow &r : rows)
        if (r.group == group)
            out << r.fn;
    out.sort();
    return out;
}

} // namespace

TEST(OnlineContactsStandIn, PagedImportMatchesByIdThenNameAndKeepsEarlierPagesOnError)
{
    TOLVAR_REQUIRE_SERVERS(info);
    CoreTestEnv env;
    QTemporaryDir dir;
    StandInService standIn;
    const QString base = standIn.start(info->address, info->root, info->caFile, dir.path());
    ASSERT_FALSE(base.isEmpty());
    const QString token = standInSignIn();
    ASSERT_FALSE(token.isEmpty());

    // The book before: an "Anna Alt" in another group, a "Bernd Berg" in the service's group; a list
    // named like a service contact stays a list.
    States.GlobalAddressBook = false;
    EnsureAddressBook();
    TAddrItem anna;
    anna.FN = QStringLiteral("Anna Alt");
    anna.GROUP = QStringLiteral("Familie");
    anna.EMAIL1 = QStringLiteral("anna@familie.example");
    ASSERT_TRUE(WriteContactRecord(AddrDataBase, &anna, true, true));
    TAddrItem bernd;
    bernd.FN = QStringLiteral("Bernd Berg");
    bernd.GROUP = QStringLiteral("Google");
    bernd.WORKTOWN = QStringLiteral("Hamburg");
    ASSERT_TRUE(WriteContactRecord(AddrDataBase, &bernd, true, true));
    TAddrItem list;
    list.FN = QStringLiteral("Clara Chen");
    list.GROUP = QStringLiteral("Familie");
    list.DLIST = 1;
    list.EMAIL1 = QStringLiteral("a@x.example, b@x.example");
    ASSERT_TRUE(WriteContactRecord(AddrDataBase, &list, true, true));
    const QList<BookRow> before = bookRows();
    ASSERT_EQ(before.size(), 3);

    const auto runImport = [&](TOnlineImportCount *count) {
        TOnlineContactsImport import(QStringLiteral("GTokens"), QStringLiteral("Google"), QUrl(base), token);
        QSignalSpy done(&import, &TOnlineContactsImport::finished);
        import.start();
        EXPECT_TRUE(done.wait(20000));
        *count = import.count();
        return done.isEmpty() ? QStringLiteral("timed out") : done.at(0).at(0).toString();
    };

    // Page 3 fails: the error names it, pages 1 and 2 are in the book and counted.
    QNetworkAccessManager net;
    standInGet(net, QUrl(base + QStringLiteral("/control?fail_page=3")))->deleteLater();
    TOnlineImportCount first;
    const QString error = runImport(&first);
    EXPECT_TRUE(error.contains(QLatin1String("Seite 3")) && error.contains(QLatin1String("HTTP 500"))) << error.toStdString();
    EXPECT_EQ(first.added, 4);
    EXPECT_EQ(first.updated, 2);
    QList<BookRow> rows = bookRows();
    EXPECT_EQ(rows.size(), 7);
    EXPECT_EQ(namesIn(rows, QStringLiteral("Familie")), QStringList{QStringLiteral("Clara Chen")});
    EXPECT_EQ(namesIn(rows, QStringLiteral("Google")),
              (QStringList{"Anna Alt", "Bernd Berg", "Clara Chen", "Dora Dahl", "Emil Eck", "Emil Eck"}));
    for (const BookRow &r : rows) {
        if (r.id == before[0].id) { // the other group's contact of that name is updated and moved
            EXPECT_EQ(r.group, QStringLiteral("Google"));
            EXPECT_EQ(r.email1, QStringLiteral("anna.alt@example.org"));
            EXPECT_EQ(r.email2, QStringLiteral("alt@firma.example"));
        } else if (r.id == before[2].id) { // the list
            EXPECT_EQ(r.email1, QStringLiteral("a@x.example, b@x.example"));
        } else if (r.id == before[1].id) { // updated in place; fields the service does not send stay
            EXPECT_EQ(r.org, QStringLiteral("Berg AG"));
            EXPECT_EQ(r.homecell, QStringLiteral("+49 170 1"));
            EXPECT_EQ(r.worktown, QStringLiteral("Hamburg"));
        } else if (r.fn == QLatin1String("Anna Alt")) { // a later address of the same type replaces an earlier one
            EXPECT_EQ(r.email1, QStringLiteral("anna.alt@example.org"));
            EXPECT_EQ(r.email2, QStringLiteral("alt@firma.example"));
        } else if (r.fn == QLatin1String("Clara Chen")) { // its picture is on plain http: not fetched
            EXPECT_EQ(r.worktown, QStringLiteral("Berlin"));
            EXPECT_EQ(r.imagelink, QString());
        } else if (r.fn == QLatin1String("Dora Dahl")) { // a real picture, stored under the contact's ID
            EXPECT_TRUE(r.imagelink.contains(QStringLiteral("images %1.").arg(r.id))) << r.imagelink.toStdString();
            QProcess py; // the stored file read by another reader: a PNG of the service's 4 by 3 pixels
            py.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import struct,sys; d=open(sys.argv[1],'rb').read(); "
                                     "print(d[:8]==b'\\x89PNG\\r\\n\\x1a\\n', *struct.unpack('>II', d[16:24]))"),
                      r.imagelink});
            finishProcess(py, {}, 10000);
            EXPECT_EQ(py.readAllStandardOutput().trimmed(), QByteArray("True 4 3"));
        } else if (r.fn == QLatin1String("Emil Eck")) { // not a picture, or too large: none taken
            EXPECT_EQ(r.imagelink, QString());
        }
    }

    // Again without the error: the six known ones are updated by their IDs, only page 3's two are new.
    standInGet(net, QUrl(base + QStringLiteral("/control?fail_page=0")))->deleteLater();
    TOnlineImportCount second;
    EXPECT_EQ(runImport(&second), QString());
    EXPECT_EQ(second.added, 2);
    EXPECT_EQ(second.updated, 6);
    rows = bookRows();
    EXPECT_EQ(rows.size(), 9);
    EXPECT_EQ(namesIn(rows, QStringLiteral("Google")).count(QStringLiteral("Emil Eck")), 2);
    EXPECT_EQ(namesIn(rows, QStringLiteral("Google")).count(QStringLiteral("Anna Alt")), 1);

    // A token the service does not know: refused with the German message, the book unchanged.
    TOnlineImportCount none;
    TOnlineContactsImport bad(QStringLiteral("GTokens"), QStringLiteral("Google"), QUrl(base), QStringLiteral("AT-falsch"));
    QSignalSpy badDone(&bad, &TOnlineContactsImport::finished);
    bad.start();
    ASSERT_TRUE(badDone.wait(10000));
    EXPECT_EQ(badDone.at(0).at(0).toString(), QStringLiteral("Zugriff verweigert"));
    EXPECT_EQ(bookRows().size(), 9);

    FreeAddressBook();
}
