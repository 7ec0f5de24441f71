#pragma once
// Notes on messages: one table file, NotesMail.xml in the mail folder, with three numbered older
// copies. Every operation loads the file and saves it whole (atomically) when it changed. A file that
// does not load is never overwritten by a table read as empty: it is moved aside first, and the copies
// stay as they are.
//
// The index rebuild asks which messages have a note, also from the compaction's worker thread: it
// reads a snapshot of the keys kept under a lock, renewed by every load and save here.
#include <QDateTime>
#include <QString>

#include <optional>

namespace Platform { class DataPacketTable; }

struct TNotesItem
{
    qint64 Id = 0;
    QString FolderFile;
    QString MessageKey;
    QString Note;
    QString Subject;
    QString Sender;
    QString Recipients;
    qint32 Left = 0, Top = 0, Height = 0, Width = 0;
    QDateTime ReminderDate;
    QDateTime Created;
    QDateTime Changed;
    bool Done = false;
};

QString GetNotesFile();
void DefineNotesFields(Platform::DataPacketTable &table);

class TDBNotes
{
public:
    // The note of the key (compared exactly), or none (also when the file cannot be read).
    std::optional<TNotesItem> ReadNote(const QString &key);
    // Appends a row (isNew) or changes the row with the item's Id, then saves. False when nothing could
    // be saved.
    bool WriteNote(const TNotesItem &item, bool isNew);
    // Deletes the first row of the key and saves; false when there is none or the file cannot be read.
    bool DeleteNote(const QString &key);

private:
    // Loads the table; false for a file that exists but does not load (then damaged is set).
    bool open(Platform::DataPacketTable &table, bool &damaged);
    // Rotates the copies (not after a damaged load, whose file went aside) and writes the table.
    bool SaveWithBackup(Platform::DataPacketTable &table, bool damaged);
};

TDBNotes &DBNotes();

// Installs the index rebuild's question which mark keys have a note.
void InstallNoteKeysProvider();
