#pragma once
// Command lines: the own parameters or a second start's hand-over become a command text (one item a
// line), of which at most one item is run. Items are recognised by how they begin, so a mail link that
// happens to contain "-attach" stays a mail link.
#include <QByteArray>
#include <QString>
#include <QStringList>

// One item a line; a bare "-attach" takes the following parameter as its path.
QString GetCommandLineText(const QStringList &parameters);
// The hand-over block: every parameter as a zero-terminated UTF-16 string, then one more zero.
QByteArray BuildCopyDataParams(const QStringList &parameters);
// The strings of a hand-over block; a block that is not whole UTF-16 text gives nothing.
QStringList ParseCopyDataParams(const QByteArray &data);

enum class CommandItemKind { None, JumpList, MailTo, Attach, IELink, Mapi, EmlFile };
CommandItemKind ClassifyCommandItem(const QString &item);
// The line RunCommandLine runs: the first that contains "/", ends in ".eml", or holds "-attach",
// "-tlvmapi" or "mailto:"; empty when none does.
QString SelectCommandLine(const QString &text);
// The path of an "-attach" item (the text after the switch).
QString AttachPath(const QString &item);
// The request file of a "-tlvmapi" item: Base64 of the UTF-16 path. Only a regular file (no link)
// inside handOverFolder is accepted; otherwise empty.
QString MapiRequestFile(const QString &item, const QString &handOverFolder);
// A file handed in by path: it exists and is a regular file, not a link, a folder or a device.
bool IsRegularFile(const QString &path);
