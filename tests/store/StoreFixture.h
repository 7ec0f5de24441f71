/*
 * Writes mails into folder files and reads them back as StoredMail values, so a test can run store
 * code between the two and compare whole lists. A derived fixture with its own SetUp must call
 * this one first, because it creates the mail root and sends the logs to the temp folder. The tree
 * starts empty and gets its nodes from addFolder, which writes no folder file itself.
 */
#pragma once
// A mail folder of its own for a store test, with helpers to fill and read folder files.
#include "MailRootFixture.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "store/OrdnerFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// readFolder and sampleMails fill this by position, so a change in the order of the fields must be
// made there too.
struct StoredMail
{
    bool deleted = false;
    QByteArray text;
    QString account;
    int status = 0;
    bool operator==(const StoredMail &) const = default;
};

class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(root.isEmpty());
        QDir().mkpath(root);
        LogEnvironment env;
        // The lambda holds this, so TearDown puts an empty environment in its place while the
        // fixture still exists.
        env.filePath = [this](const QString &name) { return dir.filePath(name); };
        env.loggingOn = [] { return true; };
        setLogEnvironment(env);
        ClearFolderPassword = true;
    }
    void TearDown() override
    {
        FreeLogs();
        setLogEnvironment({});
        setFolderPasswordPrompt({});
    }

    // Writes the mails as records; an encrypted file gets the check block first.
    void writeFolder(const QString &path, const QList<StoredMail> &mails, const QString &password = {})
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!password.isEmpty()) {
            file.close();
            ASSERT_TRUE(WritePasswordCheckFile(path, password));
            // Opened without Truncate, which would wipe the check block just written.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        }
        for (const StoredMail &mail : mails) {
            // The size is taken as the start of the coming record. This counts on WriteMailRecord
            // appending wherever the file position is: 0 after the reopening, position + 1 after a
            // deleted mark.
            const qint64 position = file.size();
            QByteArray text = mail.text;
            if (!password.isEmpty())
                EncryptData(text, password);
            ASSERT_TRUE(WriteMailRecord(file, nullptr, text, mail.status, mail.account, false));
            if (mail.deleted) {
                file.seek(position);
                file.write("\x01", 1);
            }
        }
    }
    // Every record of the file, texts deciphered when a password is given.
    QList<StoredMail> readFolder(const QString &path, const QString &password = {}) const
    {
        QList<StoredMail> mails;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return mails;
        // The extension decides here but the password in writeFolder, so a file written with a
        // password needs a path ending in .msc to be read from its first record.
        qint64 pos = path.endsWith(".msc") ? OrdnerFile::kCheckBlockSize : 0;
        while (auto record = ReadMailRecord(file, pos, true, password)) {
            mails.append({record->deleted != 0, record->text, record->accountName, record->status});
            pos = record->next;
        }
        return mails;
    }
    static QList<StoredMail> live(const QList<StoredMail> &mails)
    {
        QList<StoredMail> result;
        for (const StoredMail &mail : mails)
            if (!mail.deleted)
                result.append(mail);
        return result;
    }
    // Every third mail from index 1 on is deleted: of 10 mails, 1, 4 and 7 are deleted and 7 stay
    // live. size counts only the filler letters, so the text is longer.
    static QList<StoredMail> sampleMails(int count, int size = 64)
    {
        QList<StoredMail> mails;
        for (int i = 0; i < count; ++i) {
            QByteArray text = QByteArray("Subject: Nachricht ") + QByteArray::number(i) + "\r\n\r\n";
            text += QByteArray(size, char('a' + i % 26));
            text += "\r\n";
            mails.append({i % 3 == 1, text, QStringLiteral("konto%1").arg(i % 4), i % 7});
        }
        return mails;
    }
    QStringList folderFiles() const
    {
        return QDir(root).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    TTreeNode *addFolder(TTreeNode *parent, const QString &caption, const QString &file)
    {
        TTreeNode *node = parent ? parent->addChild(caption) : tree.addTop(caption);
        TOrdnerData *data = NewOrdnerData();
        data->sFileName = file;
        data->sOrgText = caption;
        node->setData(data);
        return node;
    }

    // Declared before dir and root, which bind to its members, and so destroyed after the tree and
    // the services.
    ScopedMailRoot mailRoot;
    QTemporaryDir &dir = mailRoot.dir;
    QString &root = mailRoot.root;
    TFolderTree tree;
    ScopedHeadlessServices services;
};
