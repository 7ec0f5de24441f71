/*
 * Keeps message reminders and tasks in two tagged binary files, each handled by an object that
 * reads its file when constructed and saves it when destroyed if Dirty is set. The entry functions
 * create such an object for one operation, so the write happens as they return, and their result
 * says whether the entry was found, not whether the file was written. The two save differently:
 * reminders are written anew from the Marks list, while tasks are changed inside the loaded
 * stream, which is then written back.
 */
#include "store/FollowUpReminders.h"

#include "core/UnitMainIni.h"
#include "core/VelBinaryStreamData.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/DataPacketTable.h"
#include "store/MailIndex.h"

#include <QFile>
#include <QFileInfo>

#include <iterator>

namespace {

const QByteArray kMarkType = QByteArrayLiteral("$VBSMarkIdx");
// These names are the file format: with another list name Load would find no list in existing
// files.
const QByteArray kMarkList = QByteArrayLiteral("$VBSMarks");
const QByteArray kMarkItem = QByteArrayLiteral("VBSMark");
const QByteArray kTaskList = QByteArrayLiteral("$VBSTasks");
const QByteArray kTaskItem = QByteArrayLiteral("VBSTask");

// A missing attribute gives an empty text, which is why writeText can leave empty values out.
QString text(const TVelBinaryTag &tag, const char *name)
{
    return Platform::fromAnsi(ReadStringAttr(tag, QString::fromLatin1(name), QByteArray()));
}

void writeText(TVelBinaryTag &tag, const char *name, const QString &value)
{
    if (!value.isEmpty())
        WriteAnsiStringAttr(tag, QString::fromLatin1(name), Platform::toAnsi(value));
}

// Loads a stream file; false for a missing file or one that did not read whole (stream keeps what was
// read), damaged set for the latter.
bool loadStream(const QString &path, TVelBinaryStreamData &stream, bool &damaged)
{
    // The flag separates a file that is not there, which may simply be created, from one that
    // exists but could not be opened or read whole.
    damaged = false;
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        damaged = true;
        return false;
    }
    if (stream.LoadFromStream(file) != TVelBinaryStreamData::Loaded) {
        damaged = true;
        return false;
    }
    return true;
}

// A damaged file goes aside before its replacement is written.
bool saveStream(const QString &path, TVelBinaryStreamData &stream, bool &damaged)
{
    // Serialised before the disk is touched, so an error here leaves the old file in place.
    QByteArray bytes;
    try {
        bytes = stream.SaveToBytes();
    } catch (const VelError &) {
        return false;
    }
    if (damaged && QFileInfo::exists(path)) {
        // An empty result means the damaged file could not be put aside; it is then not
        // overwritten.
        if (Platform::KeepDamagedFile(path).isEmpty())
            return false;
    }
    damaged = false;
    return Platform::WriteFileAtomically(path, bytes);
}

bool sameId(const QString &a, const QString &b)
{
    // The ids are compared as they stand apart from case: nothing is trimmed, and two empty ids
    // are equal.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Reminders

TVBSMarkIdx::TVBSMarkIdx(const QString &path) : FileName(path)
{
    Load();
}

TVBSMarkIdx::~TVBSMarkIdx()
{
    // A failed save goes unnoticed here; code that needs the result has to call Save itself. After
    // a successful Save Dirty is false and nothing is written twice.
    if (Dirty)
        Save();
}

bool TVBSMarkIdx::Load()
{
    Marks.clear();
    TVelBinaryStreamData stream;
    const bool whole = loadStream(FileName, stream, m_damaged);
    // Only a missing file stops here. With a damaged one the marks in the part that was read are
    // still collected.
    if (!whole && !m_damaged)
        return false;
    const TVelBinaryTag *list = stream.FindTag(kMarkList);
    if (!list)
        return false;
    for (int i = 0; i < list->TagCount(); ++i) {
        const TVelBinaryTag &tag = *list->Tag(i);
        if (tag.Name() != kMarkItem)
            continue;
        TVBSMark mark;
        mark.MessageId = text(tag, "ID");
        mark.FolderFile = text(tag, "FN");
        mark.Subject = text(tag, "SU");
        mark.Sender = text(tag, "FR");
        mark.Recipients = text(tag, "TO");
        mark.Note = text(tag, "NO");
        // 0 stands for no date, and SaveToBytes leaves it out.
        mark.DueDate = ReadDateTimeAttr(tag, QStringLiteral("DA"), 0);
        mark.Kind = qint32(ReadIntAttr(tag, QStringLiteral("DT"), 0));
        mark.Shown = ReadBoolAttr(tag, QStringLiteral("Op"), false);
        mark.Done = ReadBoolAttr(tag, QStringLiteral("DO"), false);
        Marks.push_back(std::move(mark));
    }
    return whole;
}

// Leaves out empty texts, a zero date and false flags, as Load fills in the same defaults. A new
// field needs its default to agree in both places.
QByteArray TVBSMarkIdx::SaveToBytes() const
{
    TVelBinaryStreamData stream;
    stream.StreamType = kMarkType;
    // Gives "1.0.0" as the stream's version, apart from the "Version" attribute "1.0" below.
    stream.StreamVersion = QStringLiteral("%1.%2.%3").arg(1).arg(0).arg(0).toLatin1();
    WriteShortStringAttr(stream, QStringLiteral("Version"), QByteArrayLiteral("1.0"));
    TVelBinaryTag *list = stream.AddTag(kMarkList);
    for (const TVBSMark &mark : Marks) {
        TVelBinaryTag *tag = list->AddTag(kMarkItem);
        writeText(*tag, "ID", mark.MessageId);
        writeText(*tag, "FN", mark.FolderFile);
        writeText(*tag, "SU", mark.Subject);
        writeText(*tag, "FR", mark.Sender);
        writeText(*tag, "TO", mark.Recipients);
        writeText(*tag, "NO", mark.Note);
        if (mark.DueDate != 0)
            WriteDoubleAttr(*tag, QStringLiteral("DA"), mark.DueDate);
        WriteLongintAttr(*tag, QStringLiteral("DT"), mark.Kind);
        if (mark.Shown)
            WriteBoolAttr(*tag, QStringLiteral("Op"), true);
        if (mark.Done)
            WriteBoolAttr(*tag, QStringLiteral("DO"), true);
    }
    return stream.SaveToBytes();
}

bool TVBSMarkIdx::Save()
{
    // The order matters: serialise, put a damaged file aside, then write. An error in the first
    // two steps ends the save before anything is replaced.
    QByteArray bytes;
    try {
        bytes = SaveToBytes();
    } catch (const VelError &) {
        return false;
    }
    if (m_damaged && QFileInfo::exists(FileName) && Platform::KeepDamagedFile(FileName).isEmpty())
        return false;
    // Cleared once the damaged file is aside, so a repeated save does not move a file again. If
    // putting it aside failed, the flag stays set for the next attempt.
    m_damaged = false;
    if (!Platform::WriteFileAtomically(FileName, bytes))
        return false;
    // Reset only after the write succeeded, so a failed save is tried again by the destructor.
    Dirty = false;
    return true;
}

// The pointer leads into Marks and is invalid once Load or RemoveMark has changed the list.
TVBSMark *TVBSMarkIdx::FindMark(const QString &messageId)
{
    for (TVBSMark &mark : Marks)
        if (sameId(mark.MessageId, messageId))
            return &mark;
    return nullptr;
}

bool TVBSMarkIdx::RemoveMark(const QString &messageId)
{
    // Removes the first match only and returns at once, since erase invalidates the iterator.
    // Without a match Dirty stays as it was and the file is not rewritten.
    for (auto it = Marks.begin(); it != Marks.end(); ++it) {
        if (sameId(it->MessageId, messageId)) {
            Marks.erase(it);
            Dirty = true;
            return true;
        }
    }
    return false;
}

bool TVBSMarkIdx::SetMarkDone(const QString &messageId)
{
    TVBSMark *mark = FindMark(messageId);
    if (!mark)
        return false;
    // Done alone keeps the mark out of TakeDueReminders, so clearing Shown does not bring it back.
    mark->Done = true;
    mark->Shown = false;
    Dirty = true;
    return true;
}

bool TVBSMarkIdx::SetMarkDate(const QString &messageId, double date)
{
    TVBSMark *mark = FindMark(messageId);
    if (!mark)
        return false;
    mark->DueDate = date;
    // Without this a reminder already shown would be passed over by TakeDueReminders at its new
    // date. Done is not touched, so a finished one stays silent.
    mark->Shown = false;
    Dirty = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Tasks

TVBSTasks::TVBSTasks(const QString &path) : FileName(path)
{
    Load();
}

TVBSTasks::~TVBSTasks()
{
    if (Dirty)
        Save();
}

bool TVBSTasks::Load()
{
    Tasks.clear();
    // The tags point into the stream, so they are dropped before the old stream is replaced.
    m_tags.clear();
    m_stream = std::make_unique<TVelBinaryStreamData>();
    bool damaged = false;
    // Unlike the reminders, a task file read in part counts as not loaded: Tasks stays empty and
    // Save refuses.
    m_loaded = loadStream(FileName, *m_stream, damaged);
    if (!m_loaded)
        return false;
    const TVelBinaryTag *list = m_stream->FindTag(kTaskList);
    if (!list)
        return false;
    for (int i = 0; i < list->TagCount(); ++i) {
        TVelBinaryTag &tag = *list->Tag(i);
        if (tag.Name() != kTaskItem)
            continue;
        TVBSTask task;
        task.Subject = text(tag, "Sub");
        task.Text = text(tag, "Tex");
        task.Id = text(tag, "Id");
        task.Category = text(tag, "Cat");
        task.Status = qint32(ReadIntAttr(tag, QStringLiteral("Sta"), 0));
        task.Priority = qint32(ReadIntAttr(tag, QStringLiteral("Pri"), 0));
        task.Agreement = qint32(ReadIntAttr(tag, QStringLiteral("Agr"), 0));
        task.Created = ReadDateTimeAttr(tag, QStringLiteral("Cre"), 0);
        task.Due = ReadDateTimeAttr(tag, QStringLiteral("Due"), 0);
        task.Begin = ReadDateTimeAttr(tag, QStringLiteral("Beg"), 0);
        // "Rem" names both this date and the Reminder flag read below, so ClearReminderDate has to
        // look at the attribute's type.
        task.ReminderDate = ReadDateTimeAttr(tag, QStringLiteral("Rem"), 0);
        task.TimeIndex = qint32(ReadIntAttr(tag, QStringLiteral("TiI"), -1));
        task.Interval = qint32(ReadIntAttr(tag, QStringLiteral("Int"), -1));
        task.Finished = ReadDateTimeAttr(tag, QStringLiteral("Fin"), 0);
        task.Reminder = ReadBoolAttr(tag, QStringLiteral("Rem"), false);
        task.TaskDone = ReadBoolAttr(tag, QStringLiteral("Don"), false);
        task.StoredStatus = quint8(task.Status);
        // Tasks and m_tags grow together: the same index must mean the same task in both, or a
        // change would reach another task's tag.
        Tasks.push_back(task);
        m_tags.push_back(&tag);
    }
    return true;
}

bool TVBSTasks::Save()
{
    // Only a whole file is rewritten: a tree read in part would drop the rest of the tasks.
    if (!m_loaded)
        return false;
    // m_loaded is set only by a whole read, so there is no damaged file to put aside here.
    bool damaged = false;
    if (!saveStream(FileName, *m_stream, damaged))
        return false;
    Dirty = false;
    return true;
}

TVBSTask *TVBSTasks::FindTask(const QString &id)
{
    for (TVBSTask &task : Tasks)
        if (sameId(task.Id, id))
            return &task;
    return nullptr;
}

bool TVBSTasks::ClearReminderDate(const QString &id)
{
    TVBSTask *task = FindTask(id);
    if (!task)
        return false;
    task->ReminderDate = 0;
    // The position in Tasks gives the tag: the third task has index 2 and uses m_tags[2]. This
    // holds only while Tasks is not reordered, shortened or extended after Load.
    TVelBinaryTag *tag = m_tags[size_t(task - Tasks.data())];
    // The date is the first attribute of that name; a Boolean there means the task has none.
    if (TVelBinaryAttribute *attr = tag->FindAttribute(QStringLiteral("Rem"))) {
        // The date may be stored in any of four floating-point types. Its value is set to 0 in
        // place, so the attribute keeps its type; for another type nothing changes and no save is
        // needed.
        if (auto *d = dynamic_cast<TVelBinaryDouble *>(attr))
            d->SetValue(0);
        else if (auto *e = dynamic_cast<TVelBinaryExtended *>(attr))
            e->SetValue(0);
        else if (auto *s = dynamic_cast<TVelBinarySingle *>(attr))
            s->SetValue(0);
        else if (auto *r = dynamic_cast<TVelBinaryReal48 *>(attr))
            r->SetValue(0);
        else
            return true;
    }
    Dirty = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Entry functions

QString GetRememberFile()
{
    return GetMailFilePath(QStringLiteral("remember.rb1"));
}

QString GetTaskFile()
{
    return GetMailFilePath(QStringLiteral("Task.rb1"));
}

bool RemoveMessageReminder(const QString &messageId)
{
    TVBSMarkIdx marks(GetRememberFile());
    return marks.RemoveMark(messageId);
}

bool MarkReminderDone(const QString &messageId)
{
    TVBSMarkIdx marks(GetRememberFile());
    return marks.SetMarkDone(messageId);
}

// The date is an absolute day number like DueDate, not a span as ReminderSpanDays gives it.
bool PostponeReminder(const QString &messageId, double date)
{
    TVBSMarkIdx marks(GetRememberFile());
    return marks.SetMarkDate(messageId, date);
}

bool ClearTaskReminder(const QString &taskId)
{
    // If Task.rb1 did not load whole there are no tasks to find, so the result is false and the
    // file stays untouched.
    TVBSTasks tasks(GetTaskFile());
    return tasks.ClearReminderDate(taskId);
}

TVBSMarks TakeDueReminders(const QDateTime &now, int maxCount)
{
    TVBSMarks due;
    const double nowDays = DateTimeToDays(now);
    TVBSMarkIdx marks(GetRememberFile());
    for (TVBSMark &mark : marks.Marks) {
        // With 12 due reminders and a limit of 10, the last two stay unmarked and are found at the
        // next check.
        if (int(due.size()) >= maxCount)
            break;
        // A reminder due exactly now waits for the next check. The negated comparison also holds
        // back a NaN date.
        if (mark.Shown || mark.Done || !(mark.DueDate < nowDays))
            continue;
        // Copied before the flag is set, so the copies returned still have Shown false.
        due.push_back(mark);
        mark.Shown = true;
        marks.Dirty = true;
    }
    return due;
}

int ReminderTimerInterval(bool fileExists, bool listsBusy)
{
    // Half a minute instead of four, so a check put off by busy lists follows soon. Without a file
    // there is nothing to check and busy lists do not matter.
    if (fileExists && listsBusy)
        return 30000;
    return 240000;
}

double ReminderSpanDays(int entry)
{
    // One minute as a fraction of a day, the unit of DueDate, so a span can be added to a day
    // number.
    static constexpr double minute = 1.0 / 1440;
    // The position is the entry number: 0 is 5 minutes, 3 is one hour (60/1440, about 0.0417), 7
    // is one day and 11 is 28 days. The order must match the list the entry comes from.
    static constexpr double spans[] = {5 * minute, 15 * minute, 30 * minute, 60 * minute, 120 * minute,
                                       240 * minute, 480 * minute, 1, 2, 4, 7, 28};
    return entry >= 0 && entry < int(std::size(spans)) ? spans[entry] : 0;
}
