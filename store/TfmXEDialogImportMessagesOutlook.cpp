/*
 * Imports mail from an Outlook data file in two worker runs: the first lists the folders, the
 * second reads the ticked ones into spool files. The worker reports through window messages, which
 * handleMessage turns into tree items, progress and finally the filing of the spool files into
 * FolderTree. m_listed, m_importing and m_filing record the stage, and updateButtons derives the
 * enabled buttons from them and from busy(). m_cancel is shared with the current worker and is
 * read by the filing step too, so one flag stops either.
 */
#include "store/TfmXEDialogImportMessagesOutlook.h"

#include "core/MsgDlgTypes.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "store/SpoolStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The worker's reports to this dialog's own handle.
constexpr unsigned WM_OUTLOOKIMPORT = Platform::WM_USER + 1;

} // namespace

TfmXEDialogImportMessagesOutlook::TfmXEDialogImportMessagesOutlook(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogImportMessagesOutlook"));
    setWindowTitle(QStringLiteral("Import von Outlook (PST - Format)"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Outlook-Datendatei (.pst oder .ost):"), this));
    auto *row = new QHBoxLayout;
    eFileName = new QLineEdit(this);
    eFileName->setObjectName(QStringLiteral("eFileName"));
    btnOpen = new QPushButton(QStringLiteral("Durchsuchen..."), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    row->addWidget(eFileName, 1);
    row->addWidget(btnOpen);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("Markieren Sie die Ordner, deren Nachrichten importiert werden sollen:"), this));
    tvFolders = new QTreeWidget(this);
    tvFolders->setObjectName(QStringLiteral("tvFolders"));
    tvFolders->setHeaderLabels({QStringLiteral("Ordner"), QStringLiteral("Nachrichten")});
    tvFolders->setRootIsDecorated(true);
    tvFolders->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tvFolders->header()->setStretchLastSection(false);
    layout->addWidget(tvFolders, 1);
    LMailCount = new QLabel(this);
    LMailCount->setObjectName(QStringLiteral("LMailCount"));
    layout->addWidget(LMailCount);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnImport = new QPushButton(QStringLiteral("Importieren"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(520, 440);

    connect(btnOpen, &QPushButton::clicked, this, &TfmXEDialogImportMessagesOutlook::ChooseFile);
    // A path typed or pasted into the field counts as one chosen by "Durchsuchen...".
    connect(eFileName, &QLineEdit::editingFinished, this, &TfmXEDialogImportMessagesOutlook::OpenTypedFile);
    connect(btnImport, &QPushButton::clicked, this, &TfmXEDialogImportMessagesOutlook::ImportExecute);
    connect(btnCancel, &QPushButton::clicked, this, &TfmXEDialogImportMessagesOutlook::reject);
    // Also fires while handleMessage fills the tree, so updateButtons runs many times during a
    // listing and has to cope with half-built items.
    connect(tvFolders, &QTreeWidget::itemChanged, this, [this] { updateButtons(); });
    // Registered before a worker can start, because startWorker passes m_handle on as the address
    // for the reports.
    m_handle = Platform::registerWindow(this, [this](const Platform::Message &m) { return handleMessage(m); });
    TranslateForm(this);
    StyleForm(this);
    updateButtons();
}

TfmXEDialogImportMessagesOutlook::~TfmXEDialogImportMessagesOutlook()
{
    // The order matters: the flag asks the worker to stop, the wait lets it end, and only then is
    // the handle removed, so the thread does not report to a handle that is gone. Without the flag
    // the wait could last for the whole remaining read.
    if (m_cancel)
        *m_cancel = true;
    if (m_worker.isValid())
        m_worker.waitFor();
    Platform::unregisterWindow(m_handle);
}

bool TfmXEDialogImportMessagesOutlook::busy() const
{
    return m_worker.isValid() && !m_worker.isFinished();
}

void TfmXEDialogImportMessagesOutlook::updateButtons()
{
    bool marked = false;
    // The iterator visits nested items too, so a ticked subfolder below an unticked parent is
    // enough, and the loop ends at the first tick.
    for (QTreeWidgetItemIterator it(tvFolders); *it && !marked; ++it)
        marked = (*it)->checkState(0) == Qt::Checked;
    // A listing run needs no test of its own here, since m_listed is false until its folders have
    // arrived.
    btnImport->setEnabled(m_listed && marked && !m_importing && !m_filing);
    btnOpen->setEnabled(!busy() && !m_filing);
}

bool TfmXEDialogImportMessagesOutlook::ChooseFile()
{
    TMyOpenDialog dialog(this);
    dialog.setDirectory(m_file.isEmpty() ? QDir::homePath() : QFileInfo(m_file).absolutePath());
    dialog.setNameFilters({QStringLiteral("Outlook-Datendatei (*.pst *.ost)"), QStringLiteral("Alle Dateien (*)")});
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.fileNames().isEmpty())
        return false;
    OpenFile(dialog.fileNames().constFirst());
    return true;
}

void TfmXEDialogImportMessagesOutlook::startWorker(const QList<quint64> &folders, bool import)
{
    // Each run gets a new flag, so a stop asked of an earlier run does not carry over. Shared
    // ownership keeps the flag alive for whichever of dialog and worker holds it longer.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    auto *worker = new OutlookImport::TOutlookImportThread(m_handle, WM_OUTLOOKIMPORT, m_file, folders, import, m_cancel);
    // Taken before start(), so m_worker already refers to this run when the thread begins. The
    // dialog keeps no pointer to the thread itself.
    m_worker = worker->watch();
    worker->start();
    updateButtons();
}

void TfmXEDialogImportMessagesOutlook::OpenFile(const QString &path)
{
    // A second run would overwrite m_worker, and the destructor could then no longer wait for the
    // first.
    if (busy())
        return;
    m_file = path;
    // Stays false until the new list has come without error, so folder ids of the previous file
    // cannot be used on this one.
    m_listed = false;
    eFileName->setText(QDir::toNativeSeparators(path));
    tvFolders->clear();
    LMailCount->setText(QStringLiteral("Die Ordner werden gelesen..."));
    ProgressBar1->setValue(0);
    startWorker({}, false);
}

void TfmXEDialogImportMessagesOutlook::OpenTypedFile()
{
    QString typed = QDir::fromNativeSeparators(eFileName->text().trimmed());
    // mid(1) drops just the tilde: with the home folder /home/u, ~/a.pst becomes /home/u/a.pst.
    if (typed.startsWith(QStringLiteral("~/")))
        typed = QDir::homePath() + typed.mid(1);
    // editingFinished also comes when the field merely loses the focus, so a path equal to the
    // open file must end here or its folders would be read again and the ticks lost.
    if (typed.isEmpty() || busy() || QFileInfo(typed).absoluteFilePath() == QFileInfo(m_file).absoluteFilePath())
        return;
    if (!QFileInfo(typed).isFile()) {
        Services().messageBox(QStringLiteral("Die Datei \"%1\" gibt es nicht.").arg(QDir::toNativeSeparators(typed)),
                              MsgKind::Error, mbOK);
        return;
    }
    OpenFile(QFileInfo(typed).absoluteFilePath());
}

void TfmXEDialogImportMessagesOutlook::ImportExecute()
{
    // Tested in addition to the disabled button: the listing thread may still be winding down when
    // its FoldersRead report has already enabled btnImport.
    if (busy() || !m_listed)
        return;
    QList<quint64> folders;
    // Ids are gathered item by item; ticking a parent does not add the ids of its children.
    for (QTreeWidgetItemIterator it(tvFolders); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            folders << (*it)->data(0, Qt::UserRole).toULongLong();
    if (folders.isEmpty()) {
        Services().messageBox(QStringLiteral("Sie haben keinen Ordner ausgewählt!"), MsgKind::Information, mbOK);
        return;
    }
    // Set before startWorker, because updateButtons and reject() tell an import run from a listing
    // run by it. The tree is disabled and not enabled again, since the Finished report closes the
    // dialog in all its branches.
    m_importing = true;
    tvFolders->setEnabled(false);
    ProgressBar1->setValue(0);
    LMailCount->setText(QString());
    startWorker(folders, true);
}

Platform::MessageResult TfmXEDialogImportMessagesOutlook::handleMessage(const Platform::Message &m)
{
    if (m.id != WM_OUTLOOKIMPORT)
        return 0;
    switch (m.wParam) {
    case OutlookImport::FoldersRead:
        if (auto list = m.payload<std::shared_ptr<OutlookImport::FolderList>>()) {
            const auto &l = **list;
            LMailCount->clear();
            // After an error m_listed stays false, which blocks ImportExecute until a file has
            // been listed.
            if (!l.error.isEmpty()) {
                Services().messageBox(l.error, MsgKind::Error, mbOK);
            } else {
                // Entry d is the latest item at depth d. For A, B, C, D with depths 0, 1, 1, 0 the
                // list goes [A], [A, B], [A, C], [D]: B and C land under A, and D starts a new
                // top-level item.
                QList<QTreeWidgetItem *> parents; // by depth
                for (const Outlook::FolderInfo &f : l.folders) {
                    // A depth that skips a level finds no parent: depth 3 after a single root
                    // fails the size test, and the item goes to the top level. The resize below
                    // pads skipped levels with null, which leads to the same result for later
                    // items.
                    QTreeWidgetItem *parent = f.depth > 0 && f.depth <= parents.size() ? parents[f.depth - 1] : nullptr;
                    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvFolders);
                    item->setText(0, f.name);
                    item->setText(1, QString::number(f.count));
                    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
                    item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(f.id));
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    // Folders without messages start unticked, so a data file with no mail leaves
                    // btnImport disabled at first.
                    item->setCheckState(0, f.count > 0 ? Qt::Checked : Qt::Unchecked);
                    parents.resize(f.depth);
                    parents << item;
                }
                tvFolders->expandAll();
                m_listed = true;
            }
        }
        break;
    case OutlookImport::Progress:
        if (auto p = m.payload<std::shared_ptr<OutlookImport::ProgressInfo>>()) {
            ProgressBar1->setMaximum((*p)->total);
            ProgressBar1->setValue((*p)->done);
            LMailCount->setText(QStringLiteral("Mail %1 von %2").arg((*p)->done).arg((*p)->total));
        }
        break;
    case OutlookImport::Finished:
        if (auto r = m.payload<std::shared_ptr<OutlookImport::Result>>()) {
            m_result = **r;
            m_readFiles = m_result.readFiles;
            // The reading stage ends here; from now on m_filing tells reject() what is running.
            m_importing = false;
            if (!m_result.error.isEmpty()) {
                Services().messageBox(m_result.error, MsgKind::Error, mbOK);
            } else if (m_result.unreadable > 0) {
                Services().messageBox(QStringLiteral("Die Outlook-Datendatei ist beschädigt: %1 Nachricht(en) konnten nicht "
                                                     "gelesen werden.\nDie übrigen Nachrichten wurden übernommen.")
                                          .arg(m_result.unreadable),
                                      MsgKind::Warning, mbOK);
            }
            // Unreadable messages alone do not prevent the filing. QDialog::reject is called
            // directly because the override tests busy(), which may still be true while the
            // reporting thread ends.
            if (m_result.cancelled || !m_result.error.isEmpty())
                QDialog::reject();
            else if (fileMessages())
                accept();
            else
                QDialog::reject();
        }
        break;
    default:
        break;
    }
    updateButtons();
    return 0;
}

bool TfmXEDialogImportMessagesOutlook::fileMessages()
{
    if (!FolderTree)
        return true; // the caller files them
    // While this is set, reject() just raises the flag, so the dialog does not close beneath the
    // running StoreImportFiles call.
    m_filing = true;
    updateButtons();
    ProgressBar1->setValue(0);
    const bool whole = StoreImportFiles(FolderTree, QSet<QString>(m_readFiles.cbegin(), m_readFiles.cend()),
                                        [this](int done, int total) {
                                            // With a maximum of 0 the range would be 0 to 0, which
                                            // Qt shows as a busy indicator, hence at least 1.
                                            ProgressBar1->setMaximum(qMax(total, 1));
                                            ProgressBar1->setValue(done);
                                            LMailCount->setText(QStringLiteral("Mail %1 von %2").arg(done).arg(total));
                                            // Returning false asks the filing to stop. The flag is
                                            // still the one of the reading run, so a cancel that
                                            // came too late for the worker takes effect at the
                                            // first call here.
                                            return !(m_cancel && *m_cancel);
                                        });
    m_filing = false;
    if (whole)
        return true;
    // Stopped: what is filed stays, the rest of this import is not filed later either. The messages
    // are still in the data file; a new import files only those missing.
    for (const QString &path : std::as_const(m_result.files))
        QFile::remove(path);
    return false;
}

void TfmXEDialogImportMessagesOutlook::reject()
{
    if (m_filing) { // the filing stops after the message it is at; the dialog closes then
        if (m_cancel)
            *m_cancel = true;
        return;
    }
    if (busy()) { // the worker stops between two messages and reports; the dialog closes then
        if (m_cancel)
            *m_cancel = true;
        // A listing run has no result to keep, and its FoldersRead report does not close the
        // dialog, so the wait and the closing happen here. An import run is left to its Finished
        // report.
        if (!m_importing) {
            m_worker.waitFor();
            QDialog::reject();
        }
        return;
    }
    QDialog::reject();
}
