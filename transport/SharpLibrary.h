#pragma once
// Binding of the companion libraries: "libTolvarViSt.so" (sending, S/MIME, IMAP transfers, PDF) and
// "libTolvarIdle.so" (IMAP IDLE) beside the program file. Each call looks for the library, loads it,
// calls the export by name with UTF-16 texts (Booleans as -1/0) and unloads it again; a missing file or
// export, or a failure inside, gives the neutral result (false, 0 or an empty text). Text results are
// copied at once.
#include <QString>

// The folder the libraries are looked for in: the program folder unless set (tests).
void SetCompanionFolder(const QString &folder);
QString SharpLibraryPath(); // the sending library
QString IdleLibraryPath();  // the IDLE library

void SharpSendMime(const QString &connectionFile, const QString &messageFile);
void SharpSentOutBox(const QString &connectionFile, const QString &messageFile);
int SharpLocalToOtherAccount9(const QString &connectionFile, const QString &mailboxFile);
QString SharpImapCopyOrMoveMessage9(const QString &connectionFile, const QString &mailboxFile);
QString SMIMEImportCertificate(const QString &certificateFile, const QString &password, const QString &errorText);
// The address a certificate file (PKCS#12, with its password) is made out for, nothing imported; empty when
// it does not open (or without the library).
QString SMIMECertFileAddress(const QString &certificateFile, const QString &password);
bool SMIMEIsCertificate(const QString &address);
bool SMIMEDisplayCertificate(const QString &address);
// flag: whether one's own certificate with its key is there for the address; without: whether a
// certificate for it is trusted by a chain.
bool SMIMECertVerify(const QString &address, bool flag);
QString SMIMECertRawData(const QString &address);
QString SMIMECertImportPublic(const QString &certificateFile, const QString &errorText);
QString SMIMECertDecrypt(const QString &p7mFile);
// A change of the master password for the private keys of the library's store, in two steps: the keys
// are written under the new secret (empty: none) beside their files (true unless a usable key could not
// be; also true without the library: it keeps no key then); after the accounts file was written or not,
// the secret in force settles which form stays. A kill between the steps loses no key.
bool SMIMEStageKeySecret(const QString &oldSecret, const QString &newSecret);
void SMIMESettleKeySecret(const QString &currentSecret);
// The same settle put off until the first call into a library or SMIMESettleOwedKeySecret, whichever
// comes first; nothing is owed when the user keeps no private key.
void SMIMESettleKeySecretBeforeUse(const QString &currentSecret);
void SMIMESettleOwedKeySecret();
QString GetNetVersions();
int SharpGeneratePdfFile(const QString &html, const QString &pdfFile);

// The IDLE library stays loaded from its first successful start until UnloadIdleLibrary (program end),
// which ends its connections and waits for them (serving messages meanwhile); from then on no start
// opens connections until AllowImapIdleStart (a new main window).
bool IdleLibraryLoaded();
// Loads the library when needed and calls ImapIdleInit9; false when the library or export is missing,
// or the program is ending.
bool ImapIdleInit(const QString &files);
void UnloadIdleLibrary();
void AllowImapIdleStart();
bool ImapIdleEnding();
