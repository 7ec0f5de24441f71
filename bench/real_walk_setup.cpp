// Makes a data folder for driving the real program (real_walk.py): one user whose inbox holds a
// synthetic folder file of <count> messages (no index: the first start builds it), the local folders
// and one account, either an IMAP account with its INBOX node on the given server or, without one, a
// POP3 account that takes no part in receiving (so no account question comes at the start).
//   bench_real_walk_setup <data-folder> <count> [<host> <port> <user> <password>]
// A negative count keeps an inbox made before. The folder "Rundmails" gets kHtmlMails messages of about
// 1 MB HTML with 20 inline pictures, and <data-folder>/bare/<n>/ the same documents as plain files (the
// HTML part with its pictures beside it), for a bare browser view to load in the same run.
#include "bench/BenchFolder.h"
#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "store/FolderTreeFile.h"
#include "store/OrdnerFile.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/XMLConfig.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cstdio>

namespace {

constexpr int kHtmlMails = 12;
constexpr int kHtmlPictures = 20;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray picture(int n)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 220));
    for (int y = 10; y < 110; y += 20)
        for (int x = 10 + (y / 20 % 2) * 20; x < 150; x += 40)
            for (int dy = 0; dy < 10; ++dy)
                for (int dx = 0; dx < 20; ++dx)
                    image.setPixel(x + dx, y + dy, qRgb((n * 53) % 256, x, y));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The HTML part of mail n: pictures as "cid:" addresses in the mail, as file names in the bare copy.
QByteArray htmlDocument(int serial, bool bare)
{
    QByteArray html = "<html><head><meta charset=\"utf-8\"><style>p{font-family:sans-serif}</style></head><body>\r\n"
                      "<h1>Rundmail " + QByteArray::number(serial) + "</h1>\r\n";
    int next = 0;
    while (html.size() < 1000 * 1000) {
        html += "<p>Sehr geehrte Damen und Herren, dies ist Absatz " + QByteArray::number(next) + " der Rundmail "
            + QByteArray::number(serial) + " mit <b>fetten</b> und <a href=\"https://example.org/" + QByteArray::number(next)
            + "\">verlinkten</a> W\xc3\xb6rtern, \xc3\xa4\xc3\xb6\xc3\xbc und etwas Text, damit die Zeile lang wird.</p>\r\n";
        if (next % 400 == 0 && next / 400 < kHtmlPictures) {
            const QByteArray n = QByteArray::number(next / 400);
            html += bare ? "<img src=\"bild" + n + ".png\" alt=\"Bild\">\r\n" : "<img src=\"cid:bild" + n + "@bench\" alt=\"Bild\">\r\n";
        }
        ++next;
    }
    return html + "</body></html>\r\n";
}

QByteArray htmlMail(int serial)
{
    const QByteArray date = QDateTime(QDate(2025, 3, 1), QTime(9, 0)).addSecs(qint64(serial) * 3600).toString(Qt::RFC2822Date).toLatin1();
    QByteArray raw = "From: Rundbrief <rundbrief@example.org>\r\nTo: bench@example.org\r\nSubject: Rundmail "
        + QByteArray::number(serial) + "\r\nDate: " + date + "\r\nMessage-ID: <rundmail" + QByteArray::number(serial)
        + "@bench>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"BB\"\r\n\r\n--BB\r\n"
          "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + htmlDocument(serial, false);
    for (int i = 0; i < kHtmlPictures; ++i) {
        raw += "--BB\r\nContent-Type: image/png; name=\"bild" + QByteArray::number(i) + ".png\"\r\nContent-ID: <bild"
            + QByteArray::number(i) + "@bench>\r\nContent-Disposition: inline\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        const QByteArray b64 = picture(i).toBase64();
        for (qsizetype k = 0; k < b64.size(); k += 76)
            raw += b64.mid(k, 76) + "\r\n";
    }
    return raw + "--BB--\r\n";
}

// The folder of large HTML mails and their bare copies.
bool writeHtmlMails(const QString &folderFile, const QString &bareDir)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    for (int i = 0; i < kHtmlMails; ++i) {
        AppendMailRecord(QString(), htmlMail(i), QStringLiteral("Privat"), &buffer, msRead);
        const QString dir = bareDir + QStringLiteral("/%1/").arg(i);
        if (!writeFile(dir + QStringLiteral("index.html"), htmlDocument(i, true)))
            return false;
        for (int p = 0; p < kHtmlPictures; ++p)
            if (!writeFile(dir + QStringLiteral("bild%1.png").arg(p), picture(p)))
                return false;
    }
    return writeFile(folderFile, buffer.data());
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
    for (const char *name : {"Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails", "Entwurf", "Ablage", "Rundmails"}) {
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
    QFile::remove(mails + QStringLiteral("Rundmails.idx"));
    if (!writeHtmlMails(mails + QStringLiteral("Rundmails.ms1"), dataDir + QStringLiteral("/bare"))) {
        std::fprintf(stderr, "cannot write the HTML mails\n");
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
