#pragma once
// The mail editor's ways into the address book: the recipient picker "Empfänger auswählen", the name
// check "Namen prüfen" and the add-to-book dialog "Hinzufügen". Thin forms over RecipientLists and
// ContactFill.
#include "contacts/RecipientLists.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;
class QTreeWidget;
class TContactListModel;

class TfmXEDialogAddrFromBook : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogAddrFromBook(QWidget *parent = nullptr);

    // 0 To, 1 Cc, 2 Bcc.
    void SetList(int target, const QString &header);
    QString setAdress(int target) const;
    void Move(int target); // aAn, aCC, aBCC
    void Remove();
    void Refill();
    void updateActions();

    QLineEdit *eSearch;
    QComboBox *cbGruppe;
    QToolButton *spGruppe;
    QTreeView *lv0;
    TContactListModel *Book;
    QTreeWidget *lv[3];
    QPushButton *aAn, *aCC, *aBCC, *aNew, *aProperty, *aShowProperty, *aRemove, *aOk, *aCancel;
    // The pop-up menus of the book's list and of the To list.
    QMenu *menuBook, *menuTo;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillGroup(const QString &group);
    QList<TRecipientRow> rows(int target) const;
    void setRows(int target, const QList<TRecipientRow> &rows);
};

class TfmXEDialogAddrSearch : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogAddrSearch(const QString &typed, QWidget *parent = nullptr);
    void ExtendedSearch();
    void accept() override;

    QString Picked;
    QTreeWidget *lvSuch;
    QPushButton *aOk, *aExtended, *aCancel;

private:
    void addMatches(const QList<TNameMatch> &matches);
    QList<TNameMatch> m_matches;
};
// The chosen address as a header text, or empty.
QString CheckNames(const QString &typed, QWidget *owner = nullptr);

class TfmXEDialogAddrToBook : public QDialog
{
    Q_OBJECT
public:
    TfmXEDialogAddrToBook(const MailAddressList &addresses, QWidget *parent = nullptr);
    void FillGroups(const QStringList &groups);
    // "OK": every address into the first checked group that does not hold it.
    int Store();
    void updateActions();

    QLabel *Label1;
    QTreeWidget *LV;
    QPushButton *aOk, *aCancel, *aNewGroup;

private:
    MailAddressList m_addresses;
};
