/*
 * Looks up the addresses in a message's Received headers in DNS block lists and marks the subject
 * when one is listed. Settings come first, since they fill the zones; each zone is then tried in
 * turn until one gives a positive score. Within a zone, each distinct address is answered from the
 * local list if possible, otherwise by a worker thread with a time limit. Zone, TimedOut,
 * FromCache and ListedIP carry the state of the current lookup between the methods, so one object
 * serves one check at a time.
 */
#include "transport/SpamCheck.h"

#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "store/IdMessage.h"
#include "transport/HRules.h"
#include "transport/SpamLocalList.h"
#include "transport/SpamThread.h"

#include <QDeadlineTimer>
#include <QSet>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <thread>

namespace {

constexpr int kDefaultTimeOut = 60;
// Upper bound of a single wait, so that a stop or program end is noticed soon even with a long
// time-out.
constexpr int kWaitSliceMs = 50;

const QString kDnsbl = QStringLiteral("DNSBL");

// Builds "Name: value" lines, the form whose "received: " prefix ReceivedBracketTexts looks for.
QStringList headerLines(const TIdMessage &header)
{
    QStringList lines;
    for (const auto &h : header.Headers)
        lines.append(h.first + QStringLiteral(": ") + h.second);
    return lines;
}

bool isContinuation(const QString &line)
{
    return !line.isEmpty() && (line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'));
}

} // namespace

SpamSettings ReadSpamSettings(const Platform::IniFile *ini, const QString &accountName)
{
    SpamSettings s;
    const QString section = QStringLiteral("SPAM ") + accountName;
    if (!ini || !ini->sectionExists(section))
        return s;
    s.Check = ini->readBool(section, QStringLiteral("Check"), false);
    // Blank entries are dropped, so the default " " yields no zone and "a.example, ,b.example"
    // yields two.
    const QString zones = ini->readString(section, QStringLiteral("DNSBLACKLIST"), QStringLiteral(" "));
    for (const QString &zone : zones.split(QLatin1Char(',')))
        if (!zone.trimmed().isEmpty())
            s.Zones.append(zone.trimmed());
    // A negative value makes CheckMessage skip CreateSpamLocalList; 0 does not.
    s.CacheHours = ini->readInteger(section, QStringLiteral("Cache Hour"), -1);
    s.TimeOut = ini->readInteger(section, QStringLiteral("TimeOut"), kDefaultTimeOut);
    s.Identifier = ini->readString(section, QStringLiteral("Identifier"), QStringLiteral("[SPAM]"));
    return s;
}

QStringList ReceivedBracketTexts(const QStringList &headerLines)
{
    QStringList texts;
    for (qsizetype i = 0; i < headerLines.size(); ++i) {
        if (!headerLines.at(i).toLower().startsWith(QLatin1String("received: ")))
            continue;
        QString text = headerLines.at(i);
        // Advancing i here also moves the outer loop past the folded lines. They are joined first
        // because the bracket may stand on any of them.
        while (i + 1 < headerLines.size() && isContinuation(headerLines.at(i + 1)))
            text += headerLines.at(++i);
        const qsizetype open = text.indexOf(QLatin1Char('['));
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        texts.append(close < 0 ? QString() : text.mid(open + 1, close - open - 1));
    }
    return texts;
}

void TSpamCheck::LoadSettings(const QString &accountName)
{
    ApplySettings(ReadSpamSettings(OptionsIni, accountName));
}

void TSpamCheck::ApplySettings(const SpamSettings &settings)
{
    // Switching the check off is expressed as an empty zone list, which CheckMessage answers at
    // once.
    Zones = settings.Check ? settings.Zones : QStringList();
    // A time-out of 0 would wait for ever on a list that does not answer.
    TimeOut = settings.TimeOut > 0 ? settings.TimeOut : kDefaultTimeOut;
    CacheHours = settings.CacheHours;
    Identifier = settings.Identifier;
    m_stopped = false;
}

bool TSpamCheck::closing() const
{
    return m_stopped || ShuttingDown;
}

// Returns whether the last zone asked ran into a time-out, not whether the message is spam. The
// verdict is in Score, with ListedIP and Zone naming the hit, and in the changed subject.
bool TSpamCheck::CheckMessage(const QString &accountName, TIdMessage &header)
{
    Score = 0;
    ListedIP.clear();
    TimedOut = false;
    if (Zones.isEmpty())
        return false;
    try {
        if (CacheHours >= 0)
            CreateSpamLocalList(CacheHours);
        // Comes before the lookups, so a whitelisted message costs no query.
        if (HRules && HRules->IsWhiteListed(header))
            return false;
        const QStringList lines = headerLines(header);
        for (const QString &zone : std::as_const(Zones)) {
            if (closing())
                break;
            // QueryIP sends no query while this is set; clearing it gives the next zone its own
            // chance after a silent one.
            TimedOut = false;
            FromCache = false;
            Zone = zone;
            const int score = CheckHeaders(lines);
            if (score > 0) {
                Score = score;
                SpamLocalAdd(ListedIP, Zone, Score); // also renews an answer from the cache
                WriteLog(LogGeneral, accountName,
                         QStringLiteral("SPAM Result=%1 IP:%2 %3:%4")
                             .arg(Score)
                             .arg(ListedIP, FromCache ? QStringLiteral("Local") : QStringLiteral("Query"), Zone));
                WriteLog(LogSpam, ListedIP, Zone + QLatin1Char(',') + QString::number(Score));
                header.setHeader(QStringLiteral("Subject"), Identifier + QLatin1Char(' ') + header.Subject());
                break;
            }
            std::this_thread::yield();
        }
    } catch (const std::exception &) {
        WriteLog(LogGeneral, accountName, QStringLiteral("SPAM Error Query %1 %2").arg(Zone, header.Subject()));
        Score = 0;
    }
    return TimedOut;
}

int TSpamCheck::CheckHeaders(const QStringList &headerLines, const QString &zone)
{
    // The flag survives repeated calls for the same zone, so a list that timed out once is not
    // waited for again with each message.
    if (zone != Zone) {
        Zone = zone;
        TimedOut = false;
    }
    return CheckHeaders(headerLines);
}

// Stops at the first address with a positive score. Otherwise it returns the result of the last
// address asked, or -1 when there was none.
int TSpamCheck::CheckHeaders(const QStringList &headerLines)
{
    ListedIP.clear();
    int result = -1;
    try {
        QSet<QString> asked; // one lookup per address and message
        for (const QString &ip : ReceivedBracketTexts(headerLines)) {
            if (asked.contains(ip))
                continue;
            asked.insert(ip);
            result = QueryIP(ip);
            if (result > 0) {
                ListedIP = ip;
                break;
            }
        }
    } catch (const std::exception &) {
        WriteLog(LogGeneral, kDnsbl, QStringLiteral("Query: Result Header %1").arg(QStringLiteral("<ERROR>")));
        result = -1;
    }
    return result;
}

// A positive result means listed, 0 not listed or no usable answer, and -1 that nothing was asked.
int TSpamCheck::QueryIP(const QString &ip)
{
    FromCache = false;
    if (closing())
        return -1;
    const int cached = SpamLocalLookup(ip, Zone);
    // A stored 0 counts as an answer too and saves the query.
    if (cached >= 0) {
        FromCache = true;
        return cached;
    }
    // Checked after the local list, so known addresses are still answered once the zone has timed
    // out.
    if (!IsIPv4Text(ip) || TimedOut)
        return -1;
    try {
        // Multiplied in 64 bits and then capped: 3000000 seconds would be 3000000000 ms, more than
        // an int holds.
        const int timeoutMs = int(std::min<qint64>(qint64(TimeOut) * 1000, std::numeric_limits<int>::max()));
        // The thread shares only this result object: when we stop waiting it may run on and
        // write into it after we are gone.
        auto result = std::make_shared<SpamQueryResult>();
        auto thread = std::make_unique<TSpamThread>(ip, Zone, timeoutMs, result);
        // Taken while the thread object is still ours; after release it may delete itself at any
        // moment, and only the watch is used from then on.
        const Platform::WorkerWatch watch = thread->watch();
        thread->start();
        thread.release(); // frees itself when done
        const QDeadlineTimer deadline(timeoutMs);
        while (!watch.isFinished()) {
            if (closing() || deadline.hasExpired()) {
                watch.terminate();
                // Also set when closing ends the wait, so the remaining addresses of this zone
                // start no further threads.
                TimedOut = true;
                WriteLog(LogGeneral, kDnsbl, QStringLiteral("Query: %1 %2").arg(Zone, QStringLiteral("<ABORT>")));
                return 0;
            }
            // With 20 ms left it waits 20, with 400 left 50; the lower bound of 1 avoids a zero or
            // negative wait.
            watch.waitFor(int(std::clamp<qint64>(deadline.remainingTime(), 1, kWaitSliceMs)));
        }
        // Read only after the thread has finished, so it cannot be writing the result at the same
        // time.
        if (result->failed) {
            WriteLog(LogGeneral, kDnsbl, QStringLiteral("Query: Result IP  %1").arg(QStringLiteral("<ERROR>")));
            return 0;
        }
        return result->result;
    } catch (const std::exception &) {
        WriteLog(LogGeneral, kDnsbl, QStringLiteral("Query: Result IP  %1").arg(QStringLiteral("<ERROR>")));
        return 0;
    }
}
