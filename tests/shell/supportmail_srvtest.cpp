// The support mail's attachments carry no password: the settings files are copied with every
// password line left out, the mail goes to the test SMTP server, and Python's email module reads what
// arrived there.
#include "support/TestTime.h"
#include "core/CoreTestEnv.h"
#include "core/GMimeInclude.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "servers/TestServers.h"
#include "shell/settings/SupportInfo.h"
#include "transport/IdSMTP1.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The support mail as a MIME message: the text and each attachment in base64.
QByteArray mimeOf(const TSupportMail &mail)
{
    // GMime has to be initialised before any of its objects is made, so this call stays ahead of
    // g_mime_message_new.
    EnsureGMimeReady();
    GMimeMessage *message = g_mime_message_new(TRUE);
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM, "Anna", "anna@tolvar.test");
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_TO, nullptr, mail.to.toUtf8().constData());
    g_mime_message_set_subject(message, mail.subject.toUtf8().constData(), "utf-8");
    GMimeMultipart *mixed = g_mime_multipart_new_with_subtype("mixed");
    GMimeTextPart *text = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(text, mail.lines.join(QStringLiteral("\r\n")).toUtf8().constData());
    g_mime_multipart_add(mixed, GMIME_OBJECT(text));
    // The multipart holds its own reference to the part, so the local one is given up here. The
    // same pattern applies to each attachment's objects and to the multipart itself once the
    // message has it.
    g_object_unref(text);
    for (const QString &path : mail.attachments) {
        QFile f(path);
        // A file that can't be opened is left out without an error here. The test still notices,
        // because the list of names Python prints would then lack that attachment.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        GMimePart *part = g_mime_part_new_with_type("application", "octet-stream");
        g_mime_part_set_filename(part, QFileInfo(path).fileName().toUtf8().constData());
        GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
        // The default encoding says the stream holds the plain bytes as read. Base64 is set on the
        // part and applied only when the message is written out; naming it here would declare the
        // bytes already encoded.
        GMimeDataWrapper *content = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
        g_mime_part_set_content(part, content);
        g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
        g_mime_multipart_add(mixed, GMIME_OBJECT(part));
        g_object_unref(content);
        g_object_unref(stream);
        g_object_unref(part);
    }
    g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed));
    g_object_unref(mixed);
    GMimeStream *out = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, out);
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    // The byte array belongs to the memory stream, so its bytes are copied into raw before the
    // stream is released.
    const QByteArray raw(reinterpret_cast<const char *>(array->data), qsizetype(array->len));
    g_object_unref(out);
    g_object_unref(message);
    return raw;
}

// ASSERT_TRUE returns from the function it stands in, which therefore has to return void. A failed
// open is recorded as a failure but ends only this helper, and the calling test runs on.
void writeText(const QString &path, const QByteArray &bytes)
{
    // Parent folders that do not exist yet are created first, since opening a file for writing
    // does not make them.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(SupportMail, AttachmentsSentToTheServerHoldNoPassword)
{
    TOLVAR_REQUIRE_SERVERS(srv);
    CoreTestEnv env;
    // Settings with secrets in every place they can hide.
    ProxyServer = QStringLiteral("proxy.tolvar.test");
    ProxyPort = QStringLiteral("3128");
    ProxyUsername = QStringLiteral("proxyuser");
    ProxyPassword = QStringLiteral("Proxy-Geheim-1");
    // The proxy values set above are globals; this call puts them into the main ini file, one of
    // the three files the mail attaches. ProxyServer later serves as proof that harmless lines
    // survived.
    WriteProxySettings(GetMainIniName());
    {
        Platform::IniFile ini(GetMainIniName());
        ini.writeString(QStringLiteral("Update"), QStringLiteral("Update Password"), QStringLiteral("upd-geheim"));
        ini.writeString(QStringLiteral("Update"), QStringLiteral("Update Server"), QStringLiteral("https://update.tolvar.test"));
        ini.updateFile();
    }
    const QString mail = GetMailRootFolder();
    // "Notiz" does not look like a password key, but its value equals the account password set
    // below. The line can therefore be recognised only by comparing values, while Interval=5 must
    // stay.
    writeText(mail + QStringLiteral("Options9.ini"),
              "[Hauptbenutzer]\r\nInterval=5\r\nNotiz=geheim-4711\r\n[Font]\r\nFontNameNew=Calibri\r\n");
    // This file holds no secret, so Width=800 has to arrive with it.
    writeText(mail + QStringLiteral("FormSize9.ini"), "[fmMain]\r\nWidth=800\r\n");
    Konten.clear();
    TKonto account;
    account.AccountName = QStringLiteral("Konto");
    account.Address = QStringLiteral("anna@tolvar.test");
    account.Password = QStringLiteral("geheim-4711");
    account.AuthPassword = QStringLiteral("smtp-geheim-22");
    Konten.push_back(account);

    // The folder for the attachments is removed when this object goes, so it must live until
    // mimeOf has read the files.
    QTemporaryDir attachments;
    TSupportMail support = BuildSupportMail(attachments.path(), InfoSystemRows(), InfoFolderRows());
    ASSERT_EQ(support.attachments.size(), 3);
    EXPECT_EQ(support.to, SupportAddress());
    EXPECT_TRUE(support.subject.startsWith(QStringLiteral("Tolvar System-Info ")));
    EXPECT_EQ(support.lines.first(), QStringLiteral("----> System/Exe-Info:"));
    // After the system rows, the version the sending library reports.
    const QStringList netLine = support.lines.filter(QStringLiteral("cSharp-Netversions: "));
    // A hard check, because first() below needs a non-empty list.
    ASSERT_EQ(netLine.size(), 1);
    EXPECT_TRUE(netLine.first().startsWith(QStringLiteral("cSharp-Netversions: TolvarViSt "))) << netLine.first().toStdString();
    EXPECT_TRUE(support.lines.at(support.lines.indexOf(netLine.first()) + 1).isEmpty());
    // Masking with the two read flags leaves an empty set only if neither the group nor others may
    // read the file.
    for (const QString &path : support.attachments)
        EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // A recipient of its own lets the lookup by address below find this mail alone, so exactly one
    // is expected.
    const QString to = TestServers::uniqueRecipient(QStringLiteral("support"));
    support.to = to; // the support address itself is not routed to the test server
    TSmtpMessage message;
    message.From = QStringLiteral("anna@tolvar.test");
    message.To = {to};
    message.Raw = mimeOf(support);
    TIdSMTP1 smtp;
    smtp.SetupConnection(QStringLiteral("Tolvar"), srv->address, QString(), QString(), srv->smtpNoTls, false, nullptr);
    ASSERT_TRUE(smtp.Connect()) << smtp.ErrorText().toStdString();
    ASSERT_TRUE(smtp.SendMessage(message)) << smtp.ErrorText().toStdString();
    smtp.Disconnect();

    const QList<TestServers::SentMail> received = TestServers::receivedMails(to);
    ASSERT_EQ(received.size(), 1);
    QTemporaryDir work;
    const QString eml = work.filePath(QStringLiteral("received.eml"));
    writeText(eml, received.first().data);
    QProcess python;
    // The script decodes each named part, since a secret inside base64 would not be found in the
    // raw mail. It stops with an assertion on any secret, then notes whether one of three harmless
    // lines is present: Options9.ini with Interval=5 gives "Options9.ini:True", while an emptied
    // file would give "False".
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "import email,sys\n"
                      "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
                      "names=[]\n"
                      "for p in m.walk():\n"
                      "  if p.get_filename():\n"
                      "    data=p.get_payload(decode=True)\n"
                      "    for s in (b'ProxyPassword',b'Proxy-Geheim-1',b'geheim-4711',b'smtp-geheim-22',b'upd-geheim'):\n"
                      "      assert s not in data,(p.get_filename(),s)\n"
                      "    names.append(p.get_filename()+':'+str(b'ProxyServer=proxy.tolvar.test' in data or b'Interval=5' in data or b'Width=800' in data))\n"
                      "print(' '.join(sorted(names)))"),
                  eml});
    finishProcess(python, {}, 30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The names come sorted by code point, so the main ini's name has to sort after
    // "Options9.ini". Comparing the whole line also catches a missing or an additional attachment.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("FormSize9.ini:True Options9.ini:True %1:True").arg(QFileInfo(GetMainIniName()).fileName()));
    // The accounts and the proxy password are globals that outlive this test, so they are emptied
    // for whatever runs next in the process.
    Konten.clear();
    ProxyPassword.clear();
}

TEST(SupportMail, SanitisingLeavesOtherLinesAsTheyAre)
{
    // Two lines have to go for different reasons: ProxyPassword by its key, although its value is
    // not in the list, and "Key=x secret-1 y" by its value, although the secret is only part of
    // it.
    const QByteArray in = "[Proxy]\r\nProxyServer=p\r\nProxyPassword=<abc>\r\n[A]\r\nKey=x secret-1 y\r\nPfad=/srv\r\n"
                          "; Kommentar=secret-1\r\n";
    // A dropped line takes its line end with it, so no blank line remains. Section headers, the
    // order of the lines and their CRLF endings are kept.
    EXPECT_EQ(SanitisedIniText(in, {QStringLiteral("secret-1")}),
              QByteArray("[Proxy]\r\nProxyServer=p\r\n[A]\r\nPfad=/srv\r\n; Kommentar=secret-1\r\n"));
}
