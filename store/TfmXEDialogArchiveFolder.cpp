#include "store/TfmXEDialogArchiveFolder.h"

#include "core/uToolsCompStyle.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/ServiceHook.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/IniFile.h"
#include "platform/WindowMessages.h"
#include "store/CDArchive.h"
#include "store/TfmXEDialogCDBurn.h"
#include "store/FolderArchive.h"
#include "store/TfmXEDialogArchiveFolderSelect.h"
#include "platform/PrivateFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr int kImageRole = Qt::UserRole + 1;

QString now16()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")).rightJustified(16);
}
} // namespace

TfmXEDialogArchiveFolder::TfmXEDialogArchiveFolder(QWidget *owner, TFolderTree *tree, TTreeNode *selected)
    : WizardFrame(owner, QStringLiteral("Ordner archivieren"), QStringLiteral("Start")), m_tree(tree), m_selected(selected)
{
    setObjectName(QStringLiteral("TfmXEDialogArchiveFolder"));
    QVBoxLayout *source = addPage(QStringLiteral("Quelle"), QStringLiteral("Auswählen, welche Ordner archiviert werden soll"));
    auto *org = new QGroupBox(QStringLiteral("Archivieren von ..."), this);
    org->setObjectName(QStringLiteral("AdvORG"));
    auto *orgLayout = new QVBoxLayout(org);
    const QString choices[3] = {QStringLiteral("Alle Ordner"), QStringLiteral("selektierten Ordner"),
                                QStringLiteral("Ordner auswählen")};
    for (int i = 0; i < 3; ++i) {
        AdvORG[i] = new QRadioButton(choices[i], org);
        orgLayout->addWidget(AdvORG[i]);
    }
    AdvORG[1]->setChecked(true);
    source->addWidget(org);
    auto *explain = new QLabel(QStringLiteral("Wenn Sie die untenstehende Optionen aktivieren, werden nach der erfolgreichen "
                                              "Archivierung die gesamten Inhalte der lokalen Quell-Ordner in Tolvar (alle "
                                              "außer IMAP-Konten) gelöscht."),
                               this);
    explain->setWordWrap(true);
    source->addWidget(explain);
    AdvOCB = new QCheckBox(QStringLiteral("Archivierte Mails aus Quellordner entfernen"), this);
    AdvOCB->setObjectName(QStringLiteral("AdvOCB"));
    source->addWidget(AdvOCB);
    source->addStretch();

    QVBoxLayout *dest = addPage(QStringLiteral("Ziel"), QStringLiteral("Auswahl Archivierung auf CD oder in ein Verzeichnis"));
    auto *destGroup = new QGroupBox(QStringLiteral("Ziel"), this);
    destGroup->setObjectName(QStringLiteral("RGDest"));
    auto *destLayout = new QVBoxLayout(destGroup);
    RGDest[0] = new QRadioButton(QStringLiteral("Sicherung auf Festplatte"), destGroup);
    RGDest[1] = new QRadioButton(QStringLiteral("Sicherung auf CD/DVD"), destGroup);
    RGDest[0]->setChecked(true);
    destLayout->addWidget(RGDest[0]);
    destLayout->addWidget(RGDest[1]);
    dest->addWidget(destGroup);
    dest->addWidget(new QLabel(QStringLiteral("Wählen Sie Verzeichnis für das Archiv aus"), this));
    auto *dirRow = new QHBoxLayout;
    AdvDEPathname = new QLineEdit(this);
    AdvDEPathname->setObjectName(QStringLiteral("AdvDEPathname"));
    AdvDEPathname->setReadOnly(true);
    auto *dirButton = new QPushButton(QStringLiteral("..."), this);
    dirButton->setObjectName(QStringLiteral("btnDir"));
    dirRow->addWidget(AdvDEPathname, 1);
    dirRow->addWidget(dirButton);
    dest->addLayout(dirRow);
    auto *cdRow = new QHBoxLayout;
    auto *cdProperties = new QPushButton(QStringLiteral("Eigenschaften CD-Laufwerk"), this);
    cdProperties->setObjectName(QStringLiteral("btnCDProperties"));
    cdRow->addWidget(cdProperties);
    cdRow->addStretch();
    dest->addLayout(cdRow);
    dest->addStretch();
    connect(cdProperties, &QPushButton::clicked, this, &TfmXEDialogArchiveFolder::ShowRecorderProperties);

    QVBoxLayout *run = addPage(QStringLiteral("Archivieren"), QStringLiteral("Bitte warten. Der Vorgang kann einige Minuten dauern..."));
    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setRootIsDecorated(false);
    LV->setHeaderLabels({QStringLiteral("Ordner"), QStringLiteral("Status")});
    run->addWidget(LV, 1);
    run->addWidget(new QLabel(QStringLiteral("Protokoll"), this));
    RE = new QPlainTextEdit(this);
    RE->setObjectName(QStringLiteral("RE"));
    RE->setReadOnly(true);
    run->addWidget(RE, 1);
    LOne = new QLabel(this);
    LOne->setObjectName(QStringLiteral("LOne"));
    AdvPBOne = new QProgressBar(this);
    AdvPBOne->setObjectName(QStringLiteral("AdvPBOne"));
    LAll = new QLabel(this);
    LAll->setObjectName(QStringLiteral("LAll"));
    AdvPBAll = new QProgressBar(this);
    AdvPBAll->setObjectName(QStringLiteral("AdvPBAll"));
    for (QWidget *w : {static_cast<QWidget *>(LOne), static_cast<QWidget *>(AdvPBOne), static_cast<QWidget *>(LAll),
                       static_cast<QWidget *>(AdvPBAll)})
        run->addWidget(w);

    auto enableDir = [this, dirButton] {
        AdvDEPathname->setEnabled(RGDest[0]->isChecked());
        dirButton->setEnabled(RGDest[0]->isChecked());
    };
    connect(RGDest[0], &QRadioButton::toggled, this, enableDir);
    for (QRadioButton *b : AdvORG) {
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ApplySource();
        });
    }
    connect(dirButton, &QPushButton::clicked, this, [this] {
        QString path = m_dir;
        if (SelectFolderDialog(path, true)) {
            SetArchiveDir(path);
            ApplySource();
        }
    });
    connect(btnFinish, &QPushButton::clicked, this, &TfmXEDialogArchiveFolder::aStartExecute);

    // No folder keeps the mark of an earlier operation.
    if (m_tree) {
        for (TTreeNode *node = m_tree->getFirstNode(); node; node = node->getNext()) {
            if (node->data())
                node->data()->Selected = false;
        }
    }
    QString dir = States.ArchiveDir;
    if (dir.isEmpty())
        dir = GetDataFolder() + QStringLiteral("Folder Archive");
    m_dir = dir.endsWith(u'/') ? dir : dir + u'/';
    Platform::makePrivateFolder(m_dir);
    AdvDEPathname->setText(QDir::toNativeSeparators(m_dir));
    TranslateForm(this);
    // The program's look (a smaller plain font), and the size and place of the last time.
    StyleForm(this);
    KeepFormSizeInMailFolder(this, QStringLiteral("fmXEDialogArchiveFolder"), QSize(360, 260));
    enableDir();
    ApplySource();
    showPage(0);
}

void TfmXEDialogArchiveFolder::SetArchiveDir(const QString &dir)
{
    m_dir = dir.endsWith(u'/') ? dir : dir + u'/';
    Platform::makePrivateFolder(m_dir);
    AdvDEPathname->setText(QDir::toNativeSeparators(m_dir));
    if (OptionsIni && m_dir.compare(States.ArchiveDir, Qt::CaseInsensitive) != 0) {
        States.ArchiveDir = m_dir;
        OptionsIni->writeString(QStringLiteral("Backup"), QStringLiteral("Archive Dir"), m_dir);
    }
    States.DestSyncFolder = m_dir;
    if (OptionsIni && !CurrentUser.isEmpty())
        OptionsIni->writeString(CurrentUser, QStringLiteral("Dest SyncFolder"), m_dir);
}

void TfmXEDialogArchiveFolder::ApplySource()
{
    m_marked.clear();
    if (m_tree) {
        for (TTreeNode *node = m_tree->getFirstNode(); node; node = node->getNext()) {
            if (node->data())
                node->data()->Selected = false;
        }
        if (AdvORG[0]->isChecked()) {
            for (TTreeNode *node = m_tree->getFirstNode(); node; node = node->getNext()) {
                TOrdnerData *data = node->data();
                if (data && !data->bImap && !data->ArchivedFolder && !data->KeptOut && !data->sFileName.isEmpty())
                    data->Selected = true;
            }
        } else if (AdvORG[1]->isChecked()) {
            if (m_selected && m_selected->data())
                m_selected->data()->Selected = true;
        } else {
            TfmXEDialogArchiveFolderSelect picker(this, 0, m_dir);
            if (picker.exec() == QDialog::Accepted)
                picker.MarkMainTree(m_tree);
        }
        for (TTreeNode *node = m_tree->getFirstNode(); node; node = node->getNext()) {
            if (node->data() && node->data()->Selected)
                m_marked << node;
        }
    }
    LV->clear();
    for (TTreeNode *node : m_marked) {
        auto *item = new QTreeWidgetItem(LV, {FolderDisplayName(node), QString()});
        item->setCheckState(0, Qt::Checked);
    }
    // Every folder's name whole, in the font the form got.
    LV->resizeColumnToContents(0);
    AdvPBAll->setMaximum(int(m_marked.size()));
}

void TfmXEDialogArchiveFolder::protocolLine(const QString &name, const QString &text)
{
    RE->appendPlainText(QStringLiteral("%1 %2 %3").arg(now16(), name.leftJustified(30), text));
}

void TfmXEDialogArchiveFolder::report(int row, const QString &text, int image)
{
    QTreeWidgetItem *item = LV->topLevelItem(row);
    if (!item)
        return;
    item->setText(1, text);
    item->setData(0, kImageRole, image);
    LV->scrollToItem(item);
    protocolLine(item->text(0), text);
    LOne->setText(QStringLiteral("%1 %2").arg(text, item->text(0)));
    QApplication::processEvents();
}

void TfmXEDialogArchiveFolder::aStartExecute()
{
    showPage(pageCount() - 1);
    m_abort = false;
    m_running = true;
    btnFinish->hide();
    btnCancel->setText(QStringLiteral("Abbrechen"));
    AdvPBOne->show();
    AdvPBAll->show();
    setBusy(true);
    if (RGDest[1]->isChecked())
        runToDisc();
    else
        runToDisk();
    setBusy(false);
    m_running = false;
    // A finished run shows its result, not two bars standing at 0 %.
    AdvPBOne->reset();
    AdvPBAll->reset();
    AdvPBOne->hide();
    AdvPBAll->hide();
    btnCancel->setText(QStringLiteral("Schließen"));
    btnCancel->setEnabled(true);
    if (!m_handOver.isEmpty()) {
        // The main window burns the staged folder ("Archiv brennen"); without it the dialog is opened here.
        const QString folder = std::exchange(m_handOver, QString());
        accept();
        if (!Platform::postMessage(Platform::findWindow(QStringLiteral("TfmBrisel")), Platform::WM_MAINCOMMAND, 416, folder))
            BurnFilesToCD(folder);
    }
}

void TfmXEDialogArchiveFolder::runToDisk()
{
    AdvPBAll->setMaximum(int(m_marked.size()));
    for (int i = 0; i < m_marked.size() && !m_abort; ++i) {
        TTreeNode *node = m_marked[i];
        AdvPBAll->setValue(i + 1);
        LOne->setText(FolderDisplayName(node));
        FolderArchive::RecordFolderName(m_dir, node->data()->sFileName, FolderDisplayName(node));
        report(i, QStringLiteral("analysiere"), 0);
        const QString mbx = FolderArchive::ArchiveFileOf(m_dir, node->data());
        const QSet<QString> ids = FolderArchive::LoadArchivedIds(mbx, &m_abort);
        report(i, ids.isEmpty() ? QStringLiteral("archiviere") : QStringLiteral("%1 vorhanden").arg(ids.size()), 0);
        const FolderArchive::FolderResult r = FolderArchive::ArchiveFolder(
            node, m_dir, ids, AdvOCB->isChecked(),
            [this](int done, int total) {
                AdvPBOne->setMaximum(total);
                AdvPBOne->setValue(done);
                QApplication::processEvents();
            },
            &m_abort);
        if (r.skipped) {
            report(i, r.error, 1);
            protocolLine(QString(), r.error);
            continue;
        }
        for (const QString &subject : r.unreadable)
            report(i, QStringLiteral("Kann Mail \"%1\" nicht lesen").arg(subject), -1);
        if (r.failed) {
            report(i, QStringLiteral("Fehler. Archivierung unvollständig"), 1);
            protocolLine(QString(), r.error);
            m_abort = true;
            break;
        }
        if (r.aborted || m_abort) {
            report(i, QStringLiteral("Fehler. Archivierung unvollständig"), 1);
            break;
        }
        LV->topLevelItem(i)->setCheckState(0, Qt::Checked);
        report(i, QStringLiteral("%1 geschrieben").arg(r.written), 1);
    }
    protocolLine(QString(), QStringLiteral("Archivierung beendet"));
    FolderArchive::AppendProtocol(m_dir, RE->toPlainText() + u'\n' + QString(70, u'-'));
    LOne->clear();
    LAll->setText(m_abort ? QStringLiteral("Fehler. Archivierung unvollständig") : QStringLiteral("Archivierung beendet"));
}

void TfmXEDialogArchiveFolder::ShowRecorderProperties()
{
    TfmXEDialogCDBurn dialog(this);
    if (cdAddress.startsWith(QLatin1String("stdio:"))) // an image file is found by no scan
        dialog.extraAddress = cdAddress;
    dialog.showSettings();
    dialog.UpdateRecorders();
    dialog.exec();
    // "Brenner wählen" there decides which recorder the archive goes to.
    if (!dialog.activeAddress().isEmpty())
        cdAddress = dialog.activeAddress();
}

void TfmXEDialogArchiveFolder::runToDisc()
{
    protocolLine(QString(), QStringLiteral("Vorgang kann einige Minuten dauern"));
    protocolLine(QString(), QStringLiteral("Bitte warten..."));
    QString address = cdAddress.isEmpty() ? CdBurn::ActiveRecorder() : cdAddress;
    if (address.isEmpty()) {
        const QList<CdBurn::Recorder> recorders = CdBurn::ListRecorders();
        if (!recorders.isEmpty())
            address = recorders.first().address;
    }
    // No archive run without a recorder to take it.
    const qint64 check = address.isEmpty() ? CdBurn::NoRecorder : CdBurn::CheckRecorder(address);
    if (check != 0) {
        const QString text = CdBurn::ImapiErrorText(check);
        Services().messageBox(text, MsgKind::Information, mbOK);
        protocolLine(QString(), text);
        LAll->setText(QStringLiteral("Fehler. Archivierung unvollständig"));
        return;
    }
    protocolLine(QString(), QStringLiteral("Dateien werden vorbereitet"));
    QApplication::processEvents();
    // Each folder's row tells its own state and count, and the bars move, as in the run to a folder.
    CdArchive::StageReport stage;
    AdvPBAll->setMaximum(int(m_marked.size()));
    stage.started = [this](int folder) {
        AdvPBAll->setValue(folder + 1);
        if (QTreeWidgetItem *item = LV->topLevelItem(folder))
            LOne->setText(item->text(0));
        QApplication::processEvents();
    };
    stage.status = [this](int folder, const QString &text, int image) {
        report(folder, text, image);
        if (image == 1)
            if (QTreeWidgetItem *item = LV->topLevelItem(folder))
                item->setCheckState(0, text.endsWith(QLatin1String(" geschrieben")) ? Qt::Checked : Qt::Unchecked);
    };
    stage.progress = [this](int done, int total) {
        AdvPBOne->setMaximum(total);
        AdvPBOne->setValue(done);
        QApplication::processEvents();
    };
    stage.protocol = [this] {
        protocolLine(QString(), QStringLiteral("Archivierung beendet"));
        return RE->toPlainText();
    };
    const CdArchive::Result r = CdArchive::StageArchive(m_marked, address, AdvOCB->isChecked(), &m_abort, stage);
    const bool staged = r.error.isEmpty() && !r.aborted; // a stop after the last folder stops nothing
    if (!staged) {
        if (!r.error.isEmpty())
            protocolLine(QString(), r.error);
        protocolLine(QString(), QStringLiteral("Archivierung beendet"));
    }
    LAll->setText(staged ? QStringLiteral("Archivierung beendet") : QStringLiteral("Fehler. Archivierung unvollständig"));
    if (!staged) {
        CdArchive::FinishBurn(r.stagingFolder, CdBurn::E_USERABORT); // nothing leaves its folder
        return;
    }
    // The burn dialog takes it from here, with this recorder; the wizard closes.
    CdBurn::SetActiveRecorder(address);
    m_handOver = r.stagingFolder;
}

void TfmXEDialogArchiveFolder::reject()
{
    if (m_running) { // "Abbrechen" while running stops after the message in hand
        m_abort = true;
        btnCancel->setEnabled(false);
        return;
    }
    WizardFrame::reject();
}

void TfmXEDialogArchiveFolder::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    WizardFrame::closeEvent(event);
}
