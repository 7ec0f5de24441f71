/*
 * Turns accounts, messages and mailbox names into the XML files that the companion libraries read,
 * and reads such files back. Each writer fills a THandOverFile in field order and passes it to
 * WriteHandOverFile, where the text is formed and the disk is touched; SharpConnectionXml alone
 * stops earlier and returns the filled structure. No state is kept between calls. Passwords go
 * through Platform::sealHandOverSecret before they become field text. A failed write leaves as
 * std::runtime_error, while a failed read is only visible as an empty map.
 */
#include "transport/SharpHandOver.h"

#include "core/AccountsFile.h"
#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "platform/CompanionHost.h"

#include <QDir>
#include <QFile>

#include <pugixml.hpp>

#include <sstream>
#include <stdexcept>

// The whole text is built in memory before the file is opened, so path is truncated only once
// there is something complete to put there. The caller has to have created path with the mode it
// wants: a missing file would be created here with default permissions.
void WriteHandOverFile(const QString &path, const THandOverFile &file)
{
    // One declaration only (written below): a second one makes the file unreadable for any strict parser.
    pugi::xml_document doc;
    // pugixml escapes the values but does not check element names, so root and field names must be
    // valid XML names already.
    auto root = doc.append_child(file.root.toUtf8().constData());
    for (const auto &[name, value] : file.fields)
        root.append_child(name.toUtf8().constData()).text().set(value.toUtf8().constData());
    std::ostringstream out;
    // Indentation goes between elements only; an element holding just text stays on one line, so
    // values gain no blanks.
    doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + out.str();

    // Opened as it is: a temp name was created owner-only, and truncating keeps that mode.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("Kann Datei nicht schreiben: " + path + " (" + f.errorString() + ")").toStdString());
    // QFile buffers, so a full disk may show only at the flush; both the byte count and the flush
    // have to succeed. A partly written file stays on disk and is the caller's to remove.
    if (f.write(text.data(), qint64(text.size())) != qint64(text.size()) || !f.flush())
        throw std::runtime_error(("Kann Datei nicht schreiben: " + path + " (" + f.errorString() + ")").toStdString());
}

// Failures of opening, size or parsing all give the same empty map. A readable file gives at least
// one entry, the root's name, so emptiness is enough to tell the two apart.
QMap<QString, QString> ReadHandOverFile(const QString &path)
{
    QMap<QString, QString> fields;
    QFile f(path);
    // A hand-over file is a few kilobytes; anything far bigger is not one of ours.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 16 * 1024 * 1024)
        return fields;
    const QByteArray bytes = f.readAll();
    pugi::xml_document doc;
    // The encoding is fixed to UTF-8 whatever the declaration says. With parse_default, text made
    // only of white space is dropped, so a field holding just blanks reads back as empty.
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_utf8))
        return fields;
    const auto root = doc.document_element();
    if (!root)
        return fields;
    // An element always has a name, so the key used for the root cannot collide with a field's
    // key.
    fields.insert(QString(), QString::fromUtf8(root.name()));
    for (auto child = root.first_child(); child; child = child.next_sibling()) {
        // Comments and stray text between the fields are passed over. A name that occurs twice
        // keeps its last value, because insert replaces the earlier one.
        if (child.type() == pugi::node_element)
            fields.insert(QString::fromUtf8(child.name()), QString::fromUtf8(child.text().get()));
    }
    return fields;
}

QString SharpVersionText()
{
    return QStringLiteral("Tolvar ") + ProgramVersion;
}

// Host and port come from the caller, since the account holds several servers; everything else is
// read from the account. Nothing is written here.
THandOverFile SharpConnectionXml(const QString &root, const TKonto &account, quintptr window,
                                 const QString &windowClass, const QString &host, const QString &port, int replyCode)
{
    THandOverFile f;
    f.root = root;
    // A password typed in for this run only is the one that works.
    const QString password = account.Password.isEmpty() ? account.SessionPassword : account.Password;
    f.add(QStringLiteral("ihost"), host);
    f.add(QStringLiteral("iport"), port);
    // Flags take the bool overload of add and become "true" or "false". Constant texts need
    // QStringLiteral: a bare char literal would convert to bool first and be written as "true".
    f.add(QStringLiteral("idossl"), account.DoTLS_POP);
    f.add(QStringLiteral("itlsmode"), account.TLSModeIn);
    f.add(QStringLiteral("itrustedcerts"), account.TrustedCertificates);
    f.add(QStringLiteral("iuser"), account.Username);
    // Sealed with this run's key: a file a kill leaves behind gives nobody the password.
    f.add(QStringLiteral("ipassword"), Platform::sealHandOverSecret(password));
    f.add(QStringLiteral("iversion"), SharpVersionText());
    f.add(QStringLiteral("iclassname"), windowClass);
    // The handle is written in decimal: 0x1A2B becomes "6699".
    f.add(QStringLiteral("ihwnd"), QString::number(window));
    f.add(QStringLiteral("idwdata"), QString::number(replyCode));
    f.add(QStringLiteral("iwithlog"), account.DoProtocol);
    // What sending needs besides the receive login.
    f.add(QStringLiteral("idosslsmtp"), account.DoTLS_SMTP);
    f.add(QStringLiteral("itlsmodesmtp"), account.TLSModeSMTP);
    f.add(QStringLiteral("idoauth"), account.DoAuth);
    // The separate login counts only with a user name. With DoAuthOther on and AuthUsername empty,
    // both fields below fall back to the receive login, so a name is never paired with the other
    // login's password.
    const bool other = account.DoAuthOther && !account.AuthUsername.isEmpty();
    f.add(QStringLiteral("iauthuser"), other ? account.AuthUsername : account.Username);
    f.add(QStringLiteral("iauthpassword"), Platform::sealHandOverSecret(other ? account.AuthPassword : password));
    // Without logging the field is still written, with no text, so the set of fields does not
    // depend on the account.
    f.add(QStringLiteral("ilogfile"),
          account.DoProtocol ? AccountFilePath(QStringLiteral("SMTP."), account.AccountName, QStringLiteral(".log"))
                             : QString());
    return f;
}

// An exception from the write passes through to the caller, which must then not start the library
// call.
void SharpWriteConnectionXml(const QString &path, const QString &root, const TKonto &account, quintptr window,
                             const QString &windowClass, const QString &host, const QString &port, int replyCode)
{
    WriteHandOverFile(path, SharpConnectionXml(root, account, window, windowClass, host, port, replyCode));
}

// Every field is written even when its text is empty. Lists such as the attachments arrive as one
// finished string and are not split or checked here.
void SharpWriteMessageXml(const QString &path, const TSharpEditorMessage &m)
{
    THandOverFile f;
    f.root = QStringLiteral("SourceMessage");
    f.add(QStringLiteral("isubject"), m.subject);
    f.add(QStringLiteral("ifrom"), m.from);
    f.add(QStringLiteral("ito"), m.to);
    f.add(QStringLiteral("icc"), m.cc);
    f.add(QStringLiteral("ibcc"), m.bcc);
    f.add(QStringLiteral("ibodyplain"), m.bodyPlain);
    f.add(QStringLiteral("ibodyhtml"), m.bodyHtml);
    f.add(QStringLiteral("iattachments"), m.attachments);
    // Numbers must be turned into text first: an int given to add would convert to bool, and
    // priority 3 would be written as "true".
    f.add(QStringLiteral("ipriority"), QString::number(m.priority));
    f.add(QStringLiteral("ireplyto"), m.replyTo);
    f.add(QStringLiteral("idisponotify"), m.dispoNotify);
    f.add(QStringLiteral("isigned"), m.sign);
    f.add(QStringLiteral("iencrypt"), m.encrypt);
    f.add(QStringLiteral("isendit"), true);
    f.add(QStringLiteral("imboxsent"), m.mboxSent);
    f.add(QStringLiteral("iimaphost"), m.imapHost);
    f.add(QStringLiteral("iimapport"), m.imapPort);
    f.add(QStringLiteral("imessagefile"), m.messageFile);
    WriteHandOverFile(path, f);
}

// Shares its root name with the editor's file but has no subject, addresses or bodies; the content
// comes from the stored copy named in imessagefile.
void SMIMEWriteStoredMessageXml(const QString &path, const TSharpStoredMessage &m)
{
    THandOverFile f;
    f.root = QStringLiteral("SourceMessage");
    f.add(QStringLiteral("ipriority"), QString::number(m.priority));
    f.add(QStringLiteral("ireplyto"), m.replyTo);
    f.add(QStringLiteral("idisponotify"), m.dispoNotify);
    f.add(QStringLiteral("isigned"), m.sign);
    f.add(QStringLiteral("iencrypt"), m.encrypt);
    f.add(QStringLiteral("isendit"), true);
    f.add(QStringLiteral("imboxsent"), m.mboxSent);
    f.add(QStringLiteral("iimaphost"), m.imapHost);
    f.add(QStringLiteral("iimapport"), m.imapPort);
    f.add(QStringLiteral("imessagefile"), m.messageFile);
    // The default of -1 is written like any other position when the caller sets none.
    f.add(QStringLiteral("ifilepos"), QString::number(m.filePos));
    WriteHandOverFile(path, f);
}

void SharpWriteMailboxXml(const QString &path, const QString &sourceName, const QString &targetName, bool archive,
                          bool move, bool parseUid, const QString &uidsOrFiles)
{
    THandOverFile f;
    f.root = QStringLiteral("SourceImap");
    // An empty name leaves its element out altogether, unlike in the message files, where empty
    // fields are written.
    if (!sourceName.isEmpty())
        f.add(QStringLiteral("imboxsource"), sourceName);
    // The archive flag wins over a given target: archive with targetName "Sent" still writes
    // "Archive". With archive off and no target, the file has no imboxdest.
    if (archive)
        f.add(QStringLiteral("imboxdest"), QStringLiteral("Archive"));
    else if (!targetName.isEmpty())
        f.add(QStringLiteral("imboxdest"), targetName);
    f.add(QStringLiteral("iisArchivefolder"), archive);
    // One field serves both kinds of list. SharpMoveToArchive passes UIDs joined with ";" and
    // parseUid true, SharpCopyToOtherAccount passes its text unchanged with parseUid false.
    f.add(QStringLiteral("iisuidorfile"), uidsOrFiles);
    f.add(QStringLiteral("iparseuid"), parseUid);
    f.add(QStringLiteral("imove"), move);
    WriteHandOverFile(path, f);
}

// The host and port are always the account's IMAP ones, so the caller passes only the window. As
// with the other writers, path should exist with owner-only mode beforehand.
void SharpWriteIdleXml(const QString &path, const TKonto &account, quintptr window, const QString &windowClass)
{
    THandOverFile f;
    f.root = QStringLiteral("SourceIdle");
    f.add(QStringLiteral("ihost"), account.HostIMAP);
    f.add(QStringLiteral("iport"), account.HostIMAPPort);
    f.add(QStringLiteral("iuser"), account.Username);
    // The same choice as in SharpConnectionXml: the stored password first, the one typed for this
    // run only when none is stored. Change both places together.
    f.add(QStringLiteral("ipassword"),
          Platform::sealHandOverSecret(account.Password.isEmpty() ? account.SessionPassword : account.Password));
    f.add(QStringLiteral("iclassname"), windowClass);
    f.add(QStringLiteral("ihwnd"), QString::number(window));
    f.add(QStringLiteral("idwdata"), QString::number(kReplyIdle));
    f.add(QStringLiteral("imboxname"), QStringLiteral("INBOX"));
    // The IDLE connection needs the TLS mode the account's IMAP connection uses.
    f.add(QStringLiteral("idossl"), account.DoTLS_POP);
    f.add(QStringLiteral("itlsmode"), account.TLSModeIn);
    f.add(QStringLiteral("itrustedcerts"), account.TrustedCertificates);
    WriteHandOverFile(path, f);
}
