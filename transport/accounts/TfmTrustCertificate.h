#pragma once
// "Zertifikat prüfen": a server certificate the check refused (self-signed, or made out for another
// name), shown with subject, issuer, validity and SHA-256 fingerprint; the user may trust exactly this
// certificate for one account. The account keeps it by its fingerprint, so another certificate of the
// same server is refused and asked about again.
#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfmTrustCertificate : public QDialog
{
    Q_OBJECT
public:
    // server: "host:port"; summary: the certificate as the refusal describes it (one item a line).
    TfmTrustCertificate(const QString &accountName, const QString &server, const QString &summary, QWidget *parent = nullptr);

    QLabel *lbQuestion = nullptr;
    QPlainTextEdit *mmCertificate = nullptr;
    QPushButton *btnTrust = nullptr;
    QPushButton *btnCancel = nullptr;
};

// Asks; true when the user chose to trust the certificate.
bool AskTrustCertificate(const QString &accountName, const QString &server, const QString &summary, QWidget *parent = nullptr);
