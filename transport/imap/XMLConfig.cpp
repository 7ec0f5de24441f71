/*
 * Keeps settings in a pugixml tree held in memory and turns each name and value into something XML
 * can carry. Names go through the mapping functions, values through storedValue on the way in and
 * readValue on the way out. The integer, bool and float accessors are thin layers over ReadString
 * and WriteString, so both the locking and the choice between attribute and element text sit in
 * those two. Writes change just the tree and set m_modified; Flush, also called by the destructor,
 * brings the tree to disk.
 */
#include "XMLConfig.h"

#include "core/Protocol.h"
#include "core/ServiceHook.h"
#include "platform/SaveFile.h"

#include <QFile>

#include <pugixml.hpp>

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace {

constexpr char kRoot[] = "Configuration";

// The ranges leave gaps on purpose: 0xD7 (multiplication sign) and 0xF7 (division sign) lie
// between accepted letters but are not allowed in an XML name.
bool isNameStart(char32_t c)
{
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, '-' and '.' are accepted here but not by isNameStart, so "a1" is a valid name and "1a"
// is not.
bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

std::string utf8(const QString &s)
{
    return s.toStdString();
}

QString fromUtf8(const char *s)
{
    return QString::fromUtf8(s);
}

// A name the fixed mapping leaves invalid ("Freunde & Familie", "Tom's", "Rechnungen (alt)") is stored
// as a marker and the hex digits of its UTF-8 bytes: always a valid name, one per original, and names
// that were valid before map as they always did, so older files read the same.
QString validOrEncoded(const QString &mapped, const QString &original)
{
    if (TXMLConfig::IsValidXmlName(mapped))
        return mapped;
    // The hex is made from the original, not from the mapped text, so two names that differ just
    // in a replaced character stay apart. "Tom's" becomes "_TLVX_546f6d2773".
    return QStringLiteral("_TLVX_") + QString::fromLatin1(original.toUtf8().toHex());
}

// A value XML cannot carry as it is (a NUL or another control character, which a server's mailbox
// name may hold through modified UTF-7) is stored like such a name, and read back to the same text. A
// value that only looks like that marker is stored so as well, so every value reads back unchanged.
const QString kValueMarker = QStringLiteral("_TLVX_");

QString storedValue(const QString &value)
{
    // Without this test a user's text "_TLVX_41" would be stored as it stands and read back as
    // "A".
    bool plain = !value.startsWith(kValueMarker);
    for (qsizetype i = 0; plain && i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        plain = c >= 0x20 && c != 0xFFFE && c != 0xFFFF && !QChar::isSurrogate(c);
        // A character above U+FFFF takes two UTF-16 units, each of which fails the test above on
        // its own. A high unit followed by a low one is accepted as a pair, and the extra
        // increment steps over the low unit.
        if (!plain && QChar::isHighSurrogate(c) && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            plain = true;
            ++i;
        }
    }
    // Tabs and line breaks count as control characters here too: "A", tab, "B" is stored as
    // "_TLVX_410942".
    return plain ? value : kValueMarker + QString::fromLatin1(value.toUtf8().toHex());
}

QString readValue(const QString &stored)
{
    if (!stored.startsWith(kValueMarker))
        return stored;
    const QByteArray hex = stored.mid(kValueMarker.size()).toLatin1();
    // Text that starts with the marker but goes on with anything other than hex digits was not
    // produced by storedValue, so it is returned as it is.
    for (const char c : hex)
        if (!std::isxdigit(uchar(c)))
            return stored;
    return QString::fromUtf8(QByteArray::fromHex(hex));
}

QString plainMapping(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('@'), QLatin1Char('_'));
    return out;
}

} // namespace

QString TXMLConfig::MapSectionName(const QString &name)
{
    return validOrEncoded(plainMapping(name), name);
}

QString TXMLConfig::MapAttributeName(const QString &name)
{
    return MapSectionName(name);
}

// Element names may hold mailbox paths, hence the extra replacements: "INBOX/Sub Folder" becomes
// "INBOX.Sub_Folder". Changing any replacement here would orphan settings already stored under the
// old result.
QString TXMLConfig::MapElementName(const QString &name)
{
    QString out = plainMapping(name);
    out.replace(QLatin1Char('['), QLatin1Char('_')).replace(QLatin1Char(']'), QLatin1Char('_'));
    out.replace(QLatin1Char('/'), QLatin1Char('.'));
    // An XML name cannot start with a digit, so "2024" becomes "_NUMAFFIX_2024". If the rest is
    // still invalid, as in "2024 (alt)", the prefixed form is dropped and the original name is
    // encoded.
    if (!out.isEmpty() && out.at(0).isDigit())
        out.prepend(QStringLiteral("_NUMAFFIX_"));
    return validOrEncoded(out, name);
}

bool TXMLConfig::IsValidXmlName(const QString &name)
{
    // Works on whole code points, since the name ranges reach beyond U+FFFF and surrogate halves
    // would be rejected one by one.
    const QList<uint> cps = name.toUcs4();
    if (cps.isEmpty() || !isNameStart(cps.first()))
        return false;
    for (uint c : cps)
        if (!isNameChar(c))
            return false;
    return true;
}

TXMLConfig::TXMLConfig(const QString &fileName) : m_fileName(fileName), m_doc(std::make_unique<pugi::xml_document>())
{
    if (QFile::exists(fileName)) {
        QFile f(fileName);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const pugi::xml_parse_result r = m_doc->load_buffer(bytes.constData(), size_t(bytes.size()));
        if (!r || (m_doc->document_element() && std::string(m_doc->document_element().name()) != kRoot)) {
            // Keep the damaged file for the user; the program starts with defaults.
            f.close();
            // QFile::rename does not overwrite an existing file, so an earlier ".bad" has to go
            // first; just the latest damaged file is kept.
            QFile::remove(fileName + QStringLiteral(".bad"));
            QFile::rename(fileName, fileName + QStringLiteral(".bad"));
            // A failed parse can leave part of a tree behind. Clearing it makes the check below
            // create a fresh root.
            m_doc->reset();
        }
    }
    if (!m_doc->document_element()) {
        m_doc->append_child(kRoot);
        // A new root counts as a change, so the file gets written at the next flush even if no
        // setting is ever stored.
        m_modified = true;
    }
}

TXMLConfig::~TXMLConfig()
{
    Flush();
}

bool TXMLConfig::modified() const
{
    std::lock_guard lock(m_lock);
    return m_modified;
}

// Takes no lock itself: the callers hold m_lock, and must keep it while they use the returned
// node, which points into the shared tree. An absent section gives a null node.
pugi::xml_node TXMLConfig::findSection(const QString &section) const
{
    const QString name = MapSectionName(section);
    if (!IsValidXmlName(name))
        return {};
    return m_doc->document_element().child(utf8(name).c_str());
}

// The group is looked up exactly as given, while section and element are mapped. It must therefore
// be a valid XML name already.
pugi::xml_node TXMLConfig::findValue(const QString &section, const QString &group, const QString &element) const
{
    pugi::xml_node node = findSection(section);
    if (node && !group.isEmpty())
        node = node.child(utf8(group).c_str());
    const QString name = MapElementName(element);
    if (!node || !IsValidXmlName(name))
        return {};
    return node.child(utf8(name).c_str());
}

QString TXMLConfig::ReadString(const QString &section, const QString &group, const QString &def,
                               const QString &attribute, const QString &element) const
{
    std::lock_guard lock(m_lock);
    const pugi::xml_node node = findValue(section, group, element);
    if (!node)
        return def;
    const QString attr = MapAttributeName(attribute);
    // When attribute and element map to the same name, the value is the element's text.
    // WriteString makes the same comparison, and the two must stay in step. If a differing
    // attribute is absent, the read falls through to the text.
    if (attr != MapElementName(element)) {
        if (const pugi::xml_attribute a = node.attribute(utf8(attr).c_str()))
            return readValue(fromUtf8(a.value()));
    }
    const QString text = fromUtf8(node.text().get());
    // An element without text counts as unset and yields def, whereas an attribute that exists is
    // returned even when empty.
    return text.isEmpty() ? def : readValue(text);
}

bool TXMLConfig::WriteString(const QString &section, const QString &group, const QString &value,
                             const QString &attribute, const QString &element)
{
    std::lock_guard lock(m_lock);
    const QString sectionName = MapSectionName(section);
    const QString elementName = MapElementName(element);
    const QString attr = MapAttributeName(attribute);
    // All names are checked before the tree is touched, so a refused write leaves no half-built
    // section behind. An empty group is replaced by the section name just to pass this check.
    for (const QString &name : {sectionName, elementName, attr, group.isEmpty() ? sectionName : group}) {
        if (!IsValidXmlName(name)) {
            // Only an empty name or a bad group constant gets here; a synchronisation must not stop on a box.
            WriteLog(LogGeneral, QStringLiteral("IMAPOpt.xml"), QStringLiteral("\"%1\" ist kein gültiger XML-Name.").arg(name));
            return false;
        }
    }
    pugi::xml_node root = m_doc->document_element();
    pugi::xml_node node = root.child(utf8(sectionName).c_str());
    if (!node)
        node = root.append_child(utf8(sectionName).c_str());
    if (!group.isEmpty()) {
        pugi::xml_node g = node.child(utf8(group).c_str());
        node = g ? g : node.append_child(utf8(group).c_str());
    }
    pugi::xml_node v = node.child(utf8(elementName).c_str());
    if (!v)
        v = node.append_child(utf8(elementName).c_str());
    const std::string stored = utf8(storedValue(value));
    if (attr == elementName) {
        v.text().set(stored.c_str());
    } else {
        pugi::xml_attribute a = v.attribute(utf8(attr).c_str());
        if (!a)
            a = v.append_attribute(utf8(attr).c_str());
        a.set_value(stored.c_str());
    }
    m_modified = true;
    return true;
}

qint64 TXMLConfig::ReadInteger(const QString &section, const QString &group, qint64 def, const QString &attribute,
                               const QString &element) const
{
    // The default travels as text too, so a missing setting parses back to def. Stored text such
    // as "12a" throws instead of falling back to it.
    const QString text = ReadString(section, group, QString::number(def), attribute, element).trimmed();
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("\"%1\" ist keine gültige Zahl.").arg(text).toStdString());
    return v;
}

bool TXMLConfig::WriteInteger(const QString &section, const QString &group, qint64 value, const QString &attribute,
                              const QString &element)
{
    return WriteString(section, group, QString::number(value), attribute, element);
}

bool TXMLConfig::ReadBool(const QString &section, const QString &group, bool def, const QString &attribute,
                          const QString &element) const
{
    // Any number other than 0 reads as true; text that is no number throws, as in ReadInteger.
    return ReadInteger(section, group, def ? 1 : 0, attribute, element) != 0;
}

bool TXMLConfig::WriteBool(const QString &section, const QString &group, bool value, const QString &attribute,
                           const QString &element)
{
    return WriteInteger(section, group, value ? 1 : 0, attribute, element);
}

double TXMLConfig::ReadFloat(const QString &section, const QString &group, double def, const QString &attribute,
                             const QString &element) const
{
    // An empty default marks a missing setting, so def is returned directly without a trip through
    // text.
    QString text = ReadString(section, group, QString(), attribute, element).trimmed();
    if (text.isEmpty())
        return def;
    // Older files carry the locale's decimal comma.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("\"%1\" ist keine gültige Gleitkommazahl.").arg(text).toStdString());
    return v;
}

bool TXMLConfig::WriteFloat(const QString &section, const QString &group, double value, const QString &attribute,
                            const QString &element)
{
    // Seventeen significant digits are enough for any finite double to read back exactly; 0.1 is
    // stored as "0.10000000000000001".
    return WriteString(section, group, QString::number(value, 'g', 17), attribute, element);
}

bool TXMLConfig::SectionExists(const QString &section) const
{
    std::lock_guard lock(m_lock);
    return bool(findSection(section));
}

void TXMLConfig::EraseSection(const QString &section)
{
    std::lock_guard lock(m_lock);
    // The flag is set just when a section was really removed, so erasing an absent one causes no
    // file write.
    if (pugi::xml_node node = findSection(section)) {
        m_doc->document_element().remove_child(node);
        m_modified = true;
    }
}

bool TXMLConfig::Flush()
{
    std::lock_guard lock(m_lock);
    return flushLocked();
}

// The caller must hold m_lock. With an empty file name nothing is saved and the result is still
// true, so the settings live in memory alone.
bool TXMLConfig::flushLocked()
{
    if (!m_modified || m_fileName.isEmpty())
        return true;
    std::ostringstream out;
    m_doc->save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    // Through the counted barrier, every write checked.
    if (!Platform::saveFileAtomically(m_fileName, QByteArray(text.data(), qsizetype(text.size()))))
        return false;
    // Cleared after a successful save only, so a later Flush tries again after a failure.
    m_modified = false;
    return true;
}
