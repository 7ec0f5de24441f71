/*
 * Drives the translator client and its panel over real HTTPS against a small local server that
 * answers like the OData service. A request goes from translate() through TLS to serve(), which
 * records its target and authorization and then answers with atomAnswer() or, when silent, not at
 * all; the tests compare these records with what the client was asked. An empty source language
 * costs a Detect request before the Translate request. The panel test also works through two
 * globals, the options pointer and the dialog hook, which it resets before its locals go.
 */
#include "support/TestTime.h"
#include "message/output/OutputSettings.h"
#include "message/output/TfmXEDialogGoogleTranslate.h"
#include "message/output/Translator.h"

#include "support/TestFolders.h"
#include "servers/TestServers.h"
#include "core/UnitMainIni.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "platform/NetStream.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QUrlQuery>

namespace {

// The service's Atom/OData answer; the prefixes are not the usual ones, and a decoy element with the
// right local name sits in another namespace first.
QByteArray atomAnswer(const char *field, const QString &value)
{
    // Only the namespace URI tells the two fields apart: d is bound to urn:decoy and holds
    // "falsch", dx is bound to the data services and holds the value. A parser that looked at
    // local names alone would take the first one.
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                      "<feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:dx=\"http://schemas.microsoft.com/ado/2007/08/dataservices\" "
                      "xmlns:mx=\"http://schemas.microsoft.com/ado/2007/08/dataservices/metadata\" xmlns:d=\"urn:decoy\">"
                      "<title type=\"text\" /><entry><id>x</id><content type=\"application/xml\"><mx:properties>"
                      "<d:") + field + ">falsch</d:" + field + "><dx:" + field + " m:type=\"Edm.String\" xmlns:m=\"urn:x\">"
        + value.toHtmlEscaped().toUtf8() + "</dx:" + field + "></mx:properties></content></entry></feed>";
}

// An HTTPS stand-in for the service on the test servers' address, with their certificate.
class TranslatorStandIn : public QObject
{
public:
    explicit TranslatorStandIn(const TestServers::Info *srv)
    {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        QFile cert(srv->root + QStringLiteral("/ca/server.pem"));
        QFile key(srv->root + QStringLiteral("/ca/server.key"));
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            ssl.setLocalCertificate(QSslCertificate(&cert));
            // QSslKey has to be told the algorithm; a key file of another kind would give a null
            // key here.
            ssl.setPrivateKey(QSslKey(&key, QSsl::Ec));
        }
        m_server.setSslConfiguration(ssl);
        // Port 0 lets the system choose a free port, so endpoint can be put together only after
        // listen().
        m_server.listen(QHostAddress(srv->address), 0);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            // One signal may stand for several connections, so the queue is emptied each time.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        endpoint = QStringLiteral("https://%1:%2").arg(srv->address).arg(m_server.serverPort());
    }
    bool listening() const { return m_server.isListening(); }

    QString endpoint;
    // When set, a request is still recorded but gets no answer and the server leaves its
    // connection open, so the client has to wait.
    bool silent = false;
    QStringList targets;
    QList<QByteArray> authorizations;

private:
    void serve(QTcpSocket *s)
    {
        // A request may arrive in pieces, so the bytes are gathered by socket until the blank line
        // that ends the header.
        m_buffers[s] += s->readAll();
        const QByteArray &b = m_buffers[s];
        if (!b.contains("\r\n\r\n"))
            return;
        // From "GET /a?b HTTP/1.1" this takes "/a?b"; value(1) gives an empty array where the line
        // has no second word.
        const QByteArray target = b.left(b.indexOf("\r\n")).split(' ').value(1);
        targets << QString::fromLatin1(target);
        const qsizetype at = b.indexOf("Authorization: ");
        // 15 is the length of "Authorization: ". A request without the header adds an empty entry,
        // so one index fits both lists.
        authorizations << (at < 0 ? QByteArray() : b.mid(at + 15, b.indexOf("\r\n", at) - at - 15));
        // b refers into the hash, so the entry can go only after the last use of b; target is a
        // copy of its own.
        m_buffers.remove(s);
        if (silent)
            return;
        const QByteArray body = target.contains("/Detect?") ? atomAnswer("Code", QStringLiteral("de"))
                                                            : atomAnswer("Text", QStringLiteral("Good day, \"world\" – ÄÖ"));
        // The length counts UTF-8 bytes, not characters: the dash, Ä and Ö take more than one
        // byte.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/atom+xml; charset=utf-8\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QSslServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

QString queryValue(const QString &target, const QString &name)
{
    // FullyDecoded turns %27 and %26 back into ' and &, so the tests can compare plain text.
    return QUrlQuery(QUrl(target).query()).queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

TEST(OutputTranslate, AnswersAreParsedByNamespace)
{
    QString value, error;
    ASSERT_TRUE(ParseTranslatorAnswer(atomAnswer("Text", QStringLiteral("Hallo")), QStringLiteral("Text"), &value, &error));
    EXPECT_EQ(value, QStringLiteral("Hallo"));
    // A well-formed answer without the field is a success with an empty value, which also clears
    // the "Hallo" left from the call before.
    ASSERT_TRUE(ParseTranslatorAnswer("<feed xmlns=\"http://www.w3.org/2005/Atom\"></feed>", QStringLiteral("Text"), &value, &error));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_FALSE(ParseTranslatorAnswer("<feed><entry>", QStringLiteral("Text"), &value, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error in Xml Data "))) << error.toStdString();
    EXPECT_EQ(TranslatorLanguages().size(), 40);
    EXPECT_EQ(QString::fromLatin1(TranslatorLanguages().at(14).code), QStringLiteral("de"));
}

TEST(OutputTranslate, DetectsThenTranslatesOverHttps)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    Platform::NetStream::setExtraCaFile(srv->caFile);
    TranslatorStandIn service(srv);
    ASSERT_TRUE(service.listening());
    TTranslatorClient client;
    client.setService(QUrl(service.endpoint), QStringLiteral("schluessel"));
    QSignalSpy done(&client, &TTranslatorClient::translated);
    QSignalSpy failed(&client, &TTranslatorClient::failed);
    // The empty source language asks for detection; the quotes and the & put the escaping to the
    // test.
    client.translate(QStringLiteral("Guten Tag, 'Welt' & mehr"), QString(), QStringLiteral("en"));
    ASSERT_TRUE(done.wait(15000)) << (failed.isEmpty() ? std::string() : failed.first().first().toString().toStdString());
    EXPECT_EQ(done.first().first().toString(), QStringLiteral("Good day, \"world\" – ÄÖ"));
    ASSERT_EQ(service.targets.size(), 2);
    EXPECT_TRUE(service.targets[0].startsWith(QStringLiteral("/Data.ashx/Bing/MicrosoftTranslator/v1/Detect?Text=%27")));
    // The text travels as a literal in single quotes with inner quotes doubled, so 'Welt' goes out
    // as ''Welt''. A bare & would end the Text parameter early.
    EXPECT_EQ(queryValue(service.targets[0], QStringLiteral("Text")), QStringLiteral("'Guten Tag, ''Welt'' & mehr'"));
    EXPECT_TRUE(service.targets[1].startsWith(QStringLiteral("/Data.ashx/Bing/MicrosoftTranslator/v1/Translate?")));
    // "de" was never passed to translate(); it is the code from the answer to the Detect request.
    EXPECT_EQ(queryValue(service.targets[1], QStringLiteral("From")), QStringLiteral("'de'"));
    EXPECT_EQ(queryValue(service.targets[1], QStringLiteral("To")), QStringLiteral("'en'"));
    EXPECT_TRUE(service.targets[1].endsWith(QStringLiteral("&$top=100")));
    // Both requests carry the key twice, as user name and as password of Basic authentication.
    for (const QByteArray &a : service.authorizations)
        EXPECT_EQ(a, "Basic " + QByteArray("schluessel:schluessel").toBase64());
}

TEST(OutputTranslate, SlowServiceIsCutAndCancelled)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    Platform::NetStream::setExtraCaFile(srv->caFile);
    TranslatorStandIn service(srv);
    service.silent = true;
    TTranslatorClient client;
    client.setService(QUrl(service.endpoint), QStringLiteral("k"));
    // Far below the 10 seconds waited for the signal, so the client's own limit is what ends the
    // request.
    client.setTimeout(700);
    QSignalSpy failed(&client, &TTranslatorClient::failed);
    client.translate(QStringLiteral("Text"), QStringLiteral("de"), QStringLiteral("en"));
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("Der Übersetzungsdienst hat nicht rechtzeitig geantwortet."));
    EXPECT_FALSE(client.busy());
    // The limit is raised so that abort(), and not another timeout, causes the second failure.
    client.setTimeout(60000);
    client.translate(QStringLiteral("Text"), QStringLiteral("de"), QStringLiteral("en"));
    EXPECT_TRUE(client.busy());
    client.abort();
    // No event loop runs between abort() and this check, so the failure has to be reported from
    // within abort().
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed.last().first().toString(), QStringLiteral("Abgebrochen."));
    // A text past the bound is cut.
    service.targets.clear();
    client.translate(QString(TTranslatorClient::kMaxChars + 100, u'x'), QStringLiteral("de"), QStringLiteral("en"));
    ASSERT_TRUE(waitScaled([&] { return service.targets.size() == 1; }, 30000, QStringLiteral("the request of the cut text")));
    // The 2 stands for the enclosing quotes; a text of x has no inner quotes that would be
    // doubled.
    EXPECT_EQ(queryValue(service.targets[0], QStringLiteral("Text")).size(), TTranslatorClient::kMaxChars + 2);
    client.abort();
}

TEST(OutputTranslate, PanelSendsNothingWithoutSettingsOrConsent)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    ScopedDataFolder data;
    Platform::NetStream::setExtraCaFile(srv->caFile);
    Platform::IniFile options(data.filePath(QStringLiteral("Options9.ini")));
    OptionsIni = &options;
    TranslatorStandIn service(srv);
    QStringList questions;
    int consent = mrNo;
    // The hook holds references to questions and consent, so setting consent later changes the
    // answer given to the next question.
    NkDlg::setTestHook([&](const DialogQuestion &q) {
        questions << q.text;
        return DialogAnswer{consent, false, {}};
    });

    TfmXEDialogGoogleTranslate *panel = TfmXEDialogGoogleTranslate::instance();
    EXPECT_EQ(panel->CBSource->currentText(), QStringLiteral("German"));
    EXPECT_EQ(panel->CBDest->currentText(), QStringLiteral("English"));
    // No settings: disabled, with the reason shown.
    panel->ShowWithText(QStringLiteral("Hallo"), nullptr);
    EXPECT_FALSE(panel->BtnStart->isEnabled());
    EXPECT_TRUE(panel->LInfo->text().contains(QStringLiteral("kein Schlüssel")));
    // An address without TLS is refused as well.
    SetOutputInstallationSetting(QStringLiteral("TranslatorEndpoint"), QStringLiteral("http://") + srv->address);
    SetOutputInstallationSetting(QStringLiteral("TranslatorKey"), QStringLiteral("k"));
    TfmXEDialogGoogleTranslate::instance()->Translate();
    EXPECT_TRUE(panel->LInfo->text().contains(QStringLiteral("https")));
    // Settings are checked before consent is asked for: neither refusal has brought up a question.
    EXPECT_TRUE(questions.isEmpty());

    SetOutputInstallationSetting(QStringLiteral("TranslatorEndpoint"), service.endpoint);
    TfmXEDialogGoogleTranslate::instance()->Translate(); // the user says no
    EXPECT_EQ(questions.size(), 1);
    // A request sent anyway would also show in the exact count after the translation below.
    ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the refusal to be handled")));
    EXPECT_TRUE(service.targets.isEmpty());
    // A "no" is not stored as consent, so the next Translate() asks again.
    EXPECT_FALSE(TranslationConsentGiven());

    consent = mrYes;
    QSignalSpy ended(panel, &TfmXEDialogGoogleTranslate::translationEnded);
    panel->Translate();
    ASSERT_TRUE(ended.wait(15000));
    EXPECT_TRUE(ended.first().first().toBool()) << panel->LInfo->text().toStdString();
    EXPECT_TRUE(TranslationConsentGiven());
    EXPECT_EQ(service.targets.size(), 1); // "German" chosen: no detection
    EXPECT_EQ(panel->AdvOP->currentWidget(), panel->RichEdit2);
    EXPECT_EQ(panel->RichEdit2->toPlainText(), QStringLiteral("Good day, \"world\" – ÄÖ"));
    EXPECT_EQ(panel->TextToSpeak(), panel->RichEdit2->toPlainText());
    panel->Translate(); // asked once only
    ASSERT_TRUE(ended.wait(15000));
    // The count stays at the one "no" and the one "yes": the stored consent spares the question on
    // the second translation.
    EXPECT_EQ(questions.size(), 2);
    // The second result is added below the first as a paragraph of its own instead of replacing
    // it.
    EXPECT_EQ(panel->RichEdit2->document()->blockCount(), 2);

    panel->CBDest->setCurrentIndex(12); // French
    panel->StoreLanguages();
    EXPECT_EQ(options.readInteger(QStringLiteral("Speech"), QStringLiteral("MSoftLngDest")), 12);
    NkDlg::setTestHook({});
    // The panel goes while the options file still exists; the global pointer is cleared next,
    // because options is a local and ends with the test.
    delete panel;
    OptionsIni = nullptr;
}
