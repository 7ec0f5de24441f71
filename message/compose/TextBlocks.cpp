/*
 * Keeps named pieces of text in a record file and supplies the German messages for the dialog
 * around it. Load, Save and Delete each read the file afresh and find blocks by name, so no list
 * is held between calls. Save reports through its result what the caller must ask or show, and a
 * repeated call with overwrite set carries out the replacement.
 */
#include "message/compose/TextBlocks.h"

#include "core/unitGlobal.h"
#include "core/unitdynRecords.h"
#include "platform/CodePage.h"

#include <QRegularExpression>

TTextBlocks::TTextBlocks(const QString &fileName) : m_file(fileName.isEmpty() ? GetTextBlocksFile() : fileName) {}

QList<TTextBlock> TTextBlocks::Load()
{
    QList<TTextBlock> blocks;
    TdyRecords records(m_file);
    if (!records.LoadFromFile())
        return blocks;
    for (int i = 0; i < records.Records.size(); ++i)
        blocks.append({records.fieldText(i, 1), records.fieldText(i, 2)});
    return blocks;
}

QString TTextBlocks::Unrepresentable(const QString &text)
{
    QString lost;
    // Characters appear once each, in the order in which they are first met.
    for (const QChar c : text)
        if (Platform::unicodeToAnsi(c.unicode()) < 0 && !lost.contains(c))
            lost += c;
    return lost;
}

QString TTextBlocks::RefusalText(const QString &characters)
{
    return QStringLiteral("Der Textbaustein enthält Zeichen, die nicht gespeichert werden können: %1\n"
                          "Bitte entfernen oder ersetzen Sie diese Zeichen.")
        .arg(characters);
}

QString TTextBlocks::OverwriteQuestion(const QString &name)
{
    return QStringLiteral("Ein Textbaustein mit der Bezeichnung \"%1\" ist schon vorhanden.\nWollen Sie ihn ersetzen?").arg(name);
}

QString TTextBlocks::ListText(const QString &text)
{
    QString first = text.section(QRegularExpression(QStringLiteral("\r\n|\r|\n")), 0, 0);
    // The length of the whole text decides, not that of the first line: a first line of 10
    // characters in a text of 60 is shown whole, followed by "...".
    if (text.size() > 50)
        first = first.left(50) + QStringLiteral("...");
    return first;
}

TTextBlocks::SaveResult TTextBlocks::Save(const QString &oldName, const QString &nameIn, const QString &text, bool overwrite)
{
    QString name = nameIn;
    // This comes before the test for an empty name, so a name of just "&" is refused as empty.
    name.remove(u'&');
    if (name.trimmed().isEmpty())
        return SaveResult::EmptyName;
    if (text.isEmpty())
        return SaveResult::EmptyText;
    if (!Unrepresentable(name + text).isEmpty())
        return SaveResult::NotRepresentable;
    TdyRecords records(m_file);
    if (!records.LoadFromFile())
        return SaveResult::Failed;
    const int existing = records.FindRecord(name);
    const int editing = oldName.isEmpty() ? -1 : records.FindRecord(oldName);
    // Saving a block under its unchanged name finds the same record twice and needs no question.
    if (existing >= 0 && existing != editing && !overwrite)
        return SaveResult::NameExists;
    // The record that takes the text: the one edited, else the one of that name, else a new one.
    int target = editing >= 0 ? editing : existing;
    if (existing >= 0 && editing >= 0 && existing != editing) {
        records.DeleteRecord(existing); // replaced by the edited block under its new name
        // Deleting a record moves the later ones down by one: with the existing block at 2 and the
        // edited one at 5, the edited block is at 4 afterwards.
        if (existing < editing)
            --target;
    }
    if (target < 0) {
        records.NewRecord();
    } else {
        records.ClearFields();
    }
    // The name becomes the record's key and the text the field after it, matching fields 1 and 2
    // in Load.
    records.CurrentKey = Platform::toAnsi(name);
    records.AddField(text);
    if (target < 0)
        records.PostRecord();
    else if (!records.StoreRecord(target))
        return SaveResult::Failed;
    return records.SaveToFile() ? SaveResult::Saved : SaveResult::Failed;
}

bool TTextBlocks::Delete(const QString &name)
{
    TdyRecords records(m_file);
    if (!records.LoadFromFile())
        return false;
    const int i = records.FindRecord(name);
    if (i < 0)
        return false;
    return records.DeleteRecord(i) && records.SaveToFile();
}
