#pragma once
// The program as the user's default mail program: a desktop entry in the user's applications folder
// that takes mailto links and message files, made the default with xdg-mime. The handlers chosen
// before are kept in the main settings file and given back on unregister. Per user only; every
// outside call has a time limit and its failure is reported.
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// The types the entry takes over.
const QStringList &MailClientMimeTypes(); // x-scheme-handler/mailto, message/rfc822
QString MailClientDesktopFileName();       // "tolvar.desktop"
// The entry's file in the user's applications folder ($XDG_DATA_HOME/applications).
QString MailClientDesktopFile();
// The entry's text for the program file.
QString MailClientDesktopEntry(const QString &programPath);

// The handler xdg-mime names for the type; empty when none or when xdg-mime failed (error set).
QString QueryDefaultHandler(const QString &mimeType, QString *error = nullptr);
// True when xdg-mime names our entry as the mailto handler.
bool IsRegisteredMailClient();
// The same without waiting: done runs on context's thread when xdg-mime has answered (false when it
// failed or took too long); nothing runs once context is gone.
void QueryRegisteredMailClient(QObject *context, std::function<void(bool registered)> done);

// Writes the entry, remembers the present handlers and makes the entry the default for both types.
// False with a German reason when something failed (what was changed then is undone).
bool RegisterDefaultMailClient(const QString &programPath, QString *error);
// Gives the remembered handlers back (or removes our defaults when there were none) and deletes the
// entry. False with a reason when xdg-mime failed.
bool UnregisterMailClient(QString *error);

// Whether a block device (its name in /dev, "sdb1") is, or is a partition of, a disk that the kernel
// reports removable (a USB stick, a card): "removable" of the disk in sysfs (sysRoot: tests).
bool IsRemovableBlockDevice(const QString &deviceName, const QString &sysRoot = QStringLiteral("/sys"));
// Whether the file lies on such a drive.
bool IsOnRemovableDrive(const QString &path);
// Before the registration of a program that runs from a removable drive: the question whether it
// should be the default all the same; true to go on (always when the drive is not removable).
bool ConfirmRemovableDriveRegistration(const QString &programPath);

// The xdg-mime program (tests point it elsewhere); empty: "xdg-mime" from the PATH.
void SetXdgMimeProgram(const QString &program);
