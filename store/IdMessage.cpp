/*
 * Keeps the headers and parts of one parsed mail. Header lookup walks the list in order and takes
 * the first match, ignoring case. The message owns its parts, so dropping an attachment part runs
 * its destructor, which may take a file off the disk with it.
 */
#include "store/IdMessage.h"

#include "store/MimeDecoder.h"

#include <QFile>

#include <algorithm>

QString TIdText::bodyText() const
{
    return DecodeCharsetText(Body, CharSet);
}

TIdAttachment::~TIdAttachment()
{
    if (FileIsTempFile && !StoredPathName.isEmpty())
        QFile::remove(StoredPathName);
}

void TIdMessage::Clear()
{
    Headers.clear();
    Body.clear();
    IsEncoded = false;
    UID.clear();
    FlagSeen = FlagAnswered = FlagDeleted = FlagForwarded = FlagFlagged = false;
    // Destroys the parts, and with them the stored files of attachments that have FileIsTempFile
    // set.
    MessageParts.clear();
}

QString TIdMessage::header(const QString &name) const
{
    for (const Header &h : Headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QString();
}

void TIdMessage::setHeader(const QString &name, const QString &value)
{
    for (Header &h : Headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    Headers.append({name, value});
}

void TIdMessage::removeHeader(const QString &name)
{
    // Takes out every line of that name, where setHeader touches just the first.
    Headers.removeIf([&](const Header &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void TIdMessage::removeAttachmentParts()
{
    std::erase_if(MessageParts, [](const std::unique_ptr<TIdMessagePart> &p) { return p->isAttachment(); });
}

int TIdMessage::textPartCount() const
{
    return int(std::count_if(MessageParts.begin(), MessageParts.end(),
                             [](const std::unique_ptr<TIdMessagePart> &p) { return p->isText(); }));
}

int TIdMessage::attachmentPartCount() const
{
    return int(MessageParts.size()) - textPartCount();
}
