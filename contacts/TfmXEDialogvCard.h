#pragma once
// "Visitenkarte (vCard)": shows a card, edits and saves the user's own card, and copies a received card
// into the address book. A thin form over TmsVCard.
#include "contacts/VCard.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfmXEDialogvCard : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogvCard(QWidget *parent = nullptr);

    // Loads the card when the file exists; false (nothing changed but the name) otherwise. A file with
    // several cards loads its first.
    bool LoadFromFile(const QString &fileName);
    // Shows a card of a file that holds several: "n von m" in the caption.
    void LoadCard(const TmsVCard &card, int number, int count);
    void SetReadOnly();
    void ShowCard();
    void FillCard();
    void aOkExecute();
    void aCopyToExecute();
    void cbNotationChange();

    TmsVCard msVCard;
    QString CardFileName;
    bool viewMode() const { return m_viewMode; }

    QLineEdit *Vorname, *N, *NickName, *FN;
    QLineEdit *HomeStrasse, *Homeort, *HomeBundesLand, *HomePLZ, *HomeLand;
    QLineEdit *WorkStrasse, *WorkOrt, *WorkBundesland, *WorkPLZ, *WorkLand;
    QLineEdit *ORG, *Titel;
    QLineEdit *HOMEVOICE, *HOMEFAX, *HOMECELLVOICE, *WORKVOICE, *WORKFAX, *WORKCELLVOICE;
    QLineEdit *eMail, *eMailTwo, *URL, *WORKURL;
    QPlainTextEdit *Note;
    QComboBox *cbNotation;
    QPushButton *aOk, *aCancel, *aCopyTo;

private:
    bool m_viewMode = false;
};

// Shows each card of a received file in its own view dialog, one after the other ("Abbrechen" skips the
// rest); false (after saying why, when the file could not be read) when the file gives no card.
bool ViewVCardFile(QWidget *owner, const QString &fileName);
