#pragma once
// Burning a folder to CD or DVD on libburn and libisofs: a Joliet and Rock Ridge data session; on an
// appendable disc the last session is taken over, so the disc keeps all earlier files and stays
// appendable. Results are the old recorder error codes, so that their German texts stay.
//
// A recorder is named by its libburn address ("/dev/sr0"); "stdio:<file>" is a pseudo recorder that
// writes an image file.
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace CdBurn {

// Result codes (0 is success).
inline constexpr qint64 NoRecorder = -2;
inline constexpr qint64 E_NOTOPENED = qint64(0x8004020B);
inline constexpr qint64 E_USERABORT = qint64(0x8004020D);
inline constexpr qint64 E_GENERIC = qint64(0x8004020E);
inline constexpr qint64 E_MEDIUM_NOTPRESENT = qint64(0x8004020F);
inline constexpr qint64 E_MEDIUM_INVALIDTYPE = qint64(0x80040210);
inline constexpr qint64 E_DEVICE_NOTACCESSIBLE = qint64(0x80040212);
inline constexpr qint64 E_FILESYSTEM = qint64(0x80040217);
inline constexpr qint64 E_FILEACCESS = qint64(0x80040218);
inline constexpr qint64 E_DISCINFO = qint64(0x80040219);
inline constexpr qint64 E_DISCFULL = qint64(0x8004021C);
inline constexpr qint64 E_BADJOLIETNAME = qint64(0x8004021D);
inline constexpr qint64 E_CANNOT_WRITE_TO_MEDIA = qint64(0x8004022C);

// The German text of a result: empty for 0, "Unbekannter Fehler (%d)" for a code not in the table.
QString ImapiErrorText(qint64 code);

struct Recorder
{
    QString address;
    QString text; // address, vendor, product, revision
};
QList<Recorder> ListRecorders();

// The recorder chosen to burn with ("Brenner wählen", or the one the archive wizard found); empty until
// one was chosen. It holds for the program's run.
void SetActiveRecorder(const QString &address);
QString ActiveRecorder();

// 0 when a recorder can be used (also one busy with another program), else the code.
qint64 CheckRecorder(const QString &address);

// What a recorder tells about itself; each value only when the recorder answered it.
struct RecorderProperties
{
    enum Type { UnknownType, CDR, CDRW };
    enum State { UnknownState = -1, Idle, Open, Burning };
    // The kinds of medium of the old recorder interface: 1 audio, 2 data (CD-ROM XA), 3 CD-I, 4 CD-EXTRA,
    // 5 other, 6 special (DVD, BD, an image file); 0 without a medium.
    Type type = UnknownType;
    State state = UnknownState;
    int medium = 0;
    int writeSpeed = -1; // kB/s
};
// 0 and the properties, or the code of why the recorder could not be asked.
qint64 QueryRecorder(const QString &address, RecorderProperties &properties);
// The lines of "Eigenschaften" ("Recordertyp : CDR", "Status : Idle", the medium, "WriteSpeed : 7056").
QStringList RecorderPropertyLines(const RecorderProperties &properties);

struct Options
{
    bool multiSession = true;
    std::function<void(const QString &line)> report;         // "Dateien werden eingelesen" ...
    std::function<void(qint64 done, qint64 total)> progress; // sectors; also keeps a window alive
    std::function<void(qint64 done, qint64 total)> dataProgress;
    const std::atomic<bool> *cancel = nullptr;
};
// Burns the files and folders in folder as a new session; 0 on success. While the files are taken into
// the image, dataProgress (when set) counts the entries of the folder's top level.
qint64 BurnFolder(const QString &folder, const QString &address, const Options &options = {});

// Copies the named files of the disc's last session into destDir (those that exist); false when the
// disc cannot be read. A blank disc copies nothing and is no error.
bool CopyFromDisc(const QString &address, const QStringList &names, const QString &destDir);

// The first name in folder (recursively) that Joliet would have to shorten or change, or empty.
QString NameJolietWouldChange(const QString &folder);

} // namespace CdBurn
