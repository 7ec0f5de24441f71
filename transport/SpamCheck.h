#pragma once
// The DNS blacklist check of POP3 headers before download: the addresses in brackets of the
// "Received:" lines are looked up in the account's blacklist zones, in order, until one lists the
// message; a listed message gets the account's mark in front of its subject. Answers may be kept in
// the program's cache (SpamLocalList.h). One TSpamCheck per receive thread; each lookup runs in a
// TSpamThread of its own that the check waits for, at most the time-out.
#include <QString>
#include <QStringList>

#include <atomic>

class TIdMessage;

namespace Platform {
class IniFile;
}

// The settings of section "SPAM " + account name of the user's options file.
struct SpamSettings
{
    bool Check = false;
    QStringList Zones;      // "DNSBLACKLIST", a comma list
    int CacheHours = -1;    // "Cache Hour"; -1 no cache
    int TimeOut = 60;       // "TimeOut", seconds per lookup
    QString Identifier = QStringLiteral("[SPAM]");
};
// Defaults (check off) when ini is null or has no such section.
SpamSettings ReadSpamSettings(const Platform::IniFile *ini, const QString &accountName);

// The text between the first "[" and the next "]" of every "Received: " line, continuation lines
// (beginning with a blank or a tab) joined on; an empty text for a line without brackets.
QStringList ReceivedBracketTexts(const QStringList &headerLines);

class TSpamCheck
{
public:
    // Takes the account's settings from OptionsIni (at the start of each run); clears a stop.
    void LoadSettings(const QString &accountName);
    void ApplySettings(const SpamSettings &settings);
    bool isOn() const { return !Zones.isEmpty(); }

    // Checks the header against every zone until one lists it; a listed header gets the mark in
    // front of its subject. Returns whether the last lookup timed out.
    bool CheckMessage(const QString &accountName, TIdMessage &header);
    // The result (> 0) of the first listed address of the "Received:" lines for the current zone,
    // else -1 or 0.
    int CheckHeaders(const QStringList &headerLines);
    // The same for the given zone (it becomes the current zone).
    int CheckHeaders(const QStringList &headerLines, const QString &zone);
    // The cached or looked-up result for ip in the current zone; -1 when ip is no IPv4 address, a
    // lookup of this zone has already timed out, or the check is stopped.
    int QueryIP(const QString &ip);

    // Abandons the running lookup and answers -1 from now on; any thread may call it.
    void Stop() { m_stopped = true; }

    QStringList Zones;
    int TimeOut = 60;
    int CacheHours = -1;
    QString Identifier = QStringLiteral("[SPAM]");
    QString Zone;
    int Score = 0;
    QString ListedIP;
    bool FromCache = false;
    bool TimedOut = false;

private:
    bool closing() const;

    std::atomic<bool> m_stopped{false};
};
