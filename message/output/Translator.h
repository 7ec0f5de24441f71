#pragma once
// The translation service: its language table, the requests (OData GETs over HTTPS, every value an
// OData string literal), the parsing of its Atom answers, and a client that runs the requests
// asynchronously with a time-out, a size bound and cancellation. Neither key nor address is logged.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
#include <QNetworkReply>
class QTimer;

struct TTranslatorLanguage
{
    const char *name;
    const char *code;
};
// The 40 entries: "Autodetect" first, then the languages.
const QList<TTranslatorLanguage> &TranslatorLanguages();

// The value as an OData string literal in a query: apostrophes doubled, URL-encoded, in "%27".
QByteArray ODataLiteral(const QString &value);
QUrl TranslatorDetectUrl(const QUrl &endpoint, const QString &text);
QUrl TranslatorTranslateUrl(const QUrl &endpoint, const QString &text, const QString &from, const QString &to);

// The first entry's m:properties/d:<field> of an Atom feed, with the namespaces resolved as declared;
// empty when the feed has no entry. False with "Error in Xml Data ..." when the body is no XML.
bool ParseTranslatorAnswer(const QByteArray &xml, const QString &field, QString *value, QString *error);

class TTranslatorClient : public QObject
{
    Q_OBJECT
public:
    // The largest text sent at once (characters); longer texts are cut.
    static constexpr qsizetype kMaxChars = 10000;

    explicit TTranslatorClient(QObject *parent = nullptr);
    ~TTranslatorClient() override;

    // endpoint must be an https address; key is sent as user name and password.
    void setService(const QUrl &endpoint, const QString &key);
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // Why the service cannot be used (German), empty when it can.
    QString unusableReason() const;

    // Detects the language first when from is empty. Ends with translated or failed, once.
    void translate(const QString &text, const QString &from, const QString &to);
    void abort();
    bool busy() const { return m_reply != nullptr; }

signals:
    void translated(const QString &text);
    void failed(const QString &reason);

private:
    void get(const QUrl &url, const QString &field);
    void answer(const QByteArray &body, const QString &field);
    void fail(const QString &reason);

    QNetworkAccessManager *m_net;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer;
    QUrl m_endpoint;
    QString m_key;
    int m_timeoutMs = 30000;
    QString m_text;
    QString m_to;
};
