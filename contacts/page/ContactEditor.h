#pragma once
// "Kontakt": shows and edits one contact. The dialog never writes the book's rows: its caller copies
// the fields into an item (SetAdrBookString) and stores it. Its picture is staged and written into the
// book's folder only by CommitPicture, which the caller runs after OK.
#include "contacts/AddrDataBase.h"
#include "contacts/ContactPicture.h"
#include "core/TextHtml.h"

#include <optional>

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QTreeWidget;

// The further name parts ("Name").
class TfmXEDialogAddrBookAddName : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogAddrBookAddName(QWidget *parent = nullptr);
    QLineEdit *FirstName1, *FirstName2, *Title, *NickName, *N1;
};

class TfmXEDialogAddrBookAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogAddrBookAdd(QWidget *parent = nullptr);

    // Empties the fields and adds the groups (the tree's node texts after the first, the combo entries
    // after the first) that cbGruppe does not hold yet.
    void ResetDialogAddr(const QStringList &groups);
    void SetDialogAddr(const TAddrItem &item);
    // Copies the fields into the item; ID, DLIST, VERSION and CREATED stay. IMAGELINK is what the
    // picture will be after CommitPicture.
    void SetAdrBookString(TAddrItem &item);
    // After OK: writes or removes the staged picture and returns the picture path to store.
    QString CommitPicture(TAddrDataBase *db, qint32 contactId);
    // Read-only view: every field greyed, nothing can be changed.
    void SetReadOnlyView(const QStringList &groups);

    void BuildDisplayName();
    void FillSaveAs();
    QString SortText() const;
    void SelectSlot(int slot);
    void ChangePicture(const QString &file);
    void RemovePicture();
    // The OK checks; true when the dialog may close.
    bool CheckAccept();

    bool NewContact = false;
    qint32 ContactNumber = 0;
    qint32 SaveAsId = 0;
    QString Slots[3];
    int Slot = 0;
    QString PicturePath; // the stored picture (empty = none)

    QComboBox *cbGruppe, *cbSaveAs;
    QPushButton *NewBtn, *NameBtn, *OkBtn, *CancelBtn;
    QTabWidget *AdvOP;
    QLabel *Image1;
    QDateEdit *DTPBirthday, *DTPAnniversary;
    QLineEdit *eMail, *FN, *FirstName, *N1;
    QToolButton *MailSlotBtn;
    QMenu *MailSlotMenu;
    QLineEdit *HOMECELLVOICE, *HOMEVOICE, *HOMEFAX, *WORKFAX, *WORKVOICE, *WORKCELLVOICE;
    QLineEdit *HomeStrasse, *HomePLZ, *Homeort, *HomeBundesLand, *URL, *HomeLand;
    QLineEdit *WorkStrasse, *WorkPLZ, *WorkOrt, *WorkBundesland, *WORKURL, *WorkLand, *ORG;
    QTextEdit *Note;
    QAction *aChangePicture, *aRemovePicture;
    TfmXEDialogAddrBookAddName *NameDialog;
    TContactPictureStage Picture;

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showPicture();
    bool m_readOnly = false;
    QList<QLineEdit *> ownEdits() const;
    QDateTime dateOf(QDateEdit *edit) const;
    void setDate(QDateEdit *edit, const QDateTime &date);
};

// Read-only view of a contact or distribution list; nothing is stored, whatever closes it.
void ShowContactProperties(qint32 id, const QStringList &groups, QWidget *owner);

// A new contact through the editor, pre-filled from the address when given, stored after OK; the
// group it went into, or nothing when cancelled.
std::optional<QString> EditNewContact(QWidget *owner, const QStringList &groups, const MailAddress *from = nullptr);
// Edits the stored contact; after OK the row is updated (not when it went meanwhile). The group it
// is in afterwards, or nothing when cancelled or gone.
std::optional<QString> EditContact(QWidget *owner, qint32 id, const QStringList &groups);
