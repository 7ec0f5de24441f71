#pragma once
// Message parts: how a stored message's MIME tree becomes the text and attachment parts of a parsed
// message, the attachment test behind status bit 8, the HTML and plain text of a parsed message,
// inline "cid:" images and uuencoded blocks. Message lines are the raw message bytes.
#include "store/IdMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TMimeDecoder;
typedef struct _GMimeMessage GMimeMessage;

// Removes the attachment parts (attachmentsOnly) or all parts of msg, then adds one part for every
// decoder part of the lines. False when the lines hold no message the decoder can read.
bool ExtractMimeParts(TIdMessage &msg, const QByteArray &lines, bool attachmentsOnly);

// True when a part three levels or less below the top has the disposition "attachment".
bool MessageHasAttachments(const QByteArray &lines);
// The same, parsing the message only when its header names a container type and its bytes hold the word
// "attachment": cheap for a large message of one part.
bool MessageHasAttachmentsQuick(const QByteArray &lines);

bool MessageHasHtmlPart(const TIdMessage &msg);
QString GetMessageHtmlText(const TIdMessage &msg);
QString GetMessagePlainText(const TIdMessage &msg);

// Mode 0: clears msg and reads the header lines; the body stays the raw bytes after them.
// Mode 1: replaces the parts of msg by those of the lines. The IMAP UID of msg survives both.
// False when mode 0 finds no header line, or mode 1 no message.
bool LoadMessageFromStrings(TIdMessage &msg, const QByteArray &lines, int mode);
// Writes the header lines (without Bcc) and the body; a last line that is a lone "." is dropped.
bool SaveMessageToStrings(QByteArray &lines, TIdMessage &msg);

// The same two conversions for a parsed message held as a GMime message (the message list's form).
// Load: a new message of the lines that the caller owns (null and false when there is none); GMime
// leaves the body undecoded. Save: the message as it was parsed, without Bcc, with its Message-Id.
bool LoadMessageFromStrings(GMimeMessage *&message, const QByteArray &lines);
bool SaveMessageToStrings(QByteArray &lines, GMimeMessage *message);

// The base name to use on disk for a file name taken from a mail: no folder parts, none of the
// characters that are not allowed in file names, no leading dots; "NoName" when nothing is left.
QString SafeAttachmentFileName(const QString &name);

// Replaces the source of every <img> whose source holds "cid:" (any case) by the file URL of the path
// that resolve gives for it (an empty path leaves the image alone). Counts the images in imageCount.
QString RewriteCidImageSources(const QString &html, const std::function<QString(const QString &source)> &resolve,
                               int *imageCount = nullptr);

// The file of the inline part (one level below the decoder's top) whose content id matches the image
// source; the part is written into the private temp folder under its own (made safe) file name and
// listed in TempImageFiles for deletion at exit (main thread only, like that list). Empty when no part
// matches or it has no file name.
QString InlinePartFileForCid(const TMimeDecoder &decoder, const QString &source);

// Rewrites the cid: images of the HTML to the files of the message's inline parts. True when the
// document has at least one image; the caller then takes the rewritten HTML as the message text.
bool PrepareHtmlCidImages(QString &html, const TMimeDecoder &decoder);

// The decoded text of the uuencoded block ("begin nnn name" … "end") in the shown body text.
QString ExtractUUEncodedParts(const QString &bodyText);
