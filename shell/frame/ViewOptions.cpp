/*
 * Wires the main window's view switches so that each change takes the same path: into the global
 * States, then into OptionsIni, then to the window where it has an immediate effect.
 * InstallViewOptions enables the actions the window already has, creates the grouping and
 * font-size actions itself, and gathers them in a submenu when there is a main menu.
 * SetDefaultFontSize finds the size actions by object name and skips missing ones, so it can also
 * run before they are created.
 */
#include "shell/frame/ViewOptions.h"

#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>

namespace {

// Without OptionsIni the change lives only in States. The file is updated after each single value.
void writeOption(const QString &section, const QString &key, qint64 value, bool isBool)
{
    if (!OptionsIni)
        return;
    if (isBool)
        OptionsIni->writeBool(section, key, value != 0);
    else
        OptionsIni->writeInteger(section, key, value);
    OptionsIni->updateFile();
}

// Searches the window's direct children only, so an action of the same name deeper down is not
// found; callers must expect null.
QAction *viewAction(TfmBrisel *window, const QString &name)
{
    return window->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// Posts command 129 with the selected node, whose handler calls the list's ReloadIfSelected. With
// no tree or no selection nothing is posted.
void reloadList(TfmBrisel *window)
{
    if (TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr)
        Platform::postMessage(window->handle(), Platform::WM_MAINCOMMAND, 129, node);
}

constexpr int kFontPoints[] = {8, 9, 11};

} // namespace

void SetDefaultFontSize(TfmBrisel *window, int size)
{
    // Clamped first because size - 1 indexes kFontPoints: 0 becomes 1 and gives 8 points, 7
    // becomes 3 and gives 11.
    size = qBound(1, size, 3);
    States.DefaultFontSize = size;
    writeOption(QStringLiteral("Vista Style"), QStringLiteral("DefaultFontSize"), size, false);
    for (const char *name : {"avfSmaller", "avfNormal", "avfLarger"})
        if (QAction *a = viewAction(window, QString::fromLatin1(name)))
            a->setChecked(a->property("fontSize").toInt() == size);
    QFont font = window->font();
    font.setPointSize(kFontPoints[size - 1]);
    window->setFont(font);
}

void InstallViewOptions(TfmBrisel *window)
{
    if (QAction *preview = viewAction(window, QStringLiteral("cNoPreview"))) {
        preview->setEnabled(true);
        preview->setChecked(States.PreviewWindow);
        // Qt does not emit triggered for setChecked, so setting the initial state above neither
        // writes the option nor touches the layout.
        QObject::connect(preview, &QAction::triggered, window, [window](bool on) {
            States.PreviewWindow = on;
            writeOption(CurrentUser, QStringLiteral("PreviewWindow"), on, true);
            window->InitPnlMail();
            if (on)
                reloadList(window);
        });
    }
    if (QAction *detail = viewAction(window, QStringLiteral("aDetailView"))) {
        detail->setEnabled(true);
        QObject::connect(detail, &QAction::triggered, window, [window](bool on) {
            States.DetailView = on;
            writeOption(CurrentUser, QStringLiteral("DetailView"), on, true);
            // Painting is held back while InitPnlMail runs, so that intermediate states are not
            // drawn.
            window->setUpdatesEnabled(false);
            window->InitPnlMail();
            window->setUpdatesEnabled(true);
            reloadList(window);
        });
    }
    if (QAction *folders = viewAction(window, QStringLiteral("cToggleFolderWindow"))) {
        folders->setEnabled(true);
        QObject::connect(folders, &QAction::triggered, window, [](bool on) {
            // The folder pane follows when the layout is next built.
            States.PreViewFolder = on;
            writeOption(CurrentUser, QStringLiteral("PreViewFolder"), on, true);
        });
    }

    auto *group = new QAction(QStringLiteral("Nachrichten gruppieren"), window);
    group->setObjectName(QStringLiteral("aGroupView"));
    group->setCheckable(true);
    group->setChecked(States.Grouped);
    QObject::connect(group, &QAction::triggered, window, [window](bool on) {
        States.Grouped = on;
        writeOption(QStringLiteral("Style 2003"), QStringLiteral("Grouped"), on, true);
        reloadList(window);
    });

    // An action group is exclusive by default: checking one size unchecks the other two.
    auto *sizes = new QActionGroup(window);
    const struct {
        const char *name;
        const char *caption;
        int size;
    } fonts[] = {{"avfSmaller", "Kleiner", 1}, {"avfNormal", "Normal", 2}, {"avfLarger", "Grösser", 3}};
    QMenu *menu = window->PMMainMenu ? window->PMMainMenu->addMenu(QStringLiteral("Ansicht")) : nullptr;
    if (menu) {
        menu->setObjectName(QStringLiteral("PMView"));
        for (const char *name : {"cNoPreview", "aDetailView", "cToggleFolderWindow"})
            if (QAction *a = viewAction(window, QString::fromLatin1(name)))
                menu->addAction(a);
        menu->addAction(group);
        menu->addSeparator();
    }
    for (const auto &f : fonts) {
        // The caption goes through fromUtf8 because "Grösser" is not plain ASCII; the object names
        // are.
        auto *a = new QAction(QString::fromUtf8(f.caption), window);
        a->setObjectName(QString::fromLatin1(f.name));
        a->setCheckable(true);
        a->setProperty("fontSize", f.size);
        a->setChecked(States.DefaultFontSize == f.size);
        sizes->addAction(a);
        // The size is captured by value, since f refers to a local table that is gone when the
        // action fires.
        QObject::connect(a, &QAction::triggered, window, [window, size = f.size] { SetDefaultFontSize(window, size); });
        if (menu)
            menu->addAction(a);
    }
}
