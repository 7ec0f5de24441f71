#pragma once
// Signatures: one small MIME message file per account in the user's mail folder, with two header
// lines for inserting automatically and for the "-- " separator. Saving embeds only the pictures the
// signature editor placed (the builder's one rule); reading the two settings parses the header alone.
#include <QString>
#include <QStringList>

// "Signature." + the account name made a safe file name + ".EML" in the current user's mail folder.
QString SignatureFile(const QString &accountName);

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
};
TSignature LoadSignature(const QString &accountName);

// Writes the signature file (replacing an older one). placedPictures: the local pictures the dialog
// inserted; any other local address in the HTML is not embedded. False when it could not be written.
bool SaveSignature(const QString &accountName, const QString &html, const QString &plainText, int insertPosition,
                   bool separator, const QStringList &placedPictures);
