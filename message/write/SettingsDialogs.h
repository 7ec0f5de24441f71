#pragma once
// Dialogs of the editor's settings: spelling options and the user dictionary, one text block, the
// template editor and its placeholder dialog. Each is made for one use by its opener.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class TPatterns;
namespace Platform {
class IniFile;
}

class TfmXEDialogHunSpellOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogHunSpellOptions(QWidget *parent = nullptr);
    void LoadSpellOptions(Platform::IniFile &ini);
    void SaveSpellOptions(Platform::IniFile &ini);
    QLineEdit *DictionaryDir;
    QLineEdit *CustomDictionaryDir;
    QComboBox *CBDictionary;
    QCheckBox *IgnoreNumbers;
    QCheckBox *IgnoreCaps;
    QCheckBox *CustomDic;
    QCheckBox *Automatic;

protected:
    void showEvent(QShowEvent *event) override;
};
// Loads, shows and saves on OK; true when saved.
bool RunSpellOptionsDialog(QWidget *parent, Platform::IniFile &ini);

class TfmXEDialogCustomDir : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogCustomDir(const QStringList &lines, QWidget *parent = nullptr);
    QStringList lines() const;
    void addEntry();
    void editEntry();
    void deleteEntry();
    QListWidget *ListItems;
};

class TfmXEDialogFreeTextAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogFreeTextAdd(QWidget *parent = nullptr);
    void accept() override; // refuses an empty name or text; takes "&" out of the name
    // The web or mail address under a point of the text's view (http:// before "www."), else empty.
    QString linkAt(const QPoint &pos) const;
    QLineEdit *eBezeichnung;
    QPlainTextEdit *reFreeText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TfmXEDialogTemplateAdd : public QDialog
{
    Q_OBJECT
public:
    TfmXEDialogTemplateAdd(TPatterns &patterns, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    void setModified(bool modified);
    bool isModified() const;
    // Marks every placeholder of a pattern red; rebuilds the preview.
    void MarkAll();
    void UpdatePreview();
    void InsertVariable();
    QString statusText() const;
    void done(int result) override; // the close question when modified

    QTabWidget *pages;
    QTextEdit *re;
    QTextEdit *reView;
    QTreeWidget *lvTemplate;
    QLabel *status;

private:
    TPatterns &m_patterns;
    bool m_asking = false;
};

// Replaces a template (or any text) file in one step: written aside, then renamed over the old one.
bool SaveTemplateText(const QString &path, const QString &text, QString *error = nullptr);

class TfmXEDialogTemplateKeys : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogTemplateKeys(QWidget *parent = nullptr);
    QTableWidget *VLECustom;
    QTableWidget *VLEConst;

private:
    struct CellChange
    {
        int row = -1, column = -1;
        QString text;
    };
    CellChange m_undo; // the cell text before the last Cut or Paste on a cell, for "Rückgängig"
};
// The placeholder dialog on the ini file: on OK the section "CUSTOM" is rewritten from the rows whose
// key is not empty; "DEFAULT" is never written. True when written.
bool RunTemplateKeysDialog(QWidget *parent, const QString &iniFile,
                           const std::function<bool(TfmXEDialogTemplateKeys &)> &exec = {});
