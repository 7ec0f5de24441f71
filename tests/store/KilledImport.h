#pragma once
// An import's filing in a child process, killed by SIGKILL at a point of its filing: the two import
// tests that end the program while it files and check what the next starts make of it.
#include "core/FolderNodes.h"
#include "core/unitGlobal.h"
#include "store/FolderTreeFile.h"
#include "store/SpoolStore.h"

#include <QElapsedTimer>
#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace KilledImport {

// The tree as a start reads it from its file, with the special folders in their places (exit 3 in the
// child when the file does not load).
inline void loadTreeAsAtStart(TFolderTree &tree)
{
    if (LoadTreeFromXml(&tree, GetFolderTreeFile(false), true) != TreeLoadResult::Loaded)
        ::_exit(3);
    TTreeNode **special[] = {&NodeLocalFolders, &NodeInbox, &NodeOutbox, &NodeSent, &NodeDeleted, &NodeDrafts, &NodeAblage};
    TTreeNode *n = tree.getFirstNode();
    for (TTreeNode **s : special) {
        *s = n;
        n = n ? n->getNext() : nullptr;
    }
}

// One program run in a child from the tree file: the import's filing (its read names given) or a start
// that files what an import left. With a number of bytes it is killed once the folder files
// (filedBytes) have grown by more than that: a point in the filing, not a time, so a fast or a busy
// machine kills it at the same step. The child's wait status.
inline int runFiling(qint64 killAfterBytes, const QSet<QString> *importRead, const std::function<qint64()> &filedBytes)
{
    const qint64 filedBefore = filedBytes();
    const pid_t pid = ::fork();
    if (pid < 0) { // no child: nothing to wait for, and a kill of -1 would reach every process we may signal
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return 127 << 8; // read as an exit with 127
    }
    if (pid == 0) {
        TFolderTree fresh;
        loadTreeAsAtStart(fresh);
        FolderTree = &fresh;
        if (importRead)
            StoreImportFiles(&fresh, *importRead);
        else if (ImportFilesLeft())
            StoreImportFiles(&fresh);
        ::_exit(0);
    }
    int status = 0;
    bool ended = false;
    if (killAfterBytes >= 0) {
        QElapsedTimer clock;
        clock.start();
        while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) && filedBytes() <= filedBefore + killAfterBytes
               && clock.elapsed() < 20000)
            ::usleep(100);
        if (!ended)
            ::kill(pid, SIGKILL);
    }
    if (!ended)
        ::waitpid(pid, &status, 0);
    return status;
}

} // namespace KilledImport
