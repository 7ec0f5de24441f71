/*
 * Turns an address and a blacklist zone into a DNS question, asks it through c-ares and boils the
 * answer down to a score. execute() builds the name, opens a channel of its own and repeats the
 * query until something other than a time-out comes back or it has to stop. Meanwhile runChannel()
 * drives the sockets, and onAnswer() fills the Outcome on the same thread, so that needs no lock.
 * The server setting is shared between threads behind a mutex; the result leaves through the
 * atomic fields of the shared result object.
 */
#include "transport/SpamThread.h"

#include <QDeadlineTimer>

#include <ares.h>
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <poll.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex serverLock;
QString serverAddress;
quint16 serverPort = 0;

// A lookup thread that nobody stops still ends a little after its caller's time-out.
constexpr int kOwnLimitMarginMs = 2000;

struct Outcome
{
    bool done = false;
    int status = ARES_SUCCESS;
    QList<quint32> answers;
};

void onAnswer(void *arg, int status, int, unsigned char *abuf, int alen)
{
    auto *outcome = static_cast<Outcome *>(arg);
    // Set for failures too, since it ends the loop in runChannel(); status tells how the query
    // ended.
    outcome->done = true;
    outcome->status = status;
    if (status != ARES_SUCCESS || !abuf)
        return;
    ares_addrttl addresses[32];
    int count = 32;
    outcome->status = ares_parse_a_reply(abuf, alen, nullptr, addresses, &count);
    if (outcome->status == ARES_SUCCESS)
        for (int i = 0; i < count; ++i)
            outcome->answers.append(ntohl(addresses[i].ipaddr.s_addr));
}

bool libraryReady()
{
    // A static local is initialised once even when several lookup threads get here together; a
    // failure is remembered for the rest of the run.
    static const bool ready = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
    return ready;
}

// Points the channel at the configured server; true when there is none or it was taken.
bool applyServer(ares_channel channel)
{
    QString address;
    quint16 port = 0;
    {
        // The pair is copied under one lock, so an address is never combined with the port of
        // another setting.
        std::lock_guard guard(serverLock);
        address = serverAddress;
        port = serverPort;
    }
    if (address.isEmpty())
        return true;
    ares_addr_port_node node{};
    const QByteArray text = address.toLatin1();
    // Only literal addresses are taken; a host name fails both conversions, and execute() then
    // reports the lookup as failed.
    if (inet_pton(AF_INET, text.constData(), &node.addr.addr4) == 1)
        node.family = AF_INET;
    else if (inet_pton(AF_INET6, text.constData(), &node.addr.addr6) == 1)
        node.family = AF_INET6;
    else
        return false;
    node.udp_port = node.tcp_port = port ? port : 53;
    return ares_set_servers_ports(channel, &node) == ARES_SUCCESS;
}

// Runs the channel until the query has its answer, the thread is asked to stop or the deadline passes.
template <class Stop> void runChannel(ares_channel channel, const Outcome &outcome, const Stop &stop)
{
    // ares_query() may call back before it returns, so done is tested before the first wait.
    while (!outcome.done && !stop()) {
        ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
        const int bits = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
        pollfd fds[ARES_GETSOCK_MAXNUM];
        nfds_t count = 0;
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            const bool readable = ARES_GETSOCK_READABLE(bits, i);
            const bool writable = ARES_GETSOCK_WRITABLE(bits, i);
            if (!readable && !writable)
                continue;
            fds[count].fd = sockets[i];
            fds[count].events = short((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
            fds[count].revents = 0;
            ++count;
        }
        // Short slices, so that a stop request is seen soon.
        timeval slice{0, 100 * 1000};
        timeval wait{};
        // Gives the shorter of the slice and the time to the next c-ares time-out, so poll() waits
        // 100 ms at most.
        const timeval *next = ares_timeout(channel, &slice, &wait);
        const int ms = int(next->tv_sec * 1000 + next->tv_usec / 1000);
        const int ready = poll(fds, count, ms);
        if (ready <= 0) {
            ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD); // time-outs and retries
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            const short ev = fds[i].revents;
            // Errors and hang-ups are passed on as readable, so that c-ares reads the socket and
            // notices the failure itself.
            ares_process_fd(channel, (ev & (POLLIN | POLLERR | POLLHUP)) ? fds[i].fd : ARES_SOCKET_BAD,
                            (ev & POLLOUT) ? fds[i].fd : ARES_SOCKET_BAD);
        }
    }
}

} // namespace

void SetDnsblServer(const QString &address, quint16 port)
{
    std::lock_guard guard(serverLock);
    serverAddress = address.trimmed();
    serverPort = port;
}

QString DnsblServerAddress()
{
    std::lock_guard guard(serverLock);
    return serverAddress;
}

quint16 DnsblServerPort()
{
    std::lock_guard guard(serverLock);
    return serverPort;
}

bool IsIPv4Text(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        // At most three digits, so toInt() below cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

QString DnsblQueryName(const QString &ip, const QString &zone)
{
    if (!IsIPv4Text(ip) || zone.isEmpty())
        return {};
    QStringList parts = ip.split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    // "007" and "7" are one address; the name carries the plain number.
    for (QString &part : parts)
        part = QString::number(part.toInt());
    return parts.join(QLatin1Char('.')) + QLatin1Char('.') + zone;
}

int DnsblScore(const QList<quint32> &answers)
{
    for (const quint32 a : answers) {
        if ((a >> 24) != 127 || (a & 0xFFFFFF00u) == 0x7FFFFF00u)
            continue;
        return qMax(1, int(a & 0xFF));
    }
    return 0;
}

TSpamThread::TSpamThread(const QString &ip, const QString &zone, int timeoutMs, std::shared_ptr<SpamQueryResult> result)
    : m_ip(ip), m_zone(zone), m_timeoutMs(timeoutMs), m_result(std::move(result))
{
}

void TSpamThread::execute()
{
    m_result->result = 0;
    const QByteArray name = DnsblQueryName(m_ip, m_zone).toLatin1();
    if (name.isEmpty())
        return;
    if (!libraryReady()) {
        m_result->failed = true;
        return;
    }
    ares_options options{};
    // The name is already complete; without this flag the system's search domains could be
    // appended to it.
    options.flags = ARES_FLAG_NOSEARCH;
    options.timeout = 1000;
    options.tries = 2;
    char lookups[] = "b"; // DNS only, no hosts file
    options.lookups = lookups;
    ares_channel channel = nullptr;
    if (ares_init_options(&channel, &options, ARES_OPT_FLAGS | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES | ARES_OPT_LOOKUPS)
        != ARES_SUCCESS) {
        m_result->failed = true;
        return;
    }
    if (!applyServer(channel)) {
        ares_destroy(channel);
        m_result->failed = true;
        return;
    }

    // A time-out of 60000 ms gives a limit of 62000 ms; -1 makes a timer that never expires.
    const QDeadlineTimer limit(m_timeoutMs < 0 ? -1 : qint64(m_timeoutMs) + kOwnLimitMarginMs);
    const auto stop = [&] { return isTerminated() || limit.hasExpired(); };
    Outcome outcome;
    // A list that does not answer is asked again until the caller gives up: only its time-out ends
    // the lookup, not the resolver's shorter one.
    do {
        // The next round starts only after a callback, so no open query still points to the
        // outcome being reset.
        outcome = Outcome();
        ares_query(channel, name.constData(), ns_c_in, ns_t_a, onAnswer, &outcome);
        runChannel(channel, outcome, stop);
    } while (outcome.done && outcome.status == ARES_ETIMEOUT && !stop());
    // Calls back any query still open, while `outcome` still lives.
    ares_destroy(channel);

    // A query cut off by ares_destroy() has been called back with ARES_EDESTRUCTION, so done alone
    // does not prove an answer. The result stays 0 and failed stays unset.
    if (!outcome.done || outcome.status == ARES_ECANCELLED || outcome.status == ARES_EDESTRUCTION)
        return; // stopped: the caller no longer waits
    // A name that does not exist, or has no address record, is the normal reply for an unlisted
    // address: the score stays 0 without counting as a failure.
    if (outcome.status == ARES_SUCCESS)
        m_result->result = DnsblScore(outcome.answers);
    else if (outcome.status != ARES_ENOTFOUND && outcome.status != ARES_ENODATA)
        m_result->failed = true;
}
