#pragma once
// The address book's dialogs for distribution lists, groups, target groups, searching and columns:
// "Verteilerliste bearbeiten", "Mitglieder auswählen", "Gruppen zuordnen", "Adresse in Gruppe",
// "im Adressbuch suchen" and "Spaltenanzeige". Thin forms over ContactGroups, ContactFill and
// ColumnChoice.
#include "contacts/AddrDataBase.h"
#include "contacts/ColumnChoice.h"
#include "contacts/ContactGroups.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeView;
class QTreeWidget;
class TContactListModel;

class TfmXEDialogAddrListAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogAddrListAdd(QWidget *parent = nullptr);

    void SetGroup(const QString &group);
    void AddGroups(const QStringList &groups);
    void SetMembers(const MailAddressList &members);
    MailAddressList Members() const;
    // The member text of the list as it is stored (one address list).
    QString MemberText() const { return FormatAddressList(Members()); }
    void SetReadOnlyView();
    void updateActions();
    void ButtonAddClick();

    QLineEdit *eListName;
    QComboBox *cbGruppe;
    QPushButton *NewBtn;
    QTreeWidget *lvAddrList;
    QPushButton *ButtonAdd, *ButtonRemove, *OkBtn, *ButtonCancel;

protected:
    void showEvent(QShowEvent *event) override;
};

class TfmXEDialogAddrList : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogAddrList(QWidget *parent = nullptr);

    void SetChosen(const MailAddressList &members);
    MailAddressList Chosen() const;
    void AddSelected(); // ">"
    void RemoveSelected(); // "<"
    void SearchChanged(const QString &text);
    void updateActions();

    QLineEdit *eSearch;
    QComboBox *cbGruppe;
    QTreeView *lvSource;
    TContactListModel *Source;
    QTreeWidget *lvDest;
    QPushButton *AddBtn, *RemoveBtn, *OkBtn, *CancelBtn;

private:
    void refill();
};

class TfmXEDialogAddrBookGroup : public QDialog
{
    Q_OBJECT
public:
    // groups: the groups of the book (the page's tree nodes after "(Alle)").
    TfmXEDialogAddrBookGroup(const TAddrItem &contact, const QStringList &groups, QWidget *parent = nullptr);

    void MoveSelected(bool toAssigned); // ">" and "<"
    void MoveAll(bool toAssigned);      // ">>" and "<<"
    void InsertGroup();                 // "&Einfügen"
    QStringList Assigned() const;
    // "Ok": the contact's copies in former groups go, one per assigned group comes; false on a failed write.
    bool Apply();
    void updateActions();

    QListWidget *SrcList, *DstList;
    QPushButton *ToDst, *AllToDst, *ToSrc, *AllToSrc;
    QLineEdit *Edit1;
    QPushButton *InsertBtn, *OkBtn, *CancelBtn;

private:
    void move(QListWidget *from, QListWidget *to, bool all);
    TAddrItem m_contact;
    QStringList m_former;
};

class TfmXEAdvAddressCopyOrMove : public QDialog
{
    Q_OBJECT
public:
    TfmXEAdvAddressCopyOrMove(const QStringList &candidates, QWidget *parent = nullptr);
    QString Result() const;
    void accept() override;

    QLineEdit *eGroup;
    QListWidget *ListBox1;
};
// The typed group when given, else the chosen one; empty when cancelled.
QString SelectTargetGroup(const QStringList &candidates, QWidget *owner);

// A field of a read-only view: its background takes the buttons' colour, so it reads as not editable.
void GreyAsReadOnly(QWidget *field);

class TfmXEDialogAddrBookFinder : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogAddrBookFinder(QWidget *parent = nullptr);

    void aStartExecute();
    void aStopExecute();
    void aNeuExecute();
    void aOpenExecute();
    void updateActions();

    QString CurrentGroup;
    qint32 FoundId = -1;
    bool Stop = false;

    QComboBox *cbAnzeige, *cbName, *cbAddress, *cbVoice;
    QLabel *lOrdner;
    QPushButton *aStart, *aStop, *aClose, *aOpen, *aNeu;
    QTreeWidget *lvFindAdr;
};
// Guarded: the dialog goes with the page that made it, and a window is no child the page can ask about.
extern QPointer<TfmXEDialogAddrBookFinder> fmXEDialogAddrBookFinder;

class TfmColumns : public QDialog
{
    Q_OBJECT
public:
    TfmColumns(QTreeView *view, QWidget *parent = nullptr);
    void aListShowExecute();
    void aListHideExecute();
    void aResetExecute();
    void Apply();
    void updateActions();

    QListWidget *clb;
    QPushButton *aListShow, *aListHide, *aReset, *aOk, *aCancel;

private:
    QTreeView *m_view;
    QList<TColumnEntry> m_entries;
};
// True when closed with "Ok" (the view's widths then changed; the caller stores them).
bool ShowColumnsDialog(QTreeView *view, QWidget *owner = nullptr);
// Header widths by logical index (0 for hidden columns) and back: a width of 0 hides the column.
QList<int> HeaderWidths(QTreeView *view);
void SetHeaderWidths(QTreeView *view, const QList<int> &widths);
