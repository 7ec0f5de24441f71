/*
 * Keeps three text logs in memory and carries them to disk in portions. WriteLog formats a line
 * and adds it to the log of its kind, which logOf creates on first use from the existing file. New
 * lines are appended to the file at once for an error tag, otherwise when a write comes at least
 * five seconds after the last common flush. Freeing a log rewrites its file cut to the size limit,
 * or deletes it when logging is off. The logs and the environment are shared between threads under
 * one lock.
 */
#include "core/Protocol.h"

#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "platform/SaveFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QDebug>
#include <memory>
#include <mutex>

namespace {

constexpr qint64 kFlushIntervalMs = 5000;

// One lock for the three logs, their creation, freeing and environment; recursive because a log
// being freed under it asks the environment whether logging is on.
std::recursive_mutex s_lock;
// Each function left empty in the environment falls back to the program's own state:
// GetMailFilePath, States.Protokoll or ShuttingDown.
LogEnvironment s_env;
// Only compared, to tell who registered the rule source; it is not dereferenced.
const void *s_ruleOwner = nullptr;
LogRuleInfo s_ruleSource;
std::unique_ptr<TProtocol> s_logs[3];
QElapsedTimer s_sinceFlush;

const char *const kFileNames[3] = {"Protocol.log", "Filter.log", "Spam.log"};


// Called with the lock held.
TProtocol *logOf(int kind, const LogEnvironment &env)
{
    // The path is settled when the log is created. A later change of the environment takes effect
    // only after the log has been freed and made again.
    if (!s_logs[kind]) {
        // Written at the end of the program while the application object still lives; a static
        // destructor would run after the libraries it needs are gone.
        static bool finalRoutine = false;
        if (!finalRoutine && QCoreApplication::instance()) {
            qAddPostRoutine(FreeLogs);
            finalRoutine = true;
        }
        const QString name = QString::fromLatin1(kFileNames[kind]);
        s_logs[kind] = std::make_unique<TProtocol>(env.filePath ? env.filePath(name) : GetMailFilePath(name));
    }
    return s_logs[kind].get();
}

bool loggingOn()
{
    LogEnvironment env;
    {
        std::lock_guard lock(s_lock);
        env = s_env;
    }
    return env.loggingOn ? env.loggingOn() : States.Protokoll;
}

QString pad(const QString &text, int width)
{
    // A negative width aligns left, a positive one right. Longer text is kept whole, as the
    // 19-character time stamp is at width 16; "ERROR" at width -15 gets 10 blanks behind it.
    return width < 0 ? text.leftJustified(-width, QLatin1Char(' ')) : text.rightJustified(width, QLatin1Char(' '));
}

bool isErrorTag(const QString &tag)
{
    return tag.contains(QLatin1String("ERROR"), Qt::CaseInsensitive);
}

// Keeps the last kMaxChars characters of the file's text (each line ends with CR LF).
QString cutText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    if (text.size() > TProtocol::kMaxChars)
        text = text.right(TProtocol::kMaxChars);
    return text;
}

QStringList splitLines(const QString &text)
{
    // CR LF stands first in the pattern so that the pair counts as one break. The empty piece
    // behind the last break is dropped: "a\r\nb\r\n" gives two lines, an empty file none.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TProtocol::TProtocol(const QString &filePath) : FilePath(filePath)
{
    QFile file(filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Log file cannot be read:" << filePath;
        return;
    }
    Lines = splitLines(Platform::fromAnsi(file.readAll()));
    // m_linesOnDisk is the number of leading lines that the file already holds; flushPending
    // writes only what follows them.
    m_linesOnDisk = Lines.size();
}

TProtocol::~TProtocol()
{
    // Saving or deleting is decided here, at the moment of freeing, not when the lines were
    // written.
    if (loggingOn())
        Save();
    else if (QFile::exists(FilePath) && !QFile::remove(FilePath))
        qWarning().noquote() << "Log file cannot be deleted:" << FilePath;
}

bool TProtocol::Save()
{
    const QString text = cutText(Lines);
    if (!Platform::saveFileAtomically(FilePath, Platform::toAnsi(text), QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qWarning().noquote() << "Log file cannot be written:" << FilePath;
        return false;
    }
    // At the limit the text may have been cut, so the lines are taken from it again. Otherwise
    // memory would keep lines that the file no longer has.
    if (text.size() == kMaxChars)
        Lines = splitLines(text);
    m_linesOnDisk = Lines.size();
    m_charsAppended = 0;
    return true;
}

bool TProtocol::flushPending()
{
    if (m_linesOnDisk >= Lines.size())
        return true;
    // Appending alone would let the file grow without end. Once more than kMaxChars characters
    // have been added since the last full save, Save rewrites and shortens it.
    if (m_charsAppended > kMaxChars)
        return Save(); // cut the file now and then, not only at the end
    QString text;
    for (qsizetype i = m_linesOnDisk; i < Lines.size(); ++i) {
        text += Lines.at(i);
        text += QLatin1String("\r\n");
    }
    QFile file(FilePath);
    const QByteArray bytes = Platform::toAnsi(text);
    // Asked before opening, since opening for append creates the file; only a new file gets its
    // permissions set.
    const bool created = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || (created && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        || file.write(bytes) != bytes.size()) {
        qWarning().noquote() << "Log file cannot be written:" << FilePath;
        // The counters stay as they are after a failure, so the next flush tries the same lines
        // again.
        return false;
    }
    m_linesOnDisk = Lines.size();
    m_charsAppended += text.size();
    return true;
}

void TProtocol::append(const QString &line)
{
    Lines.append(line);
}

QString TProtocol::text() const
{
    QString text;
    for (const QString &line : Lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

QString LogDateTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString InternetDateText(const QDateTime &time)
{
    const int offset = time.offsetFromUtc() / 60;
    // The sign is written separately, so hours and minutes come from the absolute value: an offset
    // of -210 minutes becomes "-0330".
    const int absOffset = qAbs(offset);
    return QLocale::c().toString(time, QStringLiteral("ddd, d MMM yyyy hh:mm:ss "))
        + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1%2").arg(absOffset / 60, 2, 10, QLatin1Char('0')).arg(absOffset % 60, 2, 10, QLatin1Char('0'));
}

void WriteLog(int kind, const QString &first, const QString &second, int ruleIndex)
{
    if (kind < LogGeneral || kind > LogSpam)
        return;
    LogEnvironment env;
    {
        // Only the copy is made under the lock. The functions in it are called after its release,
        // so they may take locks of their own without holding up other threads. A rule source in
        // the environment goes before the registered one.
        std::lock_guard lock(s_lock);
        env = s_env;
        if (!env.ruleInfo)
            env.ruleInfo = s_ruleSource;
    }
    const bool closing = env.shuttingDown ? env.shuttingDown() : ShuttingDown.load();
    const bool on = env.loggingOn ? env.loggingOn() : States.Protokoll;
    if (closing || !on)
        return;

    // The rule information comes from the rule engine: asked for outside the lock.
    int recordNo = 0;
    QString description;
    const bool withRule = kind == LogFilter && !first.isEmpty() && first != QLatin1String(" ") && ruleIndex >= 0
        && env.ruleInfo && env.ruleInfo(ruleIndex, &recordNo, &description);
    // An empty tag drops the line in the general log only; a single blank as tag asks for an empty
    // line there and in the filter log.
    if (kind == LogGeneral && first.isEmpty())
        return;

    std::lock_guard lock(s_lock);
    // The time is read under the lock too: the C library guards its time zone set-up with a lock
    // of its own that thread checkers cannot see.
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = pad(LogDateTimeText(now), 16) + QLatin1Char(' ') + pad(first, -15);
    QString line;
    // The spam log is tested first because it has its own comma-separated form without a stamp,
    // even when the tag is a single blank.
    if (kind == LogSpam)
        line = first + QLatin1Char(',') + second + QLatin1Char(',') + InternetDateText(now);
    else if (first == QLatin1String(" "))
        line.clear(); // an empty line
    else if (withRule)
        line = stamp + Translated(" Regel ") + QString::number(recordNo) + QLatin1Char(' ') + description
            + QLatin1Char(' ') + second;
    else if (kind == LogFilter)
        line = stamp + QLatin1Char(' ') + second + QLatin1Char(' ');
    else
        line = stamp + QLatin1Char(' ') + second;

    TProtocol *log = logOf(kind, env);
    log->append(line);
    if (!s_sinceFlush.isValid())
        s_sinceFlush.start();
    // An error flushes only its own log and leaves the common interval running. The interval is
    // checked only on a write, so lines written before a quiet spell wait in memory until the next
    // write, a flush or the freeing.
    if (isErrorTag(first)) {
        log->flushPending();
    } else if (s_sinceFlush.elapsed() >= kFlushIntervalMs) {
        for (auto &l : s_logs)
            if (l)
                l->flushPending();
        s_sinceFlush.restart();
    }
}

QString OpenLogFiles(int kind)
{
    if (kind != LogGeneral && kind != LogFilter)
        return {};
    std::lock_guard lock(s_lock);
    const LogEnvironment env = s_env;
    // Freeing and loading again means that the caller sees the text as the file holds it, already
    // cut to the limit. With logging off the file is deleted first and the text is empty.
    s_logs[kind].reset(); // saves (or deletes) the file before it is read again
    return logOf(kind, env)->text();
}

QString LogFilePath(int kind)
{
    if (kind < LogGeneral || kind > LogSpam)
        return {};
    std::lock_guard lock(s_lock);
    // An existing log answers with its own path, which may differ from what the environment would
    // give now.
    if (s_logs[kind])
        return s_logs[kind]->FilePath;
    const QString name = QString::fromLatin1(kFileNames[kind]);
    return s_env.filePath ? s_env.filePath(name) : GetMailFilePath(name);
}

bool ClearLog(int kind)
{
    if (kind < LogGeneral || kind > LogSpam)
        return false;
    std::lock_guard lock(s_lock);
    // LogFilePath takes the lock again, which works because the mutex is recursive. The path is
    // fetched before the log is freed, while the log can still name its file.
    const QString path = LogFilePath(kind);
    bool had = QFile::exists(path);
    if (s_logs[kind]) {
        had = had || !s_logs[kind]->Lines.isEmpty();
        s_logs[kind]->Lines.clear();
        s_logs[kind].reset();
    }
    // Must come after the reset: with logging on, freeing the emptied log writes an empty file,
    // which would otherwise be left behind.
    QFile::remove(path);
    return had;
}

void FlushLogs()
{
    std::lock_guard lock(s_lock);
    for (auto &log : s_logs)
        if (log)
            log->flushPending();
    if (s_sinceFlush.isValid())
        s_sinceFlush.restart();
}

void FreeLogs()
{
    std::lock_guard lock(s_lock);
    // The slots can be filled again: a later WriteLog creates a new log from the saved file.
    for (auto &log : s_logs)
        log.reset(); // each saves or deletes its file
}

QStringList LogLines(int kind)
{
    if (kind < LogGeneral || kind > LogSpam)
        return {};
    std::lock_guard lock(s_lock);
    // Returns a copy of the lines in memory and does not load the file, so a log not yet used in
    // this run gives an empty list.
    return s_logs[kind] ? s_logs[kind]->Lines : QStringList();
}

void setLogEnvironment(const LogEnvironment &environment)
{
    std::lock_guard lock(s_lock);
    s_env = environment;
}

void setLogRuleSource(const void *owner, LogRuleInfo info)
{
    std::lock_guard lock(s_lock);
    s_ruleOwner = owner;
    s_ruleSource = std::move(info);
}

void clearLogRuleSource(const void *owner)
{
    std::lock_guard lock(s_lock);
    // A source set later by another owner stays: if A registers, then B, a clear by A changes
    // nothing.
    if (s_ruleOwner != owner)
        return;
    s_ruleOwner = nullptr;
    s_ruleSource = {};
}
