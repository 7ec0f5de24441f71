#pragma once
// The display guards of a received message: the web-bug test of picture addresses (with its white list of
// senders and the local placeholder picture) and the test of attachments for dangerous file types, by
// name and by the names inside ZIP archives.
#include <QString>
#include <QStringList>

// The extensions, without dot and in upper case, that count as pictures for the web-bug test.
const QStringList &WebBugPictureExtensions();

// True when the picture address does not look like a picture file (and the web-bug switch is on).
bool IsWebBugImage(const QString &address);
// As above with the switch given, for callers that hold it themselves (the browser's request filter).
bool IsWebBugAddress(const QString &address, bool switchOn);

// The sender white list in "WebBugWhiteList.ini" of the mail folder, read once and kept until exit.
bool IsWebBugWhiteListed(const QString &address);
// False when the list could not be saved (the address still counts until exit).
bool AddWebBugWhiteList(const QString &address);
// Forgets the list read (tests, user change).
void ResetWebBugWhiteList();

// A new placeholder picture file "webbug3.jpg" (made unique) in the private temp folder, registered for
// deletion at exit; empty when it cannot be written.
QString NewWebBugPlaceholderFile();
// "Hier befindet sich das Zählpixel (WebBug)"
QString WebBugPlaceholderText();

// The built-in list of dangerous extensions, upper case without dot.
const QStringList &BuiltInDangerousExtensions();
// ext with its leading dot. The names of "PotVirExt.ini" in the common data folder replace the built-in
// list when the file exists; the comparison ignores case.
bool IsDangerousExtension(const QString &ext);
// The extension of a file name with its dot; empty when it has none.
QString FileExtension(const QString &fileName);

// The entry names of a ZIP archive as its central directory lists them; nothing is extracted.
// False when the file is no readable archive.
bool ListZipEntryNames(const QString &zipFile, QStringList &names);
// True when display names a ".zip" file whose archive (the stored file) holds an entry with a dangerous
// extension or a name that would leave the folder it is extracted to.
bool CheckZipForDangerous(const QString &storedFile, const QString &displayFile);
// The whole test of one attachment: its own extension, then a ZIP archive's entries.
bool IsDangerousAttachment(const QString &storedFile, const QString &displayFile);
