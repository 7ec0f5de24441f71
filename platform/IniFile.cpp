/*
 * Parses an ini file into an ordered list of sections and lines, answers lookups from that list
 * and writes the whole list back when something changed. Reads go through rawValue() and then a
 * parser, so a missing key or unparsable text ends in the caller's default. Typed writes are
 * turned into text and end in writeString(), which marks the object dirty. Public calls take
 * m_mutex, while load() and the find helpers take no lock and rely on their caller. Comments,
 * blank lines and the encoding survive a rewrite, because load() records them.
 */
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/SaveFile.h"
#include "platform/SmallFile.h"
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>

namespace Platform {

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The profile API strips one pair of matching quotes around a value.
QString unquote(const QString &v)
{
    // A lone quote has size 1 and stays as it is. Only the outer pair goes: '"a"' in single quotes
    // yields "a" with its double quotes.
    if (v.size() >= 2) {
        const QChar f = v.front();
        if ((f == u'"' || f == u'\'') && v.back() == f)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    load();
}

// A maxBytes of 0 or less means no bound, as with the other constructor.
IniFile::IniFile(const QString &fileName, qint64 maxBytes) : m_fileName(fileName), m_maxBytes(maxBytes)
{
    load();
}

IniFile::~IniFile()
{
    // An exception leaving a destructor would end the program, so one thrown during this last save
    // is dropped.
    try {
        updateFile();
    } catch (...) {
    }
}

// Takes no lock: the constructors run before anyone else has the object, and reload() already
// holds m_mutex, which is not recursive. A file that can't be read leaves an empty, clean object
// in the 8-bit encoding.
void IniFile::load()
{
    m_sections.clear();
    // The nameless section at index 0 must always exist: lines before the first header go into it
    // through back(), and the section loops start at 1 to pass over it.
    m_sections.push_back(Section{});
    m_encoding = Encoding::Ansi;
    m_dirty = false;

    QByteArray bytes;
    if (m_maxBytes > 0) {
        if (!readSmallFile(m_fileName, m_maxBytes, bytes))
            return;
    } else {
        QFile f(m_fileName);
        if (!f.open(QIODevice::ReadOnly))
            return;
        bytes = f.readAll();
    }
    QString text;
    // The byte order mark picks the encoding, is cut off before decoding, and is remembered so
    // that updateFile() writes the same form again.
    if (bytes.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16Bom;
        text = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        text = fromAnsi(bytes);
    }

    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Text ending in a line break splits into one empty piece too many; keeping it would add a
        // blank line with every save.
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the final line break
        const QString t = line.trimmed();
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            if (close > 0) {
                // "[ Main ] x" opens section "Main"; text after the bracket is not kept. A line
                // with no closing bracket falls through and is treated as an ordinary line.
                m_sections.push_back(Section{t.mid(1, close - 1).trimmed(), {}});
                continue;
            }
        }
        const qsizetype eq = line.indexOf(u'=');
        // A pair needs at least one character before the first '=', so "a=b=c" is key "a" with
        // value "b=c", while "=x" and ";a=1" are kept as raw lines.
        if (eq > 0 && !t.startsWith(u';')) {
            m_sections.back().entries.push_back(Entry{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), true});
        } else {
            m_sections.back().entries.push_back(Entry{QString(), line, false});
        }
    }
}

void IniFile::reload()
{
    QMutexLocker lock(&m_mutex);
    load();
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    // With duplicate section names the first one in the file wins, and the later ones are never
    // searched for keys.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (sameName(m_sections[i].name, name))
            return &m_sections[i];
    return nullptr;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    // as_const selects the const overload; without it this function would call itself. Casting
    // const away is fine because this object is not const here.
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

// The pointer leads into the section's vector and holds only until the next change, so callers
// keep m_mutex locked while they use it.
const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const QString k = key.trimmed();
    for (const Entry &e : s->entries)
        if (e.isPair && sameName(e.key, k))
            return &e;
    return nullptr;
}

QString IniFile::rawValue(const QString &section, const QString &key, bool *found) const
{
    QMutexLocker lock(&m_mutex);
    const Entry *e = findEntry(section, key);
    *found = e != nullptr;
    // The value is copied out while the lock is still held. Quotes are stripped here and not in
    // load(), so a rewrite keeps them in the file.
    return e ? unquote(e->value) : QString();
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    bool found = false;
    const QString v = rawValue(section, key, &found);
    return found ? v : def;
}

// Accepts decimal, "$" hex and "0x" hex, each after an optional sign: "-$1F" gives -31. On failure
// *value is left untouched.
bool IniFile::parseInteger(const QString &text, qint64 *value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool neg = false;
    if (t.front() == u'-' || t.front() == u'+') {
        neg = t.front() == u'-';
        t.remove(0, 1);
    }
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok)
        return false;
    *value = neg ? -v : v;
    return true;
}

bool IniFile::parseFloat(const QString &text, double *value)
{
    QString t = text.trimmed();
    // "1,5" becomes 1.5, but "1.234,5" turns into "1.234.5" and fails, so thousands separators are
    // not accepted.
    t.replace(u',', u'.'); // files written on a German system use the comma
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const qint64 v = readInt64(section, key, def);
    // A number outside the int range counts as unreadable: "3000000000" returns def instead of a
    // wrapped value.
    return (v < INT_MIN || v > INT_MAX) ? def : int(v);
}

qint64 IniFile::readInt64(const QString &section, const QString &key, qint64 def) const
{
    bool found = false;
    const QString s = rawValue(section, key, &found);
    qint64 v = 0;
    return (found && parseInteger(s, &v)) ? v : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Any non-zero integer is true; a word such as "true" is no integer and gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    bool found = false;
    const QString s = rawValue(section, key, &found);
    double v = 0;
    return (found && parseFloat(s, &v)) ? v : def;
}

QDate IniFile::readDate(const QString &section, const QString &key, const QDate &def) const
{
    bool found = false;
    const QString s = rawValue(section, key, &found).trimmed();
    if (!found)
        return def;
    // The dotted form is tried first, then ISO, so both "24.12.2023" and "2023-12-24" are read.
    QDate d = QDate::fromString(s, kDateFormat);
    if (!d.isValid())
        d = QDate::fromString(s, Qt::ISODate);
    return d.isValid() ? d : def;
}

QDateTime IniFile::readDateTime(const QString &section, const QString &key, const QDateTime &def) const
{
    bool found = false;
    const QString s = rawValue(section, key, &found).trimmed();
    if (!found)
        return def;
    // The forms run from most to least exact, each tried only when the one before failed. A bare
    // "24.12.2023" ends as the start of that day.
    QDateTime d = QDateTime::fromString(s, kDateTimeFormat);
    if (!d.isValid())
        d = QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy hh:mm"));
    if (!d.isValid())
        d = QDateTime::fromString(s, Qt::ISODate);
    if (!d.isValid()) {
        const QDate date = QDate::fromString(s, kDateFormat);
        if (date.isValid())
            d = date.startOfDay();
    }
    return d.isValid() ? d : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QMutexLocker lock(&m_mutex);
    const QString k = key.trimmed();
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back(Section{section.trimmed(), {}});
        // Taken after push_back(), which may move the vector's elements.
        s = &m_sections.back();
    }
    for (Entry &e : s->entries) {
        if (e.isPair && sameName(e.key, k)) {
            // Writing the value already stored does not set m_dirty, so it causes no save.
            if (e.value != value) {
                e.value = value;
                m_dirty = true;
            }
            return;
        }
    }
    // New keys go after the last key, before trailing blank lines.
    auto pos = s->entries.end();
    // With "x=1" followed by a blank line, a new "y" lands directly below "x=1" and the blank line
    // still separates the sections. A comment is not blank and stops the walk.
    while (pos != s->entries.begin() && !(pos - 1)->isPair && (pos - 1)->value.trimmed().isEmpty())
        --pos;
    s->entries.insert(pos, Entry{k, value, true});
    m_dirty = true;
}

void IniFile::writeInteger(const QString &section, const QString &key, qint64 value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // Fifteen significant digits keep 0.1 as "0.1"; 17 would write 0.10000000000000001. The
    // decimal sign is a point in every locale.
    writeString(section, key, QString::number(value, 'g', 15));
}

void IniFile::writeDate(const QString &section, const QString &key, const QDate &value)
{
    writeString(section, key, value.toString(kDateFormat));
}

void IniFile::writeDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    writeString(section, key, value.toString(kDateTimeFormat));
}

bool IniFile::sectionExists(const QString &section) const
{
    QMutexLocker lock(&m_mutex);
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return findEntry(section, key) != nullptr;
}

QStringList IniFile::readSections() const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    for (size_t i = 1; i < m_sections.size(); ++i)
        out << m_sections[i].name;
    return out;
}

QStringList IniFile::readSection(const QString &section) const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (e.isPair)
                out << e.key;
    return out;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (e.isPair)
                out << e.key + u'=' + e.value;
    // Values come as stored, with any surrounding quotes, unlike those from readString().
    return out;
}

void IniFile::eraseSection(const QString &section)
{
    QMutexLocker lock(&m_mutex);
    for (size_t i = 1; i < m_sections.size(); ++i) {
        if (sameName(m_sections[i].name, section)) {
            // Only the first match goes, and its comments go with it. The return must follow,
            // since the erase shifts the later indexes.
            m_sections.erase(m_sections.begin() + i);
            m_dirty = true;
            return;
        }
    }
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    QMutexLocker lock(&m_mutex);
    Section *s = findSection(section);
    if (!s)
        return;
    const QString k = key.trimmed();
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (it->isPair && sameName(it->key, k)) {
            // Erasing invalidates the iterator, so the loop ends here. A section left without keys
            // stays and its header is still written.
            s->entries.erase(it);
            m_dirty = true;
            return;
        }
    }
}

namespace {
// Guards the process-wide reporter, which m_mutex can't do because each object has its own.
QMutex s_iniSaveReporterMutex;
IniFile::SaveFailureReporter s_iniSaveReporter;
} // namespace

void IniFile::setSaveFailureReporter(SaveFailureReporter reporter)
{
    QMutexLocker lock(&s_iniSaveReporterMutex);
    s_iniSaveReporter = std::move(reporter);
}

bool IniFile::updateFile()
{
    QMutexLocker lock(&m_mutex);
    if (!m_dirty)
        return true;
    QString text;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections[i];
        // Section 0 has no header line. Each line is rebuilt with CRLF, and pairs lose the blanks
        // around '='.
        if (i > 0)
            text += u'[' + s.name + QLatin1String("]\r\n");
        for (const Entry &e : s.entries)
            text += (e.isPair ? e.key + u'=' + e.value : e.value) + QLatin1String("\r\n");
    }
    QByteArray bytes;
    switch (m_encoding) {
    case Encoding::Ansi:
        bytes = toAnsi(text);
        break;
    case Encoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + text.toUtf8();
        break;
    case Encoding::Utf16Bom:
        bytes = QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE)(text);
        break;
    }
    makePrivateFolder(QFileInfo(m_fileName).absolutePath());
    QString error;
    if (!saveFileAtomically(m_fileName, bytes, {}, &error)) {
        SaveFailureReporter report;
        {
            // The reporter is copied under its lock and called after release, so it may itself
            // install another one. m_mutex is still held during the call, so the reporter must not
            // use this IniFile's locking methods.
            QMutexLocker reporterLock(&s_iniSaveReporterMutex);
            report = s_iniSaveReporter;
        }
        if (report)
            report(m_fileName, error);
        return false;
    }
    // Cleared only after a successful save; a failed one leaves the flag set, and the next call or
    // the destructor tries again.
    m_dirty = false;
    return true;
}

} // namespace Platform
