/*
 * Parses the binary index and the message block chains of a .dbx file into plain structs.
 * ReadIndex and ReadMessage both load the file through Mapped, wrap its bytes in Bytes, and reach
 * data by following file offsets. ReadIndex walks a tree of nodes, decodes the object behind an
 * entry with readObject, and passes it to readFolder or readMessage. The address stored in a
 * MessageInfo is the starting block that ReadMessage expects. Nodes, objects and blocks each begin
 * with their own offset, and a mismatch makes the reader skip that branch or end the chain.
 */
#include "store/DbxReader.h"

#include "core/SystemTools.h"
#include "platform/CodePage.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <vector>

namespace Dbx {
namespace {

constexpr qint64 kRootOffsetAt = 0x30;
constexpr qint64 kItemCountAt = 0xC4;
// Entry k of a node lies at node + 24 + 12 * k, so the third entry (k = 2) starts 48 bytes after
// the node.
constexpr qint64 kNodeHead = 24;
constexpr qint64 kEntrySize = 12;
constexpr qint64 kBlockHead = 16;
constexpr qint64 kBlockData = 512;

// Bounds-checked reads of the mapped file.
class Bytes
{
public:
    Bytes(const uchar *data, qint64 size) : m_data(data), m_size(size) {}
    qint64 size() const { return m_size; }
    // Compares count with the room left instead of computing at + count, which could overflow for
    // large values. A count of 0 is accepted even at the very end of the file.
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at <= m_size && count <= m_size - at; }
    bool u32(qint64 at, quint32 &value) const
    {
        if (!has(at, 4))
            return false;
        // Assembled byte by byte, low byte first, so neither the host's byte order nor the
        // alignment of the offset matters.
        value = quint32(m_data[at]) | quint32(m_data[at + 1]) << 8 | quint32(m_data[at + 2]) << 16
                | quint32(m_data[at + 3]) << 24;
        return true;
    }
    bool u64(qint64 at, quint64 &value) const
    {
        quint32 lo = 0, hi = 0;
        if (!u32(at, lo) || !u32(at + 4, hi))
            return false;
        value = quint64(hi) << 32 | lo;
        return true;
    }
    const uchar *at(qint64 pos) const { return m_data + pos; }

private:
    // Not owned: the Mapped that supplied the pointer must outlive this object. It is null for an
    // empty file, where has() refuses any read of one byte or more.
    const uchar *m_data;
    qint64 m_size;
};

// A data object whose own-offset check passed and whose fields and data area lie inside the file.
struct Object
{
    qint64 dataStart = 0; // the data area
    qint64 dataSize = 0;
    QList<QPair<int, quint32>> fields; // id, 24-bit value
};

// Checks the object's header at pos and splits its body into a field table of four-byte words and
// the data area behind it. With a body length of 100 and 5 fields, the table takes 20 bytes,
// dataStart is pos + 32 and dataSize is 80. On false, object may still hold the previous object's
// contents, so callers must not use it.
bool readObject(const Bytes &file, qint64 pos, Object &object)
{
    quint32 own = 0, bodyLength = 0;
    if (pos <= 0 || !file.u32(pos, own) || own != quint32(pos) || !file.u32(pos + 4, bodyLength)
        || !file.has(pos + 12, bodyLength))
        return false;
    const int count = file.has(pos + 10, 1) ? *file.at(pos + 10) : 0;
    if (qint64(count) * 4 > qint64(bodyLength))
        return false;
    // ReadIndex reuses one Object for the whole walk, so fields of the previous object would
    // otherwise remain.
    object.fields.clear();
    for (int i = 0; i < count; ++i) {
        quint32 word = 0;
        // The result needs no check: the table fits in the body, and the body was shown to lie
        // inside the file.
        file.u32(pos + 12 + 4 * i, word);
        // The low byte is the id and the upper three bytes the value, so 0x00012C80 gives id 0x80
        // and value 300. Depending on the id, the value is the number itself or an offset into the
        // data area.
        object.fields.append({int(word & 0xFF), word >> 8});
    }
    object.dataStart = pos + 12 + 4 * qint64(count);
    object.dataSize = qint64(bodyLength) - 4 * qint64(count);
    return true;
}

// The NUL-terminated text at an offset of the data area; without its NUL it ends with the area.
QString text(const Bytes &file, const Object &o, quint32 offset)
{
    // Leaves at least one byte of room for the search below; an offset at or past the end gives an
    // empty string.
    if (qint64(offset) >= o.dataSize)
        return {};
    const char *start = reinterpret_cast<const char *>(file.at(o.dataStart + offset));
    const qint64 room = o.dataSize - offset;
    const void *nul = memchr(start, 0, size_t(room));
    const qint64 length = nul ? static_cast<const char *>(nul) - start : room;
    return Platform::fromAnsi(start, length);
}

// Reads a full 32-bit number from the data area, for values that do not fit in a field's 24 bits.
// The check against dataSize keeps the read from running into whatever follows the object.
bool value32(const Bytes &file, const Object &o, quint32 offset, quint32 &value)
{
    return qint64(offset) + 4 <= o.dataSize && file.u32(o.dataStart + offset, value);
}

qint64 value64(const Bytes &file, const Object &o, quint32 offset)
{
    quint64 v = 0;
    // A value that does not fit yields 0, which FileTimeToLocalDateTime turns into an invalid
    // date.
    if (qint64(offset) + 8 > o.dataSize || !file.u64(o.dataStart + offset, v))
        return 0;
    return qint64(v);
}

// Appends an entry only if the object has field 0x03 or 0x06; other objects are passed over. The
// fields are scanned once for this test before any text is decoded.
void readFolder(const Bytes &file, const Object &o, QList<FolderInfo> &list)
{
    bool isFolder = false;
    for (const auto &[id, value] : o.fields)
        if (id == 0x03 || id == 0x06)
            isFolder = true;
    if (!isFolder)
        return;
    FolderInfo info;
    for (const auto &[id, value] : o.fields) {
        switch (id) {
        case 0x02: info.name = WithoutControlChars(text(file, o, value)); break;
        case 0x03: info.fileName = SafeDbxFileName(text(file, o, value)); break;
        case 0x80: info.id = value; break;
        case 0x81: info.parentId = value; break;
        default: break;
        }
    }
    list.append(info);
}

// Appends one entry per object, even if no field is recognised; absent fields keep their defaults.
// When two fields set the same member, such as 0x01 and 0x81 for the flags, the later one in the
// table wins.
void readMessage(const Bytes &file, const Object &o, qint64 pos, QList<MessageInfo> &list)
{
    MessageInfo m;
    m.objectOffset = quint32(pos);
    for (const auto &[id, value] : o.fields) {
        switch (id) {
        case 0x80: m.index = value; break;
        case 0x01:
            if (qint64(value) + 3 <= o.dataSize) {
                const uchar *b = file.at(o.dataStart + value);
                // Three bytes, low byte first: 01 02 00 gives 1 + 512 = 513.
                m.flags = b[0] + 256u * b[1] + 65536u * b[2];
            }
            break;
        case 0x81: m.flags = value; break;
        case 0x1B: m.text1B = text(file, o, value); break;
        case 0x1A: m.text1A = text(file, o, value); break;
        case 0x07: m.messageId = text(file, o, value); break;
        case 0x02: m.date = value64(file, o, value); break;
        case 0x12: m.received = value64(file, o, value); break;
        case 0x08: m.subject = text(file, o, value); break;
        case 0x0D: m.senderName = text(file, o, value); break;
        case 0x09: m.text09 = text(file, o, value); break;
        case 0x13: m.recipient = text(file, o, value); break;
        case 0x0E: m.text0E = text(file, o, value); break;
        case 0x0A: m.text0A = text(file, o, value); break;
        case 0x0B: m.text0B = text(file, o, value); break;
        case 0x91: m.size = value; break;
        case 0x04: {
            quint32 address = 0;
            if (value32(file, o, value, address))
                m.address = address;
            break;
        }
        case 0x84: m.address = value; break;
        default: break;
        }
    }
    list.append(m);
}

// The file's bytes: small files are read into memory (where AddressSanitizer watches every read),
// large ones are mapped.
struct Mapped
{
    static constexpr qint64 kReadWhole = 64 * 1024 * 1024;
    QFile file;
    std::vector<uchar> buffer;
    // Points into buffer or into the mapping held by file, so it is valid only while this struct
    // lives.
    const uchar *data = nullptr;
    qint64 size = 0;
    bool open(const QString &path, QString *error)
    {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = file.errorString();
            return false;
        }
        size = file.size();
        // An empty file opens successfully with data left null; the callers' first header read
        // then fails and they return an empty result.
        if (size == 0)
            return true;
        if (size <= kReadWhole) {
            buffer.resize(size_t(size));
            // A short read counts as failure, since the offsets are later checked against the full
            // size.
            if (file.read(reinterpret_cast<char *>(buffer.data()), size) != size) {
                if (error)
                    *error = file.errorString();
                return false;
            }
            data = buffer.data();
            return true;
        }
        data = file.map(0, size);
        if (!data && error)
            *error = file.errorString();
        return data != nullptr;
    }
};

} // namespace

QString SafeDbxFileName(const QString &name)
{
    // Both separators count, whatever the platform. Without either, cut is -1 and the whole name
    // is kept; "a/b\c.dbx" becomes "c.dbx".
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString base = name.mid(cut + 1);
    // The colon test catches drive-relative names such as "C:x.dbx", which contain no separator to
    // cut at.
    if (base.contains(u':') || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    return base;
}

bool ReadIndex(const QString &path, bool folders, QList<FolderInfo> *folderList, QList<MessageInfo> *messageList,
               QString *error, const Limits &limits)
{
    // Without a list for the requested kind there is nothing to fill, so the call succeeds without
    // opening the file.
    if ((folders && !folderList) || (!folders && !messageList))
        return true;
    Mapped mapped;
    if (!mapped.open(path, error))
        return false;
    const Bytes file(mapped.data, mapped.size);
    quint32 itemCount = 0, root = 0;
    // A file too short for these header fields, or one with an item count of 0 or less, is
    // reported as success with nothing appended. The count only gates the walk and does not limit
    // it.
    if (!file.u32(kItemCountAt, itemCount) || qint32(itemCount) <= 0 || !file.u32(kRootOffsetAt, root))
        return true;

    // The walk of the index tree, iterative: a node's links (+12, then +8) first, then its entries,
    // each entry's object and then its child node.
    struct Frame
    {
        qint64 node;
        quint32 entries;
        int step; // 0 link +12, 1 link +8, then 2 + entry index
    };
    QSet<qint64> visited;
    std::vector<Frame> stack;
    int entriesRead = 0;
    // Pushes a node if its offset is positive, unvisited, within the node limit and confirmed by
    // the node's own-offset word. Nodes stay in visited after being popped, so a cycle or a shared
    // child is walked once. The count sits above the low byte: 0x00000300 means 3 entries. If
    // fewer than 24 bytes remain, the room calculation truncates to 0 entries.
    const auto enter = [&](qint64 node) {
        quint32 own = 0, word = 0;
        if (node <= 0 || visited.contains(node) || visited.size() >= limits.maxNodes || !file.u32(node, own)
            || own != quint32(node) || !file.u32(node + 16, word))
            return;
        visited.insert(node);
        // The entry count is bounded by the room the node has in the file.
        const quint32 entries = std::min<qint64>(word >> 8, (file.size() - node - kNodeHead) / kEntrySize);
        stack.push_back({node, entries, 0});
    };
    enter(qint64(qint32(root)));
    Object object;
    // Reaching maxEntries ends the walk with true, leaving the entries gathered so far in the
    // list.
    while (!stack.empty() && entriesRead < limits.maxEntries) {
        Frame &frame = stack.back();
        const qint64 node = frame.node;
        // The step is advanced before enter() can push, so the frame resumes at its next step once
        // the pushed subtree is finished.
        const int step = frame.step++;
        quint32 link = 0;
        if (step == 0 || step == 1) {
            if (file.u32(node + (step == 0 ? 12 : 8), link))
                enter(qint64(qint32(link)));
            // If enter() pushed the linked node, it is now on top and is walked completely before
            // this node continues.
            continue;
        }
        const qint64 entry = step - 2;
        if (entry >= qint64(frame.entries)) {
            stack.pop_back();
            continue;
        }
        const qint64 at = node + kNodeHead + entry * kEntrySize;
        quint32 objectOffset = 0, child = 0;
        // Both reads are inside the file because enter() limited the entry count to the room
        // available.
        file.u32(at, objectOffset);
        file.u32(at + 4, child);
        // Counted even when the object proves unreadable, so damaged entries also use up the
        // limit.
        ++entriesRead;
        // Going through qint32 makes offsets of 2 GiB and above negative, and they are then
        // skipped.
        const qint64 pos = qint64(qint32(objectOffset));
        if (pos > 0 && readObject(file, pos, object)) {
            if (folders)
                readFolder(file, object, *folderList);
            else
                readMessage(file, object, pos, *messageList);
        }
        enter(qint64(qint32(child))); // may reallocate the stack: frame is not used after this
    }
    return true;
}

// Follows the chain of blocks from address and joins their contents. Cancellation, a repeated
// block or a damaged header ends the loop, and the text collected up to then is returned. The
// error text is set only when opening or reading the file fails, so an empty result alone does not
// signal an error.
QByteArray ReadMessage(const QString &path, qint64 address, const std::atomic<bool> *cancel,
                       const BlockProgress &progress, QString *error)
{
    QByteArray result;
    if (address <= 0)
        return result;
    Mapped mapped;
    if (!mapped.open(path, error))
        return result;
    const Bytes file(mapped.data, mapped.size);
    quint32 itemCount = 0;
    if (!file.u32(kItemCountAt, itemCount) || qint32(itemCount) <= 0)
        return result;
    QSet<qint64> visited;
    qint64 block = address;
    while (block > 0 && !(cancel && cancel->load()) && !visited.contains(block)) {
        visited.insert(block);
        quint32 own = 0, length = 0, next = 0;
        if (!file.u32(block, own) || own != quint32(block) || !file.u32(block + 8, length) || !file.u32(block + 12, next))
            break;
        // A block contributes at most 512 bytes: a stored length of 600 is cut to 512, while 100
        // is taken as it is.
        const qint64 take = std::min<qint64>(length, kBlockData);
        if (!file.has(block + kBlockHead, take))
            break;
        // The bytes are copied, so the result remains valid after mapped is destroyed on return.
        result.append(reinterpret_cast<const char *>(file.at(block + kBlockHead)), take);
        if (progress)
            progress(next, file.size());
        // A next offset of 0 ends the chain through the loop condition.
        block = qint64(next);
    }
    return result;
}

QDateTime FileTimeToLocalDateTime(qint64 fileTime)
{
    // 100 ns steps since 1 Jan 1601 UTC.
    constexpr qint64 kTo1970 = 116444736000000000LL;
    if (fileTime <= 0)
        return {};
    // Dividing by 10000 turns 100 ns steps into milliseconds: 116444736010000000 is 10000000 steps
    // past 1970, hence 1000 ms. Times before 1970 give a negative number, which Qt accepts.
    const qint64 ms = (fileTime - kTo1970) / 10000;
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return utc.isValid() ? utc.toLocalTime() : QDateTime();
}

} // namespace Dbx
