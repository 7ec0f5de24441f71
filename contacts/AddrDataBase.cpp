/*
 * Keeps contacts in a table that is loaded from the book's file on opening and written back on
 * closing when it has changed. TfmAddrDM owns the shared TAddrDataBase, and EnsureAddressBook()
 * creates both and points them at the own or the global book. Most functions on contacts open the
 * table, work on a row and close it again, so row numbers do not outlast the call. The global book
 * stays locked from openTable() until a close succeeds. SaveContactsWithBackup() leaves numbered
 * copies, which RecoverContactsFile() draws on when the file is damaged.
 */
#include "contacts/AddrDataBase.h"

#include "core/AddressBookService.h"

#include "core/DataFileRecovery.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitdynRecords.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using Platform::DataPacketTable;
using Platform::FieldDef;
using Platform::FieldType;

// Raised when WriteContactRecord() or DeleteContactById() has changed the table.
bool ContactsChanged = false;
TAddrDataBase *AddrDataBase = nullptr;
TfmAddrDM *fmAddrDM = nullptr;

namespace {

// Pairs a column name with the member of TAddrItem that holds it, so one list drives reading,
// writing and the lookup by name. A new text column has to be entered there and in
// DefineContactFields().
struct TextColumn {
    const char *name;
    QString TAddrItem::*field;
};

// The text columns written from an item, in the order of the write.
const TextColumn WrittenTexts[] = {
    {"EMAIL1", &TAddrItem::EMAIL1},         {"EMAIL2", &TAddrItem::EMAIL2},
    {"EMAIL3", &TAddrItem::EMAIL3},         {"FIRSTNAME", &TAddrItem::FIRSTNAME},
    {"FIRSTNAME2", &TAddrItem::FIRSTNAME2}, {"FN", &TAddrItem::FN},
    {"N", &TAddrItem::N},                   {"SAVEAS", &TAddrItem::SAVEAS},
    {"NICKNAME", &TAddrItem::NICKNAME},     {"TITLE", &TAddrItem::TITLE},
    {"NOTE", &TAddrItem::NOTE},             {"HOMESTREET", &TAddrItem::HOMESTREET},
    {"HOMETOWN", &TAddrItem::HOMETOWN},     {"HOMECOUNTRY", &TAddrItem::HOMECOUNTRY},
    {"HOMEURL", &TAddrItem::HOMEURL},       {"HOMEZIP", &TAddrItem::HOMEZIP},
    {"HOMELAND", &TAddrItem::HOMELAND},     {"HOMEVOICE", &TAddrItem::HOMEVOICE},
    {"HOMEFAX", &TAddrItem::HOMEFAX},       {"HOMECELL", &TAddrItem::HOMECELL},
    {"WORKSTREET", &TAddrItem::WORKSTREET}, {"WORKTOWN", &TAddrItem::WORKTOWN},
    {"WORKCOUNTRY", &TAddrItem::WORKCOUNTRY}, {"WORKURL", &TAddrItem::WORKURL},
    {"WORKZIP", &TAddrItem::WORKZIP},       {"WORKLAND", &TAddrItem::WORKLAND},
    {"WORKVOICE", &TAddrItem::WORKVOICE},   {"WORKFAX", &TAddrItem::WORKFAX},
    {"WORKCELL", &TAddrItem::WORKCELL},     {"ORG", &TAddrItem::ORG},
    {"IMAGELINK", &TAddrItem::IMAGELINK},
};

const QString DamagedText = QStringLiteral(
    "Die Kontakte-Datenbank ist fehlerhaft und kann nicht geladen werden.\\nVersuche die vorhergehende Datensicherung zu starten.");

// Contacts.xml with 2 gives Contacts.xml.2. Saving and recovery both take the names of the copies
// from here, so they agree on where a copy lies.
QString numbered(const QString &file, int n)
{
    return file + u'.' + QString::number(n);
}

// Folds just A to Z by adding 32 to the code ('A' 65 becomes 'a' 97). Other letters must match
// exactly, so Ä and ä differ, and the outcome does not depend on language settings.
bool asciiEqualNoCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// A stored date of 0 (30 Dec 1899) means none.
QDateTime readDate(const DataPacketTable &t, int row, const char *field)
{
    const QDateTime dt = t.dateTime(row, QLatin1String(field));
    if (!dt.isValid() || dt == QDateTime(QDate(1899, 12, 30), QTime(0, 0)))
        return {};
    return dt;
}

QString globalBookPath()
{
    return GetDataFolder(QStringLiteral("Contacts"), true) + QStringLiteral("ContactsG.xml");
}

void reportSaveFailure(const QString &path, const QString &why)
{
    // Both texts go in with one arg() call, so a %2 in the path is not taken for a place marker.
    Services().messageBox(QStringLiteral("Das Adressbuch %1 konnte nicht gespeichert werden.\n%2").arg(path, why),
                          MsgKind::Error, mbOK);
}

// Runs the body with the table open and closes it afterwards; the empty result when it cannot open.
template <typename F, typename R>
R withTable(TAddrDataBase *db, R empty, F body)
{
    // This also closes a table the caller had open, so it must not be used in the middle of work
    // on rows. The body has to return copies, since a successful close clears the rows and sets
    // Row to -1.
    if (!db || !db->openTable())
        return empty;
    R result = body();
    db->closeTable();
    return result;
}

} // namespace

// Gives a pointer into the item, valid as long as the item itself, or null for an unknown name.
// GROUP is tested apart because it is not in the list of written texts.
QString *ContactTextField(TAddrItem &item, const QString &column)
{
    if (column.compare(QLatin1String("GROUP"), Qt::CaseInsensitive) == 0)
        return &item.GROUP;
    for (const TextColumn &c : WrittenTexts)
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &(item.*c.field);
    return nullptr;
}

// The layout of a new book. The names have to match those used by the record functions, since
// columns are addressed by name. FIELD1 to FIELD4, SUBJECT, SENDER, SIGNATUR and RESERVE belong to
// the layout although ReadContactRecord() and WriteContactRecord() do not touch them.
QList<FieldDef> DefineContactFields()
{
    const FieldType T = FieldType::Memo;
    return {{"ID", FieldType::AutoInc, 0},      {"GROUP", FieldType::String, 255},
            {"N", T, 0},                        {"EMAIL1", T, 0},
            {"EMAIL2", T, 0},                   {"EMAIL3", T, 0},
            {"FIRSTNAME", T, 0},                {"FIRSTNAME2", T, 0},
            {"FN", T, 0},                       {"SAVEAS", T, 0},
            {"SAVEASID", FieldType::UInt16, 0}, {"NICKNAME", T, 0},
            {"TITLE", T, 0},                    {"NOTE", T, 0},
            {"HOMESTREET", T, 0},               {"HOMETOWN", T, 0},
            {"HOMECOUNTRY", T, 0},              {"HOMEURL", T, 0},
            {"HOMEZIP", T, 0},                  {"HOMELAND", T, 0},
            {"HOMEVOICE", T, 0},                {"HOMEFAX", T, 0},
            {"HOMECELL", T, 0},                 {"WORKSTREET", T, 0},
            {"WORKTOWN", T, 0},                 {"WORKCOUNTRY", T, 0},
            {"WORKURL", T, 0},                  {"WORKZIP", T, 0},
            {"WORKLAND", T, 0},                 {"WORKVOICE", T, 0},
            {"WORKFAX", T, 0},                  {"WORKCELL", T, 0},
            {"ORG", T, 0},                      {"DLIST", FieldType::UInt16, 0},
            {"IMAGELINK", T, 0},                {"FIELD1", T, 0},
            {"FIELD2", T, 0},                   {"FIELD3", T, 0},
            {"FIELD4", T, 0},                   {"SUBJECT", T, 0},
            {"SENDER", T, 0},                   {"SIGNATUR", T, 0},
            {"CREATED", FieldType::DateTime, 0}, {"CHANGED", FieldType::DateTime, 0},
            {"BIRTHDAY", FieldType::DateTime, 0}, {"ANNIVERSARY", FieldType::DateTime, 0},
            {"VERSION", FieldType::String, 20}, {"RESERVE", T, 0}};
}

// ---------------------------------------------------------------------------------------------------
// Paths

QString GetContactsFile()
{
    return States.GlobalAddressBook ? GetGlobalContactsFile() : GetOwnContactsFile();
}

QString GetOwnContactsFile()
{
    // Asking for the path also prepares the folder, so a later save finds it.
    const QString folder = QFileInfo(GetMailFilePath(QStringLiteral("Contacts.xml"))).absolutePath() + QStringLiteral("/Contact/");
    Platform::makePrivateFolder(folder);
    return folder + QStringLiteral("Contacts.xml");
}

QString GetCommonContactsFolder()
{
    QString folder = GetProgramFilesFolder();
    // The environment variable is the second choice and the program's own folder the last; that
    // one gets no Tolvar subfolder.
    if (folder.isEmpty())
        folder = qEnvironmentVariable("CommonProgramFiles");
    if (!folder.isEmpty()) {
        if (!folder.endsWith(u'/'))
            folder += u'/';
        folder += QStringLiteral("Tolvar/");
    } else {
        folder = GetProgramFolder();
        if (!folder.endsWith(u'/'))
            folder += u'/';
    }
    QDir().mkpath(folder);
    return folder;
}

QString GetGlobalContactsFile()
{
    const QString common = GetCommonContactsFolder();
    // A book under the plain name first takes the global name, unless a file of that name is
    // already there.
    if (QFileInfo::exists(common + QStringLiteral("Contacts.xml")) && !QFileInfo::exists(common + QStringLiteral("ContactsG.xml")))
        QFile::rename(common + QStringLiteral("Contacts.xml"), common + QStringLiteral("ContactsG.xml"));
    const QString result = globalBookPath();
    // An old global book moves into place only while there is no book yet: copying it on every
    // request would put a stale book over the live one.
    const QString old = common + QStringLiteral("ContactsG.xml");
    if (QFileInfo::exists(old) && !QFileInfo::exists(result)) {
        QFile source(old);
        QString why;
        QByteArray bytes;
        if (source.open(QIODevice::ReadOnly))
            bytes = source.readAll();
        // A failed open and a broken read both show in source.error(), so incomplete bytes are not
        // written as the book. The old file is removed only once the new one is in place; after a
        // failure it stays, and the next request tries again.
        if (source.error() != QFileDevice::NoError || !Platform::WriteFileAtomically(result, bytes, &why))
            Services().messageBox(why.isEmpty() ? source.errorString() : why, MsgKind::Error, mbOK);
        else
            QFile::remove(old);
    }
    return result;
}

QString GetGlobalAddressBookOldFile()
{
    return GetSharedFileName(QStringLiteral("Globales Adressbuch.da1"), false);
}

QString GetAddressBookOldFile()
{
    return GetMailFilePath(QStringLiteral("Adressbuch.da1"));
}

QString GetContactImageFile(qint32 number, const QString &sizeText, const QString &extension)
{
    const QString folder = QFileInfo(GetContactsFile()).absolutePath();
    if (!QFileInfo(folder).isDir())
        return {};
    // Number 7, size "48" and extension ".png" give "/images 7.48.png" below the folder. The
    // folder is joined on after the arg() calls, so a % in its name stays as it is.
    return folder + QStringLiteral("/images %1.%2%3").arg(number).arg(sizeText, extension);
}

// ---------------------------------------------------------------------------------------------------
// Recovery

bool RecoverContactsFile(const QString &path)
{
    // The first function tells whether a copy can be loaded, using a scratch table that is thrown
    // away; the second gives the name of copy n.
    return RecoverDataFile(
        path, DamagedText, [](const QString &copy) { return DataPacketTable().loadFromFile(copy); },
        [&path](int n) { return numbered(path, n); });
}

// ---------------------------------------------------------------------------------------------------
// TAddrDataBase

TAddrDataBase::~TAddrDataBase() = default;

void TAddrDataBase::attach(const QString &path)
{
    // An open book is closed, and thereby saved, under its old name before the name changes. The
    // new file is not loaded until openTable().
    if (m_open)
        closeTable();
    m_file = path;
}

// Just the global book needs the lock file beside it; for another file the answer is true at once.
// The call waits up to 3 seconds, and a lock older than 60 seconds can be taken over as stale.
// After a failure m_lock is empty again.
bool TAddrDataBase::lockShared()
{
    if (m_file != globalBookPath())
        return true;
    m_lock = std::make_unique<QLockFile>(m_file + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(60 * 1000);
    if (m_lock->tryLock(3000))
        return true;
    m_lock.reset();
    Services().messageBox(QStringLiteral("Das globale Adressbuch wird gerade von einem anderen Benutzer geändert."),
                          MsgKind::Warning, mbOK);
    return false;
}

// May be called again while open; rows and lock then stay as they are. A true result has to be
// followed by closeTable(), or changes stay in memory and the global book stays locked.
bool TAddrDataBase::openTable()
{
    if (m_open)
        return true;
    if (m_file.isEmpty())
        return false;
    if (!lockShared())
        return false;
    // A missing file is no error: the table starts empty with the standard columns, and
    // closeTable() creates the file.
    if (!QFileInfo::exists(m_file)) {
        m_table.setFields(DefineContactFields());
        m_open = true;
        Row = -1;
        return true;
    }
    QString error;
    bool loaded = m_table.loadFromFile(m_file, &error);
    // One recovery is tried, then one more load; if that fails too, the lock taken above has to be
    // given back.
    if (!loaded && RecoverContactsFile(m_file))
        loaded = m_table.loadFromFile(m_file, &error);
    if (!loaded) {
        m_lock.reset();
        return false;
    }
    m_open = true;
    Row = m_table.rowCount() > 0 ? 0 : -1;
    return true;
}

bool TAddrDataBase::closeTable()
{
    if (!m_open)
        return true;
    // A missing file is written even when no row has changed, which is how a new, empty book gets
    // its file.
    if (m_table.isDirty() || !QFileInfo::exists(m_file)) {
        QString why;
        if (!m_table.saveToFile(m_file, &why)) {
            // The message comes once until a save succeeds, because each later close tries again.
            // Table and lock stay as they are meanwhile.
            if (!SaveFailureSaid)
                reportSaveFailure(m_file, why);
            SaveFailureSaid = true;
            return false; // the rows stay; the next close tries again
        }
        SaveFailureSaid = false;
        NotifyAddressBookChanged();
    }
    // The rows are dropped so that the next opening reads the file afresh, including what others
    // have changed in a global book. The lock goes only after the save.
    m_open = false;
    m_table.clearRows();
    m_table.markClean();
    m_lock.reset();
    Row = -1;
    return true;
}

// Chooses the file but leaves the loading to openTable(), except that a book without a file is
// built from the old format and written at once.
void TAddrDataBase::Open()
{
    const QString path = GetContactsFile();
    if (QFileInfo::exists(path))
        attach(path);
    else
        ConvertOldBook(path);
}

void TAddrDataBase::CreateNewFile(const QString &path)
{
    attach(path);
    m_table.setFields(DefineContactFields());
    // Without the lock the table counts as closed, which ConvertOldBook() takes as failure.
    m_open = lockShared();
    Row = -1;
}

namespace {

QString oldValue(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines) {
        // The split is at the first colon, so "URL:a:b" gives "a:b". The first line with the key
        // wins, and a missing key gives an empty text.
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0 && line.left(colon).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1);
    }
    return {};
}

void ImportOldContactFields(TAddrDataBase *db)
{
    const QString oldFile = States.GlobalAddressBook ? GetGlobalAddressBookOldFile() : GetAddressBookOldFile();
    if (!QFileInfo::exists(oldFile))
        return;
    TdyRecords records(oldFile);
    records.LoadFromFile();
    static const std::pair<const char *, const char *> Map[] = {
        {"Gruppe", "GROUP"},        {"N", "N"},
        {"eMail", "EMAIL1"},        {"Vorname", "FIRSTNAME"},
        {"Vorname2", "FIRSTNAME2"}, {"FN", "FN"},
        {"NickName", "NICKNAME"},   {"Titel", "TITLE"},
        {"Note", "NOTE"},           {"HomeStrasse", "HOMESTREET"},
        {"HomeOrt", "HOMETOWN"},    {"HomeBundesLand", "HOMECOUNTRY"},
        {"URL", "HOMEURL"},         {"HomePLZ", "HOMEZIP"},
        {"HomeVoice", "HOMEVOICE"}, {"HomeFax", "HOMEFAX"},
        {"HomeCellVoice", "HOMECELL"}, {"WorkStrasse", "WORKSTREET"},
        {"WorkOrt", "WORKTOWN"},    {"WorkBundesland", "WORKCOUNTRY"},
        {"WorkUrl", "WORKURL"},     {"WorkPLZ", "WORKZIP"},
        {"WorkLand", "WORKLAND"},   {"WorkVoice", "WORKVOICE"},
        {"WorkFax", "WORKFAX"},     {"WorkCellVoice", "WORKCELL"},
        {"Org", "ORG"},             {"HomeLand", "HOMELAND"},
    };
    DataPacketTable &t = db->table();
    for (int rec = 0; rec < records.Records.size(); ++rec) {
        // Field 2 of a record holds the contact as lines of the form key:value.
        const QStringList lines = records.fieldText(rec, 2).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        const int row = t.appendRow();
        if (rec == 0)
            t.setValue(row, QStringLiteral("VERSION"), QStringLiteral("1"));
        for (const auto &[key, column] : Map) {
            const QString v = oldValue(lines, QLatin1String(key));
            if (!v.isEmpty())
                t.setValue(row, QLatin1String(column), v);
        }
        t.setValue(row, QStringLiteral("DLIST"), oldValue(lines, QStringLiteral("DistributionList")) == u"Yes" ? 1 : 0);
        // SAVEAS follows the same rule as in the text import: N and FIRSTNAME with a blank between
        // them, or EMAIL1 when N is empty.
        const QString n = t.text(row, QStringLiteral("N"));
        t.setValue(row, QStringLiteral("SAVEAS"),
                   n.isEmpty() ? t.text(row, QStringLiteral("EMAIL1"))
                               : QStringLiteral("%1 %2").arg(n, t.text(row, QStringLiteral("FIRSTNAME"))));
    }
}

} // namespace

bool TAddrDataBase::ConvertOldBook(const QString &path)
{
    CreateNewFile(path);
    if (!m_open)
        return false;
    ImportOldContactFields(this);
    // A file that does not exist yet is written here even with no rows, so the next Open()
    // attaches it instead of converting again.
    return closeTable();
}

// ---------------------------------------------------------------------------------------------------
// Rows

void ReadContactRecord(TAddrDataBase *db, TAddrItem &item, bool idGroupOnly, bool shortRead)
{
    // The table must be open and db->Row set by the caller; with a closed table the item stays as
    // it was. idGroupOnly stops after ID and GROUP, shortRead after N and EMAIL1, and members not
    // read keep their former values.
    if (!db || !db->isOpen())
        return;
    const DataPacketTable &t = db->table();
    const int r = db->Row;
    item.ID = qint32(t.integer(r, QStringLiteral("ID")));
    item.GROUP = t.text(r, QStringLiteral("GROUP"));
    if (idGroupOnly)
        return;
    item.N = t.text(r, QStringLiteral("N"));
    item.EMAIL1 = t.text(r, QStringLiteral("EMAIL1"));
    if (shortRead)
        return;
    for (const TextColumn &c : WrittenTexts)
        item.*c.field = t.text(r, QLatin1String(c.name));
    item.SAVEASID = qint32(t.integer(r, QStringLiteral("SAVEASID")));
    item.DLIST = qint32(t.integer(r, QStringLiteral("DLIST")));
    item.VERSION = t.text(r, QStringLiteral("VERSION"));
    item.CREATED = readDate(t, r, "CREATED");
    item.CHANGED = readDate(t, r, "CHANGED");
    item.BIRTHDAY = readDate(t, r, "BIRTHDAY");
    item.ANNIVERSARY = readDate(t, r, "ANNIVERSARY");
}

// Appends a row or overwrites the one with the item's ID. An update should start from a fully read
// contact, because an empty member empties its column and CREATED is taken from the item too.
// Without save the table stays open after success, and the row reaches the file when the caller
// closes it. An unknown ID closes the table and gives false.
bool WriteContactRecord(TAddrDataBase *db, const TAddrItem *item, bool save, bool append)
{
    if (!item || !db || !db->openTable())
        return false;
    DataPacketTable &t = db->table();
    int row = -1;
    if (append) {
        // Asked before the append, since afterwards the table is no longer empty. Only the first
        // row of a book gets a VERSION this way.
        const bool empty = t.rowCount() == 0;
        row = t.appendRow();
        if (empty)
            t.setValue(row, QStringLiteral("VERSION"), QStringLiteral("1"));
        t.setValue(row, QStringLiteral("CREATED"), QDateTime::currentDateTime());
    } else {
        row = t.findRow(QStringLiteral("ID"), item->ID);
        if (row < 0) {
            db->closeTable();
            return false;
        }
        if (!item->VERSION.isEmpty())
            t.setValue(row, QStringLiteral("VERSION"), QStringLiteral("1"));
        t.setValue(row, QStringLiteral("CREATED"), item->CREATED);
        t.setValue(row, QStringLiteral("CHANGED"), QDateTime::currentDateTime());
    }
    db->Row = row;
    t.setValue(row, QStringLiteral("GROUP"), item->GROUP);
    for (const TextColumn &c : WrittenTexts)
        if (t.text(row, QLatin1String(c.name)) != item->*c.field)
            t.setValue(row, QLatin1String(c.name), item->*c.field);
    t.setValue(row, QStringLiteral("SAVEASID"), item->SAVEASID);
    t.setValue(row, QStringLiteral("DLIST"), item->DLIST);
    t.setValue(row, QStringLiteral("BIRTHDAY"), item->BIRTHDAY);
    t.setValue(row, QStringLiteral("ANNIVERSARY"), item->ANNIVERSARY);
    ContactsChanged = true;
    if (save) {
        // A failed save has said so once; the row stays in the open table and is written at its next close.
        if (!SaveContactsWithBackup(db))
            return false;
        db->closeTable();
    }
    return true;
}

std::optional<TAddrItem> FindContactById(TAddrDataBase *db, qint32 id, bool intoCurrent)
{
    // Row is back at -1 once the table has closed, so callers work with the returned copy, or with
    // db->Item when intoCurrent is set. An unknown id leaves db->Item unchanged.
    return withTable(db, std::optional<TAddrItem>(), [&]() -> std::optional<TAddrItem> {
        const int row = db->table().findRow(QStringLiteral("ID"), id);
        if (row < 0)
            return std::nullopt;
        db->Row = row;
        TAddrItem item;
        ReadContactRecord(db, item, false, false);
        if (intoCurrent)
            db->Item = item;
        return item;
    });
}

bool DeleteContactById(TAddrDataBase *db, qint32 id)
{
    return withTable(db, false, [&] {
        DataPacketTable &t = db->table();
        const int row = t.findRow(QStringLiteral("ID"), id);
        if (row < 0)
            return false;
        const QString link = t.text(row, QStringLiteral("IMAGELINK"));
        if (!link.isEmpty()) {
            bool shared = false;
            // One other row with the same link is enough to keep the picture.
            for (int r = 0; r < t.rowCount() && !shared; ++r)
                shared = r != row && t.text(r, QStringLiteral("IMAGELINK")) == link;
            // A picture is removed only from the book's own folder, whatever the row says.
            const QFileInfo picture(link);
            // Both sides are compared with links resolved, so a link in the folder that points
            // elsewhere does not count as lying in it.
            const QString bookFolder = QFileInfo(QFileInfo(db->fileName()).absolutePath()).canonicalFilePath();
            if (!shared && picture.exists() && picture.canonicalPath() == bookFolder)
                QFile::remove(picture.canonicalFilePath());
        }
        // The row goes last, because its link and its number are needed above.
        t.removeRow(row);
        ContactsChanged = true;
        return true;
    });
}

qint32 NextContactId(TAddrDataBase *db)
{
    return withTable(db, qint32(1), [&] { return qint32(db->table().autoIncValue()); });
}

int CountContacts(TAddrDataBase *db)
{
    // Gives the number of the last row: 5 rows give 4, while an empty book and one that cannot be
    // opened both give -1.
    return withTable(db, -1, [&] { return db->table().rowCount() > 0 ? db->table().rowCount() - 1 : -1; });
}

void GetGroupsOfAddress(TAddrDataBase *db, const QString &address, QStringList &list)
{
    // Adds one group per matching row to what the list already holds, repeats included. EMAIL2 and
    // EMAIL3 are not compared.
    withTable(db, 0, [&] {
        const DataPacketTable &t = db->table();
        for (int r = 0; r < t.rowCount(); ++r)
            if (asciiEqualNoCase(t.text(r, QStringLiteral("EMAIL1")), address))
                list.append(t.text(r, QStringLiteral("GROUP")));
        return 0;
    });
}

bool FindContactByAddress(const QString &address)
{
    EnsureAddressBook();
    return withTable(AddrDataBase, false, [&] {
        const DataPacketTable &t = AddrDataBase->table();
        for (int r = 0; r < t.rowCount(); ++r)
            if (asciiEqualNoCase(t.text(r, QStringLiteral("EMAIL1")), address))
                return true;
        return false;
    });
}

bool IsAddressInGroup(const QString &address, const QString &group, bool warn)
{
    EnsureAddressBook();
    // The table is closed before the message is shown, so a global book is not kept locked while
    // the user reads it.
    const bool found = withTable(AddrDataBase, false, [&] {
        const DataPacketTable &t = AddrDataBase->table();
        for (int r = 0; r < t.rowCount(); ++r)
            if (asciiEqualNoCase(t.text(r, QStringLiteral("EMAIL1")), address)
                && asciiEqualNoCase(t.text(r, QStringLiteral("GROUP")), group))
                return true;
        return false;
    });
    if (found && warn)
        Services().messageBox(
            ResText(QStringLiteral("Die Adresse %1 ist schon in der Gruppe %2 vorhanden.\\n\\nWählen Sie eine andere Gruppe.")
                        .arg(address, group)),
            MsgKind::Warning, mbOK);
    return found;
}

bool AddAddressAsContact(const QString &group, QString &name, const QString &address, bool distributionList)
{
    EnsureAddressBook();
    // The caller gets this name back through the reference: the part of the address before the
    // first @.
    if (name.isEmpty())
        name = address.section(u'@', 0, 0);
    TAddrItem item;
    item.GROUP = group;
    item.SAVEAS = name;
    item.FN = name;
    item.EMAIL1 = address;
    item.DLIST = distributionList ? 1 : 0;
    // An address found in whatever group adds no second contact, and the result is true all the
    // same.
    if (!FindContactByAddress(address))
        WriteContactRecord(AddrDataBase, &item, true, true);
    return true;
}

// The table has to be open and stays open, which importInto() relies on when it goes on to append
// rows.
bool SaveContactsWithBackup(TAddrDataBase *db)
{
    if (!db || !db->isOpen())
        return false;
    const QString file = db->fileName();
    QString why;
    // The older copies are a convenience: one that cannot be written costs the book nothing, so the
    // book is written all the same and nothing is said.
    Platform::RotateFileCopies({file, numbered(file, 1), numbered(file, 2), numbered(file, 3)}, &why);
    // Drops the text of a failed copy, so the message below speaks of the book alone.
    why.clear();
    if (!db->table().saveToFile(file, &why)) {
        reportSaveFailure(file, why);
        // Keeps closeTable() from reporting the same trouble a second time.
        db->SaveFailureSaid = true;
        return false;
    }
    db->SaveFailureSaid = false;
    NotifyAddressBookChanged();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Data module

TfmAddrDM::TfmAddrDM()
{
    InitAddressBook();
}

TfmAddrDM::~TfmAddrDM()
{
    if (AddrDataBase) {
        AddrDataBase->closeTable();
        delete AddrDataBase;
        AddrDataBase = nullptr;
    }
    if (fmAddrDM == this)
        fmAddrDM = nullptr;
}

void TfmAddrDM::InitAddressBook()
{
    // The destructor of TAddrDataBase does not save, so pending changes have to be closed before
    // this call.
    delete AddrDataBase;
    AddrDataBase = new TAddrDataBase;
    fmAddrDM = this;
    const QString path = GetContactsFile();
    if (!QFileInfo::exists(path))
        return;
    // Loading into a scratch table finds a damaged file right at the start; the book itself is
    // loaded later by openTable().
    DataPacketTable probe;
    if (!probe.loadFromFile(path))
        RecoverContactsFile(path);
}

void EnsureAddressBook()
{
    if (fmAddrDM)
        return;
    // The constructor stores the object in fmAddrDM, so the result of new is not needed. Until
    // Open() has run, the book has no file name and openTable() gives false.
    new TfmAddrDM;
    AddrDataBase->Open();
}

void FreeAddressBook()
{
    // The destructor closes the book and clears both global pointers, so a second call does
    // nothing and EnsureAddressBook() can start afresh.
    delete fmAddrDM;
}
