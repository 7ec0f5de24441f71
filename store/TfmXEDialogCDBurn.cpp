#include "store/TfmXEDialogCDBurn.h"

#include "core/FileTools.h"
#include "core/ServiceHook.h"
#include "core/Translation.h"
#include "store/CDBurn.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfmXEDialogCDBurn::TfmXEDialogCDBurn(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEDialogCDBurn"));
    setWindowTitle(QStringLiteral("Archiv brennen"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Brenner"), this));
    lbRecorders = new QListWidget(this);
    lbRecorders->setObjectName(QStringLiteral("lbRecorders"));
    layout->addWidget(lbRecorders);
    AdvcbMultiSession = new QCheckBox(QStringLiteral("Multi-Session ( Nachträgliches hinzufügen von Dateien erlauben )"), this);
    AdvcbMultiSession->setObjectName(QStringLiteral("AdvcbMultiSession"));
    AdvcbMultiSession->setChecked(true);
    layout->addWidget(AdvcbMultiSession);
    AdvOCB_DelTempTree = new QCheckBox(QStringLiteral("Dateien im temporären Ordner löschen"), this);
    AdvOCB_DelTempTree->setObjectName(QStringLiteral("AdvOCB_DelTempTree"));
    AdvOCB_DelTempTree->setChecked(true);
    layout->addWidget(AdvOCB_DelTempTree);
    layout->addWidget(new QLabel(QStringLiteral("Brennen"), this));
    prbBurn = new QProgressBar(this);
    prbBurn->setObjectName(QStringLiteral("prbBurn"));
    layout->addWidget(prbBurn);
    memMessages = new QPlainTextEdit(this);
    memMessages->setObjectName(QStringLiteral("memMessages"));
    memMessages->setReadOnly(true);
    layout->addWidget(memMessages);
    auto *row = new QHBoxLayout;
    row->addStretch();
    BtnClose = new QPushButton(QStringLiteral("Schließen"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    row->addWidget(BtnClose);
    layout->addLayout(row);
    connect(BtnClose, &QPushButton::clicked, this, [this] {
        if (m_burning) { // "Abbrechen"
            m_cancel = true;
            return;
        }
        accept();
    });
    TranslateForm(this);
}

void TfmXEDialogCDBurn::UpdateRecorders()
{
    lbRecorders->clear();
    for (const CdBurn::Recorder &recorder : CdBurn::ListRecorders()) {
        auto *item = new QListWidgetItem(recorder.text, lbRecorders);
        item->setData(Qt::UserRole, recorder.address);
    }
    if (!extraAddress.isEmpty()) {
        auto *item = new QListWidgetItem(extraAddress, lbRecorders);
        item->setData(Qt::UserRole, extraAddress);
    }
    if (lbRecorders->count() > 0)
        lbRecorders->setCurrentRow(0);
}

QString TfmXEDialogCDBurn::selectedAddress() const
{
    const QListWidgetItem *item = lbRecorders->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TfmXEDialogCDBurn::addReport(const QString &text)
{
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")).rightJustified(16);
    memMessages->appendPlainText(time + u' ' + text);
    QApplication::processEvents();
}

qint64 TfmXEDialogCDBurn::Burn(const QString &folder)
{
    m_cancel = false;
    m_burning = true;
    BtnClose->setText(QStringLiteral("Abbrechen"));
    CdBurn::Options options;
    options.multiSession = AdvcbMultiSession->isChecked();
    options.cancel = &m_cancel;
    options.report = [this](const QString &line) { addReport(line); };
    options.progress = [this](qint64 done, qint64 total) {
        prbBurn->setMaximum(int(total));
        prbBurn->setValue(int(done));
        QApplication::processEvents();
    };
    const qint64 result = CdBurn::BurnFolder(folder, selectedAddress(), options);
    m_burning = false;
    if (result == CdBurn::NoRecorder) {
        Services().messageBox(QStringLiteral("Keinen Recorder gefunden"), MsgKind::Information, mbOK);
    } else if (result != 0) {
        addReport(CdBurn::ImapiErrorText(result));
        Services().messageBox(CdBurn::ImapiErrorText(result), MsgKind::Error, mbOK);
    }
    // The folder may hold the only copy of the archive: it goes only after a good burn.
    if (result == 0 && AdvOCB_DelTempTree->isChecked())
        DeleteFolder(folder);
    BtnClose->setText(QStringLiteral("Fertig"));
    return result;
}

bool BurnFilesToCD(const QString &folder)
{
    auto *dialog = new TfmXEDialogCDBurn;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QApplication::processEvents();
    dialog->UpdateRecorders();
    dialog->Burn(folder);
    return true;
}

bool CheckCDRecorder()
{
    const QList<CdBurn::Recorder> recorders = CdBurn::ListRecorders();
    const qint64 result = recorders.isEmpty() ? CdBurn::NoRecorder : CdBurn::CheckRecorder(recorders.first().address);
    if (result == 0)
        return true;
    Services().messageBox(CdBurn::ImapiErrorText(result), MsgKind::Information, mbOK);
    return false;
}
