#include "core/OnlineHelp.h"

#include "core/UnitMainIni.h"
#include "platform/IniFile.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

QString HelpBaseAddress()
{
    return QStringLiteral("https://www.tolvar.de/hilfe/");
}

QString HelpTopicAddress(int context)
{
    if (context > 100000)
        return {};
    QString folder = GetProgramFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString file = folder + QStringLiteral("help/help9.ini");
    if (!QFileInfo::exists(file))
        return HelpBaseAddress();
    const Platform::IniFile ini(file);
    return HelpBaseAddress() + ini.readString(QStringLiteral("HelpContext"), QString::number(context)).trimmed();
}

void ShowHelpTopic(int context)
{
    const QString address = HelpTopicAddress(context);
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address));
}
