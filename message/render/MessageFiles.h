#pragma once
// The files a shown message puts on disk: one folder of the private temp folder per message (named after
// the message's bytes), one sub-folder per part, so that same-named parts of one or of two messages never
// share a file. A part is written when it is first needed and found again on the next display.
#include <QByteArray>
#include <QString>

#include <functional>

class TMessageFiles
{
public:
    explicit TMessageFiles(const QByteArray &rawMessage);

    // The message's folder with a trailing "/"; empty when the temp folder cannot be made.
    QString folder() const { return m_folder; }
    // The path of part slot under the name (made a safe base name); written from data() only when it is
    // not there yet. Empty when it cannot be written or would lie outside the message's folder.
    QString file(int slot, const QString &name, const std::function<QByteArray()> &data);
    // How many files this object has written (not found).
    int written() const { return m_written; }

private:
    QString m_folder;
    int m_written = 0;
};

// A name from a mail as a file name of its own: "%XX" escapes decoded first (UTF-8 when they form it,
// else the 8-bit code page), then reduced to a base name without folder parts, control characters,
// characters file systems refuse and leading dots.
QString AttachmentDisplayName(const QString &mailName);
