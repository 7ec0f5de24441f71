/*
 * Maps each kind of data file to a path and to a reload callback, both kept in arrays indexed by
 * the kind. PathOf prefers an installed provider and otherwise asks defaultPath; NotifyReplaced
 * runs the handler when one is set. One mutex guards both arrays and is released before a callback
 * runs.
 */
#include "core/DataFilePaths.h"

#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"

#include <QMutex>
#include <array>

namespace DataFiles {
namespace {

QMutex g_mutex;
std::array<std::function<QString()>, KindCount> g_providers;
std::array<std::function<void()>, KindCount> g_reloads;

QString defaultPath(Kind kind)
{
    const QString root = GetMailRootFolder();
    switch (kind) {
    case Accounts: return GetAccountsFile();
    case OwnContacts: return root + QStringLiteral("Contact/Contacts.xml");
    case GlobalContacts: return GetDataFolder(QStringLiteral("Contacts")) + QStringLiteral("ContactsG.xml");
    case Calendar: return root + QStringLiteral("Calendar/Calendar4.xml");
    case Todo: return root + QStringLiteral("Calendar/Todo4.xml");
    case Rules: return root + QStringLiteral("Rules.da1");
    case JunkList: return GetSharedFileName(QStringLiteral("JunkList.txt"), false);
    case WhiteList: return GetSharedFileName(QStringLiteral("WhiteList.txt"), false);
    case TextBlocks: return GetTextBlocksFile();
    case Signatures: return root;
    case Templates: return GetDataFolder(QStringLiteral("templates/german"));
    // KindCount is a number of kinds and no file, so it falls through to the empty path.
    case KindCount: break;
    }
    return {};
}

} // namespace

QString PathOf(Kind kind)
{
    // The kind indexes a fixed array, so a number cast from outside the range stops here.
    if (kind < 0 || kind >= KindCount)
        return {};
    std::function<QString()> provider;
    {
        // Only the copy is made under the lock. QMutex is not recursive, so a provider that itself
        // calls PathOf would block forever if it ran in here.
        QMutexLocker lock(&g_mutex);
        provider = g_providers[kind];
    }
    return provider ? provider() : defaultPath(kind);
}

void SetPathProvider(Kind kind, std::function<QString()> provider)
{
    if (kind < 0 || kind >= KindCount)
        return;
    QMutexLocker lock(&g_mutex);
    g_providers[kind] = std::move(provider);
}

void SetReloadHandler(Kind kind, std::function<void()> handler)
{
    if (kind < 0 || kind >= KindCount)
        return;
    QMutexLocker lock(&g_mutex);
    g_reloads[kind] = std::move(handler);
}

void NotifyReplaced(Kind kind)
{
    if (kind < 0 || kind >= KindCount)
        return;
    std::function<void()> handler;
    {
        QMutexLocker lock(&g_mutex);
        handler = g_reloads[kind];
    }
    if (handler)
        handler();
}

} // namespace DataFiles
