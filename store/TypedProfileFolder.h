#pragma once
// The profile folder typed into an import wizard's field (Thunderbird, Windows Mail).
#include <QDir>
#include <QFileInfo>

// Lists the profiles of the typed folder, once per folder; a folder that is not there lists nothing, so that
// nothing of the former folder stays listed.
template<class Wizard> void ReadTypedProfileFolder(Wizard &w)
{
    const QString typed = w.eProfileFolder->text().trimmed();
    if (typed.isEmpty() || QDir::cleanPath(typed) == w.m_readFolder)
        return;
    if (QFileInfo(typed).isDir()) {
        w.ReadProfiles();
        return;
    }
    w.m_readFolder = QDir::cleanPath(typed);
    w.m_profiles.clear();
    w.lbProfiles->clear();
    w.showProfile(-1);
}
