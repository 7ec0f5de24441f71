#pragma once
// What the express wizard makes of the provider list's entry (StandardProvider, filled by
// FindProviderByDomain): the servers to show and the account record. Whatever the entry prefers, the
// account asks for TLS: on a plain port that means STARTTLS/STLS, required.
#include "core/AccountsFile.h"
#include "core/unitGlobal.h"

struct TExpressServers
{
    QString outHost, outPort, inHost, inPort;
};

// The servers of the entry for the choice of IMAP and SSL.
TExpressServers ExpressServers(const TStandardProvider &p, bool imap, bool ssl);

struct TExpressInput
{
    QString accountName, signOn, address, password, username;
    bool standard = false;
    bool imap = false;
    bool ssl = true;
    TExpressServers servers; // as shown (editable for hosting providers)
};

TKonto BuildExpressRecord(const TStandardProvider &p, const TExpressInput &in);

// The user name the entry asks for: the local part ("OnlyName"), else the whole address; empty when
// the entry needs a separate one ("Other").
QString ExpressUsername(const TStandardProvider &p, const QString &address);
