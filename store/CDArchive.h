#pragma once
// The folder archive on CD or DVD: the archive is continued in a staging folder (the disc's own archive
// files first copied there), burnt as a new session, and only a good burn lets the archived messages
// leave their folders and the staging folder go; until then the staging folder may hold the only copy.
#include "store/CDBurn.h"

#include <QList>
#include <QString>

class TTreeNode;

namespace CdArchive {

struct Result
{
    qint64 burnResult = 0;   // 0, or the recorder code
    QString stagingFolder;   // kept when the burn failed
    int written = 0;
    int removed = 0;
    QString error;           // the text shown to the user; empty on success
};

// The staging folder: "Tolvar Archive" and the milliseconds since midnight, in the private temp folder.
QString NewStagingFolder();

Result ArchiveToDisc(const QList<TTreeNode *> &nodes, const QString &address, bool removeFromSource,
                     const CdBurn::Options &options = {}, bool deleteStaging = true);

} // namespace CdArchive
