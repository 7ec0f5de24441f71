/*
 * Forwards the recorder calls to a table of function pointers that is looked up by name on each
 * call, and turns result codes and recorder properties into German text. Without that table a call
 * still has a defined answer: an empty list, false or E_NOTOPENED. Result codes pass through
 * unchanged, so a caller can hand them straight to ImapiErrorText. The chosen recorder's address
 * is the only state kept here that can change; the burning and reading functions don't consult it
 * but take the address as a parameter. The Joliet name check looks at the folder alone and needs
 * no backend.
 */
#include "store/CDBurn.h"

#include "store/CDBurnBackend.h"
#include "platform/LateParts.h"

#include <QDirIterator>

#include <map>

namespace CdBurn {

namespace {

// The length is counted in UTF-16 units: a name of 64 passes, one of 65 does not, and a character
// outside the basic plane takes two units.
bool jolietChanges(const QString &name)
{
    if (name.size() > 64)
        return true;
    for (QChar c : name) {
        // Control characters count as changed too, so a name holding a tab (0x09) is reported
        // although it looks harmless on screen.
        if (c.unicode() < 0x20 || QStringView(u"*/:;?\\").contains(c))
            return true;
    }
    return false;
}

// Null when no backend is found under that name; every caller tests for it before using a function
// pointer.
const Backend *backend()
{
    return LateParts::find<const Backend>(kBackendName);
}

} // namespace

QString ImapiErrorText(qint64 code)
{
    // The keys are unsigned 32-bit values widened to qint64, hence positive. A code that was
    // sign-extended from 32 bits would be negative and miss its entry.
    static const std::map<qint64, const char *> texts = {
        {0x00040200, "Eine unbekannte Eigenschaft wurde gefunden und ignoriert\n( IMAPI_S_PROPERTIESIGNORED )"},
        {0x00040201, "Buffer ist zu klein\n( IMAPI_S_BUFFER_TO_SMALL )"},
        {0x8004020B, "Imapi Schnittstelle wurde nicht initialisiert\n( IMAPI_E_NOTOPENED )"},
        {0x8004020C, "Ein Rekorder Objekt ist nicht initialisiert.\n( IMAPI_E_NOTINITIALIZED )"},
        {0x8004020D, "Benutzerabbruch\n( IMAPI_E_USERABORT )"},
        {0x8004020E, "Ein generischer Fehler ist aufgetreten.\n( IMAPI_E_GENERIC )"},
        {0x8004020F, "Keine CD im Gerät.\n( IMAPI_E_MEDIUM_NOTPRESENT )"},
        {0x80040210, "Dieser Medientyp kann nicht benutzt werden.\n( IMAPI_E_MEDIUM_INVALIDTYPE )"},
        {0x80040211, "Rekorder unterstützt keine Eigenschaften\n( IMAPI_E_DEVICE_NOPROPERTIES ) "},
        {0x80040212, "Das Gerät ist in Benutzung\n( IMAPI_E_DEVICE_NOTACCESSIBLE )"},
        {0x80040213, "Das Gerät wurde aus dem System entfernt\n( IMAPI_E_DEVICE_NOTPRESENT )"},
        {0x80040214, "ungültiger Gerätetyp\n( IMAPI_E_DEVICE_INVALIDTYPE )"},
        {0x80040215, "Das Laufwerksinterface kann nicht zum Schreiben initialisiert werden.\n( IMAPI_E_INITIALIZE_WRITE )"},
        {0x80040216,
         "Das Laufwerksinterface kann nicht zum Schliessen initialisiert werden.\n( IMAPI_E_INITIALIZE_ENDWRITE )"},
        {0x80040217, "Fehler während Dateizugriff oder automatischem Einfügen\n( IMAPI_E_FILESYSTEM )"},
        {0x80040218, "Fehler während des Schreibens eines Images.\n( IMAPI_E_FILEACCESS )"},
        {0x80040219, "Fehler während des Versuchs Geräteinformationen zu lesen\n( IMAPI_E_DISCINFO )"},
        {0x8004021A, "Eine Auditrack ist zum Schreiben nicht geöffnet.\n( IMAPI_E_TRACKNOTOPEN )"},
        {0x8004021B, "Ein offener Audiotrack ist gestaffelt\n( IMAPI_E_TRACKOPEN )"},
        {0x8004021C, "CD/DVD voll. Auf dieses Medium können keine weiteren Daten geschrieben werden.\n( IMAPI_E_DISCFULL )"},
        {0x8004021D, "Die Anwendung versucht einen falsches Namenselement ( bad joliet )\nauf die CD/DVD zu schreiben. "
                     "( BADJOLIETNAME )"},
        {0x8004021E, "Das Image ist für das Brennen nicht geeignet\n( IMAPI_E_INVALIDIMAGE )"},
        {0x8004021F, "Ein aktiver Formmaster wurde nicht ausgewählt.\n( IMAPI_E_NOACTIVEFORMAT )"},
        {0x80040220, "Ein aktiver Rekorder wurde nicht ausgewählt\n( IMAPI_E_NOACTIVERECORDER )"},
        {0x80040221, "Das Joliet-Format wurde aufgerufen, während Redbook (Audio) das aktive Format war.\n"
                     "( IMAPI_E_WRONGFORMAT )\n"},
        {0x80040222, "Imapi-Schnittstelle ist schon geöffnet\n( IMAPI_E_ALREADYOPEN )"},
        {0x80040223, "Die Multi-Session CD wurde entfernt\n( IMAPI_E_WRONGDISC )"},
        {0x80040224, "Die Datei die hinzugefügt werden soll ist im image vorhanden, allerdings ohne das "
                     "\"Überschreiben\" Flag\n( IMAPI_E_FILEEXISTS )\n"},
        {0x80040225, "Ein anderer Recorder wurde bereits ausgewählt.\n( IMAPI_E_STASHINUSE )"},
        {0x80040226, "Keine CD im Gerät.\n( IMAPI_E_MEDIUM_NOTPRESENT )"},
        {0x80040227, "Erfolreiches Streaming ging verloren. Vermutlich ein buffer under-run\n"
                     "( IMAPI_E_LOSS_OF_STREAMING )"},
        {0x80040228, "Das Image ist auf einem komprimierten Volumen und kann nicht gelesen werden\n"
                     "( IMAPI_E_COMPRESSEDSTASH )"},
        {0x80040229, "Das Image ist auf einem verschlüsseltem Volumen und kann nicht gelesen werden\n"
                     "( IMAPI_E_ENCRYPTEDSTASH )"},
        {0x8004022A, "Nicht genug freier Speicher um die Brenn-Dateien zu erstellen\n"
                     "( IMAPI_E_NOTENOUGHDISKFORSTASH )"},
        {0x8004022B, "Die slektierten Brenn-Dateien sind auf einem beweglichen Medium\n( IMAPI_E_REMOVABLESTASH )"},
        {0x8004022C, "Kann nicht auf das Medium schreiben\n( IMAPI_E_CANNOT_WRITE_TO_MEDIA )"},
        {0x8004022D, "Track ist zu klein\n( IMAPI_E_TRACK_NOT_BIG_ENOUGH )"},
        {0x8004022E, "Versuche eine bootfähige CD/DVD auf einer nicht leeren Disk zu erstellen\n"
                     "( IMAPI_E_BOOTIMAGE_AND_NONBLANK_DISC )"},
    };
    // Success has to leave before the lookup: 0 has no entry and would otherwise come out as an
    // unknown error.
    if (code == 0)
        return {};
    const auto it = texts.find(code);
    if (it != texts.end())
        return QString::fromUtf8(it->second);
    // Cut to 32 bits and shown signed: 0x80040300 appears as -2147220736, and NoRecorder, which
    // has no entry either, as -2.
    return QStringLiteral("Unbekannter Fehler (%1)").arg(qint32(quint32(code)));
}

namespace {
QString &activeRecorder()
{
    // Built at the first call, so code that runs during static initialization can already use it.
    static QString address;
    return address;
}
} // namespace

void SetActiveRecorder(const QString &address)
{
    activeRecorder() = address;
}

QString ActiveRecorder()
{
    return activeRecorder();
}

QList<Recorder> ListRecorders()
{
    const Backend *b = backend();
    // An empty list therefore means either that no recorder was found or that the backend is
    // absent; CheckRecorder tells the two apart by its code.
    return b ? b->listRecorders() : QList<Recorder>{};
}

qint64 CheckRecorder(const QString &address)
{
    const Backend *b = backend();
    return b ? b->checkRecorder(address) : E_NOTOPENED;
}

qint64 QueryRecorder(const QString &address, RecorderProperties &properties)
{
    // Reset before the backend is even looked up, so a struct used for a second recorder never
    // shows values of the first, whatever the result is.
    properties = RecorderProperties();
    const Backend *b = backend();
    return b ? b->queryRecorder(address, properties) : E_NOTOPENED;
}

QStringList RecorderPropertyLines(const RecorderProperties &p)
{
    // Values the recorder did not answer add no line, so the list may be shorter than four lines
    // or empty.
    QStringList lines;
    if (p.type == RecorderProperties::CDR)
        lines << QStringLiteral("Recordertyp : CDR");
    else if (p.type == RecorderProperties::CDRW)
        lines << QStringLiteral("Recordertyp : CDRW");
    static const char *const states[] = {"Status : Idle", "Status : open", "Status : burning"};
    // The range test keeps UnknownState (-1) from being used as an index; the order of the texts
    // must follow the enum.
    if (p.state >= RecorderProperties::Idle && p.state <= RecorderProperties::Burning)
        lines << QString::fromLatin1(states[p.state]);
    static const char *const media[] = {"CDDA-CDROM", "CD-ROM XA", "CD-I", "CD-EXTRA", "unknown format", "special format"};
    // Kinds of medium count from 1 and the array from 0: 2 gives media[1], "CD-ROM XA". 0, no
    // medium, adds nothing.
    if (p.medium >= 1 && p.medium <= 6)
        lines << QString::fromLatin1(media[p.medium - 1]);
    if (p.writeSpeed >= 0)
        lines << QStringLiteral("WriteSpeed : %1").arg(p.writeSpeed);
    return lines;
}

QString NameJolietWouldChange(const QString &folder)
{
    // Hidden entries are asked for explicitly, as the iterator would pass over dot files
    // otherwise. Folder names are tested like file names. The iterator does not sort, so which of
    // several bad names is found first is not fixed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Only the bare name is returned, without the subfolder it lies in.
        if (jolietChanges(it.fileName()))
            return it.fileName();
    }
    return {};
}

bool CopyFromDisc(const QString &address, const QStringList &names, const QString &destDir)
{
    const Backend *b = backend();
    // A missing backend gives the same false as an unreadable disc.
    return b && b->copyFromDisc(address, names, destDir);
}

qint64 BurnFolder(const QString &folder, const QString &address, const Options &options)
{
    const Backend *b = backend();
    // Names are not tested here: a caller that wants to warn about Joliet changes has to call
    // NameJolietWouldChange beforehand.
    return b ? b->burnFolder(folder, address, options) : E_NOTOPENED;
}

} // namespace CdBurn
