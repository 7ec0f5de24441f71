#pragma once
// Secrets that settings files keep for the current user (the proxy password): enciphered with a key
// that only this user can read (a 0600 file in the user's configuration folder). A value without the
// marker is taken as plain text, as older files hold it.
#include <QString>

QString ProtectUserText(const QString &plain);   // empty stays empty
QString UnprotectUserText(const QString &stored); // plain values pass unchanged; a bad value gives ""
