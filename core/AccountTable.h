#pragma once
// Finding an account in the account table (Konten) by name, address or login, and making sure a
// password is at hand before a transport. Main thread only; no state of its own.
#include "core/unitGlobal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

int KontoIndex(const QString &accountName);           // exact name
QString KontoAddress(const QString &accountName);      // exact name; empty when none
QString KontoNameByUser(const QString &login);         // login ignoring case
int GetKontoByAddress(const QString &address, TKonto &account); // address ignoring case
bool KontoLeaveOnServer(const QString &accountName);
bool KontoIncluded(const TKonto &account);
void ClearStandardKonto();
bool HasStandardKonto();
QString StandardKontoAddress(bool addressOnly);
bool IsOwnAddress(const QString &address);
int KontoIndexFromList(const QStringList &addresses);
// The account whose address is the recipient's address: equal, or found inside it as a whole address
// (not as the tail or head of a longer one).
QString KontoByRecipient(const QString &recipient);
// The account a message was delivered for: from "Envelope-to", else "To", else "From".
QString GetEnvelopeRecipient(const QByteArray &messageLines);
// True when a password for the account is at hand (stored, or typed in this run); asks otherwise.
bool EnsureKontoPassword(const QString &accountName, bool smtp);
void TestKontoConnection(const QString &accountName);
// Reloads the table and makes the folder nodes of included accounts that have none yet.
bool ReloadKonten();
