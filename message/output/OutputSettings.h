#pragma once
// Settings of the installation that the output tools need (the history download's login, the translation
// service's address and key): values under HKEY_LOCAL_MACHINE\SOFTWARE\Tolvar\Services of the program's
// registry store, all empty by default.
#include <QString>

QString OutputInstallationSetting(const QString &name);
void SetOutputInstallationSetting(const QString &name, const QString &value);
