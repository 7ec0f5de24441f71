#pragma once
// The find dialog of the text viewers and the message view: "&Suchen nach", whole word, match case and
// the direction ("Nach &oben" / "Nach &unten"), "&Weitersuchen" and "Abbrechen". It stays open (not
// modal); each "&Weitersuchen" emits findNext.
#include "core/RichEditEx.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog, public RichEditFindDialog
{
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *parent = nullptr);

    QString findText() const override;
    bool matchCase() const override;
    bool wholeWord() const override;
    bool searchUp() const override;
    void closeDialog() override { close(); }
    void setFindText(const QString &text);

    QLineEdit *EditFind = nullptr;
    QCheckBox *CheckWholeWord = nullptr;
    QCheckBox *CheckMatchCase = nullptr;
    QRadioButton *RadioUp = nullptr;
    QRadioButton *RadioDown = nullptr;
    QPushButton *BtnFindNext = nullptr;
    QPushButton *BtnCancel = nullptr;

signals:
    void findNext();
};

// The German texts of the find dialog: "Suchen", "Nach &unten", "Nach &oben", "Suchrichtung",
// "Gross-/Kleins&chreibung", "Nu&r ganzes Wort suchen", "&Suchen nach", "&Weitersuchen", "Abbrechen".
void LocalizeFindDialog(TFindDialog *dialog);
