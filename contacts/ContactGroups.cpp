/*
 * Finds, copies, moves, deletes and searches contact rows, which are addressed by row and field
 * index in the table held in memory. Work on rows runs inside a TableSession, and functions that
 * change rows raise ContactsChanged and save once through it. A row's group is plain text, empty
 * for no group, so the list entry for all groups is converted before it is compared or stored.
 * Copies of a contact can share one picture file, so links are checked when rows go. BookEntries
 * delivers the entry type that TBookSearchIndex turns into prefix keys.
 */
#include "contacts/ContactGroups.h"

#include "contacts/ContactFill.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "platform/IniFile.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

using Platform::DataPacketTable;

namespace {

QString groupCell(const DataPacketTable &t, int row, int field)
{
    const QVariant v = t.value(row, field);
    return v.isValid() ? v.toString() : QString();
}

// Opens the table for one operation and closes it at the end when it was closed before.
class TableSession
{
public:
    // The open state is read before openTable() is called, as afterwards it would no longer tell
    // who has to close the table. A null db makes ok() false, which callers check before using the
    // table.
    explicit TableSession(TAddrDataBase *db) : m_db(db), m_wasOpen(db && db->isOpen())
    {
        m_ok = db && db->openTable();
    }
    ~TableSession()
    {
        // A table found open is left open for whoever opened it, so sessions can nest and only the
        // outermost one closes it.
        if (m_ok && !m_wasOpen)
            m_db->closeTable();
    }
    bool ok() const { return m_ok; }
    // Writes the changes (numbered copies first); the table stays open until the session ends.
    bool save() { return SaveContactsWithBackup(m_db) && (m_db->table().markClean(), true); }

private:
    TAddrDataBase *m_db;
    bool m_wasOpen;
    bool m_ok = false;
};

bool sameName(const QString &a, const QString &b)
{
    return TNameOrder::groupKey(a) == TNameOrder::groupKey(b);
}

// The entry for all groups becomes the empty text that a row without a group holds; others pass
// unchanged.
QString groupOfEntry(const QString &entry)
{
    return entry == AllGroupsText() ? QString() : entry;
}

// Appends the item as a new row of the open table (new ID, CREATED now, no CHANGED).
void appendItem(DataPacketTable &t, const TAddrItem &item)
{
    // Read before appendRow(), since afterwards the count is at least 1. VERSION goes only into
    // the first row of an empty table.
    const bool empty = t.rowCount() == 0;
    const int row = t.appendRow();
    if (empty)
        t.setValue(row, QStringLiteral("VERSION"), QStringLiteral("1"));
    t.setValue(row, QStringLiteral("CREATED"), QDateTime::currentDateTime());
    TAddrItem copy = item;
    t.setValue(row, QStringLiteral("GROUP"), item.GROUP);
    static const char *texts[] = {"EMAIL1", "EMAIL2", "EMAIL3", "FIRSTNAME", "FIRSTNAME2", "FN", "N", "SAVEAS",
                                  "NICKNAME", "TITLE", "NOTE", "HOMESTREET", "HOMETOWN", "HOMECOUNTRY", "HOMEURL",
                                  "HOMEZIP", "HOMELAND", "HOMEVOICE", "HOMEFAX", "HOMECELL", "WORKSTREET", "WORKTOWN",
                                  "WORKCOUNTRY", "WORKURL", "WORKZIP", "WORKLAND", "WORKVOICE", "WORKFAX", "WORKCELL",
                                  "ORG", "IMAGELINK"};
    // Empty texts are left unset. IMAGELINK is in the list, so the new row points to the same
    // picture file as its source and no second file is made.
    for (const char *name : texts)
        if (const QString *v = ContactTextField(copy, QLatin1String(name)); v && !v->isEmpty())
            t.setValue(row, QLatin1String(name), *v);
    t.setValue(row, QStringLiteral("SAVEASID"), item.SAVEASID);
    t.setValue(row, QStringLiteral("DLIST"), item.DLIST);
    t.setValue(row, QStringLiteral("BIRTHDAY"), item.BIRTHDAY);
    t.setValue(row, QStringLiteral("ANNIVERSARY"), item.ANNIVERSARY);
}

// Returns row indexes in ascending order. The row with the contact's own ID is taken whatever its
// texts say, so it is found even after an edit; other rows need the same first address and also
// the same FN and N, which keeps apart two people sharing an address.
QList<int> copyRows(const DataPacketTable &t, const TAddrItem &contact)
{
    QList<int> rows;
    const int id = t.fieldIndex(QStringLiteral("ID")), email = t.fieldIndex(QStringLiteral("EMAIL1")),
              fn = t.fieldIndex(QStringLiteral("FN")), n = t.fieldIndex(QStringLiteral("N"));
    const QString address = contact.EMAIL1.trimmed();
    for (int r = 0; r < t.rowCount(); ++r) {
        if (t.value(r, id).toLongLong() == contact.ID) {
            rows.append(r);
            continue;
        }
        // Never on an empty address: every contact without one would count as a copy.
        if (address.isEmpty() || !SameMailAddress(groupCell(t, r, email), address))
            continue;
        if (sameName(groupCell(t, r, fn), contact.FN) && sameName(groupCell(t, r, n), contact.N))
            rows.append(r);
    }
    return rows;
}

void removeOwnPicture(TAddrDataBase *db, const QString &link)
{
    if (!link.isEmpty() && IsOwnContactPicture(db, link))
        QFile::remove(QFileInfo(link).canonicalFilePath());
}

} // namespace

QList<TContactCopy> ContactCopies(TAddrDataBase *db, const TAddrItem &contact)
{
    QList<TContactCopy> out;
    TableSession session(db);
    if (!session.ok())
        return out;
    const DataPacketTable &t = db->table();
    const int id = t.fieldIndex(QStringLiteral("ID")), group = t.fieldIndex(QStringLiteral("GROUP"));
    for (int r : copyRows(t, contact))
        out.append({qint32(t.value(r, id).toLongLong()), groupCell(t, r, group)});
    return out;
}

QStringList GroupsOfContact(TAddrDataBase *db, const TAddrItem &contact)
{
    QStringList out;
    for (const TContactCopy &c : ContactCopies(db, contact)) {
        const QString g = c.group.isEmpty() ? AllGroupsText() : c.group;
        if (!out.contains(g))
            out.append(g);
    }
    return out;
}

// With former A, B and groups B, C, the row in A is removed, the one in B stays and a new row is
// added in C. A copy in a group that former does not name is kept. When nothing differs, the
// result is true without a save.
bool AssignContactGroups(TAddrDataBase *db, const TAddrItem &contact, const QStringList &former,
                         const QStringList &groups)
{
    const auto holds = [](const QStringList &entries, const QString &group) {
        for (const QString &e : entries)
            if (sameName(groupOfEntry(e), group))
                return true;
        return false;
    };
    TableSession session(db);
    if (!session.ok())
        return false;
    DataPacketTable &t = db->table();
    const int groupField = t.fieldIndex(QStringLiteral("GROUP"));
    const int linkField = t.fieldIndex(QStringLiteral("IMAGELINK"));
    // Only the groups the user took away lose their rows; a row in a group that stays assigned is
    // another record of this person (its own phone, note, ID) and is left exactly as it is.
    QList<int> doomed;
    for (int r : copyRows(t, contact)) {
        const QString rowGroup = groupCell(t, r, groupField);
        if (holds(former, rowGroup) && !holds(groups, rowGroup))
            doomed.append(r);
    }
    // Checking added as well keeps a group listed twice from getting two rows.
    QStringList added;
    for (const QString &entry : groups)
        if (!holds(former, groupOfEntry(entry)) && !holds(added, groupOfEntry(entry)))
            added << entry;
    if (doomed.isEmpty() && added.isEmpty())
        return true;
    std::sort(doomed.begin(), doomed.end());
    QSet<QString> doomedLinks;
    // Goes from the highest index down, because removing a row shifts those behind it: with rows 2
    // and 5, taking 2 first would turn 5 into 4. The link has to be read before its row goes.
    for (auto it = doomed.crbegin(); it != doomed.crend(); ++it) {
        doomedLinks.insert(groupCell(t, *it, linkField));
        t.removeRow(*it);
    }
    for (const QString &entry : added) {
        TAddrItem item = contact;
        item.GROUP = groupOfEntry(entry);
        appendItem(t, item);
    }
    // A picture that no row refers to any more goes with the last copy.
    for (const QString &link : doomedLinks) {
        if (link.isEmpty() || t.findRow(QStringLiteral("IMAGELINK"), link) >= 0)
            continue;
        removeOwnPicture(db, link);
    }
    ContactsChanged = true;
    return session.save();
}

TDuplicateAnswer AskDuplicateInGroup(const QString &address, const QString &group)
{
    const int answer = Services().messageBox(
        ResText(QStringLiteral("Die Adresse %1 ist schon in der Gruppe %2 vorhanden.\\n\\nWählen Sie eine andere Gruppe."))
            .arg(address, group),
        MsgKind::Warning, mbOKCancel);
    return answer == mrCancel ? TDuplicateAnswer::Stop : TDuplicateAnswer::Skip;
}

// Stop ends the loop, but contacts stored before it are still saved and counted. Without an ask
// function duplicates are skipped silently. The result is -1 for a failed load or save and 0, with
// nothing written, when no contact was stored.
int CopyContactsToGroup(TAddrDataBase *db, const QList<qint32> &ids, const QString &group, bool copy,
                        const TDuplicateQuestion &ask)
{
    TableSession session(db);
    if (!session.ok())
        return -1;
    DataPacketTable &t = db->table();
    const QString target = IsAllGroups(group) ? QString() : group;
    const int emailField = t.fieldIndex(QStringLiteral("EMAIL1")), groupField = t.fieldIndex(QStringLiteral("GROUP"));
    // Addresses in the target group, looked up by hash; grows as contacts arrive there.
    QSet<QString> inTarget;
    for (int r = 0; r < t.rowCount(); ++r)
        if (sameName(groupCell(t, r, groupField), target))
            inTarget.insert(groupCell(t, r, emailField).trimmed().toLower());
    int stored = 0;
    for (qint32 id : ids) {
        const int row = t.findRow(QStringLiteral("ID"), id);
        if (row < 0)
            continue;
        // ReadContactRecord gets no row number, so Row has to select the record before the call.
        db->Row = row;
        TAddrItem item;
        ReadContactRecord(db, item, false, false);
        const QString key = item.EMAIL1.trimmed().toLower();
        if (inTarget.contains(key)) {
            if (ask && ask(item.EMAIL1, target) == TDuplicateAnswer::Stop)
                break;
            continue;
        }
        item.GROUP = target;
        // A copy becomes a new row; a move rewrites only GROUP and CHANGED, so the row keeps its
        // ID.
        if (copy) {
            appendItem(t, item);
        } else {
            t.setValue(row, QStringLiteral("GROUP"), target);
            t.setValue(row, QStringLiteral("CHANGED"), QDateTime::currentDateTime());
        }
        // Needed for the rest of the run: if two of the ids share an address, the first is stored
        // and the second counts as a duplicate.
        inTarget.insert(key);
        ++stored;
    }
    if (stored == 0)
        return 0;
    ContactsChanged = true;
    return session.save() ? stored : -1;
}

// Decides whether a picture file may be deleted. The file must exist, fit the name pattern and lie
// directly in the folder of the book file: "images 12.92x92.jpg" fits the pattern, "holiday.jpg"
// does not.
bool IsOwnContactPicture(TAddrDataBase *db, const QString &path)
{
    if (!db || path.isEmpty())
        return false;
    const QFileInfo picture(path);
    static const QRegularExpression ownName(QStringLiteral("^images -?\\d+\\.[^/]*$"));
    if (!picture.exists() || !ownName.match(picture.fileName()).hasMatch())
        return false;
    const QString bookFolder = QFileInfo(QFileInfo(db->fileName()).absolutePath()).canonicalFilePath();
    return !bookFolder.isEmpty() && picture.canonicalPath() == bookFolder;
}

// Counts the rows using each picture link and lowers the count with each removed row. A link in
// three rows of which two are deleted ends at 1, so its file stays; at 0 the file is queued for
// deletion.
TDeleteResult DeleteContactsByIds(TAddrDataBase *db, const QList<qint32> &ids)
{
    TDeleteResult result;
    TableSession session(db);
    if (!session.ok())
        return result;
    DataPacketTable &t = db->table();
    const int idField = t.fieldIndex(QStringLiteral("ID")), linkField = t.fieldIndex(QStringLiteral("IMAGELINK"));
    // In a set a repeated ID counts once, which matters for missing: IDs 4, 4 and 9 with one row
    // for 4 and none for 9 give deleted 1 and missing 1.
    const QSet<qint32> wanted(ids.cbegin(), ids.cend());
    QHash<QString, int> linkUses;
    QList<int> rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        const QString link = groupCell(t, r, linkField);
        if (!link.isEmpty())
            ++linkUses[link];
        if (wanted.contains(qint32(t.value(r, idField).toLongLong())))
            rows.append(r);
    }
    result.missing = int(wanted.size()) - int(rows.size());
    QStringList pictures;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const QString link = groupCell(t, *it, linkField);
        if (!link.isEmpty() && --linkUses[link] == 0)
            pictures.append(link);
        t.removeRow(*it);
    }
    result.deleted = int(rows.size());
    if (result.deleted == 0) {
        result.saved = true;
        return result;
    }
    ContactsChanged = true;
    result.saved = session.save();
    // Files go only after a successful save; after a failed one the stored book may still refer to
    // them.
    if (result.saved)
        for (const QString &link : pictures)
            removeOwnPicture(db, link);
    return result;
}

// One fitting criterion is enough. A match yields a result for each of its addresses, not just the
// one that matched: a row with EMAIL1 and EMAIL3 filled gives two. When stop turns true, the
// results found so far are returned.
QList<TFindRow> FindContacts(TAddrDataBase *db, const TFindCriteria &criteria, const bool *stop)
{
    QList<TFindRow> out;
    if (criteria.isEmpty())
        return out;
    TableSession session(db);
    if (!session.ok())
        return out;
    const DataPacketTable &t = db->table();
    const int id = t.fieldIndex(QStringLiteral("ID")), group = t.fieldIndex(QStringLiteral("GROUP")),
              fn = t.fieldIndex(QStringLiteral("FN")), n = t.fieldIndex(QStringLiteral("N")),
              e1 = t.fieldIndex(QStringLiteral("EMAIL1")), e2 = t.fieldIndex(QStringLiteral("EMAIL2")),
              e3 = t.fieldIndex(QStringLiteral("EMAIL3")), voice = t.fieldIndex(QStringLiteral("HOMEVOICE"));
    // Any text contains the empty string, so without the first test an unused criterion would
    // match every row.
    auto has = [](const QString &text, const QString &what) {
        return !what.isEmpty() && text.contains(what, Qt::CaseInsensitive);
    };
    for (int r = 0; r < t.rowCount(); ++r) {
        if (stop && *stop)
            break;
        TFindRow row;
        row.id = qint32(t.value(r, id).toLongLong());
        row.group = groupCell(t, r, group);
        row.fn = groupCell(t, r, fn);
        row.n = groupCell(t, r, n);
        row.phone = groupCell(t, r, voice);
        // The first address is listed even when empty, so that a matching contact without
        // addresses still gives one result.
        QStringList addresses{groupCell(t, r, e1)};
        for (int f : {e2, e3})
            if (const QString a = groupCell(t, r, f); !a.isEmpty())
                addresses << a;
        bool match = has(row.fn, criteria.display) || has(row.n, criteria.name) || has(row.phone, criteria.phone);
        for (const QString &a : addresses)
            match = match || has(a, criteria.address);
        if (!match)
            continue;
        for (const QString &a : addresses) {
            row.address = a;
            out.append(row);
        }
    }
    return out;
}

// Only EMAIL1 is compared, so a contact is not found by its second address. A book that could not
// be loaded also gives -1.
qint32 FindContactIdInGroup(TAddrDataBase *db, const QString &group, const QString &address)
{
    TableSession session(db);
    if (!session.ok())
        return -1;
    const DataPacketTable &t = db->table();
    const int id = t.fieldIndex(QStringLiteral("ID")), g = t.fieldIndex(QStringLiteral("GROUP")),
              e1 = t.fieldIndex(QStringLiteral("EMAIL1"));
    const QString wanted = IsAllGroups(group) ? QString() : group;
    for (int r = 0; r < t.rowCount(); ++r)
        if (SameMailAddress(groupCell(t, r, e1), address) && sameName(groupCell(t, r, g), wanted))
            return qint32(t.value(r, id).toLongLong());
    return -1;
}

// Form D splits an accented letter into its base letter and a combining mark, and the marks are
// dropped: "Müller" becomes "muller". A letter without such a decomposition, like "ø", stays. Keys
// and search text must both pass through here to be comparable.
QString SearchFold(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar ch : decomposed)
        if (ch.category() != QChar::Mark_NonSpacing)
            out += ch;
    return out.toCaseFolded();
}

// Each row becomes one entry, so a contact copied into three groups appears three times; one
// without addresses has empty emails.
QList<TBookEntry> BookEntries(TAddrDataBase *db)
{
    QList<TBookEntry> out;
    TableSession session(db);
    if (!session.ok())
        return out;
    const DataPacketTable &t = db->table();
    const int id = t.fieldIndex(QStringLiteral("ID")), g = t.fieldIndex(QStringLiteral("GROUP")),
              fn = t.fieldIndex(QStringLiteral("FN")), dl = t.fieldIndex(QStringLiteral("DLIST")),
              e1 = t.fieldIndex(QStringLiteral("EMAIL1")), e2 = t.fieldIndex(QStringLiteral("EMAIL2")),
              e3 = t.fieldIndex(QStringLiteral("EMAIL3")), saveAs = t.fieldIndex(QStringLiteral("SAVEAS"));
    out.reserve(t.rowCount());
    for (int r = 0; r < t.rowCount(); ++r) {
        TBookEntry e;
        e.id = QString::number(t.value(r, id).toLongLong());
        e.name = groupCell(t, r, fn);
        e.group = groupCell(t, r, g);
        e.isList = t.value(r, dl).toInt() == 1;
        e.sortAs = groupCell(t, r, saveAs);
        for (int f : {e1, e2, e3})
            if (const QString a = groupCell(t, r, f); !a.isEmpty())
                e.emails << a;
        out.append(e);
    }
    return out;
}

// m_keys[i] belongs to m_entries[i], so both are replaced together. "Anna-Maria Berg" gives the
// keys "anna-maria berg", "maria" and "berg"; "anna" needs none, as the full name begins with it.
// Addresses are kept whole, so a search for a domain finds nothing by them.
void TBookSearchIndex::rebuild(const QList<TBookEntry> &entries)
{
    static const QRegularExpression wordBreak(QStringLiteral("[\\s,.\\-\"()]+"));
    m_entries = entries;
    m_keys.clear();
    m_keys.reserve(entries.size());
    for (const TBookEntry &e : entries) {
        const QString name = SearchFold(e.name);
        QStringList keys{name};
        const QStringList words = name.split(wordBreak, Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < words.size(); ++i)
            keys << words[i];
        for (const QString &a : e.emails)
            keys << SearchFold(a);
        m_keys.append(keys);
    }
}

// Results keep the order given to rebuild() and are not ranked. An empty prefix would match every
// key, so it returns nothing instead.
QList<TBookEntry> TBookSearchIndex::find(const QString &prefix, int max) const
{
    QList<TBookEntry> out;
    const QString wanted = SearchFold(prefix.trimmed());
    if (wanted.isEmpty() || max <= 0)
        return out;
    for (qsizetype i = 0; i < m_entries.size() && out.size() < max; ++i)
        for (const QString &key : m_keys[i])
            if (key.startsWith(wanted)) {
                out.append(m_entries[i]);
                // One hit is enough; going on could list the same entry again for another of its
                // keys.
                break;
            }
    return out;
}

// The type held by the QVariant picks the writer; anything but bool and int, such as a double, is
// stored as text.
void WriteContactOption(const QString &key, const QVariant &value)
{
    if (!OptionsIni)
        return;
    if (value.typeId() == QMetaType::Bool)
        OptionsIni->writeBool(CurrentUser, key, value.toBool());
    else if (value.typeId() == QMetaType::Int)
        OptionsIni->writeInteger(CurrentUser, key, value.toInt());
    else
        OptionsIni->writeString(CurrentUser, key, value.toString());
    OptionsIni->updateFile();
}

// Makes no duplicate check, so an address already in the book gets a further row. Each item's
// GROUP is stored as it stands.
int AppendContacts(TAddrDataBase *db, const QList<TAddrItem> &items)
{
    if (items.isEmpty())
        return 0;
    TableSession session(db);
    if (!session.ok())
        return -1;
    for (const TAddrItem &item : items)
        appendItem(db->table(), item);
    ContactsChanged = true;
    return session.save() ? int(items.size()) : -1;
}
