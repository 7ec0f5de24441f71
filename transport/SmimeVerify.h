#pragma once
// Checks the S/MIME signature of a received message: intact (the content is what was signed), trusted
// (the signer's certificate leads to a trusted CA) and made out for the sender's address. Anything else
// is shown as such, never as valid.
#include <QByteArray>
#include <QString>

struct TSmimeCheck
{
    bool isSigned = false;
    bool intact = false;
    bool trusted = false;
    bool addressMatches = false;
    QString signerAddress;
    QString error;
    QByteArray content; // the signed content
    bool valid() const { return isSigned && intact && trusted && addressMatches; }
};

TSmimeCheck SMIMEVerifyMessage(const QByteArray &message, const QString &fromAddress);

// A ".p7m" attachment (any case) is decrypted through the sending library and its text handed to the
// main window (WM_MAINCOMMAND 703); true for such an attachment, false for any other.
bool OpenP7mMessage(const QByteArray &data, const QString &targetPath, const QString &attachmentName);
