#pragma once
// "Signatur bearbeiten": the signature of one account edited as HTML in the browser in edit mode,
// stored with whether it goes into every new message and whether it starts with "-- ". Pictures
// inserted here, and those of the stored signature, are copied into the dialog's own folder: only
// those are embedded when saving.
#include "message/write/EditorFill.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QAction;

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QPushButton;
class QRadioButton;
class QGroupBox;
namespace Platform {
class WebView;
}

class TfmXEDialogSignatureAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogSignatureAdd(QWidget *parent = nullptr);

    QString AccountName;
    QCheckBox *cbSignaturSeparator;
    QGroupBox *rgSignaturInsert;
    QRadioButton *rbManual;
    QRadioButton *rbAutomatic;
    Platform::WebView *EWBSignature;
    QComboBox *BlockFormatComboBox;
    QFontComboBox *FontName;
    QComboBox *FontSize;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    int insertIndex() const;
    void setInsertIndex(int index);
    // Shows the account's stored signature (a blank page without one); true when one was found.
    bool ShowSignature(const QString &accountName);
    // Inserts markup or plain text at the caret.
    void InsertHtml(const QString &html);
    // Writes the signature file; false (with a message) when it could not be written.
    bool Save();
    void accept() override;

private:
    QString ownPrefix();
    void runCommand(const QString &command, const QString &value = QString());
    void insertPicture();
    void insertTextFile();
    // The check marks of the formatting commands from the document's state at the selection.
    void updateCommandStates();
    // Enter (a new paragraph) or Shift+Enter (a line break) into the text.
    void sendEnter(bool shift);
    TEditorFolder m_folder;
    QList<QPair<QAction *, QString>> m_stateActions; // a formatting action and its command
};

// The dialog for an account, filled from its stored settings and signature; true when saved.
bool EditSignature(const QString &accountName, QWidget *parent);
// Shows the stored signature in a browser (its HTML part, else its plain part; a blank page without
// one); true when the account has one.
bool ShowSignature(const QString &accountName, Platform::WebView *browser);
