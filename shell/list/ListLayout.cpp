/*
 * Supplies the two column layouts and loads or stores their widths. Widths are matched to columns
 * by position in the list, but to the ini file by section and key, so each layout keeps its own
 * set.
 */
#include "shell/list/ListLayout.h"

#include "platform/IniFile.h"

TListLayout ListLayout(bool detailView)
{
    if (detailView)
        return {{{QStringLiteral("Betreff"), QStringLiteral("col0"), 276, true, false},
                 {QStringLiteral("Gesendet"), QStringLiteral("col1"), 104, false, false}},
                QStringLiteral("MainDetailView"), 50, true, 0, 1};
    return {{{QStringLiteral("Konto"), QStringLiteral("col0"), 70, false, false},
             {QStringLiteral("Von"), QStringLiteral("col1"), 100, false, false},
             {QStringLiteral("An"), QStringLiteral("col2"), 175, false, false},
             {QStringLiteral("Betreff"), QStringLiteral("col3"), 200, true, false},
             {QStringLiteral("Gesendet"), QStringLiteral("col4"), 120, false, false},
             // The size column's key lacks the "l" of the others.
             {QStringLiteral("Grösse"), QStringLiteral("co5"), 120, false, true}},
            QStringLiteral("MainDetailViewNone"), 21, false, 4, 4};
}

QList<int> ReadColumnWidths(const QString &iniFile, const TListLayout &layout)
{
    Platform::IniFile ini(iniFile);
    QList<int> widths;
    for (const TListColumn &column : layout.columns) {
        const int width = ini.readInteger(layout.section, column.key, column.width);
        // Accepts 1 to 9999: a stored 0 or 10000 falls back to the column's default, so the result
        // has one usable width per column.
        widths << (width > 0 && width < 10000 ? width : column.width);
    }
    return widths;
}

void WriteColumnWidths(const QString &iniFile, const TListLayout &layout, const QList<int> &widths)
{
    Platform::IniFile ini(iniFile);
    // Stops at the shorter list: surplus widths are ignored, and columns without a width keep
    // their stored value.
    for (qsizetype i = 0; i < layout.columns.size() && i < widths.size(); ++i)
        ini.writeInteger(layout.section, layout.columns.at(i).key, widths.at(i));
    ini.updateFile();
}
