#pragma once
// The calendar's exchange dialogs: "Kalender Export" (all entries or the selected one, optionally by
// mail) and "Kalendereinträge in OutLook", the preview of the other program's appointments. That
// program's automation interface does not exist here; its CSV export of the calendar stands in for it.
#include "calendar/CalDM.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class TfmXEDialogCalExportSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogCalExportSelect(QWidget *parent = nullptr);
    bool allEntries() const;
    bool sendPerMail() const;

    QRadioButton *rbAll, *rbSelected;
    QCheckBox *cbSendPerMail;
    QPushButton *aOk, *aCancel;
};

// After a save or open dialog: a file in another folder than "Path Insert Cal" (compared without regard
// to case) makes that folder the new export folder, written at once when the option file is open.
void UpdateCalendarExportFolder(const QString &chosenFile);

// One appointment of the other program's calendar export.
struct OutlookAppointment {
    QString subject, location, body;
    QDateTime start, end;
};
// Reads the export (English or German column names); false with the reason when it cannot.
bool ReadOutlookCalendarCsv(const QString &path, QList<OutlookAppointment> &out, QString *error = nullptr);

class TfmXECalDialogImportView : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXECalDialogImportView(const QList<OutlookAppointment> &items, QWidget *parent = nullptr);
    // Writes the ticked rows as new appointments; the number written. Sets Modified.
    int importChecked(TCalDM &dm);

    QTreeWidget *ListView1;
    QLabel *lInfo;
    QPushButton *aAll, *aNone, *aOk, *aCancel;

private:
    QList<OutlookAppointment> m_items;
};

// "Outlook" of the calendar page: the file, the preview and the import; the number of appointments
// written, -1 when nothing was imported.
int ImportOutlookCalendar(TCalDM &dm, const QString &csvPath, QWidget *parent = nullptr);
