#pragma once
// The loading program, as the sending library sees it.
#include "platform/CompanionHost.h"

#include <QMap>
#include <QString>

class TIdIMAP5;

#define TOLVAR_EXPORT extern "C" __attribute__((visibility("default")))

namespace Vist {

const TolvarHostApi *host();
QString text(const char16_t *value);
// Values the program hands out (empty without a program).
QString userFolder();
QString storeSecret();
void showMessage(const QString &text, bool error);
// Tells the program the kind of TLS a server was found to speak (see TolvarHostApi::tlsModeFound).
void tlsModeFound(const QString &host, quint16 port, bool smtp, const QString &mode);
// At the start of every export: the program's trusted CA file and GMime.
void prepare();
// A text result that stays valid until the next call on the same thread.
const char16_t *result(const QString &text);
// A password field of a hand-over file: the program seals it, and only the program can open it.
QString password(const QString &value);
// A hand-over file's Boolean value.
bool isTrue(const QString &value);
// A reply to the window the connection file names: the data block is zero-terminated 8-bit text. True
// when the window was there to take it.
bool reply(const QMap<QString, QString> &connection, quintptr subCode, const QString &message);
// Connects and logs in as a connection file's IMAP fields say (ihost, iport, iuser, ipassword, idossl,
// itlsmode, itrustedcerts).
bool connectImap(TIdIMAP5 &client, const QMap<QString, QString> &connection);

} // namespace Vist
