#pragma once
// S/MIME of the sending library: a certificate store in the user's mail folder ("Certificates": own
// certificates with their private keys in PKCS#12 files protected by the program's secret, owner-only,
// the keys that a newer import replaced beside them; recipients' certificates as PEM), signing and
// encrypting outgoing messages, decrypting .p7m files.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Smime {

// The address a certificate file is made out for after importing it; empty on failure (error says why).
// A different key it replaces for that address is kept for the mail encrypted to it.
QString importOwn(const QString &file, const QString &password, QString &error);
// The address the certificate of a PKCS#12 file is made out for, nothing imported; empty when it does not
// open with the password.
QString ownFileAddress(const QString &file, const QString &password);
// Refused for an address with an own key: it keeps its own certificate.
QString importPublic(const QString &file, QString &error);
// Writes every private key under the new secret (empty: the store's own random key) beside its file,
// the files themselves untouched; false (and nothing staged) when a usable key could not be written.
bool stageSecret(const QString &oldSecret, const QString &newSecret);
// After the change was committed or given up: the staged forms that open under the secret now in force
// replace their files, the others go.
void settleSecret(const QString &currentSecret);
// Both steps at once.
bool changeSecret(const QString &oldSecret, const QString &newSecret);
bool hasCertificate(const QString &address);
// Present, made out for the address, in its validity period and issued by a trusted CA.
bool verifyCertificate(const QString &address);
// One's own certificate with its key for the address, made out for it (no chain asked for).
bool ownCertificateUsable(const QString &address);
QString describe(const QString &address);
// The decrypted (and, for signed data, unpacked) content; empty on failure.
QByteArray decryptFile(const QString &path, QString &error);

// Turns a finished CR LF message into a signed and/or encrypted one (encrypted for the recipients and
// the signer's own certificate); empty with error on failure.
QByteArray protect(const QByteArray &message, const QString &signer, const QStringList &recipients, bool sign,
                   bool encrypt, QString &error);

} // namespace Smime
