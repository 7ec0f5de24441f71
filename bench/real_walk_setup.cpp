// Makes a data folder for driving the real program (real_walk.py): one user whose inbox holds a
// synthetic folder file of <count> messages (no index: the first start builds it), the local folders
// and one account, either an IMAP account with its INBOX node on the given server or, without one, a
// POP3 account that takes no part in receiving (so no account question comes at the start).
//   bench_real_walk_setup <data-folder> <count> [<host> <port> <user> <password>]
// A negative count keeps an inbox made before.
#include "bench/BenchFolder.h"
#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "store/FolderTreeFile.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/XMLConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: bench_real_walk_setup <data-folder> <count> [<host> <port> <user> <password>]\n");
        return 2;
    }
    const QString dataDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    qputenv("TOLVAR_DATA_DIR", QFile::encodeName(dataDir));
    QCoreApplication app(argc, argv);
    const int count = std::atoi(argv[2]);
    const QString base = dataDir + QStringLiteral("/base");
    const QString mails = base + QStringLiteral("/Mails/");
    QDir().mkpath(mails);
    // One user; the folder shown at the end comes back at the start; no backup question.
    if (!writeFile(GetMainIniName(), "[Benutzer]\r\nName=Hauptbenutzer\r\nOrdner=Mails\r\n[Benutzer Dateien]\r\nHauptbenutzer="
                                        + base.toUtf8() + "/\r\n")
        || !writeFile(mails + QStringLiteral("Options9.ini"),
                      "[Hauptbenutzer]\r\nDoLastNode=1\r\nActivate Interval=0\r\n[Backup]\r\nBackup After Days=-1\r\n")) {
        std::fprintf(stderr, "cannot write the settings\n");
        return 1;
    }
    ResetMainIniCache();
    UserBaseFolder = base + QLatin1Char('/');

    TKonto k;
    if (argc == 7) {
        k.AccountName = QStringLiteral("Imap Konto");
        k.ServerType = 1;
        k.HostIMAP = QString::fromLocal8Bit(argv[3]);
        k.HostIMAPPort = QString::fromLocal8Bit(argv[4]);
        k.Username = QString::fromLocal8Bit(argv[5]);
        k.Password = QString::fromLocal8Bit(argv[6]);
        k.DoTLS_POP = true;
    } else {
        k.AccountName = QStringLiteral("Privat");
        k.HostPop3 = QStringLiteral("127.0.0.1");
        k.HostPop3Port = QStringLiteral("110");
        k.Username = QStringLiteral("niemand");
    }
    k.Include = false;
    k.Address = QStringLiteral("bench@example.org");
    Konten = {k};
    if (!SaveAccountsXML()) {
        std::fprintf(stderr, "cannot write the accounts file\n");
        return 1;
    }

    TFolderTree tree;
    TTreeNode *root = tree.addTop(QStringLiteral("lokale Ordner"));
    root->setData(NewOrdnerData());
    root->data()->sFileName = root->data()->sOrgText = QStringLiteral("lokale Ordner");
    for (const char *name : {"Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails", "Entwurf", "Ablage"}) {
        TTreeNode *n = root->addChild(QString::fromUtf8(name));
        n->setData(NewOrdnerData());
        n->data()->sFileName = n->data()->sOrgText = QString::fromUtf8(name);
    }
    if (argc == 7) {
        TTreeNode *account = AddAccountFolderNode(&tree, nullptr, k.AccountName, k.AccountName);
        TTreeNode *inbox = AddAccountFolderNode(&tree, account, QStringLiteral("INBOX"), QStringLiteral("INBOX"));
        // Checked for synchronisation, as the account page marks a mailbox the user picks.
        TOrdnerData *d = OrdnerDataOf(inbox);
        d->Mailbox = QStringLiteral("INBOX");
        d->Active = true;
        d->FirstSync = true;
        TXMLConfig config(IMAPOptionsFileName());
        IMAPXMLConfig = &config;
        IMAPWriteMailboxSettings(inbox);
        IMAPXMLConfig = nullptr;
    }
    if (!SaveTreeToXml(&tree, mails + QStringLiteral("Folder7.xml"))) {
        std::fprintf(stderr, "cannot write the folder tree\n");
        return 1;
    }
    const QString inbox = mails + QStringLiteral("Posteingang.ms1");
    if (count < 0 && QFileInfo::exists(inbox)) { // the inbox and its index kept from an earlier setup
        std::printf("%s\n", qPrintable(mails));
        return 0;
    }
    QFile::remove(mails + QStringLiteral("Posteingang.idx"));
    const qint64 size = Bench::WriteSyntheticFolder(inbox, count);
    if (size < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(inbox));
        return 1;
    }
    std::printf("%s\n", qPrintable(mails));
    return 0;
}
