#pragma once
// Signatures: one small MIME message file per account in the user's mail folder, with two header
// lines for inserting automatically and for the "-- " separator. Saving embeds only the pictures the
// signature editor placed (the builder's one rule); reading the two settings parses the header alone.
#include "core/AccountsFile.h" // SignatureFile

#include <QString>
#include <QStringList>

#include <functional>

struct TSignatureInfo
{
    int insertPosition = 0; // 0 by hand, above 0 automatically when an editor opens
    bool separator = false; // starts with "-- "
};
TSignatureInfo GetSignatureInfo(const QString &accountName);

struct TSignature
{
    bool found = false;
    QString plainPage; // the plain part as an HTML page
    QString html;      // the HTML part, its cid: pictures turned into extracted temporary files
    QString plain;     // the plain part's text
    QStringList pictures; // the files extracted from the signature's own picture parts
};
TSignature LoadSignature(const QString &accountName);

// The signature's HTML as the editor takes it: each of the signature's own pictures is handed to place
// (which returns the editor's copy, or an empty text to drop it); every other local address (a file of
// the disk named in the HTML) is dropped, never read, so a signature cannot carry files into a mail.
QString SignatureHtmlForEditor(const QString &html, const QStringList &ownPictures,
                               const std::function<QString(const QString &)> &place);

// What of a signature's HTML goes into a mail: the inside of its body element (the whole markup without
// one), less any document frame (doctype, html, head, meta, style, title). The signature's own page
// settings never reach the mail's.
QString SignatureBodyHtml(const QString &html);

// Writes the signature file (replacing an older one). placedPictures: the local pictures the dialog
// inserted; any other local address in the HTML is not embedded. False when it could not be written.
bool SaveSignature(const QString &accountName, const QString &html, const QString &plainText, int insertPosition,
                   bool separator, const QStringList &placedPictures);
