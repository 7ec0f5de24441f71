/*
 * Shows the progress of a backup that runs on the window's own thread. The caller gives the
 * totals, then reports files, overall progress and messages, and ends with finish. Events are
 * processed inside progress and addMessage, which is how a click on "Abbrechen" gets through; it
 * only sets a flag that the caller learns from progress. Whether btnClose is hidden serves as the
 * running state, and the window refuses to close until finish shows it.
 */
#include "store/Tfm8DialogZip.h"

#include "core/Protocol.h"
#include "core/SystemTools.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"

#include <QApplication>
#include <QFileInfo>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Tfm8DialogZip::Tfm8DialogZip(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Tfm8DialogZip"));
    setWindowTitle(QStringLiteral("Backup ausführen"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The window deletes itself once closed, so it must be created with new, and the caller's
    // pointer is dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    FileBeingZipped = new QLabel(this);
    FileBeingZipped->setObjectName(QStringLiteral("FileBeingZipped"));
    layout->addWidget(FileBeingZipped);
    layout->addWidget(new QLabel(QStringLiteral("Datensicherung  kann einige Minuten dauern . "), this));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    layout->addWidget(ProgressBar1);
    layout->addWidget(new QLabel(QStringLiteral("Total"), this));
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    layout->addWidget(ProgressBar2);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    layout->addWidget(RichEdit1, 1);
    auto *status = new QHBoxLayout;
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel2 = new QLabel(this);
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    status->addWidget(StatusPanel1, 1);
    status->addWidget(StatusPanel2, 1);
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->hide();
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    status->addWidget(btnClose);
    status->addWidget(btnCancel);
    layout->addLayout(status);
    for (QProgressBar *bar : {ProgressBar1, ProgressBar2})
        bar->setRange(0, 100);

    // Nothing is stopped here: the operation ends when its caller sees false from progress. The
    // button goes at once, as a second click would have no meaning.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        btnCancel->hide();
        m_cancelled = true;
    });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        const QStringList lines = RichEdit1->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            WriteLog(LogGeneral, QStringLiteral("ZIP-BACKUP"), line);
        close();
    });
    TranslateForm(this);
    StyleForm(this);
}

// Belongs before the first progress call, since it sets the "Total" bar back to 1. Kilobytes are
// rounded down: 1,535 bytes show as 1 KB.
void Tfm8DialogZip::setTotals(int files, qint64 bytes)
{
    StatusPanel1->setText(QStringLiteral("Insgesamt: ")
                          + InsertThousandSeparator(QString::number(bytes / 1024), u'.') + QStringLiteral(" KB"));
    StatusPanel2->setText(QStringLiteral("%1 Dateien").arg(files));
    ProgressBar2->setValue(1);
}

bool Tfm8DialogZip::progress(double fraction)
{
    // "Total": the whole operation.
    ProgressBar2->setValue(qBound(0, int(fraction * 100), 100));
    // The click is handled during this call, so the return value already reflects it. Other slots
    // of the program can run here too.
    QApplication::processEvents();
    return !m_cancelled;
}

void Tfm8DialogZip::fileProgress(const QString &file, qint64 done, qint64 size)
{
    // The file in hand: its name above, how much of it is packed in the upper bar.
    const QString name = QFileInfo(file).fileName();
    // Called many times for one file; the label is set only when the name changes.
    if (FileBeingZipped->text() != name)
        FileBeingZipped->setText(name);
    // An empty file shows 0 and is never divided by. The product needs 64 bits: 3,000,000,000 of
    // 4,000,000,000 bytes makes 300,000,000,000 / 4,000,000,000 = 75.
    ProgressBar1->setValue(done > 0 && size > 0 ? int(qBound(qint64(0), 100 * done / size, qint64(100))) : 0);
}

void Tfm8DialogZip::addMessage(const QString &text)
{
    RichEdit1->appendPlainText(text.trimmed());
    RichEdit1->ensureCursorVisible();
    QApplication::processEvents();
}

void Tfm8DialogZip::finish(bool whole)
{
    FileBeingZipped->clear();
    // After a whole run the last file is packed too: an empty upper bar beside a full "Total" reads as a
    // run that stopped.
    ProgressBar1->setValue(whole ? 100 : 0);
    // Set for a cancelled run as well; only the upper bar tells the two apart.
    ProgressBar2->setValue(100);
    btnCancel->hide();
    btnClose->show();
}

void Tfm8DialogZip::closeEvent(QCloseEvent *event)
{
    // isHidden looks at the button's own hide and show, so the test also holds while the window
    // itself is not visible.
    if (btnClose->isHidden()) // only after the operation
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Escape comes here and would hide the dialog without passing through closeEvent, so the same
// condition is needed again.
void Tfm8DialogZip::reject()
{
    if (!btnClose->isHidden())
        QDialog::reject();
}
