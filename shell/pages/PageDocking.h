#pragma once
// Docking a content page of another subsystem into the main window: its left panel above the
// navigation bar and its actions on a tool-bar pager of its own under the main window's, both shown
// only while that page is the current one.
#include <QList>
#include <QString>

class QAction;
class QMenu;
class QWidget;
class TfmBrisel;
class TToolbarPager;

struct TPagerPage
{
    QString name, caption;
    QList<QAction *> actions;
};

// The pager is named "MenuPager" + suffix, its expanded state kept under the form's name.
TToolbarPager *DockPagePager(TfmBrisel *window, QWidget *form, const QString &suffix, const QList<TPagerPage> &pages,
                             QMenu *mainMenu, int pageNumber);
void DockNavPanel(TfmBrisel *window, QWidget *panel, int pageNumber);
