#pragma once
// One DNS blacklist lookup (RFC 5782) in a worker thread of its own, through c-ares. The thread frees
// itself; what it finds goes into a result object that it shares with whoever started it, so a
// caller that stops waiting (time-out, program end) may go away while the lookup still runs.
#include "platform/WorkerThread.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>

// The DNS server the lookups ask; an empty address means the system's resolvers. Port 0 means 53.
void SetDnsblServer(const QString &address, quint16 port);
QString DnsblServerAddress();
quint16 DnsblServerPort();

// True for a dotted IPv4 text: four decimal numbers 0 to 255, nothing else.
bool IsIPv4Text(const QString &text);
// "d.c.b.a.zone" for the address a.b.c.d; empty when ip is no IPv4 text or the zone is empty.
QString DnsblQueryName(const QString &ip, const QString &zone);
// The score of a blacklist's answer: the last octet (at least 1) of the first address in
// 127.0.0.0/8 outside 127.255.255.0/24, which lists use for their own error codes; 0 when no
// address lists. Addresses are in host byte order.
int DnsblScore(const QList<quint32> &answers);

struct SpamQueryResult
{
    std::atomic<int> result{0};     // the score, 0 when not listed
    std::atomic<bool> failed{false}; // the lookup failed (no usable answer), which counts as not listed
};

class TSpamThread : public Platform::WorkerThread
{
public:
    // Asks zone for ip; the result goes into `result`. A list that does not answer is asked again
    // until terminate() or, at the latest, a little after timeoutMs (-1: only terminate()). Created
    // suspended: start() it.
    TSpamThread(const QString &ip, const QString &zone, int timeoutMs, std::shared_ptr<SpamQueryResult> result);

protected:
    void execute() override;

private:
    QString m_ip;
    QString m_zone;
    int m_timeoutMs;
    std::shared_ptr<SpamQueryResult> m_result;
};
