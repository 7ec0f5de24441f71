#pragma once
// The quick-access band's file QuickBand.json (the user's choice of actions, kept per user) and the
// collapsed state of every window's ribbon tool-bar pager.
//
// QuickBand.json is the user's file: a damaged one is read as the defaults and left as it is; it is
// written whole through a save file, members in a fixed order (QJsonObject would sort them).
#include <QAction>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QMenu;
class QWidget;
class TToolbarPager;
class TfmDataModule;

struct TQuickBandItem
{
    QString sAction;
    bool Enabled = false;
    int ItemIndex = -1;
    bool operator==(const TQuickBandItem &) const = default;
};

QList<TQuickBandItem> DefaultQuickBandItems();

// The whole file text: "Name", "Version", "Date", "Time", "Component", "items", in this order.
QByteArray QuickBandFileText(const QList<TQuickBandItem> &items, const QString &version,
                             const QDateTime &created);

enum class QuickBandFileState { Ok, Missing, Damaged };
// The items of the file in order; items that are not objects with a text "sAction" are skipped.
// Missing or damaged: the defaults.
QuickBandFileState ReadQuickBandItems(const QString &path, QList<TQuickBandItem> *items);
// Writes a new file with the defaults; false when it could not be written.
bool CreateQuickBandFile(const QString &path);
// Sets "Enabled" of the first item naming the action and writes the file back; an existing file
// whose text cannot be read is not touched (false).
bool SetQuickBandItemEnabled(const QString &path, const QString &actionName, bool enabled);

// The band's action copies; they belong to the action owner, not to the list.
using TQuickBandActionList = QList<QPointer<QAction>>;
TQuickBandActionList &QuickBandActions();

struct QuickBandTarget
{
    QMenu *menu = nullptr;          // the band's pop-up: entries go before its last five
    QWidget *panel = nullptr;       // the band: buttons are laid out left to right
    QObject *actionOwner = nullptr; // owns the original actions and the copies
    std::function<void(QAction *menuEntry)> menuClick;
    bool normalSize = true;         // 16-pixel images, 27 wide; else 24 pixels, 35 wide
    TfmDataModule *images = nullptr;
};
// Builds menu entries "me<name>", action copies "ac<name>" and, for enabled items, buttons "gb<name>"
// from the file (created with the defaults when missing).
void LoadQuickBand(const QuickBandTarget &target, const QString &path);

// The pager's expanded state under the form's name in section "ToolbarPagerExpanded" of OptionsIni;
// nothing without OptionsIni.
void SaveToolbarPagerState(TToolbarPager *pager, QWidget *form);
void LoadToolbarPagerState(TToolbarPager *pager, QWidget *form);
