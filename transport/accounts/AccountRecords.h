#pragma once
// The account table's changes from the account dialogs: one check for account names, new accounts
// appended (never in place of another account with the same address), renaming with the account's
// own files, deleting with its settings, and the records the wizards build. Accounts are found by
// name or table index, never by address: two accounts may share one. Main thread only.
#include "core/unitGlobal.h"

#include <QString>
#include <QStringList>

// Why the name cannot be an account's name (empty: it can). selfIndex: the account being renamed
// (-1 for a new one), whose own name does not collide.
QString AccountNameProblem(const QString &name, int selfIndex = -1);

// A new account's record: Include on, NextReceive now, everything else empty.
TKonto NewAccountRecord();

// Appends the account to the table and writes the table; false (error text) when the name is taken
// or the file cannot be written.
bool AddAccount(const TKonto &account, QString *error);
// Replaces the record at the index; when the name changed, the account's own files and settings
// move with it first (see RenameAccountFiles).
bool UpdateAccount(int index, const TKonto &account, QString *error);
// Moves "<name>.log", "SMTP.<name>.log", "<name>.ids", "Signature.<name>.EML" and the settings
// sections of the account. Refused (nothing moved) for an IMAP account that has folders or
// mailbox settings already, or when a file of the new name exists.
bool RenameAccountFiles(const TKonto &account, const QString &newName, QString *error);
// Drops the account from the table and the accounts file, closes its IMAP connection and removes its
// settings (spam section, business-card entry, IMAP settings). Its folders and files stay.
bool DeleteAccount(int index, QString *error);

// The files and settings that belong to an account by its name (for tests and the rename).
QStringList AccountOwnFiles(const QString &name);

// The record of an export file: passwords left out unless the user agreed to write them.
TKonto ExportRecord(const TKonto &account, bool withPasswords);

// A connection found that the server at host and port speaks the given kind of TLS (kTlsModeImplicit)
// where the account holds another: every account using that server as its incoming (smtp false) or
// sending server keeps the kind found, and the accounts file is written. Any thread: the change is
// made on the main thread. TakeFoundTlsMode does it at once (main thread) and tells whether any
// account changed.
void RememberTlsMode(const QString &host, quint16 port, bool smtp, const QString &mode);
bool TakeFoundTlsMode(const QString &host, quint16 port, bool smtp, const QString &mode);

// The account's trusted fingerprints with one more (no duplicates), as TKonto::TrustedCertificates holds them.
QString WithTrustedFingerprint(const QString &trusted, const QString &fingerprint);
// The user trusts exactly this certificate for the account: its fingerprint joins the account's
// trusted ones and the accounts file is written; an IMAP account's connection is cut so that it takes
// them. False when no account has that name or the file cannot be written.
bool TrustAccountCertificate(const QString &accountName, const QString &fingerprint);
