/*
 * Checks the Outlook import from column headings and date texts up to the stored contacts. A CSV
 * file written by the test is parsed into items, one item is given a picture path by hand, and the
 * whole list goes to the address book in one call. The contacts are then fetched by ID and
 * compared field by field, along with the picture file copied beside the book.
 */
#include "contacts/OutlookContacts.h"

#include "contacts/AddrDataBase.h"
#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Binary mode keeps each \r\n as given, and the file is flushed and closed when f goes out of
// scope, so callers can read it at once.
void outlookWriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

} // namespace

TEST(OutlookContacts, ColumnNamesAndDates)
{
    // German and English headings lead to the same property; an unknown heading gives an empty
    // name.
    const struct { const char *column, *property; } columns[] = {
        {"E-mail Address", "Email1Address"}, {"E-Mail-Adresse", "Email1Address"}, {"E-Mail 2: Adresse", "Email2Address"},
        {"Telefon privat", "HomeTelephoneNumber"}, {"Home Phone", "HomeTelephoneNumber"}, {"Firma", "CompanyName"},
        {"Business Phone 2", "Business2TelephoneNumber"}, {"Unbekannt", ""},
    };
    for (const auto &c : columns)
        EXPECT_EQ(OutlookPropertyOfColumn(QString::fromUtf8(c.column)), c.property) << c.column;
    // Dots mean day first, slashes month first: both texts give 15 March 1970.
    EXPECT_EQ(ParseOutlookDate("15.3.1970"), QDate(1970, 3, 15));
    EXPECT_EQ(ParseOutlookDate("3/15/1970"), QDate(1970, 3, 15));
    // Placeholders for "no date" must come back invalid, even 01.01.4501, which is a real calendar
    // day.
    EXPECT_FALSE(ParseOutlookDate("0.0.00").isValid());
    EXPECT_FALSE(ParseOutlookDate("1/0/00").isValid());
    EXPECT_FALSE(ParseOutlookDate("01.01.4501").isValid());
}

TEST(OutlookContacts, ImportsTheExportWithOneSaveAndPicturesUnderTheNewId)
{
    CoreTestEnv env;
    States.GlobalAddressBook = false;
    const QString csv = env.rootPath() + "/outlook.csv";
    // The quoted street holds a line break and the company a comma, so splitting at either would
    // break the count of two items.
    outlookWriteBytes(csv, "\xEF\xBB\xBF\"Anrede\",\"Vorname\",\"Weitere Vornamen\",\"Nachname\",\"Firma\",\"Straße geschäftlich\","
                    "\"E-Mail-Adresse\",\"Geburtstag\",\"Mobiltelefon\",\"Webseite\"\r\n"
                    "\"Dr.\",\"Max\",\"\",\"Meier\",\"A, B & C\",\"Weg 1\r\nHof\",\"m@x.de\",\"15.3.1970\",\"0170\",\"http://m.de\"\r\n"
                    "\"\",\"Ohne\",\"\",\"Mail\",\"\",\"\",\"\",\"0.0.00\",\"\",\"\"\r\n");
    OutlookCsvSource source(csv);
    QString error;
    ASSERT_TRUE(source.open(&error)) << error.toStdString();
    QList<OutlookContactItem> items = source.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].properties.value("FullName"), "Max Meier");

    EnsureAddressBook();
    const QString folder = QFileInfo(GetOwnContactsFile()).absolutePath() + "/";
    // Occupies the picture name for ID 1, so the import has to move on to "(1)".
    outlookWriteBytes(folder + "images 1.92x92.jpg", "fremdes Bild");
    outlookWriteBytes(env.rootPath() + "/bild.jpg", "neues Bild");
    ASSERT_TRUE(QFile::setPermissions(env.rootPath() + "/bild.jpg",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    items[0].picturePath = env.rootPath() + "/bild.jpg";
    EXPECT_EQ(ImportOutlookContacts(AddrDataBase, items), 2);
    EXPECT_FALSE(QFile::exists(GetOwnContactsFile() + ".2")); // one save for the whole import

    auto max = FindContactById(AddrDataBase, 1, false);
    auto ohne = FindContactById(AddrDataBase, 2, false);
    ASSERT_TRUE(max && ohne);
    EXPECT_EQ(max->GROUP, "OutLook");
    EXPECT_EQ(max->SAVEAS, "Max Meier");
    EXPECT_EQ(max->TITLE, "Dr.");
    EXPECT_EQ(max->ORG, "A, B & C");
    EXPECT_EQ(max->WORKSTREET, "Weg 1\r\nHof");
    EXPECT_EQ(max->HOMECELL, "0170");
    EXPECT_EQ(max->HOMEURL, "http://m.de");
    // The single "Webseite" column fills both addresses.
    EXPECT_EQ(max->WORKURL, "http://m.de");
    EXPECT_EQ(max->BIRTHDAY, QDateTime(QDate(1970, 3, 15), QTime(0, 0)));
    EXPECT_EQ(max->IMAGELINK, folder + "images 1.92x92(1).jpg");
    // lstat does not follow links, so a symbolic link would be judged by its own mode.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(max->IMAGELINK).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "the copy is the user's alone, whatever the picture's rights";
    EXPECT_FALSE(ohne->BIRTHDAY.isValid());
    EXPECT_EQ(ohne->EMAIL1, "");
    QFile other(folder + "images 1.92x92.jpg");
    other.open(QIODevice::ReadOnly);
    EXPECT_EQ(other.readAll(), "fremdes Bild");
    FreeAddressBook();
}
