// The numbered older copies of the three stores, side by side: contacts and calendar rotate before
// they write (".1" holds the state before the last save), the notes index after it ("(1)" equals the
// current index).
#include "calendar/CalDM.h"
#include "calendar/NotesStore.h"
#include "contacts/AddrDataBase.h"

#include "core/CoreTestEnv.h"
#include "core/FileTools.h"
#include "core/UnitStates.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The marker "StandN" that a file holds, 0 when none, -1 when the file is missing.
int stateOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf("Stand");
    return at < 0 ? 0 : bytes.mid(at + 5, 1).toInt();
}

} // namespace

TEST(Rotation, ThreeStoresFourSaves)
{
    CoreTestEnv env;
    States.GlobalAddressBook = false;
    struct Store {
        const char *name;
        std::function<void(int)> save;
        std::function<QStringList()> files; // the file, then copies 1 to 3
        QList<int> expected;                // after saves 1 to 4
    };
    TNoteData note;
    const QList<Store> stores = {
        {"contacts",
         [](int n) {
             EnsureAddressBook();
             TAddrItem item;
             item.ID = 1;
             item.N = QString("Stand%1").arg(n);
             WriteContactRecord(AddrDataBase, &item, true, n == 1);
         },
         [] {
             const QString f = GetOwnContactsFile();
             return QStringList{f, f + ".1", f + ".2", f + ".3"};
         },
         {4, 3, 2, 1}},
        {"calendar",
         [](int n) {
             EnsureCalDM();
             TPlannerItem item;
             item.Key = "{K}";
             item.Subject = QString("Stand%1").arg(n);
             CalDM->StoreAppointment(item);
             CalDM->Modified = true;
             CalDM->SaveAll();
             CalDM->OpenAll();
         },
         [] {
             const QString f = StatesCal.CalendarFile;
             return QStringList{f, f + ".1", f + ".2", f + ".3"};
         },
         {4, 3, 2, 1}},
        {"notes",
         [&note](int n) {
             note.Title = QString("Stand%1").arg(n);
             StoreNoteEntry(note);
         },
         [] {
             const QString f = GetNotesIndexFile();
             return QStringList{f, NumberedFileName(f, 1), NumberedFileName(f, 2), NumberedFileName(f, 3)};
         },
         {4, 4, 3, 2}},
    };
    for (const Store &s : stores) {
        for (int n = 1; n <= 4; ++n)
            s.save(n);
        QList<int> got;
        for (const QString &f : s.files())
            got << stateOf(f);
        EXPECT_EQ(got, s.expected) << s.name;
    }
    FreeCalDM();
    FreeAddressBook();
}
