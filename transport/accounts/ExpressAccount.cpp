/*
 * Turns a provider entry and the wizard's input into an account record. ExpressServers picks the
 * hosts and ports to show, ExpressUsername suggests the login name, and BuildExpressRecord takes
 * the servers from the input rather than from the entry, so edits made in between are kept. Port
 * numbers stay text until the TLS kind is chosen.
 */
#include "transport/accounts/ExpressAccount.h"

#include "core/TextHtml.h"
#include "transport/MailClient.h"
#include "transport/accounts/AccountRecords.h"

TExpressServers ExpressServers(const TStandardProvider &p, bool imap, bool ssl)
{
    TExpressServers s;
    if (ssl) {
        s.outHost = p.sSMTP;
        s.outPort = p.sSPort;
        s.inHost = imap ? p.sIMAP : p.sPOP3;
        s.inPort = imap ? p.sIPort : p.sPPort;
    } else {
        s.outHost = p.SMTP;
        s.outPort = p.SPort;
        s.inHost = imap ? p.IMAP : p.POP3;
        s.inPort = imap ? p.IPort : p.PPort;
    }
    return s;
}

TKonto BuildExpressRecord(const TStandardProvider &p, const TExpressInput &in)
{
    TKonto k = NewAccountRecord();
    k.AccountName = in.accountName.isEmpty() ? in.address : in.accountName;
    k.Username = in.username;
    k.Address = in.address;
    k.SignOn = in.signOn;
    k.Password = in.password;
    k.ServerType = in.imap ? 1 : 0;
    k.HostSMTP = in.servers.outHost.trimmed();
    k.HostSMTPPort = in.servers.outPort.trimmed();
    // Only the chosen protocol's host and port are filled; the other pair stays as
    // NewAccountRecord left it.
    if (in.imap) {
        k.HostIMAP = in.servers.inHost.trimmed();
        k.HostIMAPPort = in.servers.inPort.trimmed();
    } else {
        k.HostPop3 = in.servers.inHost.trimmed();
        k.HostPop3Port = in.servers.inPort.trimmed();
    }
    k.Standard = in.standard;
    k.DoAuth = p.Auth;
    // No password in clear: a plain port gets the upgrade, required.
    k.DoTLS_SMTP = true;
    k.DoTLS_POP = true;
    // The usual kind of TLS for each port; the account test finds out what the server really speaks.
    k.TLSModeIn = UsualTlsMode(quint16(in.servers.inPort.trimmed().toUInt()));
    // Port text that is empty or not a number converts to 0, and the TLS kind is then the one
    // UsualTlsMode gives for port 0.
    k.TLSModeSMTP = UsualTlsMode(quint16(k.HostSMTPPort.toUInt()));
    return k;
}

QString ExpressUsername(const TStandardProvider &p, const QString &address)
{
    // This flag wins over OnlyName. Without it, user@domain gives "user" when OnlyName is set and
    // the whole address otherwise.
    if (p.Other)
        return QString();
    return p.OnlyName ? AddressLocalPart(address) : address;
}
