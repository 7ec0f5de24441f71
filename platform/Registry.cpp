/*
 * Keeps a tree of keys as a flat list of full paths, where a parent can exist merely because a
 * longer path runs through it. A public call builds its full path with resolve() or section(), and
 * under g_storeMutex has load() parse the file into a Store and works on that copy; a change lasts
 * once save() has rewritten the whole file. load() and save() do not lock, and the mutex is not
 * recursive, so a method holding it must not call another that takes it. The object itself
 * remembers just the root, the open path and its state.
 */
#include "platform/Registry.h"

#include "platform/Folders.h"
#include "platform/SaveFile.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <vector>

namespace Platform {

namespace {

// One lock for the file: two objects (or threads) never interleave a read-modify-write.
QMutex g_storeMutex;

struct Value {
    QString name;
    QString data;
};
// A key without values is still written, as an empty section; that is how createKey() makes a key
// last.
struct Key {
    QString path; // full path with root, as first written
    std::vector<Value> values;
};
using Store = std::vector<Key>;

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Escapes what would change the file's structure: line breaks, "=", brackets, "%", the comment mark
// and blanks at either end (which a reader would trim).
QString escape(const QString &text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool edge = (i == 0 || i == text.size() - 1);
        // "%" is escaped as well, or text that already looks like an escape would change on
        // reading. The name "a=b" becomes "a%003db", four hex digits for one UTF-16 unit, and " x"
        // becomes "%0020x".
        const bool special = c == u'%' || c == u'\r' || c == u'\n' || c.unicode() == 0
                             || (isName && (c == u'=' || c == u'[' || c == u']' || c == u';' || c == u'@'))
                             || (edge && c.isSpace());
        if (special)
            out += u'%' + QString::number(c.unicode(), 16).rightJustified(4, u'0');
        else
            out += c;
    }
    return out;
}

// A "%" without four hex digits behind it stays as it is. For "%003d" the skip of 4 and the loop's
// own step together land just behind the escape.
QString unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 4 < text.size()) {
            bool ok = false;
            const uint code = text.mid(i + 1, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 4;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The bare "@" is free for the default value because escape() turns a value really named "@" into
// "%0040".
QString valueKey(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("@") : escape(name, true);
}

// Lines that are neither a section nor an entry below one are passed over. The Store has no place
// for comment lines, so the next save() drops them.
Store load()
{
    Store store;
    QFile f(Registry::storeFile());
    if (!f.open(QIODevice::ReadOnly))
        return store;
    const QString text = QString::fromUtf8(f.readAll());
    Key *current = nullptr;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u';'))
            continue;
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            store.push_back(Key{unescape(t.mid(1, t.size() - 2)), {}});
            // Taken anew for each section, because push_back may move the keys and leave the old
            // pointer dangling.
            current = &store.back();
            continue;
        }
        // The first "=" ends the name, as one inside a name is escaped; the data may hold more of
        // them unescaped.
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0)
            continue;
        const QString rawName = line.left(eq).trimmed();
        const QString name = rawName == QLatin1String("@") ? QString() : unescape(rawName);
        current->values.push_back(Value{name, unescape(line.mid(eq + 1))});
    }
    return store;
}

bool save(const Store &store)
{
    QString text;
    for (const Key &k : store) {
        text += u'[' + escape(k.path, true) + QLatin1String("]\n");
        for (const Value &v : k.values)
            text += valueKey(v.name) + u'=' + escape(v.data, false) + u'\n';
        text += u'\n';
    }
    const QString file = Registry::storeFile();
    // The folder has to be there first, because the temporary file is written beside the target.
    makePrivateFolder(QFileInfo(file).absolutePath());
    return saveFileAtomically(file, text.toUtf8());
}

Key *findKey(Store &store, const QString &path)
{
    for (Key &k : store)
        if (same(k.path, path))
            return &k;
    return nullptr;
}

// With "HKEY_USERS\A\B" stored, "HKEY_USERS\A" exists too, though it has no section of its own.
// The backslash in the prefix keeps "HKEY_USERS\AB" from counting as a child of "HKEY_USERS\A".
bool hasKey(const Store &store, const QString &path)
{
    const QString prefix = path + u'\\';
    for (const Key &k : store)
        if (same(k.path, path) || k.path.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// Brings a key to one spelling, so that paths can be compared as text: "/A//B/" becomes "A\B".
QString cleanKey(QString key)
{
    key.replace(u'/', u'\\');
    QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

} // namespace

Registry::Registry(RegistryRoot root) : m_root(root) {}

QString Registry::storeFile()
{
    return commonDataFolder() + QStringLiteral("/registry.ini");
}

QString Registry::rootName(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case RegistryRoot::CurrentUser:
        return QStringLiteral("HKEY_CURRENT_USER");
    case RegistryRoot::LocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RegistryRoot::Users:
        return QStringLiteral("HKEY_USERS");
    }
    return QString();
}

// The open path is relative to the root, so it would mean a different key under the new one.
void Registry::setRoot(RegistryRoot root)
{
    closeKey();
    m_root = root;
}

// With "A\B" open under CurrentUser, "C" gives "HKEY_CURRENT_USER\A\B\C" and "\C" gives
// "HKEY_CURRENT_USER\C". An empty key gives the open key itself, or the bare root when none is
// open.
QString Registry::resolve(const QString &key) const
{
    const bool absolute = key.startsWith(u'\\') || key.startsWith(u'/') || !m_open;
    const QString rel = cleanKey(key);
    QString path = absolute ? rel : (m_current.isEmpty() ? rel : (rel.isEmpty() ? m_current : m_current + u'\\' + rel));
    return path.isEmpty() ? rootName(m_root) : rootName(m_root) + u'\\' + path;
}

QString Registry::section() const
{
    return m_current.isEmpty() ? rootName(m_root) : rootName(m_root) + u'\\' + m_current;
}

bool Registry::openKey(const QString &key, bool canCreate)
{
    const QString full = resolve(key);
    QMutexLocker lock(&g_storeMutex);
    Store store = load();
    if (!hasKey(store, full)) {
        if (!canCreate)
            return false;
        store.push_back(Key{full, {}});
        if (!save(store))
            return false;
    }
    // Set after the look-up and any save have succeeded, so a failed open leaves the previous key
    // open. The 1 skips the backslash; for a bare root nothing is left and m_current is empty.
    m_current = full.mid(rootName(m_root).size() + 1);
    m_open = true;
    m_readOnly = false;
    return true;
}

bool Registry::openKeyReadOnly(const QString &key)
{
    if (!openKey(key, false))
        return false;
    m_readOnly = true;
    return true;
}

void Registry::closeKey()
{
    m_current.clear();
    m_open = false;
    m_readOnly = false;
}

bool Registry::keyExists(const QString &key) const
{
    QMutexLocker lock(&g_storeMutex);
    return hasKey(load(), resolve(key));
}

bool Registry::createKey(const QString &key)
{
    if (m_readOnly)
        return false;
    const QString full = resolve(key);
    QMutexLocker lock(&g_storeMutex);
    Store store = load();
    if (hasKey(store, full))
        return true;
    store.push_back(Key{full, {}});
    return save(store);
}

bool Registry::deleteKey(const QString &key)
{
    if (m_readOnly)
        return false;
    const QString full = resolve(key);
    if (!full.contains(u'\\'))
        return false; // never a whole root
    QMutexLocker lock(&g_storeMutex);
    Store store = load();
    const QString prefix = full + u'\\';
    // The sizes are compared so that nothing is written when no key matched.
    const auto before = store.size();
    std::erase_if(store, [&](const Key &k) { return same(k.path, full) || k.path.startsWith(prefix, Qt::CaseInsensitive); });
    if (store.size() == before)
        return false;
    return save(store);
}

QStringList Registry::keyNames() const
{
    QMutexLocker lock(&g_storeMutex);
    const QString prefix = section() + u'\\';
    QStringList out;
    for (const Key &k : load()) {
        if (!k.path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Takes the first part below the open key: with "A" open, "A\B\C" and "A\b\D" together
        // give one entry, "B", in the spelling met first.
        const QString child = k.path.mid(prefix.size()).section(u'\\', 0, 0);
        if (!child.isEmpty() && !out.contains(child, Qt::CaseInsensitive))
            out << child;
    }
    return out;
}

// When no key is open, section() is the bare root, so this reads the root's own values;
// writeString() and deleteValue() refuse in that state.
std::optional<QString> Registry::value(const QString &name) const
{
    QMutexLocker lock(&g_storeMutex);
    Store store = load();
    if (const Key *k = findKey(store, section()))
        for (const Value &v : k->values)
            if (same(v.name, name))
                return v.data;
    return std::nullopt;
}

bool Registry::valueExists(const QString &name) const
{
    return value(name).has_value();
}

QString Registry::readString(const QString &name) const
{
    return value(name).value_or(QString());
}

// Decimal digits only, blanks around them allowed: " 12 " gives 12, while "0x10", empty text or a
// number beyond 64 bits gives def.
qint64 Registry::readInteger(const QString &name, qint64 def) const
{
    const auto v = value(name);
    if (!v)
        return def;
    bool ok = false;
    const qint64 n = v->trimmed().toLongLong(&ok);
    return ok ? n : def;
}

bool Registry::writeString(const QString &name, const QString &data)
{
    if (!m_open || m_readOnly)
        return false;
    QMutexLocker lock(&g_storeMutex);
    Store store = load();
    const QString path = section();
    Key *k = findKey(store, path);
    // The open key may exist only through its subkeys; its first value gives it a section of its
    // own.
    if (!k) {
        store.push_back(Key{path, {}});
        k = &store.back();
    }
    bool found = false;
    for (Value &v : k->values) {
        if (same(v.name, name)) {
            // Only the data change; the name keeps the spelling it was first written with.
            v.data = data;
            found = true;
            break;
        }
    }
    if (!found)
        k->values.push_back(Value{name, data});
    return save(store);
}

bool Registry::writeInteger(const QString &name, qint64 data)
{
    return writeString(name, QString::number(data));
}

bool Registry::deleteValue(const QString &name)
{
    if (!m_open || m_readOnly)
        return false;
    QMutexLocker lock(&g_storeMutex);
    Store store = load();
    Key *k = findKey(store, section());
    if (!k)
        return false;
    const auto before = k->values.size();
    std::erase_if(k->values, [&](const Value &v) { return same(v.name, name); });
    if (k->values.size() == before)
        return false;
    return save(store);
}

QStringList Registry::valueNames() const
{
    QMutexLocker lock(&g_storeMutex);
    Store store = load();
    QStringList out;
    if (const Key *k = findKey(store, section()))
        for (const Value &v : k->values)
            out << v.name;
    return out;
}

} // namespace Platform
