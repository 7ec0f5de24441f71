#include "store/TfmXEDialogArchiveFolderRestore.h"

#include "core/uToolsCompStyle.h"

#include "core/FolderTree.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "platform/MessageNumbers.h"
#include "platform/WindowMessages.h"
#include "store/FolderArchive.h"
#include "platform/PrivateFiles.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

TfmXEDialogArchiveFolderRestore::TfmXEDialogArchiveFolderRestore(QWidget *owner)
    : WizardFrame(owner, QStringLiteral("Archivordner auswählen"), QStringLiteral("Fertigstellen"))
{
    setObjectName(QStringLiteral("TfmXEDialogArchiveFolderRestore"));
    QVBoxLayout *page = addPage(QStringLiteral("Archiv"), QStringLiteral("Auswählen der anzuzeigenden Archivordner"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Archivverzeichnis:"), this));
    ADVDEPathName = new QLineEdit(this);
    ADVDEPathName->setObjectName(QStringLiteral("ADVDEPathName"));
    ADVDEPathName->setPlaceholderText(QStringLiteral("Bitte wählen Sie das Quellverzeichnis"));
    ADVDEPathName->setReadOnly(true);
    auto *dirButton = new QPushButton(QStringLiteral("..."), this);
    dirButton->setObjectName(QStringLiteral("btnDir"));
    row->addWidget(ADVDEPathName, 1);
    row->addWidget(dirButton);
    page->addLayout(row);
    AdvLV = new QTreeWidget(this);
    AdvLV->setObjectName(QStringLiteral("AdvLV"));
    AdvLV->setRootIsDecorated(false);
    AdvLV->setHeaderLabels({QStringLiteral("Ordnername"), QStringLiteral("Datei"), QStringLiteral("Größe")});
    page->addWidget(AdvLV, 1);
    auto *allNone = new QHBoxLayout;
    auto *all = new QPushButton(QStringLiteral("Alle"), this);
    all->setObjectName(QStringLiteral("btnAll"));
    auto *none = new QPushButton(QStringLiteral("Keine"), this);
    none->setObjectName(QStringLiteral("btnNone"));
    allNone->addWidget(all);
    allNone->addWidget(none);
    allNone->addStretch();
    page->addLayout(allNone);

    QVBoxLayout *finish = addPage(QStringLiteral("Fertigstellen"), QStringLiteral("Bitte warten. Der Vorgang kann einige Minuten dauern..."));
    LOne = new QLabel(this);
    LOne->setObjectName(QStringLiteral("LOne"));
    AdvPBOne = new QProgressBar(this);
    AdvPBOne->setObjectName(QStringLiteral("AdvPBOne"));
    AdvPBAll = new QProgressBar(this);
    AdvPBAll->setObjectName(QStringLiteral("AdvPBAll"));
    finish->addWidget(LOne);
    finish->addWidget(AdvPBOne);
    finish->addWidget(AdvPBAll);
    finish->addStretch();

    auto checkAll = [this](Qt::CheckState state) {
        for (int i = 0; i < AdvLV->topLevelItemCount(); ++i)
            AdvLV->topLevelItem(i)->setCheckState(0, state);
    };
    connect(all, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });
    connect(dirButton, &QPushButton::clicked, this, [this] {
        QString path = m_dir;
        if (!SelectFolderDialog(path, true))
            return;
        const QString dir = path.endsWith(u'/') ? path : path + u'/';
        Platform::makePrivateFolder(dir);
        if (OptionsIni && dir.compare(States.ArchiveDir, Qt::CaseInsensitive) != 0) {
            States.ArchiveDir = dir;
            OptionsIni->writeString(QStringLiteral("Backup"), QStringLiteral("Archive Dir"), dir);
        }
        ListDirectory(dir);
    });
    connect(btnFinish, &QPushButton::clicked, this, [this] {
        Finish();
        accept();
    });

    TranslateForm(this);
    // The program's look (a smaller plain font), and the size and place of the last time.
    StyleForm(this);
    FitColumnTitles(AdvLV->header()); // the titles whole in the form's font
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogArchiveFolderRestore"), QSize(360, 260));
    if (States.ArchiveDir.isEmpty())
        States.ArchiveDir = GetDataFolder() + QStringLiteral("Folder Archive");
    ListDirectory(States.ArchiveDir);
    showPage(0);
}

void TfmXEDialogArchiveFolderRestore::ListDirectory(const QString &dir)
{
    m_dir = dir.endsWith(u'/') ? dir : dir + u'/';
    ADVDEPathName->setText(QDir::toNativeSeparators(m_dir));
    AdvLV->clear();
    for (const FolderArchive::ArchiveEntry &entry : FolderArchive::ListArchiveFiles(m_dir)) {
        auto *item = new QTreeWidgetItem(AdvLV, {entry.caption, entry.fileName, FormatSizeKb(entry.size)});
        item->setCheckState(0, Qt::Checked);
    }
}

QList<TTreeNode *> TfmXEDialogArchiveFolderRestore::Finish()
{
    QList<TTreeNode *> restored;
    m_abort = false;
    showPage(pageCount() - 1);
    AdvPBOne->setRange(1, 25);
    // The main window shows "Archiverte Ordner", creating it when needed.
    Platform::sendMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_RESTOREDONE, 501);
    QApplication::processEvents();
    QList<QTreeWidgetItem *> checked;
    for (int i = 0; i < AdvLV->topLevelItemCount(); ++i) {
        if (AdvLV->topLevelItem(i)->checkState(0) == Qt::Checked)
            checked << AdvLV->topLevelItem(i);
    }
    AdvPBAll->setMaximum(int(checked.size()));
    for (int i = 0; i < checked.size() && !m_abort; ++i) {
        LOne->setText(checked[i]->text(0));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TTreeNode *node = FolderArchive::RestoreArchiveToNode(NodeArchivedFolders, checked[i]->text(0),
                                                              m_dir + checked[i]->text(1), nullptr, &m_abort);
        QApplication::restoreOverrideCursor();
        if (node)
            restored << node;
        AdvPBAll->setValue(i + 1);
        QApplication::processEvents();
    }
    LOne->clear();
    AdvPBOne->reset();
    return restored;
}

void TfmXEDialogArchiveFolderRestore::reject()
{
    m_abort = true;
    WizardFrame::reject();
}
