// Stand-in for the IMAP IDLE companion library: one connection per hand-over file, each in IDLE on its
// mailbox, reporting new mail by copy-data to the window the file names. A dropped connection is opened
// again after a growing pause; a server whose capabilities after login lack IDLE is left alone for the
// run. ImapIdleDone9 ends every connection within a second.
#include "platform/CodePage.h"
#include "platform/CompanionHost.h"
#include "platform/NetStream.h"
#include "transport/IdIMAP5.h"
#include "transport/SharpHandOver.h"

#include <QFile>
#include <QMap>
#include <QStringList>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#define TOLVAR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const TolvarHostApi *host()
{
    using HostFn = const TolvarHostApi *(*)();
    static const auto fn = reinterpret_cast<HostFn>(::dlsym(RTLD_DEFAULT, "TolvarHost"));
    return fn ? fn() : nullptr;
}

// IDLE on the client's selected mailbox; the protected stream of the client is what IDLE needs.
class IdleClient : public TIdIMAP5
{
public:
    // One IDLE round: ends after maxMs (servers drop an IDLE after 30 minutes), on stop, or on an error
    // (false). onExists gets each new message count the server announces.
    bool idle(const std::atomic<bool> &stop, int maxMs, const std::function<void(qint64)> &onExists)
    {
        if (!writeLine("IDL1 IDLE"))
            return false;
        QByteArray line;
        if (!readLine(line) || !line.startsWith('+'))
            return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (!stop && std::chrono::steady_clock::now() < until) {
            if (!stream().waitForData(200)) {
                if (!stream().isOpen())
                    return false;
                continue;
            }
            if (!readLine(line))
                return false;
            const QList<QByteArray> words = line.split(' ');
            if (words.size() >= 3 && words[0] == "*" && words[2].compare("EXISTS", Qt::CaseInsensitive) == 0)
                onExists(words[1].toLongLong());
            else if (line.startsWith("IDL1 "))
                return false; // the server ended the IDLE on its own
        }
        if (!writeLine("DONE"))
            return false;
        for (int i = 0; i < 1000; ++i) {
            if (!readLine(line))
                return false;
            if (line.startsWith("IDL1 "))
                return line.mid(5, 2).compare("OK", Qt::CaseInsensitive) == 0;
        }
        return false;
    }
};

struct Watch
{
    QMap<QString, QString> file;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable wake;
    IdleClient *client = nullptr; // while connected, for an abort from outside
    std::thread thread;
};

std::mutex g_lock;
std::vector<std::unique_ptr<Watch>> g_watches;

void notify(const Watch &w, qint64 newCount)
{
    const TolvarHostApi *api = host();
    if (!api)
        return;
    // The notice is the count alone: the program's alert puts its own words around it and reads the
    // count as a number.
    const QString text = w.file.value(QStringLiteral("iuser")) + u'\n' + QString::number(newCount);
    QByteArray data = Platform::toAnsi(text);
    data.append('\0');
    const QString windowClass = w.file.value(QStringLiteral("iclassname"));
    api->copyData(w.file.value(QStringLiteral("ihwnd")).toULongLong(),
                  reinterpret_cast<const char16_t *>(windowClass.utf16()),
                  w.file.value(QStringLiteral("idwdata")).toULongLong(), 21, data.constData(), int(data.size()));
}

void run(Watch *w)
{
    int pauseMs = 1000;
    while (!w->stop) {
        IdleClient client;
        const QMap<QString, QString> &f = w->file;
        client.SetupConnection(f.value(QStringLiteral("ihost")), f.value(QStringLiteral("iuser")),
                               f.value(QStringLiteral("ipassword")), quint16(f.value(QStringLiteral("iport")).toUInt()),
                               f.value(QStringLiteral("idossl")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0,
                               f.value(QStringLiteral("itlsmode")));
        client.TrustedCertificates = f.value(QStringLiteral("itrustedcerts")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        client.ConnectTimeout = 15000;
        // A stop also ends a connect or TLS handshake under way, not only a blocked read.
        client.SetCancelCheck([w] { return w->stop.load(); });
        {
            std::lock_guard lock(w->lock);
            w->client = &client;
        }
        bool worked = false;
        bool offered = true;
        // The capabilities after login, asked anew: the greeting's may not be the logged-in session's.
        if (!w->stop && client.Connect() && client.Capability())
            offered = client.HasCapability(QStringLiteral("IDLE"));
        if (offered && client.Connected() && !w->stop
            && client.SelectMailBox(f.value(QStringLiteral("imboxname"), QStringLiteral("INBOX")))) {
            qint64 known = client.MailBox.TotalMsgs;
            worked = true;
            pauseMs = 1000;
            while (!w->stop && client.idle(w->stop, 25 * 60 * 1000, [&](qint64 count) {
                if (count > known)
                    notify(*w, count - known);
                known = count;
            })) {
            }
        }
        if (!offered)
            client.Disconnect(); // with LOGOUT, while a stop can still cut it
        {
            std::lock_guard lock(w->lock);
            w->client = nullptr;
        }
        client.CloseConnection();
        // A server without IDLE is not asked again in this run.
        if (w->stop || !offered)
            break;
        // Back off before trying again; a stop wakes the wait at once.
        std::unique_lock lock(w->lock);
        w->wake.wait_for(lock, std::chrono::milliseconds(pauseMs), [w] { return w->stop.load(); });
        if (!worked)
            pauseMs = std::min(pauseMs * 2, 5 * 60 * 1000);
    }
}

// A host that unloads or exits without ImapIdleDone9: a running std::thread destroyed with the list
// would abort the whole program. The threads are told to stop and left to the process's end.
struct LeftOverThreads
{
    ~LeftOverThreads()
    {
        std::lock_guard lock(g_lock);
        for (auto &w : g_watches) {
            {
                std::lock_guard watchLock(w->lock);
                w->stop = true;
                if (w->client)
                    w->client->Abort();
                w->wake.notify_all();
            }
            if (w->thread.joinable())
                w->thread.detach();
            (void)w.release(); // the thread may still read it
        }
        g_watches.clear();
    }
} g_leftOver;

void stopAll()
{
    std::vector<std::unique_ptr<Watch>> watches;
    {
        std::lock_guard lock(g_lock);
        watches.swap(g_watches);
    }
    for (auto &w : watches) {
        std::lock_guard lock(w->lock);
        w->stop = true;
        if (w->client)
            w->client->Abort();
        w->wake.notify_all();
    }
    for (auto &w : watches)
        if (w->thread.joinable())
            w->thread.join();
}

} // namespace

TOLVAR_EXPORT int ImapIdleInit9(const char16_t *files, int, int)
{
    try {
        if (const TolvarHostApi *api = host()) {
            char16_t buffer[4096];
            api->extraCaFile(buffer, int(std::size(buffer)));
            Platform::NetStream::setExtraCaFile(QString::fromUtf16(buffer));
        }
        // Every file is read before the call returns: the caller deletes them right after.
        const QStringList paths = (files ? QString::fromUtf16(files) : QString()).split(u';', Qt::SkipEmptyParts);
        std::lock_guard lock(g_lock);
        for (const QString &path : paths) {
            auto w = std::make_unique<Watch>();
            w->file = ReadHandOverFile(path);
            if (w->file.value(QStringLiteral("ihost")).isEmpty())
                continue;
            w->file.insert(QStringLiteral("ipassword"), Platform::unsealedHandOverField(w->file.value(QStringLiteral("ipassword"))));
            w->thread = std::thread(run, w.get());
            g_watches.push_back(std::move(w));
        }
        return -1;
    } catch (...) {
        return 0;
    }
}

// Ends every IDLE connection (program end).
TOLVAR_EXPORT void ImapIdleDone9()
{
    try {
        stopAll();
    } catch (...) {
    }
}
