/*
 * Keeps the band's items in a JSON file and builds menu entries, action copies and buttons from
 * them. LoadQuickBand creates a missing file, reads the items and looks up the original action for
 * each, which the copy then triggers. Writing goes from a QJsonObject through documentText, a
 * small serializer that keeps a chosen member order, to an atomic save. SetQuickBandItemEnabled
 * edits the parsed object, not a list of items, so members unknown to this code survive. The
 * copies are shared through the static list behind QuickBandActions. The two pager functions stand
 * apart and work on OptionsIni.
 */
#include "shell/frame/QuickBand.h"

#include "core/SystemTools.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "platform/IniFile.h"
#include "platform/SaveFile.h"
#include "shell/base/TfmDataModule.h"
#include "shell/frame/ToolbarPager.h"

#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QToolButton>

// Each entry is the action's name, whether it has a button, and its ItemIndex, which LoadQuickBand
// uses as the icon's index in the toolbar images.
QList<TQuickBandItem> DefaultQuickBandItems()
{
    return {
        {QStringLiteral("cSend"), true, 270},
        {QStringLiteral("cAnswer"), true, 268},
        {QStringLiteral("cAnswerAll1"), false, 267},
        {QStringLiteral("cWeiterleiten"), false, 269},
        {QStringLiteral("aImapReceiveshort"), true, 271},
        {QStringLiteral("cDelete"), true, 6},
        {QStringLiteral("cPrint"), false, 15},
        {QStringLiteral("cPrintPreview"), false, 229},
        {QStringLiteral("cInFolderArchiv9"), true, 260},
        {QStringLiteral("cShowRaw"), true, 266},
        {QStringLiteral("aSaveMail"), true, 272},
    };
}

namespace {

const QStringList kHeadOrder = {QStringLiteral("Name"), QStringLiteral("Version"), QStringLiteral("Date"),
                                QStringLiteral("Time"), QStringLiteral("Component"), QStringLiteral("items")};
const QStringList kItemOrder = {QStringLiteral("sAction"), QStringLiteral("Enabled"), QStringLiteral("ItemIndex")};

// One JSON value as compact text.
QByteArray valueText(const QJsonValue &value)
{
    // QJsonDocument holds only an array or an object, so the value is wrapped in an array and the
    // brackets are cut off: ["cSend"] has 9 characters, of which the middle 7 are the quoted text.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray indentOf(int level)
{
    return QByteArray(level * 4, ' ');
}

QByteArray objectText(const QJsonObject &object, const QStringList &order, int level);

// Calls objectText for objects and itself for array elements; plain values end the recursion.
// Every nested object is written in the item order, since only documentText asks for the head
// order.
QByteArray anyText(const QJsonValue &value, int level)
{
    if (value.isObject())
        return objectText(value.toObject(), kItemOrder, level);
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty())
            return "[]";
        QByteArray out = "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            // For "items", a member of the top object, level is 1: its elements are indented by 8
            // spaces, their members by 12 and the closing bracket by 4.
            out += indentOf(level + 1) + anyText(array.at(i), level + 1);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        return out + indentOf(level) + "]";
    }
    return valueText(value);
}

// The members of order first, in that order, then any others.
QByteArray objectText(const QJsonObject &object, const QStringList &order, int level)
{
    QStringList keys;
    for (const QString &key : order)
        if (object.contains(key))
            keys << key;
    // Members that order does not name are kept, in the sorted order of QJsonObject, so rewriting
    // a file does not drop them.
    for (const QString &key : object.keys())
        if (!order.contains(key))
            keys << key;
    if (keys.isEmpty())
        return "{}";
    QByteArray out = "{\n";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        out += indentOf(level + 1) + valueText(keys.at(i)) + ": " + anyText(object.value(keys.at(i)), level + 1);
        out += i + 1 < keys.size() ? ",\n" : "\n";
    }
    return out + indentOf(level) + "}";
}

QByteArray documentText(const QJsonObject &object)
{
    return objectText(object, kHeadOrder, 0) + "\n";
}

bool writeWhole(const QString &path, const QByteArray &text)
{
    return Platform::saveFileAtomically(path, text);
}

QJsonObject itemObject(const TQuickBandItem &item)
{
    return QJsonObject{{QStringLiteral("sAction"), item.sAction},
                       {QStringLiteral("Enabled"), item.Enabled},
                       {QStringLiteral("ItemIndex"), item.ItemIndex}};
}

// The parsed object, or nothing when the file cannot be read or is not a JSON object.
std::optional<QJsonObject> readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    constexpr qint64 kMaxSize = 1024 * 1024; // a band of a few dozen items is far below it
    // Checked before readAll, so an oversized file is never loaded into memory; callers treat it
    // like an unreadable one.
    if (file.size() > kMaxSize)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

QByteArray QuickBandFileText(const QList<TQuickBandItem> &items, const QString &version, const QDateTime &created)
{
    QJsonArray array;
    for (const TQuickBandItem &item : items)
        array.append(itemObject(item));
    const QJsonObject object{{QStringLiteral("Name"), QStringLiteral("Tolvar")},
                             {QStringLiteral("Version"), version},
                             {QStringLiteral("Date"), created.date().toString(Qt::ISODate)},
                             {QStringLiteral("Time"), created.time().toString(QStringLiteral("HH:mm:ss"))},
                             {QStringLiteral("Component"), QStringLiteral("QuickBand")},
                             {QStringLiteral("items"), array}};
    return documentText(object);
}

QuickBandFileState ReadQuickBandItems(const QString &path, QList<TQuickBandItem> *items)
{
    *items = DefaultQuickBandItems();
    if (!QFile::exists(path))
        return QuickBandFileState::Missing;
    const std::optional<QJsonObject> object = readObject(path);
    // Valid JSON without an "items" array counts as damaged too. An empty array is a valid choice
    // and gives an empty band.
    if (!object || !object->value(QStringLiteral("items")).isArray())
        return QuickBandFileState::Damaged;
    // The defaults set above are dropped only now, when the file is known to be usable.
    items->clear();
    for (const QJsonValue &value : object->value(QStringLiteral("items")).toArray()) {
        // An element that is not an object becomes an empty one here, has no text "sAction" and is
        // skipped below.
        const QJsonObject item = value.toObject();
        const QJsonValue action = item.value(QStringLiteral("sAction"));
        if (!action.isString() || action.toString().isEmpty())
            continue;
        // A missing or non-boolean "Enabled" reads as false, a missing "ItemIndex" as -1.
        items->append({action.toString(), item.value(QStringLiteral("Enabled")).toBool(),
                       item.value(QStringLiteral("ItemIndex")).toInt(-1)});
    }
    return QuickBandFileState::Ok;
}

bool CreateQuickBandFile(const QString &path)
{
    return writeWhole(path, QuickBandFileText(DefaultQuickBandItems(), ProgramVersion, QDateTime::currentDateTime()));
}

bool SetQuickBandItemEnabled(const QString &path, const QString &actionName, bool enabled)
{
    if (!QFile::exists(path))
        return false;
    std::optional<QJsonObject> object = readObject(path);
    if (!object)
        return false;
    QJsonArray items = object->value(QStringLiteral("items")).toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject item = items.at(i).toObject();
        if (item.value(QStringLiteral("sAction")).toString() == actionName) {
            item.insert(QStringLiteral("Enabled"), enabled);
            // toObject() gave a copy, so the changed item has to be put back into the array, and
            // the array into the object below.
            items.replace(i, item);
            break;
        }
    }
    // A file without "items" does not gain the member. When no item names the action, the file is
    // still written and the result is that of the write.
    if (object->contains(QStringLiteral("items")))
        object->insert(QStringLiteral("items"), items);
    return writeWhole(path, documentText(*object));
}

TQuickBandActionList &QuickBandActions()
{
    static TQuickBandActionList list;
    return list;
}

void LoadQuickBand(const QuickBandTarget &target, const QString &path)
{
    // A failed write needs no handling: the read below then finds no file and gives the same
    // defaults.
    if (!QFile::exists(path))
        CreateQuickBandFile(path);
    QList<TQuickBandItem> items;
    ReadQuickBandItems(path, &items);
    TQuickBandActionList &copies = QuickBandActions();
    copies.clear();

    const int imageSize = target.normalSize ? 16 : 24;
    const int buttonWidth = target.normalSize ? 27 : 35;
    auto *layout = target.panel ? qobject_cast<QHBoxLayout *>(target.panel->layout()) : nullptr;
    // Counts only the buttons placed in the layout, so skipped or disabled items leave no gap.
    int buttonPosition = 0;
    for (const TQuickBandItem &item : items) {
        QAction *original = FindActionByName(item.sAction, target.actionOwner);
        // An item whose action is not found gets no copy, entry or button, but stays in the file.
        if (!original)
            continue;
        auto *copy = new QAction(original->text(), target.actionOwner);
        copy->setObjectName(QStringLiteral("ac") + item.sAction);
        copy->setToolTip(original->toolTip());
        copy->setStatusTip(original->statusTip());
        // The state is taken over as it is at loading; the connection below carries only the
        // trigger, from the copy to the original.
        copy->setEnabled(original->isEnabled());
        copy->setVisible(original->isVisible());
        copy->setCheckable(original->isCheckable());
        copy->setChecked(original->isChecked());
        copy->setProperty("imageIndex", item.ItemIndex);
        if (target.images)
            copy->setIcon(target.images->toolbarImages(imageSize).icon(item.ItemIndex));
        // The original is the context object, so the connection ends with it and the lambda cannot
        // call a deleted action.
        QObject::connect(copy, &QAction::triggered, original, [original] { original->trigger(); });
        copies.append(copy);

        if (target.menu) {
            auto *entry = new QAction(original->text(), target.menu);
            entry->setObjectName(QStringLiteral("me") + item.sAction);
            entry->setCheckable(true);
            entry->setChecked(item.Enabled);
            const QList<QAction *> existing = target.menu->actions();
            // With exactly five entries the first new one goes to index 0; the menu then has six,
            // and the next goes to index 1, behind it. In an empty menu value(0) is null and
            // insertAction appends.
            QAction *before = existing.size() >= 5 ? existing.at(existing.size() - 5) : existing.value(0);
            target.menu->insertAction(before, entry);
            // The callback is copied into the lambda, so target need not outlive this call. The
            // entry has already toggled when it runs, so isChecked() gives the new choice.
            if (target.menuClick)
                QObject::connect(entry, &QAction::triggered, target.menu, [fn = target.menuClick, entry] { fn(entry); });
        }

        if (item.Enabled && target.panel) {
            auto *button = new QToolButton(target.panel);
            button->setObjectName(QStringLiteral("gb") + item.sAction);
            // The button takes icon, tool tip and enabled state from the copy and follows its
            // later changes.
            button->setDefaultAction(copy);
            button->setAutoRaise(true);
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setIconSize(QSize(imageSize, imageSize));
            // A panel that has no height yet gives buttons 26 or 34 high, by image size.
            button->setFixedSize(buttonWidth, target.panel->height() > 0 ? target.panel->height() : imageSize + 10);
            // Inserting by position keeps the buttons ahead of whatever the layout already holds.
            if (layout)
                layout->insertWidget(buttonPosition++, button);
            button->show();
        }
    }
}

void SaveToolbarPagerState(TToolbarPager *pager, QWidget *form)
{
    if (!pager || !form || !OptionsIni)
        return;
    OptionsIni->writeBool(QStringLiteral("ToolbarPagerExpanded"), form->objectName(), pager->isExpanded());
    // Writes the file at once, so the state does not depend on a later save.
    OptionsIni->updateFile();
}

void LoadToolbarPagerState(TToolbarPager *pager, QWidget *form)
{
    if (!pager || !form || !OptionsIni)
        return;
    // The present state is the default, so a form without an entry stays as it is. A stored true
    // changes nothing either: loading can collapse the pager but does not expand it.
    if (!OptionsIni->readBool(QStringLiteral("ToolbarPagerExpanded"), form->objectName(), pager->isExpanded()))
        pager->setExpanded(false);
}
