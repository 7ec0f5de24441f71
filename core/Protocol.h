#pragma once
// The program logs in the mail folder: Protocol.log (kind 0), Filter.log (kind 1, rule actions) and
// Spam.log (kind 2, blacklist results). Lines are collected in memory and the file is rewritten,
// cut to its last 131072 characters, when the log object is freed (program end, log viewer). So that
// a crash does not lose a whole run, pending lines are also appended to the file at once after an
// error line and otherwise at most a few seconds late, and FlushLogs() writes them on demand.
//
// WriteLog may be called from any thread; the three logs share one lock.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class TProtocol
{
public:
    // Loads the file when it exists.
    explicit TProtocol(const QString &filePath);
    // Saves the log when logging is on, else deletes its file. Never throws; failures are reported
    // as warnings.
    ~TProtocol();
    TProtocol(const TProtocol &) = delete;
    TProtocol &operator=(const TProtocol &) = delete;

    // Rewrites the file from the lines, keeping the last 131072 characters.
    bool Save();
    // Appends the lines not yet on disk to the file.
    bool flushPending();
    void append(const QString &line);
    QString text() const;

    QString FilePath;
    QStringList Lines;

    static constexpr qsizetype kMaxChars = 0x20000;

private:
    qsizetype m_linesOnDisk = 0;
    qsizetype m_charsAppended = 0; // appended since the file was last cut
};

enum LogKind { LogGeneral = 0, LogFilter = 1, LogSpam = 2 };

// One line in the log of that kind. ruleIndex >= 0 names the rule of a Filter.log line.
void WriteLog(int kind, const QString &first, const QString &second, int ruleIndex = -1);
// Frees the log of kind 0 or 1 (saving it), reads it again from its file and returns its whole text.
QString OpenLogFiles(int kind);
// Deletes the log's file and drops the lines it holds in memory, under the logs' lock, so that no line
// of a writer lands in between. True when there was a file or a line to delete.
bool ClearLog(int kind);
// The file of a log kind.
QString LogFilePath(int kind);
// Writes every pending line of the three logs to their files.
void FlushLogs();
// Frees the three logs (each saves or deletes its file); runs by itself when the application object
// ends, and may be called earlier.
void FreeLogs();
// The lines of a log in memory, read under the lock (for checks).
QStringList LogLines(int kind);

// What the logs need from the rest of the program. Unset members keep their defaults: the files in
// the mail folder (GetMailFilePath), the option "Protokoll", ShuttingDown, and the rule information
// of the rule engine (setLogRuleSource). Tests may replace any of them.
struct LogEnvironment
{
    std::function<QString(const QString &fileName)> filePath; // the mail folder's file of that name
    std::function<bool()> loggingOn;                           // the option "Protokoll"
    std::function<bool()> shuttingDown;
    // Record number and description of the rule with that index; false when there is none.
    std::function<bool(int ruleIndex, int *recordNo, QString *description)> ruleInfo;
};
void setLogEnvironment(const LogEnvironment &environment);
// The rule engine names the rules of Filter.log lines through this; an environment's ruleInfo comes
// first. The owner is a key: clearLogRuleSource(owner) removes the source only while it is its own.
using LogRuleInfo = std::function<bool(int ruleIndex, int *recordNo, QString *description)>;
void setLogRuleSource(const void *owner, LogRuleInfo info);
void clearLogRuleSource(const void *owner);

// The date-time text of the log lines and the Internet date of the spam lines.
QString LogDateTimeText(const QDateTime &time);
QString InternetDateText(const QDateTime &time);
