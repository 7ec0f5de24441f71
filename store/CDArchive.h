#pragma once
// The folder archive on CD or DVD: the archive is continued in a staging folder (the disc's own archive
// files first copied there), burnt as a new session, and only a good burn lets the archived messages
// leave their folders and the staging folder go; until then the staging folder may hold the only copy.
#include "store/CDBurn.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class TTreeNode;

namespace CdArchive {

struct Result
{
    qint64 burnResult = 0;   // 0, or the recorder code
    QString stagingFolder;   // kept when the burn failed
    int written = 0;
    int removed = 0;
    bool aborted = false;    // stopped by the user: nothing is to be burnt
    QString error;           // the text shown to the user; empty on success
};

// The staging folder: "Tolvar Archive" and the milliseconds since midnight, in the private temp folder.
QString NewStagingFolder();

// The first half of a run: the disc's archive files copied into a new staging folder and the folders'
// messages not yet on the disc appended there. Messages to leave their folders are only noted under the
// staging folder; FinishBurn removes them once that folder was burnt well.
// What a run tells about each folder (by its place in nodes), as the disk run does: "analysiere",
// "archiviere" or "%d vorhanden", "Kann Mail … nicht lesen", "%d geschrieben" (image 0 working, 1 done,
// -1 a message left out); started(folder) before a folder, progress(done, total) over its messages.
// A run stopped by cancel ends after the message in hand; every row then reads "Fehler. Archivierung
// unvollständig" (nothing of it is burnt).
struct StageReport
{
    std::function<void(int folder, const QString &text, int image)> status;
    std::function<void(int folder)> started;
    std::function<void(int done, int total)> progress;
    // The whole protocol of the run for the disc's "Tolvar Archive.txt", asked once the folders are done;
    // without it the run writes its own dated lines ending in "Archivierung beendet".
    std::function<QString()> protocol;
};
Result StageArchive(const QList<TTreeNode *> &nodes, const QString &address, bool removeFromSource,
                    const std::atomic<bool> *cancel = nullptr, const StageReport &report = {});
// After the burn of a staging folder: on success the noted messages leave their folders (the number
// removed); the note goes in any case, so a failed burn leaves every message where it was.
int FinishBurn(const QString &stagingFolder, qint64 burnResult);

// Both halves with the burn between them.
Result ArchiveToDisc(const QList<TTreeNode *> &nodes, const QString &address, bool removeFromSource,
                     const CdBurn::Options &options = {}, bool deleteStaging = true);

} // namespace CdArchive
