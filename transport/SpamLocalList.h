#pragma once
// The local cache of blacklist answers, "Spamlocal.dat" in the mail root: one line per answer,
// IP TAB result TAB zone TAB time of the answer (Internet date-time with zone offset), 8-bit code
// page, CRLF. Lines as old as the expiry hours are dropped when the file is read; the file is written
// back when the cache is freed and something changed.
//
// One cache serves the whole program run (created by the first check that wants one); the global
// functions below guard it with one lock.
#include <QDateTime>
#include <QString>
#include <QStringList>

class TSpamLocalList
{
public:
    // Reads the file when it exists, dropping lines `expiryHours` or more whole hours away from `now`
    // and lines whose time cannot be read.
    TSpamLocalList(const QString &filePath, int expiryHours, const QDateTime &now = QDateTime::currentDateTime());
    // Writes the file when changed.
    ~TSpamLocalList();
    TSpamLocalList(const TSpamLocalList &) = delete;
    TSpamLocalList &operator=(const TSpamLocalList &) = delete;

    // The cached result for ip in zone (exact comparison), -1 when none, when its result is no number
    // or when caching is off (negative expiry hours: then no file is read or written).
    int Lookup(const QString &ip, const QString &zone) const;
    // Records an answer with the current time; an existing line for ip and zone is renewed in place.
    void Add(const QString &ip, const QString &zone, int result, const QDateTime &now = QDateTime::currentDateTime());
    bool Save();

    static QString LineText(const QString &ip, int result, const QString &zone, const QDateTime &time);

    QString FilePath;
    int ExpiryHours;
    QStringList Lines;
    bool Changed = false;
};

// The program's cache. Creates it on "Spamlocal.dat" with these hours unless it exists already (the
// first caller's hours hold for the run).
void CreateSpamLocalList(int expiryHours);
bool SpamLocalListExists();
// Lookup and Add on the program's cache; -1 and nothing when there is none.
int SpamLocalLookup(const QString &ip, const QString &zone);
void SpamLocalAdd(const QString &ip, const QString &zone, int result);
// Frees the program's cache, writing its file when changed (program end).
void FreeSpamLocalList();
