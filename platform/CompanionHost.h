#pragma once
// What a companion library may ask of the program that loaded it. The libraries carry private copies of
// our lower libraries (their symbols are hidden), so a reply sent through their own copy of the window
// registry would reach nobody: they look this one exported C function up in the loading program instead
// and talk to its windows through the table it returns.

extern "C" {

struct TolvarHostApi
{
    int version; // 3
    // A copy-data message to a window of this process, sent (the caller waits for the handler). The
    // window must be registered under that class; 1 when it was delivered, 0 otherwise.
    int (*copyData)(unsigned long long window, const char16_t *windowClass, unsigned long long code,
                    unsigned long long subCode, const char *data, int length);
    // The extra CA file trusted for TLS besides the system store, UTF-16 and zero-terminated into buffer
    // (cut to size); empty for none.
    void (*extraCaFile)(char16_t *buffer, int size);
    // The current user's mail folder, for the libraries' own files.
    void (*userFolder)(char16_t *buffer, int size);
    // The secret that protects private keys at rest: the master password, else the user's password,
    // else empty.
    void (*storeSecret)(char16_t *buffer, int size);
    // Shows a text in the program's message box (error: 1) and waits until it is closed.
    void (*showMessage)(const char16_t *text, int error);
    // Version 2: a connection found the server at host and port speaking another kind of TLS than the
    // account holds (mode "implicit"); smtp 1 for a sending server, 0 for an incoming one.
    void (*tlsModeFound)(const char16_t *host, int port, int smtp, const char16_t *mode);
    // Version 3: a password of a hand-over file, sealed by this process (Platform::sealHandOverSecret),
    // opened into buffer (cut to size); 0 when it is not one this process sealed.
    int (*unsealSecret)(const char16_t *sealed, char16_t *buffer, int size);
};

__attribute__((visibility("default"))) const TolvarHostApi *TolvarHost();

} // extern "C"

#include <QString>

#include <functional>

namespace Platform {

// What the higher layers answer the libraries with; set before a library call (all may be empty).
struct CompanionHostValues
{
    std::function<QString()> userFolder;
    std::function<QString()> storeSecret;
    std::function<void(const QString &text, bool error)> showMessage;
    std::function<void(const QString &host, quint16 port, bool smtp, const QString &mode)> tlsModeFound;
};
void setCompanionHostValues(CompanionHostValues values);

// A password for a hand-over file: enciphered with a key that lives only in this process's memory, so a
// file left behind by a killed run holds nothing a reader can use. The libraries open it through the
// host table. Sealed texts start with "sealed:"; an empty password stays empty.
QString sealHandOverSecret(const QString &plain);
// The password of a sealed text; false when this process did not seal it.
bool unsealHandOverSecret(const QString &sealed, QString *plain);
// In a companion library: a password field of a hand-over file, opened through the loading program's host
// table (a field that is not sealed is returned as it is; one the program cannot open gives empty).
QString unsealedHandOverField(const QString &value);


} // namespace Platform
