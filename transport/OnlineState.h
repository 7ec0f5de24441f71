#pragma once
// Is there a network connection; the dial-up component; where the TLS library lies.
//
// Dial-up connections have no counterpart here: dialling and hanging up do nothing and report
// success, so the online test simply reports what the system says.
#include <QString>

#include <optional>

enum NkDail { FORCE_ONLINE = 1, FORCE_UNATTENDED = 2, AUTODIAL_FLAGS_MASK = 15, UNATTENDED = 0x8000 };

class TNkInternetCon
{
public:
    NkDail Dail = FORCE_ONLINE;
    QString DailupConnection;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    unsigned Error() const { return FError; }
    void SetError(unsigned value) { FError = value; }

private:
    bool FActive = false;
    unsigned FError = 0;
};

// The program's one dial-up component.
TNkInternetCon &InternetCon();
// Set by the main window when its online check activated the component.
extern bool ProgramDialed;

// True when the system reports a connection (allowDial: dial first when it does not); always false
// while the program state says the computer is suspended (States.Awake false).
bool IsOnline(bool allowDial);
void HangUpIfDialed();
// For tests and for systems without network information: the answer the system would give
// (nullopt: ask the system).
void SetSystemOnlineOverride(std::optional<bool> online);

// The TLS library: the system's OpenSSL, found where it was loaded from.
QString GetSSLLibFolder();
void SetSSLLibFolder(const QString &folder);
QString SSLLibPath();
QString CryptoLibPath();
bool SSLLibsPresent();

// The answer of the "resolve IP or name" dialog for input: the name of an address or the address of a
// name looked up back; "Kann IP oder Adresse nicht auflösen" when that gives the input again or nothing.
QString ResolveIpOrName(const QString &input);
