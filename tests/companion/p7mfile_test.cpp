// Opening a .p7m file in the sending library's S/MIME code: the bare DER and the bare base64 forms,
// made by the openssl tool.
#include "OpensslPki.h"

#include "companion/vist/Smime.h"
#include "platform/NetStream.h"

namespace {

const QByteArray kText = "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln";

class P7mFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pki.dir.isValid());
        // A signer trusted as its own anchor, and a stranger nobody trusts.
        pki.user(QStringLiteral("anna"), QStringLiteral("anna@tolvar.test"));
        pki.user(QStringLiteral("eve"), QStringLiteral("eve@tolvar.test"));
        pki.write(QStringLiteral("text.txt"), "Content-Type: text/plain; charset=utf-8\r\n\r\n" + kText + "\r\n");
        Platform::NetStream::setExtraCaFile(pki.path(QStringLiteral("anna.pem")));
    }
    void TearDown() override { Platform::NetStream::setExtraCaFile(QString()); }

    OpensslPki pki;
};

TEST_F(P7mFile, DerAndBareBase64FormsOpen)
{
    for (const QString &signer : {QStringLiteral("anna"), QStringLiteral("eve")})
        ASSERT_TRUE(pki.ssl({"cms", "-sign", "-nodetach", "-binary", "-in", "text.txt", "-signer", signer + ".pem", "-inkey",
                             signer + ".key", "-outform", "DER", "-out", signer + ".der"}));
    const QByteArray der = pki.bytes(QStringLiteral("anna.der"));
    // Base64 as mail programs save it: in lines of 76, each with its line end.
    const QByteArray b64 = der.toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        lines += b64.mid(i, 76) + "\r\n";

    const struct
    {
        const char *what;
        QByteArray file;
        QString error; // empty: the text comes out
    } cases[] = {
        {"DER", der, {}},
        {"bare base64 in lines", lines, {}},
        {"bare base64 in one line", b64, {}},
        {"base64 of no CMS at all", "aGVsbG8gd29ybGQ=", QStringLiteral("Die Datei ist keine S/MIME-Nachricht.")},
        {"base64 signed by a stranger", pki.bytes(QStringLiteral("eve.der")).toBase64(), QStringLiteral("Die Signatur ist ungültig.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const QByteArray got = Smime::decryptFile(pki.write(QStringLiteral("x.p7m"), c.file), error);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(got.contains(kText)) << error.toStdString();
        } else {
            EXPECT_TRUE(got.isEmpty());
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        }
    }
}

} // namespace
