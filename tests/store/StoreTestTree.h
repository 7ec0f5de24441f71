/*
 * Builds one top node with six children and points FolderTree and the special-node globals at
 * them, so store code that goes through the globals works on this tree. Commands sent to the
 * registered window collect in messages until takeMessages empties it, while records reads a
 * node's folder file from disk. The globals belong to the whole process, so two of these fixtures
 * cannot be in use at once.
 */
#pragma once
// A mail folder of its own with the seven special folders (and any others asked for) as a headless
// tree, the special-node globals pointing into it, a headless service hook and a stand-in main window
// that records the WM_MAINCOMMAND codes it gets.
#include "MailRootFixture.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"
#include "store/OrdnerFile.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

class StoreTestTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(root.isEmpty());
        ClearFolderPassword = true;
        LogEnvironment env;
        env.loggingOn = [] { return true; };
        setLogEnvironment(env);

        TTreeNode *top = addNode(nullptr, QStringLiteral("lokale Ordner"));
        TTreeNode **special[] = {&NodeInbox, &NodeOutbox, &NodeSent, &NodeDeleted, &NodeDrafts, &NodeAblage};
        // Paired by index with special: i = 2 points NodeSent at the node "gesendete Mails".
        // KilledImport::loadTreeAsAtStart assigns the globals by position in this same order, so
        // the two must change together.
        const char *names[] = {"Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails", "Entwurf", "Ablage"};
        NodeLocalFolders = top;
        for (int i = 0; i < 6; ++i)
            *special[i] = addNode(top, QString::fromUtf8(names[i]));
        FolderTree = &tree;

        window = Platform::registerWindow(
            nullptr,
            [this](const Platform::Message &m) -> Platform::MessageResult {
                if (m.id == Platform::WM_MAINCOMMAND) {
                    // takeMessages takes the same lock, so a command may arrive on another thread
                    // while the test collects.
                    QMutexLocker lock(&messagesMutex);
                    messages.emplace_back(int(m.wParam), m.pointer<TTreeNode>());
                }
                return 0;
            },
            QStringLiteral("TfmBrisel"));
    }

    void TearDown() override
    {
        // The handler captures this, so the window goes first. The globals are cleared before the
        // tree drops the nodes they point to.
        Platform::unregisterWindow(window);
        FreeLogs();
        setLogEnvironment({});
        setFolderPasswordPrompt({});
        NodeLocalFolders = NodeInbox = NodeOutbox = NodeSent = NodeDeleted = NodeDrafts = NodeAblage = nullptr;
        FolderTree = nullptr;
        tree.clear();
    }

    TTreeNode *addNode(TTreeNode *parent, const QString &name)
    {
        TTreeNode *node = parent ? parent->addChild(name) : tree.addTop(name);
        TOrdnerData *data = NewOrdnerData();
        data->sFileName = name;
        data->sOrgText = name;
        node->setData(data);
        return node;
    }

    // The live and deleted records of a folder file, in file order.
    std::vector<MailRecord> records(TTreeNode *node, const QString &password = QString()) const
    {
        std::vector<MailRecord> out;
        QFile file(GetFolderFilePath(node));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        // The condition groups as (encrypted or .msc) ? 32 : 0, so either sign makes the reading
        // start behind the first 32 bytes.
        qint64 pos = OrdnerDataOf(node)->bEnCrypted || file.fileName().endsWith(".msc") ? 32 : 0;
        while (auto record = ReadMailRecord(file, pos, true, password)) {
            pos = record->next;
            out.push_back(*record);
        }
        return out;
    }

    // Leaves the list empty, so a second call returns only what came since. The node pointers are
    // not owned and hold only as long as the tree keeps the nodes.
    std::vector<std::pair<int, TTreeNode *>> takeMessages()
    {
        QMutexLocker lock(&messagesMutex);
        return std::exchange(messages, {});
    }

    ScopedMailRoot mailRoot;
    QTemporaryDir &dir = mailRoot.dir;
    QString &root = mailRoot.root;
    TFolderTree tree;
    ScopedHeadlessServices services;
    Platform::WindowHandle window = 0;
    QMutex messagesMutex;
    std::vector<std::pair<int, TTreeNode *>> messages;
};
