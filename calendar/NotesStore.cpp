/*
 * Keeps the notes' index as an XML document on disk and converts between its items and TNoteData.
 * Nothing is cached: each operation loads or builds a whole document, changes it and writes it
 * back whole, so the file is the only shared state. Loading falls back to a recovered copy and
 * finally to an empty index. Tags are held as one text joined with ";" and are split and cleaned
 * when read.
 */
#include "calendar/NotesStore.h"

#include "core/DataFileRecovery.h"
#include "core/FileTools.h"
#include "core/ServiceHook.h"
#include "core/unitGlobal.h"
#include "platform/DataPacketTable.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <pugixml.hpp>

#include <sstream>

namespace {

const char *const RootName = "Notes";
const QString AllGroup = QStringLiteral("Alle");

QString fromXml(const pugi::char_t *s)
{
    return QString::fromUtf8(s);
}

QByteArray toXml(const QString &s)
{
    return s.toUtf8();
}

// Writes local time with its UTC offset, so the moment survives a change of time zone. An offset
// of -12600 seconds is 210 minutes and gives "-03:30"; offset 0 is written as "Z".
QString xmlDateTime(const QDateTime &dt)
{
    const QDateTime local = dt.toLocalTime();
    const int offset = local.offsetFromUtc();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (offset == 0)
        return text + u'Z';
    const int a = std::abs(offset) / 60;
    return text + (offset < 0 ? u'-' : u'+') + QStringLiteral("%1:%2").arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
}

QDateTime parseXmlDateTime(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    return dt.isValid() ? dt.toLocalTime() : QDateTime();
}

// Accepts only a document whose root element is "Notes", so well-formed XML of another kind counts
// as damaged. It also serves as the test for recovery copies, so both follow the same rule.
bool parseIndex(pugi::xml_document &doc, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > Platform::DataPacketTable::MaxFileSize)
        return false;
    const QByteArray bytes = f.readAll();
    return doc.load_buffer(bytes.constData(), size_t(bytes.size())) && doc.document_element()
           && QString::fromUtf8(doc.document_element().name()) == QLatin1String(RootName);
}

void newIndex(pugi::xml_document &doc)
{
    // Needed because a failed parse can leave partial content in the document.
    doc.reset();
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    doc.append_child(RootName).append_attribute("App") = "Tolvar8";
}

// Loads the index; a damaged one is kept aside and its newest readable copy takes its place.
// False when there is no index.
bool loadIndex(pugi::xml_document &doc)
{
    const QString file = GetNotesIndexFile();
    if (!QFileInfo::exists(file))
        return false;
    if (parseIndex(doc, file))
        return true;
    const bool restored = RecoverDataFile(
        file,
        QStringLiteral("Die Notizen-Datenbank ist fehlerhaft und kann nicht geladen werden.\\n"
                       "Versuche die vorhergehende Datensicherung zu starten."),
        [](const QString &copy) {
            pugi::xml_document probe;
            return parseIndex(probe, copy);
        },
        [&file](int n) { return NumberedFileName(file, n); });
    // The restored file is parsed again, since the check of the copy filled only its own probe
    // document.
    if (restored && parseIndex(doc, file))
        return true;
    // When nothing can be recovered, the caller gets an empty index and true; false is kept for a
    // missing file.
    newIndex(doc);
    return true;
}

void setAttr(pugi::xml_node e, const char *name, const QString &value)
{
    // Reuses an existing attribute, so writing a note again doesn't add a second one of the same
    // name.
    pugi::xml_attribute a = e.attribute(name);
    if (!a)
        a = e.append_attribute(name);
    a.set_value(toXml(value).constData());
}

} // namespace

QString GetNotesIndexFile()
{
    return GetDataSubFile(QStringLiteral("Notes"), QStringLiteral("Notes8.xml"), true);
}

QString GetNoteBodyFile(const TNoteData &note)
{
    QString group = note.Group;
    // Path separators, colons and control characters become "_", so the group "a/b" is used as
    // "a_b" and can't address another folder.
    for (QChar &c : group)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            c = u'_';
    const QString folder = QFileInfo(GetNotesIndexFile()).absolutePath() + u'/';
    return folder + QStringLiteral("Notes.%1.%2.rte").arg(group).arg(note.ID);
}

bool EnsureNotesIndex()
{
    if (QFileInfo::exists(GetNotesIndexFile()))
        return true;
    pugi::xml_document doc;
    newIndex(doc);
    return SaveNotesIndex(doc);
}

bool SaveNotesIndex(const pugi::xml_document &doc)
{
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    const QString file = GetNotesIndexFile();
    QString why;
    // The copies are rotated only after the new index is in place, so a failed write leaves them
    // untouched. A failed rotation is also reported and returns false, although the index itself
    // has been written by then.
    if (!Platform::WriteFileAtomically(file, QByteArray(text.data(), qsizetype(text.size())), &why)
        || !Platform::RotateFileCopies({file, NumberedFileName(file, 1), NumberedFileName(file, 2), NumberedFileName(file, 3)},
                                       &why)) {
        Services().messageBox(QStringLiteral("Die Datei %1 konnte nicht gespeichert werden.\n%2").arg(file, why),
                              MsgKind::Error, mbOK);
        return false;
    }
    return true;
}

// Also sets note.ID to the given ID, so the object matches its item afterwards.
void WriteNoteAttributes(pugi::xml_node e, qint32 id, TNoteData &note)
{
    note.ID = id;
    setAttr(e, "ID", QString::number(id));
    setAttr(e, "Group", note.Group);
    setAttr(e, "Title", note.Title);
    // Empty tags remove the attribute, whereas an empty NotesPart leaves the stored one as it was.
    // Invalid dates are written as empty text, which loads as an invalid date again.
    if (note.Tags.isEmpty())
        e.remove_attribute("Tags");
    else
        setAttr(e, "Tags", note.Tags);
    if (!note.NotesPart.isEmpty())
        setAttr(e, "NotesPart", note.NotesPart);
    setAttr(e, "Created", note.Created.isValid() ? xmlDateTime(note.Created) : QString());
    setAttr(e, "Changed", note.Changed.isValid() ? xmlDateTime(note.Changed) : QString());
}

// One above the highest ID in use: 3, 7 and 5 give 8, and an empty index gives 1. Gaps are not
// filled. A missing or non-numeric ID counts as 0.
qint32 NextNoteId(const pugi::xml_document &doc)
{
    qint32 highest = 0;
    for (pugi::xml_node e : doc.document_element().children("item"))
        highest = std::max(highest, qint32(fromXml(e.attribute("ID").value()).toInt()));
    return highest + 1;
}

// Updates the item with the note's ID or appends a new one. The note itself changes too: its group
// is always set to AllGroup, and a new note receives its ID.
qint32 StoreNoteEntry(TNoteData &note)
{
    if (!EnsureNotesIndex())
        return 0;
    pugi::xml_document doc;
    loadIndex(doc);
    note.Group = AllGroup;
    pugi::xml_node root = doc.document_element();
    const QString wanted = QString::number(note.ID);
    pugi::xml_node found;
    for (pugi::xml_node e : root.children("item"))
        if (fromXml(e.attribute("ID").value()).compare(wanted, Qt::CaseInsensitive) == 0) {
            found = e;
            break;
        }
    const qint32 previous = note.ID;
    if (found)
        WriteNoteAttributes(found, note.ID, note);
    else
        WriteNoteAttributes(root.append_child("item"), NextNoteId(doc), note);
    if (!SaveNotesIndex(doc)) {
        // Puts the old ID back, so a note that couldn't be saved as new still counts as not
        // stored.
        note.ID = previous;
        return 0;
    }
    return note.ID;
}

bool RewriteNotesIndex(qint32 excludedId, const QList<TNoteData *> &notes)
{
    // Built whole and replaced atomically: the old index stays until the new one is complete.
    pugi::xml_document doc;
    newIndex(doc);
    pugi::xml_node root = doc.document_element();
    // Notes absent from the list vanish from the index, so the caller must pass the complete set.
    // Null entries are skipped, and leaving out excludedId is how a note is removed.
    for (TNoteData *note : notes)
        if (note && note->ID != excludedId)
            WriteNoteAttributes(root.append_child("item"), note->ID, *note);
    return SaveNotesIndex(doc);
}

bool LoadNotes(QList<TNoteData *> &list)
{
    pugi::xml_document doc;
    if (!loadIndex(doc))
        return false;
    for (pugi::xml_node e = doc.document_element().first_child(); e; e = e.next_sibling()) {
        // Skips comments and other nodes that aren't elements. Missing attributes read as empty
        // text, or as ID 0.
        if (e.type() != pugi::node_element)
            continue;
        auto *note = new TNoteData;
        note->ID = fromXml(e.attribute("ID").value()).toInt();
        note->Group = fromXml(e.attribute("Group").value());
        note->Title = fromXml(e.attribute("Title").value());
        note->Tags = fromXml(e.attribute("Tags").value());
        note->NotesPart = fromXml(e.attribute("NotesPart").value());
        note->Created = parseXmlDateTime(fromXml(e.attribute("Created").value()));
        note->Changed = parseXmlDateTime(fromXml(e.attribute("Changed").value()));
        list.append(note);
    }
    return true;
}

QString MakeNoteTitle(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("Unbenannte Notiz");
    // Up to 40 characters stay as they are; 41 become the first 40 plus three dots, 43 in all.
    return text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
}

QString MakeNotesPart(const QString &text)
{
    return text.size() > 250 ? text.left(250) + QStringLiteral("...") : text;
}

// Trims, drops empty tags and repeats regardless of case, then sorts. The text "Kunde A"; b;kunde
// a gives b, Kunde A: the first spelling is kept. The length test keeps a lone quote from being
// taken as a pair.
QStringList SplitNoteTags(const QString &text)
{
    // Only ";" separates tags: a tag with blanks ("Kunde A") stays one tag.
    QStringList out;
    for (QString tag : text.split(u';')) {
        tag = tag.trimmed();
        if (tag.size() >= 2 && tag.startsWith(u'"') && tag.endsWith(u'"'))
            tag = tag.mid(1, tag.size() - 2).trimmed();
        if (tag.isEmpty() || out.contains(tag, Qt::CaseInsensitive))
            continue;
        out.append(tag);
    }
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

QString JoinNoteTags(const QStringList &tags)
{
    QStringList kept;
    for (const QString &t : tags)
        if (!t.trimmed().isEmpty())
            kept.append(t.trimmed());
    return kept.join(u';');
}

// If no note has the ID, noteTags keeps what the caller passed in; allTags is replaced whenever an
// index was loaded.
bool LoadNoteTags(qint32 id, QStringList &noteTags, QStringList &allTags)
{
    QList<TNoteData *> notes;
    if (!LoadNotes(notes))
        return false;
    QStringList all;
    for (TNoteData *n : notes) {
        const QStringList tags = SplitNoteTags(n->Tags);
        if (n->ID == id)
            noteTags = tags;
        all += tags;
    }
    qDeleteAll(notes);
    // Joining all tags and splitting them again removes repeats across notes and sorts them by the
    // same rules as for a single note.
    allTags = SplitNoteTags(all.join(u';'));
    return true;
}
