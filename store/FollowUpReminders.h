#pragma once
// Follow-up reminders on messages ("remember.rb1") and the task file ("Task.rb1"), both tagged binary
// streams in the mail folder. Every operation opens the file, acts and saves it through an atomic
// replace; a file that exists but does not read whole is moved aside before a change is saved, so a
// damaged file is never silently replaced by one that holds only the new reminder. Main thread only.
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class TVelBinaryStreamData;
class TVelBinaryTag;

struct TVBSMark
{
    QString MessageId;  // "ID"
    QString FolderFile; // "FN"
    QString Subject;    // "SU"
    QString Sender;     // "FR"
    QString Recipients; // "TO"
    QString Note;       // "NO"
    double DueDate = 0; // "DA", days since 30 Dec 1899
    bool Shown = false; // "Op"
    bool Done = false;  // "DO"
    qint32 Kind = 0;    // "DT": 0 a message, 1 a task of Task.rb1
};
using TVBSMarks = std::vector<TVBSMark>;

class TVBSMarkIdx
{
public:
    explicit TVBSMarkIdx(const QString &path); // reads the file at once
    ~TVBSMarkIdx();                            // saves when Dirty
    TVBSMarkIdx(const TVBSMarkIdx &) = delete;
    TVBSMarkIdx &operator=(const TVBSMarkIdx &) = delete;

    // False for a missing file, one without its list tag, or a damaged one (the reminders read before
    // the damage are kept, and the file is moved aside by the next save).
    bool Load();
    bool Save();
    QByteArray SaveToBytes() const;

    TVBSMark *FindMark(const QString &messageId); // without regard to case; the first in file order
    bool RemoveMark(const QString &messageId);
    bool SetMarkDone(const QString &messageId);
    bool SetMarkDate(const QString &messageId, double date);

    bool damaged() const { return m_damaged; }

    bool Dirty = false;
    QString FileName;
    TVBSMarks Marks;

private:
    bool m_damaged = false;
};

struct TVBSTask
{
    QString Id, Subject, Text, Category;
    qint32 Status = 0, Priority = 0, Agreement = 0;
    double Created = 0, Due = 0, Begin = 0, ReminderDate = 0, Finished = 0;
    qint32 Interval = -1, TimeIndex = -1;
    bool Reminder = false, TaskDone = false;
    quint8 StoredStatus = 0;
};

// The task file. The loaded stream is kept, and a change alters only its own value in it, so that a
// save keeps whatever else the file holds.
class TVBSTasks
{
public:
    explicit TVBSTasks(const QString &path);
    ~TVBSTasks(); // saves when Dirty
    TVBSTasks(const TVBSTasks &) = delete;
    TVBSTasks &operator=(const TVBSTasks &) = delete;

    bool Load();
    bool Save(); // refused after a failed load
    TVBSTask *FindTask(const QString &id);
    // Sets the task's reminder date to 0 in the loaded stream; false when there is no such task.
    bool ClearReminderDate(const QString &id);

    bool Dirty = false;
    QString FileName;
    std::vector<TVBSTask> Tasks;

private:
    std::unique_ptr<TVelBinaryStreamData> m_stream;
    std::vector<TVelBinaryTag *> m_tags; // the tag of each task, in the stream
    bool m_loaded = false;
};

QString GetRememberFile(); // remember.rb1 in the mail folder
QString GetTaskFile();     // Task.rb1 in the mail folder

bool RemoveMessageReminder(const QString &messageId);
bool MarkReminderDone(const QString &messageId);
bool PostponeReminder(const QString &messageId, double date);
// The reminder of a task: clears its reminder date in Task.rb1.
bool ClearTaskReminder(const QString &taskId);

// The reminder check: copies of the due reminders (neither Shown nor Done, due before now) in file
// order, at most maxCount of them; those are marked Shown and the file saved. The rest come at the
// next check.
inline constexpr int MaxReminderWindowsPerCheck = 10;
TVBSMarks TakeDueReminders(const QDateTime &now, int maxCount = MaxReminderWindowsPerCheck);
// The reminder timer's next interval in ms: 240000 without a file or after a check, 30000 while the
// folder tree and message list are busy (then nothing is checked).
int ReminderTimerInterval(bool fileExists, bool listsBusy);

// "Erneut erinnern": the span of a list entry in days (0 for none or an unknown entry).
double ReminderSpanDays(int entry);
