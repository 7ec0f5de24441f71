#pragma once
// "Neuer Termin" / "Vorhandener Termin": the appointment editor. It works on a copy that the caller
// owns; the recurrence chosen with "Wiederholung" reaches the item only with OK, and a reminder lead
// that is none of the list's values stays as it was unless the user picks another.
#include "calendar/CalDM.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class TNkIniComboBox;

class TfmXEDialogCalAdd : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogCalAdd(QWidget *parent = nullptr);

    // mode 0 new, 1 existing, 2 opened from a reminder; the item stays the caller's.
    void FillForMode(int mode, TPlannerItem *item);
    void FillFromItem(TPlannerItem *item);
    // The first event of a vCalendar file; false when the file has none.
    bool FillFromVcs(const QString &path);
    void StoreToItem();
    // What StoreToItem writes, for the vCalendar flow that has no item yet.
    void StoreTo(TPlannerItem &item);
    void UpdateHeader();

    int mode() const { return m_mode; }
    QString headerHtml() const { return m_headerHtml; }
    // The rule the item gets with OK (the item's own until "Wiederholung" was confirmed).
    QString pendingRecurrence() const;
    // Test hook: the recurrence editor is asked through this when set.
    std::function<std::optional<QString>(const QString &rule, const QDateTime &start)> editRecurrence;

    QTabWidget *Pages;
    QLineEdit *EdSubject;
    QDateEdit *DTPBegin;
    QComboBox *cbFromTime, *cbToTime, *cbAlarmIndex, *cbCategory, *cbStatus;
    QCheckBox *cbFulltime, *cbAlarmChecked;
    TNkIniComboBox *cbLocation;
    QPushButton *cRecurrency, *aOk, *aCancel;
    QLabel *HTMLStaticText1;
    QLabel *HeaderPicture; // the header line's picture
    QTextEdit *Notes;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setTimesFromHour(const QDateTime &start);
    void fromChosen();
    void toChosen();
    void okClicked();
    void recurrencyClicked();
    void updateControls();

    TPlannerItem *m_item = nullptr;
    int m_mode = 0;
    QString m_headerHtml;
    std::optional<QString> m_rule;
    std::optional<qint64> m_keptLeadMinutes;
    bool m_leadTouched = false;
    bool m_filling = false;
};
