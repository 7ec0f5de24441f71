/*
 * Reads an Outlook data file through a child process that it talks to over a socket pair, in
 * frames made of a kind byte, a four-byte length and a payload. Opening a file looks at its header
 * here, starts the process and gathers folder frames until the end of the list; after that, each
 * request for a folder sends one command and hands the mail frames that come back to the caller's
 * function, one at a time. Process id, socket and failure text live in one shared record. Ending a
 * run closes the socket, and later requests are refused by that until the file is opened again.
 */
#include "store/OutlookReader.h"

#include "core/SystemTools.h"
#include "platform/Folders.h"
#include "store/OutlookWire.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Outlook {

// Works on the header alone, before a process is started. The checks go from the kind of file to
// its version, cipher and length, since the version decides where the later fields lie.
QString CheckFile(const QString &path)
{
    QFile file(path);
    // Only a regular file: a pipe or a device would keep the open waiting.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path);
    // A short file gives a shorter array, so the sizes are tested before an offset is used: 0x1D0
    // bytes cover the older layout's cipher byte at 0x1CD, and the other layout needs 0x202 for
    // the one at 0x201.
    const QByteArray head = file.read(0x204);
    const qint64 size = file.size();
    const QString notOutlook = QStringLiteral("Die Datei %1 ist keine Outlook-Datendatei (.pst oder .ost).").arg(path);
    if (head.size() < 0x1D0 || !head.startsWith("!BDN"))
        return notOutlook;
    const QByteArray client = head.mid(8, 2);
    if (client != "SM" && client != "SO")
        return notOutlook;
    const quint16 version = qFromLittleEndian<quint16>(head.constData() + 10);
    const bool ansi = version == 14 || version == 15;
    if (!ansi && version != 21 && version != 23 && version != 36)
        return QStringLiteral("Die Outlook-Datendatei %1 hat ein Format, das nicht gelesen werden kann (Version %2).\n"
                              "Neuere Offline-Dateien (.ost) werden nicht unterstützt.")
            .arg(path)
            .arg(version);
    if (!ansi && head.size() < 0x202)
        return notOutlook;
    const quint8 cipher = quint8(head[ansi ? 0x1CD : 0x201]);
    if (cipher > 2)
        return QStringLiteral("Die Outlook-Datendatei %1 ist verschlüsselt und kann nicht gelesen werden.").arg(path);
    // The length the file states for itself: four bytes at 0xA8 in the older layout, eight at 0xB8
    // in the other. A longer file passes; a shorter one was cut off.
    const quint64 end = ansi ? qFromLittleEndian<quint32>(head.constData() + 0xA8)
                             : qFromLittleEndian<quint64>(head.constData() + 0xB8);
    if (quint64(size) < end)
        return QStringLiteral("Die Outlook-Datendatei %1 ist unvollständig oder beschädigt: "
                              "sie hat %2 von %3 Bytes.")
            .arg(path)
            .arg(size)
            .arg(end);
    return {};
}

// The process, its socket and what came of it. pid and channel are -1 when there is none, and
// failure keeps the first reason found until the next open.
struct Reader::Data
{
    Limits limits;
    QString path;
    pid_t pid = -1;
    int channel = -1; // our end of the socket pair; the process has the other as fd 0
    QDeadlineTimer runEnd; // of the whole run, set at the start
    qint64 runSeconds = 0;
    QList<FolderInfo> folders;
    QString failure;

    ~Data() { stop(); }

    QString program() const
    {
        return limits.program.isEmpty() ? QDir(Platform::programFolder()).filePath(QStringLiteral("tolvar-outlook-reader"))
                                        : limits.program;
    }

    // Forks and executes the reading program with the data file as its one argument. On false no
    // process and no descriptor is left, and failure is set.
    bool start()
    {
        const QString exe = program();
        if (!QFileInfo(exe).isExecutable()) {
            failure = QStringLiteral("Das Leseprogramm für Outlook-Datendateien fehlt: %1").arg(QDir::toNativeSeparators(exe));
            return false;
        }
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            failure = QStringLiteral("Das Leseprogramm für Outlook-Datendateien kann nicht gestartet werden.");
            return false;
        }
        // Everything the child needs is made before fork: after it, only calls that are safe there.
        const QByteArray exeName = QFile::encodeName(exe), fileName = QFile::encodeName(path);
        // These point into exeName and fileName, which must therefore live until the child has
        // called execv.
        char *argv[] = {const_cast<char *>(exeName.constData()), const_cast<char *>(fileName.constData()), nullptr};
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const rlimit memory{rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes)};
        const rlimit noCore{0, 0};
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // the program's end ends it too
            // If the parent ended before prctl took effect, its death signal would never come; the
            // changed parent id shows that case.
            if (::getppid() != parent)
                ::_exit(127);
            // Above 2 first: a program started without stdin may have been given one of them as fd 0.
            const int channelFd = ::fcntl(pair[1], F_DUPFD, 3);
            // F_DUPFD and dup2 give copies without the close-on-exec flag, so descriptors 0 to 2
            // survive execv while the originals do not.
            const int quietFd = devnull >= 0 ? ::fcntl(devnull, F_DUPFD, 3) : -1;
            if (channelFd < 0)
                ::_exit(127);
            ::dup2(channelFd, 0);
            ::dup2(quietFd >= 0 ? quietFd : channelFd, 1);
            ::dup2(quietFd >= 0 ? quietFd : channelFd, 2);
            ::close_range(3, ~0u, 0);
            ::setrlimit(RLIMIT_CORE, &noCore);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // their shadow memory needs the space
            ::setrlimit(RLIMIT_AS, &memory);
#else
            (void)memory;
#endif
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::close(pair[1]);
        if (devnull >= 0)
            ::close(devnull);
        if (child < 0) {
            ::close(pair[0]);
            failure = QStringLiteral("Das Leseprogramm für Outlook-Datendateien kann nicht gestartet werden.");
            return false;
        }
        pid = child;
        channel = pair[0];
        // A file of 1 GB (1024 MB) gets 600 + 4096 = 4696 seconds. The clock runs on while the
        // caller's function handles a mail, so slow work there uses up the same time.
        runSeconds = limits.runSeconds > 0 ? limits.runSeconds : 600 + QFileInfo(path).size() / (256 * 1024);
        runEnd = QDeadlineTimer(runSeconds * 1000);
        return true;
    }

    // Ends the process (killed when it still runs) and collects it.
    void stop()
    {
        // May be called repeatedly, also when nothing was started, because both fields go back to
        // -1. The wait after the kill is needed, or the ended process would stay behind as a
        // zombie.
        if (channel >= 0) {
            ::close(channel);
            channel = -1;
        }
        int status = 0;
        if (pid > 0) {
            if (::waitpid(pid, &status, WNOHANG) == 0) {
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }
            pid = -1;
        }
    }

    // The reader process broke off: it is ended, and failure says so.
    void fail(const QString &why)
    {
        // The first reason wins: endOf() may already have set the text for a program that could
        // not be started, and that one must not be replaced by a text blaming the file.
        stop();
        if (failure.isEmpty())
            failure = QStringLiteral("Die Outlook-Datendatei %1 ist beschädigt: %2").arg(QDir::toNativeSeparators(path), why);
    }

    // Collects the process after it closed its end (a crash, or the memory bound reached).
    QString endOf()
    {
        // The socket can close a moment before the process can be collected, so it is given up to
        // 50 tries of 10 ms, about half a second. If it is still running then, pid stays set and
        // the stop() in fail() kills it.
        int status = 0;
        for (int i = 0; pid > 0 && i < 50; ++i) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR))
                pid = -1;
            else
                ::usleep(10000);
        }
        if (pid < 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127) // exec failed: not the file's fault
            failure = QStringLiteral("Das Leseprogramm für Outlook-Datendateien kann nicht gestartet werden.");
        return QStringLiteral("das Lesen ist an einer fehlerhaften Stelle abgebrochen.");
    }

    // Fills data with exactly size bytes or returns false with the process ended. After a cancel
    // failure stays empty, which is how callers tell it from an error.
    bool readExactly(char *data, qint64 size, const QDeadlineTimer &deadline)
    {
        while (size > 0) {
            if (limits.cancel && limits.cancel->load()) { // stopped by the user: no failure to report
                stop();
                return false;
            }
            // Waits in slices of at most 100 ms, so that a cancel is noticed soon even when the
            // process sends nothing.
            pollfd p{channel, POLLIN, 0};
            const qint64 left = deadline.remainingTime();
            const int r = ::poll(&p, 1, int(qMin<qint64>(left, 100)));
            if (r < 0 && errno == EINTR)
                continue;
            // Tested on each round, also when bytes are ready: a process that keeps sending a
            // little would never reach the silence limit below.
            if (runEnd.hasExpired()) {
                stop();
                if (failure.isEmpty())
                    failure = QStringLiteral("Die Outlook-Datendatei %1 kann nicht gelesen werden: das Lesen hat länger als "
                                             "%2 Sekunden gedauert und wurde beendet.")
                                  .arg(QDir::toNativeSeparators(path))
                                  .arg(runSeconds);
                return false;
            }
            if (r == 0) {
                if (!deadline.hasExpired())
                    continue;
                fail(QStringLiteral("das Lesen kam an einer Stelle %1 Sekunden lang nicht weiter und wurde beendet.")
                         .arg(limits.silenceSeconds));
                return false;
            }
            // Zero bytes means that the process closed its end; it is handled like a read error.
            const ssize_t n = r > 0 ? ::read(channel, data, size_t(qMin<qint64>(size, 1 << 20))) : -1;
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fail(endOf());
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }

    // The next frame; false when the process failed (failure set).
    bool readFrame(quint8 *kind, QByteArray *payload)
    {
        if (channel < 0) {
            if (failure.isEmpty())
                failure = QStringLiteral("Das Leseprogramm für Outlook-Datendateien läuft nicht.");
            return false;
        }
        // Silence is measured per frame: a large message may take long, but never this long.
        const QDeadlineTimer deadline(qint64(limits.silenceSeconds) * 1000);
        char header[5];
        if (!readExactly(header, 5, deadline))
            return false;
        *kind = quint8(header[0]);
        // The length is checked against the bound for its kind before any payload is read, so a
        // wrong header cannot start a huge read.
        const quint32 length = qFromLittleEndian<quint32>(header + 1);
        const bool known = *kind == Wire::Folder || *kind == Wire::Listed || *kind == Wire::Failed || *kind == Wire::Mail
                           || *kind == Wire::Unreadable || *kind == Wire::FolderEnd;
        if (!known || length > Wire::maxPayload(*kind)) {
            fail(QStringLiteral("das Leseprogramm hat unlesbare Daten geliefert."));
            return false;
        }
        // Grown as the bytes come: a length alone reserves no memory.
        payload->clear();
        constexpr quint32 kChunk = 1 << 20;
        for (quint32 done = 0; done < length;) {
            const quint32 part = qMin(kChunk, length - done);
            // Capacity doubles but does not pass the stated length. For 5 MB the reserves are
            // about 1, 2, 4 and then 5 MB, each made only after the bytes before it have arrived.
            if (qsizetype(done + part) > payload->capacity())
                payload->reserve(qsizetype(qMin<quint64>(length, qMax<quint64>(2 * quint64(payload->capacity()), done + part))));
            payload->resize(done + part);
            if (!readExactly(payload->data() + done, part, deadline))
                return false;
            done += part;
        }
        return true;
    }

    bool send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // Without MSG_NOSIGNAL, writing to a process that has gone would raise SIGPIPE and end
            // the whole program. A partial send goes on from where it stopped.
            const ssize_t n = ::send(channel, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fail(endOf());
                return false;
            }
            done += n;
        }
        return true;
    }
};

namespace {

// Layout: id at 0, count at 8, depth at 12, bytes at 16, name length at 24, then the name, and the
// path in all that remains. Negative numbers become 0 and depth is held to 64.
bool parseFolder(const QByteArray &p, FolderInfo *f)
{
    constexpr qsizetype fixed = 8 + 4 + 4 + 8 + 4;
    if (p.size() < fixed)
        return false;
    const char *b = p.constData();
    f->id = qFromLittleEndian<quint64>(b);
    f->count = qMax(0, qFromLittleEndian<qint32>(b + 8));
    f->depth = qBound(0, qFromLittleEndian<qint32>(b + 12), 64);
    f->bytes = qMax<qint64>(0, qFromLittleEndian<qint64>(b + 16));
    const quint32 nameLength = qFromLittleEndian<quint32>(b + 24);
    // With a payload of 40 bytes, 12 are left for the texts: a name length of 5 leaves 7 for the
    // path, and 13 is refused. The size test above keeps this subtraction from going below zero.
    if (nameLength > quint32(p.size() - fixed))
        return false;
    // The names become folders and lines of the spool files: no line break may come with them.
    f->name = WithoutControlChars(QString::fromUtf8(p.mid(fixed, nameLength)));
    f->path = WithoutControlChars(QString::fromUtf8(p.mid(fixed + nameLength)));
    return true;
}

} // namespace

Reader::Reader(const Limits &limits) : d(std::make_unique<Data>())
{
    d->limits = limits;
    // With zero or less, a frame's deadline would have expired before the process could answer.
    // The limits are copied, but cancel is a pointer and its flag must outlive the reader.
    d->limits.silenceSeconds = qMax(1, d->limits.silenceSeconds);
}

// Defined here because the unique_ptr needs the complete Data to delete it; that in turn ends the
// process.
Reader::~Reader() = default;

bool Reader::open(const QString &path, QString *error)
{
    // A reader can be opened again: the earlier process, list and failure go first.
    d->stop();
    d->folders.clear();
    d->failure.clear();
    d->path = path;
    const auto refuse = [&](const QString &why) {
        d->stop();
        if (error)
            *error = why;
        return false;
    };
    const QString problem = CheckFile(path);
    if (!problem.isEmpty())
        return refuse(problem);
    if (!d->start())
        return refuse(d->failure);
    quint8 kind = 0;
    QByteArray payload;
    qint64 held = 0; // what the list holds, its texts in UTF-16 and the list thrice as it grows
    while (d->readFrame(&kind, &payload)) {
        // The process is left running after the list, waiting for the commands of forEachMail().
        if (kind == Wire::Listed)
            return true;
        if (kind == Wire::Failed)
            return refuse(QString::fromUtf8(payload));
        FolderInfo f;
        if (kind != Wire::Folder || !parseFolder(payload, &f)) {
            d->fail(QStringLiteral("das Leseprogramm hat unlesbare Daten geliefert."));
            break;
        }
        held += 3 * qint64(sizeof(FolderInfo)) + 2 * 64 + 2 * (f.name.size() + f.path.size());
        // Tested before the folder is added, so a list of exactly maxFolders still passes and the
        // next one is refused.
        if (d->folders.size() >= d->limits.maxFolders || held > d->limits.maxFolderBytes) {
            d->folders.clear();
            return refuse(QStringLiteral("Die Outlook-Datendatei %1 kann nicht gelesen werden: sie nennt mehr als %2 Ordner "
                                         "oder mehr als %3 MB an Ordnernamen.")
                              .arg(QDir::toNativeSeparators(path))
                              .arg(d->limits.maxFolders)
                              .arg(d->limits.maxFolderBytes >> 20));
        }
        d->folders << f;
    }
    // Reached after a failure or a cancel. A partial list is dropped, and after a cancel the error
    // text is empty.
    d->folders.clear();
    return refuse(d->failure);
}

const QList<FolderInfo> &Reader::folders() const
{
    // A reference to the reader's own list: it stays valid when the process ends, but the next
    // open() empties it.
    return d->folders;
}

QString Reader::failure() const
{
    return d->failure;
}

bool Reader::forEachMail(quint64 folderId, const std::function<bool(const MailItem &)> &fn, int *unreadable)
{
    // The command is a frame too, with the folder id as its payload of 8 bytes.
    QByteArray command = Wire::frameHeader(Wire::ReadFolder, 8);
    Wire::append<quint64>(command, folderId);
    if (d->channel < 0) {
        if (d->failure.isEmpty())
            d->failure = QStringLiteral("Das Leseprogramm für Outlook-Datendateien läuft nicht.");
        return false;
    }
    if (!d->send(command))
        return false;
    quint8 kind = 0;
    QByteArray payload;
    while (d->readFrame(&kind, &payload)) {
        switch (kind) {
        case Wire::FolderEnd:
            return true;
        case Wire::Unreadable:
            if (unreadable)
                ++*unreadable;
            break;
        case Wire::Mail: {
            // The first byte is the read state and the rest the message, so even an empty message
            // has a payload of one byte.
            if (payload.isEmpty()) {
                d->fail(QStringLiteral("das Leseprogramm hat unlesbare Daten geliefert."));
                return false;
            }
            MailItem mail;
            mail.read = payload[0] != 0;
            mail.message = payload.mid(1);
            // Frees the frame before the call, so that a large message is not held twice while fn
            // works on it.
            payload.clear();
            if (!fn(mail)) {
                // failure stays empty here, so the caller can tell its own stop from a broken
                // file. Reading another folder needs a new open().
                d->stop(); // the rest of the folder is not wanted: the process is ended, not drained
                return false;
            }
            break;
        }
        // Folder, Listed and Failed frames pass readFrame() but belong to opening; here they mean
        // that the two sides are out of step.
        default:
            d->fail(QStringLiteral("das Leseprogramm hat unlesbare Daten geliefert."));
            return false;
        }
    }
    // readFrame() gave up: failure holds the reason, or is empty after a cancel.
    return false;
}

} // namespace Outlook
