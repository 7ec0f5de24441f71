#pragma once
// "Entschlüsselt sichern": an encrypted (S/MIME) message of a local folder is stored again with its own
// header lines and the decrypted content; the encrypted original goes to "gelöschte Mails" only once the
// decrypted copy is on disk, and only when the decryption gave something.
#include <QByteArray>
#include <QItemSelectionModel>
#include <QObject>
#include <QPointer>
#include <functional>

class TfmBrisel;

// The message made of the original's header lines (without its MIME content headers) and the
// decrypted MIME entity (its own header lines and body); line ends become CR LF. Empty when the
// decrypted text is empty.
QByteArray BuildDecryptedCopy(const QByteArray &original, const QByteArray &decryptedEntity);

// Whether a message's header says it is S/MIME encrypted (application/pkcs7-mime).
bool IsEncryptedMessage(const QByteArray &raw);
// The message decrypted (through the decryptor of TDecryptedCopy), as BuildDecryptedCopy makes it; empty
// when the decryption gave nothing (no key, a cancelled password).
QByteArray DecryptedMessage(const QByteArray &raw);

class TDecryptedCopy : public QObject
{
    Q_OBJECT
public:
    explicit TDecryptedCopy(TfmBrisel *window); // a child of the window

    void DecryptMailSaveLocalExecute();
    void UpdateActions();
    // The decryption of a whole S/MIME message (the sending library's by default); empty on failure.
    using Decryptor = std::function<QByteArray(const QByteArray &message)>;
    static void setDecryptor(Decryptor decryptor);

private:
    TfmBrisel *m_window;
    QPointer<QItemSelectionModel> m_selection;
};
