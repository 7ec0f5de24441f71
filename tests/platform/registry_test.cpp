/*
 * Writes keys and values through one Registry object and reads them back through another, so the
 * checks do not rest on the writer's own state. The first test covers creation, lookup in any
 * case, read-only access and deletion; the second uses names and values full of separators and
 * line breaks. Each test declares its ScopedDataFolder before any Registry, so it is also
 * destroyed last.
 */
#include "platform/Registry.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <QFile>

using Platform::Registry;
using Platform::RegistryRoot;

TEST(Registry, KeysAndValuesPersistAcrossObjects)
{
    ScopedDataFolder data;
    {
        Registry reg(RegistryRoot::LocalMachine);
        EXPECT_FALSE(reg.openKey(QStringLiteral("\\SOFTWARE\\Clients\\Mail\\tolvar"), false));
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\SOFTWARE\\Clients\\Mail\\tolvar"), true));
        EXPECT_TRUE(reg.writeString(QString(), QStringLiteral("tolvar")));
        // Above the unsigned 32-bit maximum of 4294967295, so a value cut to 32 bits would come
        // back different.
        EXPECT_TRUE(reg.writeInteger(QStringLiteral("DLLPath Size"), 5000000000LL));
        ASSERT_TRUE(reg.openKey(QStringLiteral("shell\\open\\command"), true)); // relative to the open key
        EXPECT_EQ(reg.currentPath(), QStringLiteral("SOFTWARE\\Clients\\Mail\\tolvar\\shell\\open\\command"));
    }
    Registry reg(RegistryRoot::LocalMachine);
    ASSERT_TRUE(reg.openKeyReadOnly(QStringLiteral("software\\CLIENTS\\mail\\Tolvar"))); // any case
    EXPECT_EQ(reg.readString(QString()), QStringLiteral("tolvar"));
    EXPECT_EQ(reg.readInteger(QStringLiteral("dllpath size")), 5000000000LL);
    // Only direct children are listed: open and command lie deeper, under shell.
    EXPECT_EQ(reg.keyNames(), QStringList{QStringLiteral("shell")});
    EXPECT_FALSE(reg.writeString(QStringLiteral("x"), QStringLiteral("y"))); // read-only
    EXPECT_FALSE(Registry(RegistryRoot::CurrentUser).keyExists(QStringLiteral("\\SOFTWARE\\Clients"))); // other hive

    Registry w(RegistryRoot::LocalMachine);
    // Takes the subkeys along; a second delete of the same key returns false.
    EXPECT_TRUE(w.deleteKey(QStringLiteral("\\SOFTWARE\\Clients\\Mail\\tolvar")));
    EXPECT_FALSE(w.keyExists(QStringLiteral("\\SOFTWARE\\Clients\\Mail\\tolvar\\shell\\open\\command")));
    EXPECT_FALSE(w.deleteKey(QStringLiteral("\\SOFTWARE\\Clients\\Mail\\tolvar")));
}

TEST(Registry, ValuesCannotChangeTheFileStructure)
{
    ScopedDataFolder data;
    Registry reg(RegistryRoot::CurrentUser);
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Tolvar"), true));
    // Written raw, the line breaks would start a section for key X in the other root, which the
    // LocalMachine check below would find.
    const QString hostile = QStringLiteral(" \"/usr/bin/tolvar\" \"%1\"\n[HKEY_LOCAL_MACHINE\\X]\nEvil=1 ");
    const QString name = QStringLiteral("a=b;[c]@");
    ASSERT_TRUE(reg.writeString(name, hostile));
    ASSERT_TRUE(reg.writeString(QStringLiteral("@"), QStringLiteral("at")));

    // The first object is still alive, so its writes must reach a second one without waiting for
    // its destruction.
    Registry again(RegistryRoot::CurrentUser);
    ASSERT_TRUE(again.openKey(QStringLiteral("\\Software\\Tolvar"), false));
    EXPECT_EQ(again.readString(name), hostile);
    EXPECT_EQ(again.readString(QStringLiteral("@")), QStringLiteral("at"));
    EXPECT_FALSE(again.valueExists(QString())); // "@" is a name of its own, not the default value
    EXPECT_FALSE(Registry(RegistryRoot::LocalMachine).keyExists(QStringLiteral("\\X")));
    EXPECT_TRUE(again.deleteValue(name));
    EXPECT_FALSE(again.valueExists(name));
    EXPECT_TRUE(QFile::exists(Registry::storeFile()));
}
