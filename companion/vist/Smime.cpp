#include "Smime.h"

#include "VistHost.h"
#include "core/GMimeInclude.h"
#include "platform/Durability.h"
#include "platform/NetStream.h"
#include "platform/SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace Smime {

namespace {

// A certificate's time as local German date and time (OpenSSL's own print is English).
QByteArray certificateTime(const ASN1_TIME *t)
{
    tm parts{};
    if (!t || ASN1_TIME_to_tm(t, &parts) != 1)
        return QByteArray();
    const QDateTime utc(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                        QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
    return utc.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")).toUtf8();
}

template <class T, void (*F)(T *)> struct Free
{
    void operator()(T *p) const { F(p); }
};
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Free<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Free<CMS_ContentInfo, CMS_ContentInfo_free>>;
using P12Ptr = std::unique_ptr<PKCS12, Free<PKCS12, PKCS12_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Free<X509_STORE, X509_STORE_free>>;
void freeX509Stack(STACK_OF(X509) *s) { sk_X509_pop_free(s, X509_free); }
using StackPtr = std::unique_ptr<STACK_OF(X509), Free<STACK_OF(X509), freeX509Stack>>;

QString sslError()
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (!e)
        return QString();
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

// The BIO reads the bytes in place, without a copy: they must outlive it, so a temporary is refused.
BioPtr memBio(const QByteArray &data)
{
    return BioPtr(BIO_new_mem_buf(data.constData(), int(data.size())));
}
BioPtr memBio(QByteArray &&) = delete;

QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? QByteArray(data, n) : QByteArray();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Certificates and .p7m files: bounded, a mail attachment is outside input.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 256 * 1024 * 1024)
        return QByteArray();
    return f.readAll();
}

QString folder(const QString &sub)
{
    const QString base = Vist::userFolder();
    if (base.isEmpty())
        return QString();
    const QString path = QDir(base).filePath(QStringLiteral("Certificates/") + sub);
    QDir().mkpath(path);
    QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// A file name from an address: lower case, only what addresses are made of.
QString fileKey(const QString &address)
{
    QString key;
    for (QChar c : address.trimmed().toLower())
        key += (c.isLetterOrNumber() || c == u'@' || c == u'.' || c == u'-' || c == u'_' || c == u'+') ? c : QChar(u'_');
    return key.isEmpty() ? QStringLiteral("_") : key;
}

bool writeOwnerOnly(const QString &path, const QByteArray &data)
{
    return Platform::saveFileAtomically(path, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The secret that protects private keys at rest: the given one (the master password), else a random
// key of this store, kept owner-only beside the certificates. Empty without a store.
QByteArray secretFor(const QString &given)
{
    if (!given.isEmpty())
        return given.toUtf8();
    const QString base = folder(QString());
    if (base.isEmpty())
        return QByteArray();
    const QString keyFile = QDir(base).filePath(QStringLiteral("store.key"));
    QByteArray key = readFile(keyFile).trimmed();
    if (key.isEmpty()) {
        QByteArray raw(32, Qt::Uninitialized);
        for (char &c : raw)
            c = char(QRandomGenerator::system()->generate() & 0xff);
        key = raw.toHex();
        if (!writeOwnerOnly(keyFile, key))
            return QByteArray();
    }
    return key;
}

QByteArray secret()
{
    return secretFor(Vist::storeSecret());
}

QString emailOf(X509 *cert)
{
    if (auto *names = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr))) {
        QString found;
        for (int i = 0; i < sk_GENERAL_NAME_num(names) && found.isEmpty(); ++i) {
            const GENERAL_NAME *n = sk_GENERAL_NAME_value(names, i);
            if (n->type == GEN_EMAIL)
                found = QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(n->d.rfc822Name)),
                                            ASN1_STRING_length(n->d.rfc822Name));
        }
        GENERAL_NAMES_free(names);
        if (!found.isEmpty())
            return found.toLower();
    }
    X509_NAME *subject = X509_get_subject_name(cert);
    const int i = X509_NAME_get_index_by_NID(subject, NID_pkcs9_emailAddress, -1);
    if (i < 0)
        return QString();
    ASN1_STRING *s = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i));
    return QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s)).toLower();
}

X509Ptr readCertificate(const QByteArray &data)
{
    BioPtr bio = memBio(data);
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!cert) {
        ERR_clear_error();
        bio = memBio(data);
        cert.reset(d2i_X509_bio(bio.get(), nullptr));
    }
    return cert;
}

QString ownPath(const QString &address)
{
    const QString f = folder(QStringLiteral("own"));
    return f.isEmpty() ? QString() : QDir(f).filePath(fileKey(address) + QStringLiteral(".p12"));
}

QString publicPath(const QString &address)
{
    const QString f = folder(QStringLiteral("public"));
    return f.isEmpty() ? QString() : QDir(f).filePath(fileKey(address) + QStringLiteral(".pem"));
}

bool storePublic(X509 *cert, const QString &address)
{
    BioPtr out(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(out.get(), cert);
    return writeOwnerOnly(publicPath(address), bioBytes(out.get()));
}

struct Own
{
    KeyPtr key;
    X509Ptr cert;
    StackPtr chain;
};

enum class P12Read { Opened, NotPkcs12, NotOpened };

// A PKCS#12 file opened with its password: the key, its certificate and chain, or why not.
P12Read openPkcs12(const QByteArray &data, const QByteArray &password, Own &own)
{
    BioPtr bio = memBio(data);
    P12Ptr p12(d2i_PKCS12_bio(bio.get(), nullptr));
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *chain = nullptr;
    const bool opened = p12 && PKCS12_parse(p12.get(), password.constData(), &key, &cert, &chain) && key && cert;
    own.key.reset(key);
    own.cert.reset(cert);
    own.chain.reset(chain ? chain : sk_X509_new_null());
    if (opened)
        return P12Read::Opened;
    ERR_clear_error();
    own = Own();
    return p12 ? P12Read::NotOpened : P12Read::NotPkcs12;
}

// A key file opened with the secret; false when it does not open with it.
bool openKeyFile(const QByteArray &data, const QByteArray &secret, Own &own)
{
    if (data.isEmpty() || secret.isEmpty())
        return false;
    return openPkcs12(data, secret, own) == P12Read::Opened;
}

// The key file bytes of a key under the secret; empty on failure (never a key without protection).
QByteArray keyFileBytes(const Own &own, const QByteArray &secret)
{
    if (secret.isEmpty())
        return QByteArray();
    P12Ptr kept(PKCS12_create(secret.constData(), emailOf(own.cert.get()).toUtf8().constData(), own.key.get(),
                              own.cert.get(), own.chain.get(), NID_aes_256_cbc, NID_aes_256_cbc, 0, 0, 0));
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!kept || !i2d_PKCS12_bio(out.get(), kept.get()))
        return QByteArray();
    return bioBytes(out.get());
}

// The store's own random key when there is one (never made here).
QByteArray storeKeyIfAny()
{
    const QString base = folder(QString());
    return base.isEmpty() ? QByteArray() : readFile(QDir(base).filePath(QStringLiteral("store.key"))).trimmed();
}

// A change of the secret writes each key's new form beside it first; the accounts file written under the
// new password commits the change, and whichever form opens under the secret of the moment is the key.
QString stagedPath(const QString &path)
{
    return path + QStringLiteral(".new");
}

bool renameOver(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    Platform::syncFolder(QFileInfo(to).absolutePath());
    return true;
}

// Settles one key file against the secret in use: a staged form that opens under it (a change that was
// committed) replaces the file; any other staged form (a change never committed) goes.
void settleKeyFile(const QString &path, const QByteArray &current)
{
    const QString staged = stagedPath(path);
    if (!QFileInfo::exists(staged))
        return;
    Own own;
    if (!openKeyFile(readFile(path), current, own) && openKeyFile(readFile(staged), current, own)
        && renameOver(staged, path))
        return;
    QFile::remove(staged);
}

// A key file opened with the current secret; a staged form is read in its place when only that one opens
// (nothing is renamed here: a change may be under way). A key still under the store's own key (kept from
// before a master password was set) opens too and is moved under the current secret at once.
bool loadKeyFile(const QString &path, Own &own)
{
    const QByteArray data = readFile(path);
    const QByteArray current = secret();
    if (openKeyFile(data, current, own))
        return true;
    if (QFileInfo::exists(stagedPath(path)) && openKeyFile(readFile(stagedPath(path)), current, own))
        return true;
    const QByteArray storeKey = storeKeyIfAny();
    if (storeKey == current || !openKeyFile(data, storeKey, own))
        return false;
    const QByteArray moved = keyFileBytes(own, current);
    if (!moved.isEmpty())
        writeOwnerOnly(path, moved);
    return true;
}

bool loadOwn(const QString &address, Own &own, QString &error)
{
    const QString path = ownPath(address);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        error = QStringLiteral("Kein eigenes Zertifikat für %1 vorhanden.").arg(address);
        return false;
    }
    if (!loadKeyFile(path, own)) {
        error = QStringLiteral("Der private Schlüssel für %1 kann nicht geöffnet werden. %2").arg(address, sslError());
        return false;
    }
    return true;
}

bool hasOwn(const QString &address)
{
    const QString path = ownPath(address);
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Keys replaced by a newer import of the same address stay here, for the mail encrypted to them.
QString formerFolder()
{
    return folder(QStringLiteral("own/former"));
}

// Every key file: the current key of each own address and the former ones.
QStringList keyFiles()
{
    QStringList files;
    for (const QString &path : {folder(QStringLiteral("own")), formerFolder()}) {
        if (path.isEmpty())
            continue;
        const QDir dir(path);
        for (const QString &name : dir.entryList({QStringLiteral("*.p12")}, QDir::Files, QDir::Name))
            files.append(dir.filePath(name));
    }
    return files;
}

// An own address resolves to its own certificate only: a public one filed for it is not taken.
X509Ptr certificateOf(const QString &address)
{
    if (hasOwn(address)) {
        Own own;
        QString error;
        return loadOwn(address, own, error) ? std::move(own.cert) : X509Ptr();
    }
    return readCertificate(readFile(publicPath(address)));
}

StorePtr trustStore()
{
    StorePtr store(X509_STORE_new());
    X509_STORE_set_default_paths(store.get());
    const QString extra = Platform::NetStream::extraCaFile();
    if (!extra.isEmpty())
        X509_STORE_load_file(store.get(), QFile::encodeName(extra).constData());
    ERR_clear_error();
    return store;
}

// Header block and body of a CR LF message.
void split(const QByteArray &message, QByteArray &header, QByteArray &body)
{
    const qsizetype end = message.indexOf("\r\n\r\n");
    header = end < 0 ? message : message.left(end + 2);
    body = end < 0 ? QByteArray() : message.mid(end + 4);
}

// The header fields of the MIME entity (Content-*), and the rest.
void splitHeader(const QByteArray &header, QByteArray &outer, QByteArray &entity)
{
    const QList<QByteArray> lines = header.split('\n');
    bool inEntity = false;
    for (QByteArray line : lines) {
        if (line.isEmpty())
            continue;
        if (!line.endsWith('\r'))
            line += '\r';
        line += '\n';
        const bool continuation = line[0] == ' ' || line[0] == '\t';
        if (!continuation) {
            inEntity = line.startsWith("Content-") || line.startsWith("content-") || line.startsWith("CONTENT-");
            if (line.toLower().startsWith("mime-version:"))
                continue;
        } else if (line.isEmpty()) {
            continue;
        }
        (inEntity ? entity : outer) += line;
    }
    if (entity.isEmpty())
        entity = "Content-Type: text/plain; charset=us-ascii\r\n";
}

// The entity with every part of 8-bit or binary content (or lines too long for mail) re-encoded as
// quoted-printable or base64; unchanged when it is 7-bit already.
QByteArray sevenBit(const QByteArray &entity)
{
    bool clean = true;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < entity.size() && clean; ++i) {
        const char c = entity[i];
        if (uchar(c) >= 0x80 || c == '\0')
            clean = false;
        else if (c == '\n')
            lineStart = i + 1;
        else if (c != '\r' && i - lineStart >= 998)
            clean = false;
    }
    if (clean)
        return entity;
    GMimeStream *in = g_mime_stream_mem_new_with_buffer(entity.constData(), size_t(entity.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(in);
    GMimeObject *part = g_mime_parser_construct_part(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(in);
    if (!part)
        return entity;
    g_mime_object_encode(part, GMIME_ENCODING_CONSTRAINT_7BIT);
    GMimeFormatOptions *options = g_mime_format_options_clone(g_mime_format_options_get_default());
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    GMimeStream *out = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(part, options, out);
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    const QByteArray bytes(reinterpret_cast<const char *>(array->data), qsizetype(array->len));
    g_object_unref(out);
    g_mime_format_options_free(options);
    g_object_unref(part);
    return bytes;
}

QByteArray writeSmime(CMS_ContentInfo *cms, BIO *data, int flags)
{
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!SMIME_write_CMS(out.get(), cms, data, flags | SMIME_CRLFEOL))
        return QByteArray();
    return bioBytes(out.get());
}

} // namespace

QString ownFileAddress(const QString &file, const QString &password)
{
    Own own;
    return openPkcs12(readFile(file), password.toUtf8(), own) == P12Read::Opened ? emailOf(own.cert.get()) : QString();
}

QString importOwn(const QString &file, const QString &password, QString &error)
{
    Own imported;
    const P12Read read = openPkcs12(readFile(file), password.toUtf8(), imported);
    if (read != P12Read::Opened) {
        error = read == P12Read::NotOpened ? QStringLiteral("Das Passwort ist falsch oder die Datei enthält keinen privaten Schlüssel.")
                                           : QStringLiteral("Die Datei ist keine PKCS#12-Datei.");
        return QString();
    }
    X509 *cert = imported.cert.get();
    const QString address = emailOf(cert);
    if (address.isEmpty()) {
        error = QStringLiteral("Das Zertifikat nennt keine E-Mail-Adresse.");
        return QString();
    }
    // Kept under the program's secret, never in clear.
    const QByteArray bytes = keyFileBytes(imported, secret());
    if (bytes.isEmpty()) {
        error = QStringLiteral("Das Zertifikat kann nicht gespeichert werden. %1").arg(sslError());
        return QString();
    }
    // A key this one replaces stays (as it is protected) for the mail encrypted to it; the same key
    // imported again is only renewed.
    const QString path = ownPath(address);
    // A change of the master password cut short leaves the key's form in force beside it: settled first,
    // so that the key kept below is the one that opens.
    settleKeyFile(path, secret());
    const QByteArray current = readFile(path);
    if (!current.isEmpty()) {
        Own was;
        if (!loadKeyFile(path, was) || X509_cmp(was.cert.get(), cert) != 0) {
            const QString former = formerFolder();
            const QString name = QString::fromLatin1(QCryptographicHash::hash(current, QCryptographicHash::Sha256).toHex());
            if (former.isEmpty() || !writeOwnerOnly(QDir(former).filePath(name + QStringLiteral(".p12")), current)) {
                error = QStringLiteral("Der bisherige Schlüssel für %1 kann nicht aufbewahrt werden.").arg(address);
                return QString();
            }
        }
        ERR_clear_error();
    }
    if (!writeOwnerOnly(path, bytes) || !storePublic(cert, address)) {
        error = QStringLiteral("Das Zertifikat kann nicht gespeichert werden.");
        return QString();
    }
    return address;
}

QString importPublic(const QString &file, QString &error)
{
    X509Ptr cert = readCertificate(readFile(file));
    if (!cert) {
        error = QStringLiteral("Die Datei enthält kein Zertifikat.");
        return QString();
    }
    const QString address = emailOf(cert.get());
    if (address.isEmpty()) {
        error = QStringLiteral("Das Zertifikat nennt keine E-Mail-Adresse.");
        return QString();
    }
    // One's own address keeps one's own certificate: a stranger's for it would take one's mail. One's own
    // certificate itself is its public key already.
    if (hasOwn(address)) {
        Own own;
        QString ignored;
        if (loadOwn(address, own, ignored) && X509_cmp(own.cert.get(), cert.get()) == 0) {
            ERR_clear_error();
            return address;
        }
        ERR_clear_error();
        error = QStringLiteral("Für %1 ist ein eigenes Zertifikat vorhanden. Ein fremdes Zertifikat wird für diese "
                               "Adresse nicht übernommen.")
                    .arg(address);
        return QString();
    }
    if (!storePublic(cert.get(), address)) {
        error = QStringLiteral("Das Zertifikat kann nicht gespeichert werden.");
        return QString();
    }
    return address;
}

bool stageSecret(const QString &oldSecret, const QString &newSecret)
{
    // A store without own keys stays as it is (nothing is made for it).
    const QString base = Vist::userFolder();
    if (base.isEmpty() || !QFileInfo::exists(QDir(base).filePath(QStringLiteral("Certificates/own"))))
        return true;
    const QByteArray from = secretFor(oldSecret), to = secretFor(newSecret);
    if (to.isEmpty())
        return false;
    const QByteArray storeKey = storeKeyIfAny();
    bool kept = true;
    for (const QString &path : keyFiles()) {
        // What an earlier change left behind is settled under the secret that is still in force.
        settleKeyFile(path, from);
        const QByteArray data = readFile(path);
        Own own;
        if (openKeyFile(data, to, own))
            continue; // under the new secret already
        // Keys that open with neither secret were unusable before and stay as they are.
        if (!openKeyFile(data, from, own) && !openKeyFile(data, storeKey, own))
            continue;
        const QByteArray bytes = keyFileBytes(own, to);
        if (bytes.isEmpty() || !writeOwnerOnly(stagedPath(path), bytes))
            kept = false;
    }
    ERR_clear_error();
    if (!kept)
        settleSecret(oldSecret);
    return kept;
}

void settleSecret(const QString &currentSecret)
{
    const QString base = Vist::userFolder();
    if (base.isEmpty() || !QFileInfo::exists(QDir(base).filePath(QStringLiteral("Certificates/own"))))
        return;
    const QByteArray current = secretFor(currentSecret);
    if (current.isEmpty())
        return;
    for (const QString &path : keyFiles())
        settleKeyFile(path, current);
    ERR_clear_error();
}

bool changeSecret(const QString &oldSecret, const QString &newSecret)
{
    if (!stageSecret(oldSecret, newSecret))
        return false;
    settleSecret(newSecret);
    return true;
}

bool hasCertificate(const QString &address)
{
    return QFileInfo::exists(ownPath(address)) || QFileInfo::exists(publicPath(address));
}

bool ownCertificateUsable(const QString &address)
{
    if (!hasOwn(address))
        return false;
    Own own;
    QString error;
    const QByteArray bytes = address.toUtf8();
    const bool usable = loadOwn(address, own, error)
                        && X509_check_email(own.cert.get(), bytes.constData(), size_t(bytes.size()), 0) == 1;
    ERR_clear_error();
    return usable;
}

bool verifyCertificate(const QString &address)
{
    X509Ptr cert = certificateOf(address);
    if (!cert || X509_check_email(cert.get(), address.toUtf8().constData(), size_t(address.toUtf8().size()), 0) != 1)
        return false;
    StorePtr store = trustStore();
    std::unique_ptr<X509_STORE_CTX, Free<X509_STORE_CTX, X509_STORE_CTX_free>> ctx(X509_STORE_CTX_new());
    X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr);
    X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SMIME_SIGN);
    const bool ok = X509_verify_cert(ctx.get()) == 1;
    ERR_clear_error();
    return ok;
}

QString describe(const QString &address)
{
    X509Ptr cert = certificateOf(address);
    if (!cert)
        return QString();
    BioPtr out(BIO_new(BIO_s_mem()));
    BIO_puts(out.get(), "Inhaber: ");
    X509_NAME_print_ex(out.get(), X509_get_subject_name(cert.get()), 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    BIO_puts(out.get(), "\nAussteller: ");
    X509_NAME_print_ex(out.get(), X509_get_issuer_name(cert.get()), 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    BIO_puts(out.get(), "\nGültig von: ");
    BIO_puts(out.get(), certificateTime(X509_get0_notBefore(cert.get())).constData());
    BIO_puts(out.get(), "\nGültig bis: ");
    BIO_puts(out.get(), certificateTime(X509_get0_notAfter(cert.get())).constData());
    BIO_puts(out.get(), "\nE-Mail: ");
    BIO_puts(out.get(), emailOf(cert.get()).toUtf8().constData());
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    X509_digest(cert.get(), EVP_sha256(), md, &n);
    BIO_puts(out.get(), "\nSHA-256: ");
    BIO_puts(out.get(), QByteArray(reinterpret_cast<const char *>(md), int(n)).toHex(':').toUpper().constData());
    BIO_puts(out.get(), "\n");
    return QString::fromUtf8(bioBytes(out.get()));
}

QByteArray decryptFile(const QString &path, QString &error)
{
    const QByteArray data = readFile(path);
    if (data.isEmpty()) {
        error = QStringLiteral("Die Datei kann nicht gelesen werden.");
        return QByteArray();
    }
    // A whole S/MIME message, or the bare .p7m as DER or base64.
    BioPtr bio = memBio(data);
    CmsPtr cms(SMIME_read_CMS(bio.get(), nullptr));
    if (!cms) {
        ERR_clear_error();
        bio = memBio(data);
        cms.reset(d2i_CMS_bio(bio.get(), nullptr));
    }
    const QByteArray decoded = cms ? QByteArray() : QByteArray::fromBase64(data);
    if (!cms) {
        ERR_clear_error();
        bio = memBio(decoded);
        cms.reset(d2i_CMS_bio(bio.get(), nullptr));
    }
    if (!cms) {
        error = QStringLiteral("Die Datei ist keine S/MIME-Nachricht.");
        return QByteArray();
    }
    const int type = OBJ_obj2nid(CMS_get0_type(cms.get()));
    if (type == NID_pkcs7_signed) {
        BioPtr out(BIO_new(BIO_s_mem()));
        StorePtr store = trustStore();
        if (!CMS_verify(cms.get(), nullptr, store.get(), nullptr, out.get(), 0)) {
            error = QStringLiteral("Die Signatur ist ungültig. %1").arg(sslError());
            return QByteArray();
        }
        return bioBytes(out.get());
    }
    // Enveloped: try every own key, the former ones too.
    for (const QString &file : keyFiles()) {
        Own key;
        if (!loadKeyFile(file, key))
            continue;
        BioPtr out(BIO_new(BIO_s_mem()));
        if (CMS_decrypt(cms.get(), key.key.get(), key.cert.get(), nullptr, out.get(), 0))
            return bioBytes(out.get());
        ERR_clear_error();
    }
    error = QStringLiteral("Kein passender privater Schlüssel zum Entschlüsseln vorhanden.");
    return QByteArray();
}

QByteArray protect(const QByteArray &message, const QString &signer, const QStringList &recipients, bool sign,
                   bool encrypt, QString &error)
{
    QByteArray header, body, outer, entity;
    split(message, header, body);
    splitHeader(header, outer, entity);
    QByteArray content = entity + "\r\n" + body;

    if (sign) {
        Own own;
        if (!loadOwn(signer, own, error))
            return QByteArray();
        // A relay may re-encode 8-bit content on the way, which breaks the signature: what is signed
        // is 7-bit.
        const QByteArray signedContent = sevenBit(content);
        // Streamed: the signature is made while the content is written, exactly once.
        const int flags = CMS_DETACHED | CMS_BINARY | CMS_STREAM;
        BioPtr in = memBio(signedContent);
        CmsPtr cms(CMS_sign(own.cert.get(), own.key.get(), own.chain.get(), in.get(), flags));
        const QByteArray signedPart = cms ? writeSmime(cms.get(), in.get(), flags) : QByteArray();
        if (signedPart.isEmpty()) {
            error = QStringLiteral("Die Nachricht kann nicht signiert werden. %1").arg(sslError());
            return QByteArray();
        }
        // SMIME_write_CMS starts with its own MIME-Version line; the entity is the rest.
        content = signedPart.startsWith("MIME-Version:") ? signedPart.mid(signedPart.indexOf('\n') + 1) : signedPart;
    }
    if (encrypt) {
        StackPtr certs(sk_X509_new_null());
        QStringList seen;
        for (const QString &address : recipients) {
            if (seen.contains(address, Qt::CaseInsensitive))
                continue;
            seen.append(address);
            X509Ptr cert = certificateOf(address);
            if (!cert) {
                error = QStringLiteral("Kein Zertifikat für %1 vorhanden.").arg(address);
                return QByteArray();
            }
            sk_X509_push(certs.get(), cert.release());
        }
        // The sender can read the sent copy: with the sender's own certificate only, never one filed
        // for the address by somebody else.
        if (!signer.isEmpty() && !seen.contains(signer, Qt::CaseInsensitive) && hasOwn(signer)) {
            Own own;
            QString ignored;
            const QByteArray address = signer.toUtf8();
            if (loadOwn(signer, own, ignored)
                && X509_check_email(own.cert.get(), address.constData(), size_t(address.size()), 0) == 1)
                sk_X509_push(certs.get(), own.cert.release());
            ERR_clear_error();
        }
        BioPtr in = memBio(content);
        CmsPtr cms(CMS_encrypt(certs.get(), in.get(), EVP_aes_256_cbc(), CMS_BINARY));
        const QByteArray enveloped = cms ? writeSmime(cms.get(), nullptr, CMS_BINARY) : QByteArray();
        if (enveloped.isEmpty()) {
            error = QStringLiteral("Die Nachricht kann nicht verschlüsselt werden. %1").arg(sslError());
            return QByteArray();
        }
        in.reset();
        content = enveloped.startsWith("MIME-Version:") ? enveloped.mid(enveloped.indexOf('\n') + 1) : enveloped;
    }
    return outer + "MIME-Version: 1.0\r\n" + content;
}

} // namespace Smime

// ---- Exports ----

TOLVAR_EXPORT const char16_t *ImportCertificate9(const char16_t *file, const char16_t *password,
                                                 const char16_t *errorText, int)
{
    try {
        Vist::prepare();
        QString error;
        const QString address = Smime::importOwn(Vist::text(file), Vist::text(password), error);
        if (address.isEmpty())
            Vist::showMessage(Vist::text(errorText) + QStringLiteral("\n") + error, true);
        return Vist::result(address);
    } catch (...) {
        return Vist::result(QString());
    }
}

// The address a PKCS#12 file is made out for, without importing it; empty when it does not open.
TOLVAR_EXPORT const char16_t *CertFileAddress(const char16_t *file, const char16_t *password)
{
    try {
        Vist::prepare();
        return Vist::result(Smime::ownFileAddress(Vist::text(file), Vist::text(password)));
    } catch (...) {
        return Vist::result(QString());
    }
}

TOLVAR_EXPORT int IsCertificate(const char16_t *address)
{
    try {
        Vist::prepare();
        return Smime::hasCertificate(Vist::text(address)) ? -1 : 0;
    } catch (...) {
        return 0;
    }
}

TOLVAR_EXPORT int CertVerify(const char16_t *address, int own)
{
    try {
        Vist::prepare();
        // With the flag: is there one's own certificate with its key for the address (one's own needs no
        // chain to be trusted for signing and for encrypting to oneself); without: a trusted certificate.
        return (own ? Smime::ownCertificateUsable(Vist::text(address)) : Smime::verifyCertificate(Vist::text(address))) ? -1 : 0;
    } catch (...) {
        return 0;
    }
}

TOLVAR_EXPORT const char16_t *CertRawData(const char16_t *address)
{
    try {
        Vist::prepare();
        return Vist::result(Smime::describe(Vist::text(address)));
    } catch (...) {
        return Vist::result(QString());
    }
}

TOLVAR_EXPORT int DisplayCertificate(const char16_t *address)
{
    try {
        Vist::prepare();
        const QString text = Smime::describe(Vist::text(address));
        if (text.isEmpty())
            return 0;
        Vist::showMessage(text, false);
        return -1;
    } catch (...) {
        return 0;
    }
}

TOLVAR_EXPORT const char16_t *CertImportPublic(const char16_t *file, const char16_t *errorText, int)
{
    try {
        Vist::prepare();
        QString error;
        const QString address = Smime::importPublic(Vist::text(file), error);
        if (address.isEmpty())
            Vist::showMessage(Vist::text(errorText) + QStringLiteral("\n") + error, true);
        return Vist::result(address);
    } catch (...) {
        return Vist::result(QString());
    }
}

// The program changes its master password in two steps: the keys' new forms are written beside them,
// then, once the accounts file is written, the secret in force settles which form stays.
TOLVAR_EXPORT int CertStageSecret(const char16_t *oldSecret, const char16_t *newSecret)
{
    try {
        Vist::prepare();
        return Smime::stageSecret(Vist::text(oldSecret), Vist::text(newSecret)) ? -1 : 0;
    } catch (...) {
        return 0;
    }
}

TOLVAR_EXPORT void CertSettleSecret(const char16_t *currentSecret)
{
    try {
        Vist::prepare();
        Smime::settleSecret(Vist::text(currentSecret));
    } catch (...) {
    }
}

TOLVAR_EXPORT const char16_t *CertDecrypt(const char16_t *path)
{
    try {
        Vist::prepare();
        QString error;
        const QByteArray text = Smime::decryptFile(Vist::text(path), error);
        // The message bytes, one character each, so that the caller gets them back unchanged.
        return Vist::result(QString::fromLatin1(text));
    } catch (...) {
        return Vist::result(QString());
    }
}

TOLVAR_EXPORT const char16_t *GetNetVersion()
{
    return Vist::result(QStringLiteral("TolvarViSt ") + QStringLiteral(TOLVAR_VIST_VERSION));
}
