/*
 * Stateless forwarders: nothing is cached here, so each call reads the current setting.
 */
#include "core/ToolsDeps.h"

#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"

namespace ToolsDeps {

QString resText(const QString &text)
{
    // Translate first: the catalogue is keyed by text with literal "\n" pairs, which ResText turns
    // into CR LF.
    return ResText(Translated(text));
}

int defaultFontSize()
{
    return States.DefaultFontSize;
}

int colorScheme()
{
    return States.ColorScheme;
}

int symbolIndex()
{
    return SymbolSize;
}

bool symbolCaption()
{
    return SymbolCaption;
}

QString mailRootFolder()
{
    return GetMailRootFolder();
}

QString formSizeFile()
{
    if (UserBaseFolder.isEmpty())
        return {};
    const QString root = GetMailRootFolder();
    // An empty root would otherwise leave a bare relative file name.
    return root.isEmpty() ? QString() : root + QStringLiteral("FormSize9.ini");
}

} // namespace ToolsDeps
