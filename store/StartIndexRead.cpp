#include "store/StartIndexRead.h"

#include "core/UnitMainIni.h"
#include "platform/IniFile.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <pugixml.hpp>

#include <condition_variable>
#include <exception>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace StartIndexRead {
namespace {

// A file written this recently is left to the index: a write in the same tick of a coarse file clock
// (up to two seconds on some file systems) would leave its times as they were.
constexpr qint64 kQuietNanoseconds = 3'000'000'000LL;

struct State
{
    std::mutex mutex;
    std::condition_variable changed;
    bool pathKnown = false;
    QString indexPath; // empty: nothing to read
    bool scanned = false; // parse set (or the read given up)
    bool ended = false;
    std::unique_ptr<QFile> mapped;
    std::shared_ptr<TIndexImageParse> parse; // the read's threads hold it too
    struct stat before {};
};

std::mutex s_mutex;
std::shared_ptr<State> s_state;

qint64 nanos(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && nanos(a.st_mtim) == nanos(b.st_mtim) && nanos(a.st_ctim) == nanos(b.st_ctim);
}

// The file base of the folder the start selects, or empty when it is none to read ahead.
QString startFolderBase(const QString &mailRoot, const QString &user)
{
    if (mailRoot.isEmpty())
        return {};
    const Platform::IniFile options(mailRoot + QStringLiteral("Options9.ini"), 4 << 20);
    const QString lastNode = options.readBool(user, QStringLiteral("DoLastNode"), true)
                                 ? options.readString(user, QStringLiteral("LastNode"))
                                 : QString();
    if (!lastNode.isEmpty())
        return QDir::isAbsolutePath(lastNode) ? lastNode : mailRoot + lastNode;
    // The inbox is the tree's second node: the first folder below "lokale Ordner".
    QByteArray xml;
    if (Platform::readStateFile(mailRoot + QStringLiteral("Folder7.xml"), 4 << 20, &xml)
        != Platform::StateFileRead::Read)
        return {};
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return {};
    const pugi::xml_node inbox = doc.document_element().child("item").child("item");
    const QString name = QString::fromUtf8(inbox.attribute("sFileName").value());
    if (!inbox || name.isEmpty() || inbox.attribute("bEnCrypted").as_bool() || inbox.attribute("bImap").as_bool())
        return {};
    return QDir::isAbsolutePath(name) ? name : mailRoot + name;
}

void markEnded(State &s)
{
    std::lock_guard lock(s.mutex);
    s.pathKnown = true;
    s.scanned = true;
    s.ended = true;
    s.changed.notify_all();
}

void readAhead(const std::shared_ptr<State> &s, QString mailRoot, QString user, const QString &folder)
{
    if (mailRoot.isEmpty())
        mailRoot = ProbableMailRoot(user, folder, &user);
    const QString base = startFolderBase(mailRoot, user);
    // A locked folder's index waits for its password: the index's own way.
    if (base.isEmpty() || QFileInfo::exists(base + QStringLiteral(".msc")))
        return;
    {
        std::lock_guard lock(s->mutex);
        s->indexPath = base + QStringLiteral(".idx");
        s->pathKnown = true;
        s->changed.notify_all();
    }
    const int fd = ::open(QFile::encodeName(s->indexPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    auto file = std::make_unique<QFile>();
    struct stat st {};
    timespec now {};
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0
        || nanos(now) - nanos(st.st_mtim) < kQuietNanoseconds)
        return;
    const uchar *map = file->map(0, st.st_size);
    if (!map)
        return;
    auto parse = std::make_shared<TIndexImageParse>(
        QByteArray::fromRawData(reinterpret_cast<const char *>(map), qsizetype(st.st_size)));
    {
        std::lock_guard lock(s->mutex);
        s->mapped = std::move(file);
        s->parse = parse;
        s->before = st;
        s->scanned = true;
        s->changed.notify_all();
    }
#if defined(__linux__)
    // Making the entries (mostly the first touch of their memory) goes below the window's thread when
    // both want a core: the window's thread takes the runs left, with helpers, when it needs the index
    // before they are done, so it never waits for more than a run of this thread. The scan before it
    // cannot be shared: the window's thread waits for it, as it would make it itself.
    setpriority(PRIO_PROCESS, id_t(::gettid()), 10);
#endif
    parse->work();
}

void read(const std::shared_ptr<State> &s, const QString &mailRoot, const QString &user, const QString &folder)
{
    try {
        readAhead(s, mailRoot, user, folder);
    } catch (const std::exception &) {
        // No memory for the entries: the index reads its file itself.
    }
    markEnded(*s); // whatever became of it
}

} // namespace

void start(const QString &mailRoot, const QString &user, const QString &folder)
{
    auto s = std::make_shared<State>();
    {
        std::lock_guard lock(s_mutex);
        if (s_state)
            return;
        s_state = s;
    }
    std::thread([s, mailRoot, user, folder] { read(s, mailRoot, user, folder); }).detach();
}

bool ended()
{
    std::shared_ptr<State> s;
    {
        std::lock_guard lock(s_mutex);
        s = s_state;
    }
    if (!s)
        return true;
    std::lock_guard lock(s->mutex);
    return s->ended;
}

std::optional<Taken> take(const QString &indexPath, int fd)
{
    std::shared_ptr<State> s;
    {
        std::lock_guard lock(s_mutex);
        s = s_state;
    }
    if (!s)
        return std::nullopt;
    std::unique_lock lock(s->mutex);
    s->changed.wait(lock, [&] { return s->pathKnown; });
    if (s->indexPath.isEmpty()
        || QDir::cleanPath(QFileInfo(s->indexPath).absoluteFilePath()) != QDir::cleanPath(QFileInfo(indexPath).absoluteFilePath()))
        return std::nullopt;
    // The path is this index's: the read is used now or never.
    {
        std::lock_guard global(s_mutex);
        if (s_state == s)
            s_state.reset();
    }
    s->changed.wait(lock, [&] { return s->scanned; });
    std::shared_ptr<TIndexImageParse> parse = std::move(s->parse);
    std::unique_ptr<QFile> mapped = std::move(s->mapped);
    const struct stat before = s->before;
    lock.unlock();
    if (!parse)
        return std::nullopt;
    // The runs left are made as a load makes them: here, with helpers.
    parse->makeAll();
    // Looked at after the entries are made: a write meanwhile changed the file's times.
    struct stat now {};
    if (::fstat(fd, &now) != 0 || !sameFile(before, now)) {
        std::thread([parse = std::move(parse), mapped = std::move(mapped)]() mutable {
            parse.reset();
            mapped.reset();
        }).detach();
        return std::nullopt;
    }
    return Taken{std::move(mapped), std::move(parse)};
}

void drop()
{
    std::shared_ptr<State> s;
    {
        std::lock_guard lock(s_mutex);
        s.swap(s_state);
    }
    if (!s)
        return;
    // Freeing a large index's entries takes a while: not on the caller's thread.
    std::thread([s] {
        std::unique_lock lock(s->mutex);
        s->changed.wait(lock, [&] { return s->ended; });
        s->parse.reset();
        s->mapped.reset();
    }).detach();
}

} // namespace StartIndexRead
