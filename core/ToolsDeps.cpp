#include "core/ToolsDeps.h"

// Stand-ins until the shared globals of the core are in place; each keeps the default of its setting.
namespace ToolsDeps {

QString resText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    return out;
}

int defaultFontSize()
{
    return 2;
}

int colorScheme()
{
    return 0;
}

int symbolIndex()
{
    return 24;
}

bool symbolCaption()
{
    return false;
}

QString mailRootFolder()
{
    return QString();
}

} // namespace ToolsDeps
