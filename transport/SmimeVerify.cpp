/*
 * Parses a message as S/MIME, verifies its signature in two passes and reports the findings in one
 * result object, and also turns a ".p7m" attachment into text for the main window. The first pass
 * tests only the signed content, the second also the certificate chain, so an untrusted signer can
 * be told apart from altered content. The sender's address is then compared with the signer's
 * certificate. Both passes share one certificate store, and OpenSSL's error queue is emptied
 * between steps so that an error text belongs to the pass that failed.
 */
#include "transport/SmimeVerify.h"

#include "core/ServiceHook.h"
#include "core/TextHtml.h"
#include "platform/NetStream.h"
#include "platform/WindowMessages.h"
#include "transport/SharpLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

struct BioFree
{
    void operator()(BIO *b) const { BIO_free_all(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// Copies the bytes, because the pointer refers to memory that the BIO still owns and frees.
QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? QByteArray(data, n) : QByteArray();
}

// The caller owns the store and frees it. Errors from loading CA files are cleared here, since
// ERR_peek_error returns the oldest entry and would otherwise report them as the verification's
// error.
X509_STORE *trustStore()
{
    X509_STORE *store = X509_STORE_new();
    X509_STORE_set_default_paths(store);
    const QString extra = Platform::NetStream::extraCaFile();
    if (!extra.isEmpty())
        X509_STORE_load_file(store, QFile::encodeName(extra).constData());
    ERR_clear_error();
    return store;
}

// The one real address of the From text, parsed as a header (comments and display names are no
// address); empty unless the text holds exactly one mailbox.
QString bareAddress(const QString &from)
{
    const MailAddressList parsed = ParseAddressList(from);
    if (parsed.size() != 1)
        return QString();
    return parsed.first().address.trimmed().toLower();
}

} // namespace

TSmimeCheck SMIMEVerifyMessage(const QByteArray &message, const QString &fromAddress)
{
    TSmimeCheck check;
    BioPtr in(BIO_new_mem_buf(message.constData(), int(message.size())));
    BIO *detached = nullptr;
    CMS_ContentInfo *cms = SMIME_read_CMS(in.get(), &detached);
    // Holds the separately sent content of a multipart/signed message. It stays null when the
    // content is inside the signature structure, and CMS_verify then takes it from there.
    BioPtr content(detached);
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms)) != NID_pkcs7_signed) {
        ERR_clear_error();
        CMS_ContentInfo_free(cms);
        return check;
    }
    check.isSigned = true;
    X509_STORE *store = trustStore();
    // First whether the content is what was signed, then whether the signer is trusted.
    BioPtr out(BIO_new(BIO_s_mem()));
    // The flag skips only the certificate chain; the signature and digest are still checked.
    // CMS_BINARY keeps the bytes free of line-end conversion.
    check.intact = CMS_verify(cms, nullptr, store, content.get(), out.get(), CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1;
    if (!check.intact) {
        char buf[256];
        ERR_error_string_n(ERR_peek_error(), buf, sizeof buf);
        check.error = QString::fromLatin1(buf);
    } else {
        check.content = bioBytes(out.get());
        // Read once more for the full check: the detached data were used up.
        ERR_clear_error();
        BioPtr again(BIO_new_mem_buf(message.constData(), int(message.size())));
        BIO *data2 = nullptr;
        CMS_ContentInfo *cms2 = SMIME_read_CMS(again.get(), &data2);
        BioPtr content2(data2);
        BioPtr sink(BIO_new(BIO_s_mem()));
        // With an expired certificate, for example, the first pass succeeds and this one fails:
        // intact stays true, content stays filled, trusted is false and error names the cause.
        check.trusted = cms2 && CMS_verify(cms2, nullptr, store, content2.get(), sink.get(), CMS_BINARY) == 1;
        if (!check.trusted) {
            char buf[256];
            ERR_error_string_n(ERR_peek_error(), buf, sizeof buf);
            check.error = QString::fromLatin1(buf);
        }
        CMS_ContentInfo_free(cms2);
    }
    ERR_clear_error();
    if (STACK_OF(X509) *signers = CMS_get0_signers(cms)) {
        if (sk_X509_num(signers) > 0) {
            X509 *signer = sk_X509_value(signers, 0);
            const QByteArray want = bareAddress(fromAddress).toUtf8();
            // Only 1 means a match; 0 is no match and negative values are errors. Without an
            // e-mail entry among the alternative names OpenSSL looks at the subject, so this can
            // be true while signerAddress stays empty.
            check.addressMatches = !want.isEmpty() && X509_check_email(signer, want.constData(), size_t(want.size()), 0) == 1;
            if (auto *names = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(signer, NID_subject_alt_name, nullptr, nullptr))) {
                for (int i = 0; i < sk_GENERAL_NAME_num(names) && check.signerAddress.isEmpty(); ++i) {
                    const GENERAL_NAME *n = sk_GENERAL_NAME_value(names, i);
                    if (n->type == GEN_EMAIL)
                        check.signerAddress = QString::fromLatin1(
                            reinterpret_cast<const char *>(ASN1_STRING_get0_data(n->d.rfc822Name)),
                            ASN1_STRING_length(n->d.rfc822Name));
                }
                GENERAL_NAMES_free(names);
            }
        }
        // Frees only the list. The certificates in it belong to cms, which therefore has to be
        // freed later.
        sk_X509_free(signers);
    }
    X509_STORE_free(store);
    CMS_ContentInfo_free(cms);
    return check;
}

bool OpenP7mMessage(const QByteArray &data, const QString &targetPath, const QString &attachmentName)
{
    if (!attachmentName.endsWith(QLatin1String(".p7m"), Qt::CaseInsensitive))
        return false;
    const QFileInfo target(targetPath);
    // The file lies beside the target under its name without the last suffix: "/tmp/a.b.eml" gives
    // "/tmp/a.b.p7m".
    const QString path = target.path() + u'/' + target.completeBaseName() + QStringLiteral(".p7m");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Access is narrowed to the owner before the first byte is written.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(data);
        f.close();
    }
    if (QFileInfo::exists(path)) {
        const QString text = SMIMECertDecrypt(path);
        if (!text.isEmpty())
            Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, 703, text);
    }
    return true;
}
