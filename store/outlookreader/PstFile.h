#pragma once
// The Outlook data file as libpst reads it, used only inside the reader process (main.cpp): the
// library is not hardened against damaged files, so nothing of it runs in the program itself.
#include "store/OutlookReader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Outlook {

class PstFile
{
public:
    PstFile();
    ~PstFile();
    PstFile(const PstFile &) = delete;
    PstFile &operator=(const PstFile &) = delete;

    // Opens the file and reads its folder list (with the bytes each folder's items take in the file);
    // false with a German text in error.
    bool open(const QString &path, QString *error);
    const QList<FolderInfo> &folders() const;

    // Calls mail for every mail of the folder, in the file's order, until it returns false, and
    // unreadable for every item that cannot be read. Returns false when mail stopped it.
    bool forEachMail(quint64 folderId, const std::function<bool(const MailItem &)> &mail,
                     const std::function<void()> &unreadable);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace Outlook
