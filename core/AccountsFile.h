#pragma once
// The account table on disk: accounts.xml in the mail root, or its enciphered form accounts.xml.cry
// while the user has a master password; the older record-file accounts files, converted once; the
// export and import of one account; and the read-only provider list StandardProvider.xml.
//
// Files that carry account passwords are written readable by the user only.
#include "core/unitGlobal.h"

#include <QString>
#include <QStringList>

#include <functional>

// Damaged: the file (deciphered, when enciphered) does not parse and no numbered copy does.
enum class AccountsLoad { Loaded, Missing, Refused, Damaged };

bool LoadKonten();
// What the main window shows before it ends when LoadKonten returned false: a wrong password, or the
// accounts file damaged beyond its copies.
QString LoadKontenFailureText();
AccountsLoad LoadAccountsXML();
// False when the file could not be written.
bool SaveAccountsXML();
// Why the last write of the accounts file failed (a German text), or empty.
QString LastAccountsWriteError();
// Takes a plain accounts file (a restored backup) as the user's accounts, written in the form the user's
// accounts are kept in (enciphered while there is a master password, so the loader reads it).
bool AdoptAccountsFile(const QString &path, QString *why = nullptr);
// Leaves out the accounts with that address; with a name, only the account of that name and address
// (another account that shares the address stays).
bool SaveAccountsXMLWithout(const QString &address, const QString &accountName = QString());
bool SaveAccountXML(const TKonto &account);
// One account of the older record and line formats, from the account name to the server type (the
// record file's fields 4 to 21, the line format's lines 3 to 20): field(0) is the account name. The two
// formats scramble passwords differently: decodePassword reads them. An IMAP account's server stands in
// the POP3 fields there and moves to the IMAP ones.
void ReadLegacyAccountFields(TKonto &k, const std::function<QString(int)> &field,
                             const std::function<QString(const QString &)> &decodePassword);
bool AccountXMLExists(const QString &address);
bool ExportAccountXML(const TKonto &account, const QString &filePath);
// An account whose name cannot name its files (see AccountNameFileProblem) is refused with a message,
// as is a file without an account and an accounts file that cannot be read or written: all give true
// with nothing imported; false means only that the address is in the accounts file already. chooseName, when given, gets
// the file's account name before anything is written and returns the name the account is imported
// under (empty: not imported, true).
bool ImportAccountXML(const QString &filePath, const std::function<QString(const QString &name)> &chooseName = {});

// Why a name cannot be part of an account's file names ("/", "\\", "..", control characters); empty
// when it can.
QString AccountNameFileProblem(const QString &name);
// The account's name as part of a file name in the mail folder: unchanged for every name the
// dialogs accept; separators, control characters and ".." are replaced, so whatever name an
// accounts file holds, the file stays in its folder.
QString AccountFileBase(const QString &accountName);
// The mail root + prefix + AccountFileBase(name) + suffix ("", "x", ".log" gives "<root>x.log").
QString AccountFilePath(const QString &prefix, const QString &accountName, const QString &suffix);
// An account's signature file, "Signature." + AccountFileBase(name) + ".EML" in the mail root: the one
// name the editor, the signature dialog and the account list all use, so no two accounts share one.
QString SignatureFile(const QString &accountName);

// The provider list.
struct TStandardProvider
{
    QString Provider;
    QString sPOP3, sSMTP, sIMAP; // SSL host names
    QString POP3, SMTP, IMAP;    // plain host names
    QString sPPort, sSPort, sIPort, PPort, SPort, IPort;
    bool FoundAsDomain = false;
    bool Auth = false;
    bool OnlyName = false;
    bool Other = false;
    bool OnlySSL = false;
    bool SSLOffered = false;
    bool IMAPOffered = false;
};
extern TStandardProvider StandardProvider;

QString GetProviderFileName();
bool ListProviders(const QString &elementName, QStringList &list);
bool FindProviderByDomain(const QString &elementName, const QString &providerName, const QString &domain);
QString FillServersFromProvider(const QString &providerName, const QString &def, int kind);
QString FillPortsFromProvider(const QString &providerName, const QString &def, int kind);
