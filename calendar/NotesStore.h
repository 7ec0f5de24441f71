#pragma once
// The notes of the notes page: the index Notes8.xml (one "item" per note) with two numbered copies
// rotated after each save, and one body file per note. The index is always replaced atomically; a
// damaged index falls back to its numbered copies and is kept aside. Main thread only.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace pugi {
class xml_document;
class xml_node;
}

struct TNoteData
{
    qint32 ID = 0; // 0: not stored yet
    QString Group;
    QString Title;
    QString NotesPart;
    QString Tags; // joined with ";"
    QDateTime Created, Changed;
};

QString GetNotesIndexFile();
// The body file from the note's group and ID; a group that would lead out of the notes folder is
// reduced to a plain name.
QString GetNoteBodyFile(const TNoteData &note);
bool EnsureNotesIndex();
// Writes the index atomically, then rotates the numbered copies (the first equals the new index).
// False (and the user told) when the write fails.
bool SaveNotesIndex(const pugi::xml_document &doc);
void WriteNoteAttributes(pugi::xml_node element, qint32 id, TNoteData &note);
qint32 NextNoteId(const pugi::xml_document &doc);
// Returns the note's ID; 0 when the index could not be written.
qint32 StoreNoteEntry(TNoteData &note);
bool RewriteNotesIndex(qint32 excludedId, const QList<TNoteData *> &notes);
// Appends one new note object per item (the caller owns them); false when there is no index.
bool LoadNotes(QList<TNoteData *> &list);
QString MakeNoteTitle(const QString &text);
QString MakeNotesPart(const QString &text);
QStringList SplitNoteTags(const QString &text);
QString JoinNoteTags(const QStringList &tags);
// The tags of the note with the ID and the sorted union of all notes' tags; false without an index.
bool LoadNoteTags(qint32 id, QStringList &noteTags, QStringList &allTags);
