#pragma once
// Export of messages: one text or ".eml" file per message named after its subject, or one mbox file
// for all of them. Names from mail are reduced to safe base names that stay inside the target folder
// and never replace a file; the mbox file is written beside its target and renamed over it only when
// complete.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One message to export.
struct TMBOXLocalFile
{
    QString Subject;
    QByteArray Lines; // the raw message
    QDateTime Date;
};

namespace MailExport {

enum Format { Txt = 0, Mbx = 1, Eml = 2 };
extern const char *const ExportExtensions[3];

// The subject as a file name: the characters no file name may hold removed, "Kein Betreff" for an
// empty subject, and cut (never inside a character) so that the name with room for a number and
// the extension stays within 255 bytes.
QString SafeBaseName(const QString &subject, int reserveBytes);

// Creates base + ext in dir, or base + "(n)" + ext when taken, without ever replacing a file; the path
// of the new empty file, or empty when none could be made.
QString CreateUniqueFile(const QString &dir, const QString &base, const QString &ext);

struct Result
{
    QStringList files;  // written
    bool failed = false;
    QString error;
};
using Progress = std::function<void(int done, int total)>;

Result ExportMessages(const QList<TMBOXLocalFile> &messages, Format format, const QString &targetDir,
                      const QString &folderName, const Progress &progress = {});

} // namespace MailExport
