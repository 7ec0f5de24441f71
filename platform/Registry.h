#pragma once
// The program's registry: a file-backed store in place of the Windows registry, kept as one ini-style file
// ("registry.ini") in the common data folder. Sections are the keys ("HKEY_LOCAL_MACHINE\SOFTWARE\Clients"),
// entries their values; "@" names the default value. Look-up is case-insensitive like the registry's.
// Names and values are escaped in the file so that no value can add lines or keys of its own.
// Every call reads the file afresh and every write saves it at once, so that two Registry objects (or two
// threads) never see stale data; the store is small and written rarely.
#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

class Registry
{
public:
    explicit Registry(RegistryRoot root = RegistryRoot::CurrentUser);

    RegistryRoot root() const { return m_root; }
    void setRoot(RegistryRoot root);

    // A key starting with "\" is taken from the root, any other from the key that is open.
    // openKey with canCreate false fails when the key does not exist.
    bool openKey(const QString &key, bool canCreate);
    bool openKeyReadOnly(const QString &key);
    void closeKey();
    QString currentPath() const { return m_current; } // without the root, no leading backslash
    bool isReadOnly() const { return m_readOnly; }

    bool keyExists(const QString &key) const;
    bool createKey(const QString &key);
    // Removes the key with all its subkeys; false when it did not exist or could not be written.
    bool deleteKey(const QString &key);
    QStringList keyNames() const; // direct subkeys of the open key

    // Values of the open key; an empty name is the key's default value.
    bool valueExists(const QString &name) const;
    std::optional<QString> value(const QString &name) const;
    QString readString(const QString &name) const; // empty when missing
    // The value as an integer; def when missing or no integer.
    qint64 readInteger(const QString &name, qint64 def = 0) const;
    bool writeString(const QString &name, const QString &value);
    bool writeInteger(const QString &name, qint64 value);
    bool deleteValue(const QString &name);
    QStringList valueNames() const;

    // The file that holds the store.
    static QString storeFile();
    static QString rootName(RegistryRoot root);

private:
    QString resolve(const QString &key) const; // full section name, empty when the key is empty
    QString section() const;                   // the open key's section

    RegistryRoot m_root;
    QString m_current;
    bool m_open = false;
    bool m_readOnly = false;
};

} // namespace Platform
