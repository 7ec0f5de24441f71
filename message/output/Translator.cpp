/*
 * Turns a text into another language through a web service: builds the request addresses, runs
 * them one after the other on Qt's network stack and reads the Atom answers with pugixml.
 * translate starts either a detection or, when the source language is given, the translation
 * itself; both pass through get and answer, and the answer to a detection starts the translation.
 * m_reply is the request under way and marks the client as busy. Errors, time-outs and
 * cancellation of a request end in fail, which clears m_reply before it emits failed.
 */
#include "message/output/Translator.h"

#include "platform/NetRequests.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <pugixml.hpp>

namespace {

const char *const kAtom = "http://www.w3.org/2005/Atom";
const char *const kMeta = "http://schemas.microsoft.com/ado/2007/08/dataservices/metadata";
const char *const kData = "http://schemas.microsoft.com/ado/2007/08/dataservices";
constexpr qint64 kMaxAnswer = 4 * 1024 * 1024;

// The namespace of an element's name, from the declarations in scope.
QString namespaceOf(const pugi::xml_node &node, QString *local)
{
    // For m:properties the prefix is m, the local name properties and the attribute looked for
    // xmlns:m; a name without a colon uses the default declaration xmlns.
    const QString name = QString::fromUtf8(node.name());
    const qsizetype colon = name.indexOf(u':');
    const QString prefix = colon < 0 ? QString() : name.left(colon);
    *local = colon < 0 ? name : name.mid(colon + 1);
    const QByteArray attr = prefix.isEmpty() ? QByteArray("xmlns") : ("xmlns:" + prefix.toUtf8());
    // The search starts at the element itself and climbs, so the nearest declaration wins, as XML
    // scoping demands.
    for (pugi::xml_node n = node; n; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attr.constData()))
            return QString::fromUtf8(a.value());
    return {};
}

// Looks at direct children only and gives the first match in document order, or a null node that
// tests false.
pugi::xml_node childNs(const pugi::xml_node &parent, const char *ns, const QString &local)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        QString l;
        if (namespaceOf(c, &l) == QLatin1String(ns) && l == local)
            return c;
    }
    return {};
}

QByteArray literalQuery(const char *name, const QString &value)
{
    return QByteArray(name) + '=' + ODataLiteral(value);
}

} // namespace

const QList<TTranslatorLanguage> &TranslatorLanguages()
{
    // An empty from, not the code Autodetect, is what makes translate run a detection first.
    static const QList<TTranslatorLanguage> table = {
        {"Autodetect", "Autodetect"}, {"Arabic", "ar"}, {"Bulgarian", "bg"}, {"Catalan", "ca"},
        {"Chinese (Simplified)", "zh-CHS"}, {"Chinese (Traditional)", "zh-CHT"}, {"Czech", "cs"}, {"Danish", "da"},
        {"Dutch", "nl"}, {"English", "en"}, {"Estonian", "et"}, {"Persian ( Farsi)", "fa"}, {"Finnish", "fi"},
        {"French", "fr"}, {"German", "de"}, {"Greek", "el"}, {"Haitian Creole", "ht"}, {"Hebrew", "he"},
        {"Hindi", "hi"}, {"Hungarian", "hu"}, {"Indonesian", "id"}, {"Italian", "it"}, {"Japanese", "ja"},
        {"Korean", "ko"}, {"Latvian", "lv"}, {"Lithuanian", "lt"}, {"Hmong Daw", "mww"}, {"Norwegian", "no"},
        {"Polish", "pl"}, {"Portuguese", "pt"}, {"Romanian", "ro"}, {"Russian", "ru"}, {"Slovak", "sk"},
        {"Slovenian", "sl"}, {"Spanish", "es"}, {"Swedish", "sv"}, {"Thai", "th"}, {"Turkish", "tr"},
        {"Ukrainian", "uk"}, {"Vietnamese", "vi"},
    };
    return table;
}

QByteArray ODataLiteral(const QString &value)
{
    QString v = value;
    // Doubling has to come before the encoding, which turns apostrophes into %27: it's becomes
    // it''s and ends as %27it%27%27s%27.
    v.replace(u'\'', QStringLiteral("''"));
    return "%27" + QUrl::toPercentEncoding(v) + "%27";
}

QUrl TranslatorDetectUrl(const QUrl &endpoint, const QString &text)
{
    QUrl url(endpoint);
    url.setPath(QStringLiteral("/Data.ashx/Bing/MicrosoftTranslator/v1/Detect"));
    url.setQuery(QString::fromLatin1(literalQuery("Text", text)), QUrl::StrictMode);
    return url;
}

QUrl TranslatorTranslateUrl(const QUrl &endpoint, const QString &text, const QString &from, const QString &to)
{
    QUrl url(endpoint);
    url.setPath(QStringLiteral("/Data.ashx/Bing/MicrosoftTranslator/v1/Translate"));
    const QByteArray q = literalQuery("Text", text) + '&' + literalQuery("To", to) + '&' + literalQuery("From", from)
        + "&$top=100";
    url.setQuery(QString::fromLatin1(q), QUrl::StrictMode);
    return url;
}

bool ParseTranslatorAnswer(const QByteArray &xml, const QString &field, QString *value, QString *error)
{
    // Cleared up front so that an answer without the wanted element leaves an empty value, not an
    // old one.
    value->clear();
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default,
                                                     pugi::encoding_utf8);
    if (!r) {
        *error = QStringLiteral("Error in Xml Data %1").arg(QString::fromUtf8(r.description()));
        return false;
    }
    // Only unparsable XML counts as an error; from here on a missing element at any level ends in
    // true with an empty value.
    const pugi::xml_node feed = childNs(doc, kAtom, QStringLiteral("feed"));
    if (!feed)
        return true;
    const pugi::xml_node entry = childNs(feed, kAtom, QStringLiteral("entry"));
    const pugi::xml_node content = entry ? childNs(entry, kAtom, QStringLiteral("content")) : pugi::xml_node();
    const pugi::xml_node props = content ? childNs(content, kMeta, QStringLiteral("properties")) : pugi::xml_node();
    const pugi::xml_node node = props ? childNs(props, kData, field) : pugi::xml_node();
    if (node)
        *value = QString::fromUtf8(node.child_value());
    return true;
}

TTranslatorClient::TTranslatorClient(QObject *parent)
    : QObject(parent), m_net(new QNetworkAccessManager(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("Der Übersetzungsdienst hat nicht rechtzeitig geantwortet.")); });
}

TTranslatorClient::~TTranslatorClient()
{
    // abort emits finished at once, so the reply is cut off first; otherwise its handler would run
    // on a client being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void TTranslatorClient::setService(const QUrl &endpoint, const QString &key)
{
    m_endpoint = endpoint;
    m_key = key;
}

QString TTranslatorClient::unusableReason() const
{
    if (m_endpoint.isEmpty() || m_key.isEmpty())
        return QStringLiteral("Für die Übersetzung sind keine Adresse und kein Schlüssel des Übersetzungsdienstes "
                              "eingerichtet.");
    if (m_endpoint.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || m_endpoint.host().isEmpty())
        return QStringLiteral("Der Übersetzungsdienst muss über eine verschlüsselte Verbindung (https) erreichbar sein.");
    return {};
}

void TTranslatorClient::translate(const QString &text, const QString &from, const QString &to)
{
    // A call during a running request is dropped without a signal.
    if (m_reply)
        return;
    const QString reason = unusableReason();
    if (!reason.isEmpty()) {
        emit failed(reason);
        return;
    }
    m_text = text.left(kMaxChars);
    m_to = to;
    if (from.isEmpty())
        get(TranslatorDetectUrl(m_endpoint, m_text), QStringLiteral("Code"));
    else
        get(TranslatorTranslateUrl(m_endpoint, m_text, from, to), QStringLiteral("Text"));
}

// field names the element to read from the answer and also tells answer which of the two steps has
// ended.
void TTranslatorClient::get(const QUrl &url, const QString &field)
{
    QNetworkRequest request =
        Platform::CredentialRequest(url, "Basic " + (m_key + u':' + m_key).toUtf8().toBase64(), m_timeoutMs);
    request.setRawHeader("Accept-Charset", "utf-8");
    m_reply = m_net->get(request);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        // Stops an oversized answer while it is still arriving; answer checks the size again on
        // the body read.
        if (received > kMaxAnswer && reply == m_reply)
            fail(QStringLiteral("Die Antwort des Übersetzungsdienstes ist zu groß."));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, field] {
        if (reply != m_reply)
            return;
        m_timer->stop();
        // Cleared before answer runs, since that may call get for the second step and store a new
        // reply here; deleteLater keeps this one readable until the event loop returns.
        m_reply = nullptr;
        reply->deleteLater();
        // Without an HTTP response the attribute is invalid and toInt gives 0, which selects the
        // unreachable message below.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status >= 300) {
            // The reason only: the address holds the text and the key must not show.
            fail(status ? QStringLiteral("Der Übersetzungsdienst meldet den Fehler %1.").arg(status)
                        : QStringLiteral("Der Übersetzungsdienst ist nicht erreichbar."));
            return;
        }
        // One byte beyond the limit is enough to tell: a body of 4194304 bytes passes, 4194305 are
        // refused.
        answer(reply->read(kMaxAnswer + 1), field);
    });
    // Each request gets the full time, so detection plus translation may take twice m_timeoutMs,
    // 60 seconds by default.
    m_timer->start(m_timeoutMs);
}

void TTranslatorClient::answer(const QByteArray &body, const QString &field)
{
    if (body.size() > kMaxAnswer) {
        fail(QStringLiteral("Die Antwort des Übersetzungsdienstes ist zu groß."));
        return;
    }
    QString value;
    QString error;
    if (!ParseTranslatorAnswer(body, field, &value, &error)) {
        fail(error);
        return;
    }
    if (field == QLatin1String("Code")) {
        get(TranslatorTranslateUrl(m_endpoint, m_text, value, m_to), QStringLiteral("Text"));
        return;
    }
    emit translated(value);
}

void TTranslatorClient::abort()
{
    if (m_reply)
        fail(QStringLiteral("Abgebrochen."));
}

void TTranslatorClient::fail(const QString &reason)
{
    m_timer->stop();
    if (QNetworkReply *reply = m_reply) {
        // Order matters: with m_reply cleared and the signals cut, the finished that abort emits
        // cannot come back here, and failed goes out once.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // Emitted last, when the client is idle again, so a slot may call translate straight away.
    emit failed(reason);
}
