#pragma once
// Ini files with the semantics of the Windows profile API as the program uses them: sections and keys
// looked up case-insensitively, keys with blanks written exactly as given ("Ask Delete=0"), values
// trimmed, booleans as "1"/"0", the file in the 8-bit code page. Changes are kept in memory and written
// by updateFile() or when the object is freed. QSettings is not used: it escapes keys.
#include <QDate>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace Platform {

class IniFile
{
public:
    explicit IniFile(const QString &fileName);
    // A file of the installation or the system: read only when it is a regular file of at most maxBytes
    // (a FIFO or a device would block or never end); otherwise it reads as empty.
    IniFile(const QString &fileName, qint64 maxBytes);
    ~IniFile(); // writes pending changes; never throws
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    QString fileName() const { return m_fileName; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    qint64 readInt64(const QString &section, const QString &key, qint64 def = 0) const;
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    double readFloat(const QString &section, const QString &key, double def = 0.0) const;
    QDate readDate(const QString &section, const QString &key, const QDate &def = {}) const;
    QDateTime readDateTime(const QString &section, const QString &key, const QDateTime &def = {}) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, qint64 value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeFloat(const QString &section, const QString &key, double value);
    void writeDate(const QString &section, const QString &key, const QDate &value);
    void writeDateTime(const QString &section, const QString &key, const QDateTime &value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSections() const;
    QStringList readSection(const QString &section) const;        // key names in file order
    QStringList readSectionValues(const QString &section) const;  // "key=value" lines in file order
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    // Writes the file if anything changed; false when it could not be written (the file stays as it was,
    // the changes stay in memory for the next try, and the reporter below is told).
    bool updateFile();
    // Told of every settings file that could not be written, with the reason; the program installs one
    // that says so to the person. None by default.
    using SaveFailureReporter = std::function<void(const QString &fileName, const QString &reason)>;
    static void setSaveFailureReporter(SaveFailureReporter reporter);
    // Drops unsaved changes and reads the file again.
    void reload();

    // The number and date forms used in the files, shared with other readers of these values.
    static bool parseInteger(const QString &text, qint64 *value);
    static bool parseFloat(const QString &text, double *value);

private:
    struct Entry {
        QString key;   // empty for a line that is not key=value (comment, blank), kept as it stands
        QString value; // or the raw line
        bool isPair = false;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    void load();
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    const Entry *findEntry(const QString &section, const QString &key) const;
    QString rawValue(const QString &section, const QString &key, bool *found) const;

    QString m_fileName;
    qint64 m_maxBytes = 0; // 0: no bound (the program's own files)
    std::vector<Section> m_sections; // m_sections[0] holds lines before the first section header
    enum class Encoding { Ansi, Utf8Bom, Utf16Bom } m_encoding = Encoding::Ansi;
    bool m_dirty = false;
    mutable QMutex m_mutex;
};

} // namespace Platform
