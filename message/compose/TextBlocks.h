#pragma once
// Text blocks: named pieces of text in the record file "TextBauStein.da1" of the mail folder (field 1
// the name, field 2 the text, both in the 8-bit code page). A new block with an existing name replaces
// it only when the user agreed; a text the 8-bit file cannot hold is refused, never stored as "?".
#include <QList>
#include <QString>

struct TTextBlock
{
    QString name, text;
};

class TTextBlocks
{
public:
    explicit TTextBlocks(const QString &fileName = QString()); // the user's file when empty

    // Every block in file order; empty when the file cannot be read.
    QList<TTextBlock> Load();

    enum class SaveResult {
        Saved,
        NameExists,       // "Neu" with a name that is there: ask (OverwriteQuestion), then save with overwrite
        EmptyName,        // "Der Textbaustein muss eine Bezeichnung haben."
        EmptyText,        // "Kein Text im Baustein."
        NotRepresentable, // the German refusal of RefusalText
        Failed,
    };
    // oldName empty: "Neu"; else the block being edited (renaming onto another block's name asks too).
    // "&" is taken out of the name (it would become a menu accelerator).
    SaveResult Save(const QString &oldName, const QString &name, const QString &text, bool overwrite = false);
    bool Delete(const QString &name);

    static QString OverwriteQuestion(const QString &name);
    // The characters of the name and text that the 8-bit file cannot hold, and the message for them.
    static QString Unrepresentable(const QString &text);
    static QString RefusalText(const QString &characters);
    // The list's second column: the first line, cut to 50 characters with "..." when the whole text is
    // longer than 50.
    static QString ListText(const QString &text);

private:
    QString m_file;
};
