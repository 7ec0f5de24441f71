#pragma once
// Text transformations with a password: the enciphered message frame, and the two reversible
// scramblers that keep passwords out of plain sight in the program's own files. The scramblers are
// obfuscation, not protection; their values are settings (below) so that no key is built in.
#include <QByteArray>
#include <QString>

namespace Platform {
class IniFile;
}

// Frame lines of an enciphered message body.
inline constexpr char kCipherFrameStart[] = "---- ANFANG BRISEL MESSAGE ----";
inline constexpr char kCipherFrameEnd[] = "---- ENDE BRISEL MESSAGE ----";

// Enciphers the 8-bit text (Blowfish, key = SHA-1 of the password in the 8-bit code page, the files'
// chaining) and replaces it by its base64 form in lines of 76 characters joined by CR LF.
void EncryptText(QByteArray &text, const QString &password);
// Skips everything outside the base64 alphabet (line breaks, padding), decodes and deciphers.
// A wrong password gives unreadable text; there is no check.
void DecryptText(QByteArray &text, const QString &password);
// Asks for the password and deciphers a framed body; empty when the body has no frame or the
// question was cancelled.
QString DecryptMarkedMessage(const QString &body);
// Deciphers a framed body with the given password; empty when the body has no frame.
QString DecryptMarkedMessage(const QString &body, const QString &password);
// Whether deciphered text reads as text: a wrong password leaves control characters in it.
bool LooksLikeDecipheredText(const QString &text);

// The values of both scramblers. The defaults are the ones the program's files were written with;
// the main settings file may give others (section "Scrambler").
struct ScramblerSettings
{
    quint16 iniSeed = 0xBACD;
    quint16 iniFactor = 52845;
    quint16 iniAddend = 22719;
    QByteArray iniMarker = "73915";
    quint8 oldSubtract = 3;
    quint8 oldXor = 0x5A;
    quint16 accountKey = 0x2F6B; // the key the accounts file passes in
    quint16 accountFactor = 41327;
    quint16 accountAddend = 18341;
    QByteArray accountAlphabet = "Qm3ZcXw7LbEyRk0HuT2jVnAfs9GpIxK5eoN1hMWd8tYBgUq6JzPvOrDl4iaFCS-_";

    // Keys missing or unusable in the file keep their current values.
    void load(const Platform::IniFile &ini);
};
ScramblerSettings scramblerSettings();
void setScramblerSettings(const ScramblerSettings &settings);

// "<" + base64 + ">" of the scrambled password (low 8 bits of each character) and the marker.
QString EncodeIniPassword(const QString &password);
// Also reads the older form without angle brackets.
QString DecodeIniPassword(const QString &text);

QString EncodeAccountPassword(const QByteArray &password, quint16 key);
QByteArray DecodeAccountPassword(const QString &text, quint16 key);
