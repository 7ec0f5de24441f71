/*
 * Keeps the notes table and the set of mark keys taken from it in step. Each operation works on a
 * table of its own: open declares the fields and loads the file, the operation finds or changes a
 * row, and SaveWithBackup puts the former state aside before it writes. A good load or save ends
 * in renewSnapshot, which replaces s_keys. The function installed by InstallNoteKeysProvider
 * answers from s_keys and loads the file itself only while that set has no value.
 */
#include "store/MessageNotes.h"

#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/DataPacketTable.h"
#include "store/MailIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

using Platform::DataPacketTable;
using Platform::FieldType;

namespace {

QMutex s_keysMutex;
// No value means that no load or save has filled it yet; an empty set means that no row has a key.
std::optional<QSet<QByteArray>> s_keys; // the notes' mark keys, as the index holds them

// Rows with an empty key are left out, and rows sharing a key give one entry.
QSet<QByteArray> keysOf(const DataPacketTable &table)
{
    QSet<QByteArray> keys;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QString key = table.text(row, QStringLiteral("MSGID"));
        if (!key.isEmpty())
            keys.insert(Platform::toAnsi(key));
    }
    return keys;
}

void renewSnapshot(const DataPacketTable &table)
{
    // Built before the lock is taken, so a thread asking for the keys waits only for the move.
    QSet<QByteArray> keys = keysOf(table);
    QMutexLocker lock(&s_keysMutex);
    s_keys = std::move(keys);
}

} // namespace

QString GetNotesFile()
{
    QString folder = GetMailFilePath(QString());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("NotesMail.xml");
}

void DefineNotesFields(DataPacketTable &table)
{
    table.setFields({
        {QStringLiteral("ID"), FieldType::AutoInc},
        {QStringLiteral("FILEN"), FieldType::String, 1000},
        {QStringLiteral("MSGID"), FieldType::String, 255},
        {QStringLiteral("SUBJECT"), FieldType::String, 255},
        {QStringLiteral("FROM"), FieldType::String, 255},
        {QStringLiteral("RECIPIENTS"), FieldType::String, 255},
        {QStringLiteral("NOTE"), FieldType::Memo},
        {QStringLiteral("LEFT"), FieldType::Int32},
        {QStringLiteral("TOP"), FieldType::Int32},
        {QStringLiteral("HEIGHT"), FieldType::Int32},
        {QStringLiteral("WIDTH"), FieldType::Int32},
        {QStringLiteral("CREATED"), FieldType::DateTime},
        {QStringLiteral("CHANGED"), FieldType::DateTime},
        {QStringLiteral("VERSION"), FieldType::String, 20},
        {QStringLiteral("DATEREM"), FieldType::DateTime},
        {QStringLiteral("DONE"), FieldType::Boolean},
        {QStringLiteral("RESERVE"), FieldType::Memo},
    });
}

// A missing file counts as success with an empty table, so the first note can be added. After a
// failed load the snapshot keeps its former keys.
bool TDBNotes::open(DataPacketTable &table, bool &damaged)
{
    damaged = false;
    DefineNotesFields(table);
    const QString path = GetNotesFile();
    if (!QFileInfo::exists(path)) {
        renewSnapshot(table);
        return true;
    }
    if (!table.loadFromFile(path)) {
        // WriteNote goes on after a failed load and needs the columns for its new row.
        DefineNotesFields(table);
        damaged = true;
        return false;
    }
    renewSnapshot(table);
    return true;
}

bool TDBNotes::SaveWithBackup(DataPacketTable &table, bool damaged)
{
    const QString path = GetNotesFile();
    if (damaged) {
        // The damaged file goes aside instead of into the copies, which keep the good states.
        if (QFileInfo::exists(path)) {
            // Without a name for the file put aside the save stops here, before anything is
            // written to path.
            const QString aside = Platform::KeepDamagedFile(path);
            if (aside.isEmpty())
                return false;
            ShowStatusText(0, QStringLiteral("Die Notizdatei war beschädigt und wurde als %1 beiseitegelegt.")
                                  .arg(QFileInfo(aside).fileName()), false);
        }
    } else {
        // Must come before the save, which would otherwise replace the last good state before it
        // is kept. The list runs from the newest to the oldest copy.
        Platform::RotateFileCopies({path, path + QStringLiteral(".1"), path + QStringLiteral(".2"),
                                    path + QStringLiteral(".3")});
    }
    if (!table.saveToFile(path))
        return false;
    renewSnapshot(table);
    return true;
}

std::optional<TNotesItem> TDBNotes::ReadNote(const QString &key)
{
    DataPacketTable table;
    bool damaged = false;
    if (!open(table, damaged))
        return std::nullopt;
    const int row = table.findRow(QStringLiteral("MSGID"), key);
    if (row < 0)
        return std::nullopt;
    TNotesItem item;
    item.Id = table.integer(row, QStringLiteral("ID"));
    item.FolderFile = table.text(row, QStringLiteral("FILEN"));
    item.MessageKey = table.text(row, QStringLiteral("MSGID"));
    item.Subject = table.text(row, QStringLiteral("SUBJECT"));
    item.Sender = table.text(row, QStringLiteral("FROM"));
    item.Recipients = table.text(row, QStringLiteral("RECIPIENTS"));
    item.Note = table.text(row, QStringLiteral("NOTE"));
    item.Left = qint32(table.integer(row, QStringLiteral("LEFT")));
    item.Top = qint32(table.integer(row, QStringLiteral("TOP")));
    item.Height = qint32(table.integer(row, QStringLiteral("HEIGHT")));
    item.Width = qint32(table.integer(row, QStringLiteral("WIDTH")));
    item.Created = table.dateTime(row, QStringLiteral("CREATED"));
    item.Changed = table.dateTime(row, QStringLiteral("CHANGED"));
    item.ReminderDate = table.dateTime(row, QStringLiteral("DATEREM"));
    item.Done = table.boolean(row, QStringLiteral("DONE"));
    return item;
}

bool TDBNotes::WriteNote(const TNotesItem &item, bool isNew)
{
    DataPacketTable table;
    bool damaged = false;
    // The result is not needed here: after a failed load the work goes on with an empty table, and
    // damaged tells SaveWithBackup to put the old file aside first.
    open(table, damaged);
    int row = -1;
    if (isNew) {
        const bool empty = table.rowCount() == 0;
        row = table.appendRow();
        if (empty)
            table.setValue(row, QStringLiteral("VERSION"), QStringLiteral("1"));
        table.setValue(row, QStringLiteral("CREATED"), QDateTime::currentDateTime());
    } else {
        row = table.findRow(QStringLiteral("ID"), item.Id);
        if (row >= 0) {
            // CREATED is taken from the item, so a caller has to pass on the time ReadNote gave
            // it.
            table.setValue(row, QStringLiteral("CREATED"), item.Created);
            table.setValue(row, QStringLiteral("CHANGED"), QDateTime::currentDateTime());
        }
    }
    if (row >= 0) {
        table.setValue(row, QStringLiteral("FILEN"), item.FolderFile);
        table.setValue(row, QStringLiteral("MSGID"), item.MessageKey);
        table.setValue(row, QStringLiteral("SUBJECT"), item.Subject);
        table.setValue(row, QStringLiteral("FROM"), item.Sender);
        table.setValue(row, QStringLiteral("RECIPIENTS"), item.Recipients);
        table.setValue(row, QStringLiteral("NOTE"), item.Note);
        const std::pair<const char *, qint32> places[] = {
            {"LEFT", item.Left}, {"TOP", item.Top}, {"HEIGHT", item.Height}, {"WIDTH", item.Width}};
        // A zero is not written: an existing row keeps its former number, so a LEFT of 40 stays 40
        // when item.Left is 0.
        for (const auto &[field, value] : places)
            if (value != 0)
                table.setValue(row, QString::fromLatin1(field), value);
    }
    return SaveWithBackup(table, damaged);
}

bool TDBNotes::DeleteNote(const QString &key)
{
    DataPacketTable table;
    bool damaged = false;
    if (!open(table, damaged))
        return false;
    const int row = table.findRow(QStringLiteral("MSGID"), key);
    if (row < 0)
        return false;
    table.removeRow(row);
    return SaveWithBackup(table, false);
}

TDBNotes &DBNotes()
{
    static TDBNotes notes;
    return notes;
}

void InstallNoteKeysProvider()
{
    SetNoteKeysProvider([] {
        QMutexLocker lock(&s_keysMutex);
        if (!s_keys) {
            // First question before any note operation: read the file once, under the lock.
            DataPacketTable table;
            // open cannot be used here: it ends in renewSnapshot, which locks s_keysMutex again,
            // and a QMutex is not recursive, so this thread would block for good.
            DefineNotesFields(table);
            const QString path = GetNotesFile();
            // s_keys stays without a value after a failed load, so the next question tries the
            // file again.
            if (QFileInfo::exists(path) && !table.loadFromFile(path))
                return QSet<QByteArray>();
            s_keys = keysOf(table);
        }
        // Copied while the lock is held, so the caller can use its set while another thread renews
        // s_keys.
        return *s_keys;
    });
}
