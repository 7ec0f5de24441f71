/*
 * Lets the user tick holiday regions and keeps the choice as one comma-separated setting. Showing
 * the dialog loads the regions from the data module and matches them against StatesCal.Holiday
 * through HolidayRegionRows. Accepting goes the other way: the list's rows are read back and
 * HolidaySettingOf joins the ticked names. The list widget holds the state in between, so
 * cancelling leaves the setting as it was.
 */
#include "calendar/TfmXEDialogCalAddHolidays.h"

#include "calendar/CalDM.h"
#include "core/uToolsCompStyle.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QList<std::pair<QString, bool>> HolidayRegionRows(const QStringList &regions, const QString &chosen)
{
    // Whole names only: "Sachsen" is not chosen because "Sachsen-Anhalt" is.
    const QStringList names = chosen.split(u',', Qt::SkipEmptyParts);
    QList<std::pair<QString, bool>> rows;
    for (const QString &region : regions)
        rows.append({region, names.contains(region, Qt::CaseInsensitive)});
    return rows;
}

QString HolidaySettingOf(const QList<std::pair<QString, bool>> &rows)
{
    // With no row ticked the result is an empty string, which HolidayRegionRows reads back as no
    // region chosen.
    QStringList names;
    for (const auto &[name, ticked] : rows)
        if (ticked)
            names << name;
    return names.join(u',');
}

TfmXEDialogCalAddHolidays::TfmXEDialogCalAddHolidays(TCalDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TfmXEDialogCalAddHolidays"));
    setWindowTitle(QStringLiteral("Feiertage hinzufügen"));
    auto *layout = new QVBoxLayout(this);
    LV = new QListWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    layout->addWidget(LV, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    bOk = new QPushButton(QStringLiteral("OK"), this);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    layout->addLayout(buttons);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 420);
    StyleForm(this);
}

void TfmXEDialogCalAddHolidays::showEvent(QShowEvent *event)
{
    // The rows are rebuilt each time the dialog is shown, so ticks left from a cancelled round do
    // not survive.
    QDialog::showEvent(event);
    fill();
}

void TfmXEDialogCalAddHolidays::fill()
{
    LV->clear();
    m_dm.LoadHolidayRegions();
    // The loop variable is a reference: the extension is cut from the data module's own list. Just
    // the last dot counts, so "A.B.txt" becomes "A.B".
    for (QString &region : m_dm.HolidayRegions) {
        const qsizetype dot = region.lastIndexOf(u'.');
        if (dot >= 0)
            region.truncate(dot);
    }
    for (const auto &[name, ticked] : HolidayRegionRows(m_dm.HolidayRegions, StatesCal.Holiday)) {
        auto *item = new QListWidgetItem(name, LV);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void TfmXEDialogCalAddHolidays::accept()
{
    // The item texts are the names that go into the setting, so the visible text must stay the
    // plain region name.
    QList<std::pair<QString, bool>> rows;
    for (int i = 0; i < LV->count(); ++i)
        rows.append({LV->item(i)->text(), LV->item(i)->checkState() == Qt::Checked});
    // Must come before the base call, which ends the dialog and lets its caller go on to read the
    // setting.
    StatesCal.Holiday = HolidaySettingOf(rows);
    QDialog::accept();
}
