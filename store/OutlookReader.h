#pragma once
// Outlook data files (".pst", and ".ost" as far as the reader library reads them): the folder list
// with the message counts the file keeps, and each mail of a folder as a message of its own, built
// from the properties the file holds (its transport header where it has one, the text and HTML
// bodies, the attachments byte for byte) with its read state.
//
// The library is not safe to use from two threads at once; one lock serialises every use.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Outlook {

struct FolderInfo
{
    quint64 id = 0;
    QString name;
    QString path;  // the names from the top, joined by "/"
    int depth = 0; // 0 for a folder at the top
    int count = 0; // the number of items the file counts in it
};

struct MailItem
{
    QByteArray message; // CR LF lines
    bool read = false;
};

// Why a file cannot be read, as a German text for the user; empty when the header looks readable.
// Checks the kind of file, its format version, its cipher and whether it is complete.
QString CheckFile(const QString &path);

class Reader
{
public:
    Reader();
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Opens the file and reads its folder list; false with a German text in error.
    bool open(const QString &path, QString *error);
    const QList<FolderInfo> &folders() const;

    // Calls fn for every mail of the folder, in the file's order, until it returns false. Items that
    // cannot be read are counted in unreadable. Returns false when fn stopped it.
    bool forEachMail(quint64 folderId, const std::function<bool(const MailItem &)> &fn, int *unreadable = nullptr);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace Outlook
