#pragma once
// A mail folder with the special folders, one sending account on the test SMTP server, and a stand-in
// main window that hands the sending library's outbox replies to the reply handler.
#include "support/TestTime.h"
#include "ServerTestUtil.h"
#include "TestAccounts.h"
#include "store/StoreTestTree.h"

#include "core/FileTools.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "transport/SharpHandOver.h"
#include "transport/SharpLibrary.h"
#include "transport/SharpSMTPThread.h"
#include "transport/imap/IMAPConnection.h"

#include <QDirIterator>

#include <functional>
#include <memory>

class Companion : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        srv = TestServers::servers();
        if (!srv)
            return;
        Platform::NetStream::setExtraCaFile(srv->caFile);
        TKonto k;
        k.AccountName = QStringLiteral("Versand");
        setTestSending(k, srv, srv->user, QStringLiteral("anna@tolvar.test"));
        Konten = {k};
        tempList = TempFileList;
        TempFileList = &temps;

        Platform::unregisterWindow(window);
        window = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                if (m.id == Platform::WM_COPYDATA && m.code() == kReplyOutbox) {
                    const QString text = Platform::fromAnsi(m.bytes()).section(QChar(0), 0, 0);
                    if (m.wParam == 4) {
                        if (beforeOutboxReply)
                            beforeOutboxReply();
                        SMIMEProcessOutboxReply(text);
                    }
                    else
                        errors.append(text);
                }
                return 0;
            },
            QStringLiteral("TfmBrisel"));
    }
    void TearDown() override
    {
        if (imapNode) {
            imapNode->data()->Connection = nullptr;
            imapConnection.reset();
        }
        Konten.clear();
        for (const QString &path : temps)
            QFile::remove(path);
        TempFileList = tempList;
        SetCompanionFolder(QString());
        Platform::NetStream::setExtraCaFile(QString());
        StoreTestTree::TearDown();
    }

    qint32 append(TTreeNode *node, const QByteArray &text)
    {
        auto file = OpenOrdnerFileForAppend(GetFolderFilePath(node));
        EXPECT_TRUE(file);
        const qint32 position = qint32(file->size());
        EXPECT_TRUE(WriteMailRecord(*file, OrdnerDataOf(node), text, 0, "Versand", false));
        return position;
    }

    static QByteArray mail(const QString &to, const QString &bcc, const QByteArray &id)
    {
        return "From: Anna <anna@tolvar.test>\r\nTo: Bob <" + to.toUtf8() + ">\r\nBcc: " + bcc.toUtf8()
               + "\r\nSubject: Bericht\r\nMessage-ID: <" + id + "@tolvar.test>\r\n\r\nZeile eins\r\n.Punkt\r\n";
    }

    // The sending account made an IMAP account of user on the test Dovecot, with its folder node and
    // connection (imapConnection) and a mailbox "Gesendet" on the server.
    void makeImapSendingAccount(const QString &user)
    {
        ASSERT_EQ(imapPython(srv->address, user, srv->password, QStringLiteral("print(m.create('Gesendet')[0])")),
                  QStringLiteral("OK"));
        TKonto &k = Konten[0];
        setTestSending(k, srv, user, QStringLiteral("anna@tolvar.test"));
        k.ServerType = 1;
        k.HostIMAP = srv->address;
        k.HostIMAPPort = QString::number(srv->imap);
        k.DoTLS_POP = true;
        imapNode = addNode(nullptr, k.AccountName);
        imapNode->data()->bImap = true;
        imapConnection = std::make_unique<TIMAPConnection>(imapNode);
        imapNode->data()->Connection = imapConnection.get();
    }

    void waitForSends()
    {
        ASSERT_TRUE(waitScaled([] { return SharpSMTPThreadRunning.load() == 0; }, 30000));
    }

    // No file below the folder holds the password any more.
    void expectNoPasswordBelow(const QString &folder)
    {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_FALSE(ServerTest::fileBytes(path).contains(srv->password.toUtf8())) << path.toStdString();
        }
    }

    struct ServerTest : ::ServerTest
    {
        using ::ServerTest::fileBytes;
    };

    const TestServers::Info *srv = nullptr;
    QStringList temps;
    QStringList *tempList = nullptr;
    QStringList errors;
    // Runs in the main thread when the library's answer arrives, before it is handled: the server has
    // taken the message by then.
    std::function<void()> beforeOutboxReply;
    TTreeNode *imapNode = nullptr;
    std::unique_ptr<TIMAPConnection> imapConnection;
};

