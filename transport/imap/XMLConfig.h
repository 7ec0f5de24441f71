#pragma once
// A settings file in XML addressed by section, optional group, element and attribute (IMAPOpt.xml).
//
// Names pass through a fixed mapping before they are looked up (blanks and "@" become "_", and more
// for element names, see MapElementName); a name that is still no valid XML name is stored encoded
// (a marker and its UTF-8 bytes in hex), so every mailbox keeps its settings and the file stays valid.
// Numbers with a fraction are written with "." whatever the locale; "," is accepted when read.
//
// Saving writes a temporary file and renames it over the old one. A file that cannot be parsed is put
// aside as "<name>.bad" and the settings start empty.
//
// Threads: every member takes the object's lock.
#include <QString>

#include <memory>
#include <mutex>

namespace pugi {
class xml_document;
class xml_node;
}

class TXMLConfig
{
public:
    explicit TXMLConfig(const QString &fileName);
    ~TXMLConfig(); // flushes
    TXMLConfig(const TXMLConfig &) = delete;
    TXMLConfig &operator=(const TXMLConfig &) = delete;

    QString fileName() const { return m_fileName; }
    bool modified() const;

    QString ReadString(const QString &section, const QString &group, const QString &def, const QString &attribute,
                       const QString &element) const;
    // False (logged, nothing changed) only for an empty name.
    bool WriteString(const QString &section, const QString &group, const QString &value, const QString &attribute,
                     const QString &element);
    // Throws std::invalid_argument when the stored text is no number.
    qint64 ReadInteger(const QString &section, const QString &group, qint64 def, const QString &attribute,
                       const QString &element) const;
    bool WriteInteger(const QString &section, const QString &group, qint64 value, const QString &attribute,
                      const QString &element);
    bool ReadBool(const QString &section, const QString &group, bool def, const QString &attribute,
                  const QString &element) const;
    bool WriteBool(const QString &section, const QString &group, bool value, const QString &attribute,
                   const QString &element);
    double ReadFloat(const QString &section, const QString &group, double def, const QString &attribute,
                     const QString &element) const;
    bool WriteFloat(const QString &section, const QString &group, double value, const QString &attribute,
                    const QString &element);
    bool SectionExists(const QString &section) const;
    void EraseSection(const QString &section);
    // Saves when modified; false when the file could not be written (the document stays modified).
    bool Flush();

    static QString MapSectionName(const QString &name);
    static QString MapElementName(const QString &name);
    static QString MapAttributeName(const QString &name);
    static bool IsValidXmlName(const QString &name);

private:
    pugi::xml_node findSection(const QString &section) const;
    pugi::xml_node findValue(const QString &section, const QString &group, const QString &element) const;
    bool flushLocked();

    QString m_fileName;
    std::unique_ptr<pugi::xml_document> m_doc;
    bool m_modified = false;
    mutable std::recursive_mutex m_lock;
};
