#pragma once
// "Feiertage hinzufügen": the regions of Holiday.txt as a check list; OK stores the ticked ones in the
// calendar option Holiday. The options dialog opens it and writes the option with its section.
#include <QDialog>

class QListWidget;
class QPushButton;
class TCalDM;

// The rows of the dialog: every region, ticked when it is one of the chosen regions (a comma list,
// compared without regard to case).
QList<std::pair<QString, bool>> HolidayRegionRows(const QStringList &regions, const QString &chosen);
// The option value of the ticked rows, in list order.
QString HolidaySettingOf(const QList<std::pair<QString, bool>> &rows);

class TfmXEDialogCalAddHolidays : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogCalAddHolidays(TCalDM &dm, QWidget *parent = nullptr);

    // Reads the regions again and ticks the chosen ones.
    void fill();
    void accept() override;

    QListWidget *LV;
    QPushButton *bOk, *bCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TCalDM &m_dm;
};
