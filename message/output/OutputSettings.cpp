/*
 * Reads and writes named strings under one machine-wide registry key; reading gives an empty
 * string when the key cannot be opened, and writing then does nothing.
 */
#include "message/output/OutputSettings.h"

#include "platform/Registry.h"

namespace {
const QString kServicesKey = QStringLiteral("SOFTWARE\\Tolvar\\Services");
}

QString OutputInstallationSetting(const QString &name)
{
    Platform::Registry reg(Platform::RegistryRoot::LocalMachine);
    if (!reg.openKeyReadOnly(kServicesKey))
        return {};
    return reg.readString(name);
}

void SetOutputInstallationSetting(const QString &name, const QString &value)
{
    Platform::Registry reg(Platform::RegistryRoot::LocalMachine);
    if (reg.openKey(kServicesKey, true))
        reg.writeString(name, value);
}
