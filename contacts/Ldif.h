#pragma once
// Address books in LDIF (RFC 2849) as other mail programs export them: the small entry model, the
// parser and the import into the contacts table. Only files are read: folded lines are joined, comment
// lines skipped, base64 values decoded as UTF-8, and a value given by URL ("attr:< URL") is never
// fetched. The last record counts also without an empty line after it.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

class TAddrDataBase;

class ELDAP : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ldapAttribute {
    QString Name;
    QStringList Values;
    QString GetValue(int index) const { return index >= 0 && index < Values.size() ? Values[index] : QString(); }
    void AddValue(const QString &value) { Values.append(value); }
};

class ldapEntry
{
public:
    QString DN;
    QList<ldapAttribute> Attributes;

    void Clear();
    // Reads one record (its unfolded lines).
    void Parse(const QStringList &lines);
    // Throws ELDAP for the name "DN".
    void AddAttributeValue(const QString &name, const QString &value);
    const ldapAttribute *GetAttribute(const QString &name) const; // without regard to case
    QString GetAttributeValue(const QString &name, int index) const;
};

using ldapentryList = QList<ldapEntry>;

// The records of an LDIF text; a record with nothing but a version line is no entry.
ldapentryList ParseLdif(const QString &text);

// Attribute names and the contact columns they fill, in the order of processing.
const QList<std::pair<QString, QString>> &LdifFieldMap();

// Appends one contact per entry, in the group, after one rotating save of the book; the number written,
// -1 when the book could not be opened. An entry whose person the group holds already (the same first
// address, or without one the same name) is not added again and counted in `known`.
int ImportLdifEntries(TAddrDataBase *db, const ldapentryList &entries, const QString &group,
                      const std::function<void(int)> &progress = {}, int *known = nullptr);
