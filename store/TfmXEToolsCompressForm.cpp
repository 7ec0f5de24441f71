/*
 * Shows how far a folder compaction has got and forwards the work to the free functions in
 * store/Compaction.h. Those call back into progress(), which turns a done/total pair into a bar
 * position and redraws only when that position changes. Both compaction methods run on the calling
 * thread, so the window paints only when showFolder or progress lets events through.
 */
#include "store/TfmXEToolsCompressForm.h"

#include "core/FolderTree.h"
#include "core/Translation.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "store/Compaction.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
// The bar counts in thousandths, because the 64-bit counts reported may not fit its int range.
constexpr int kBarScale = 1000;
} // namespace

TfmXEToolsCompressForm::TfmXEToolsCompressForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfmXEToolsCompressForm"));
    setWindowTitle(QStringLiteral("Ordner komprimieren...."));
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("komprimiere Ordner:"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(caption);
    LOrdner = new QLabel(this);
    LOrdner->setObjectName(QStringLiteral("LOrdner"));
    layout->addWidget(LOrdner);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, kBarScale);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMinimumWidth(320);
    layout->addWidget(ProgressBar1);
    TranslateForm(this);
    // Its fonts before its first size: a size that changes during the show races the placing of the
    // window, and a window manager can keep the smaller one.
    StyleForm(this);
}

void TfmXEToolsCompressForm::showEvent(QShowEvent *event)
{
    StyleForm(this);
    QDialog::showEvent(event);
}

QString TfmXEToolsCompressForm::GetNodeFileName(const TTreeNode *node)
{
    // The leading :: picks the free function of the same name; without it the method would call
    // itself without end.
    return ::GetNodeFileName(node);
}

int TfmXEToolsCompressForm::CountUnDeleteMails(TTreeNode *node)
{
    return ::CountUnDeleteMails(node);
}

bool TfmXEToolsCompressForm::CompressFile(TTreeNode *node, bool report)
{
    // progress() never computes -1, so the first report of a folder always reaches the bar.
    m_shown = -1;
    ProgressBar1->setValue(0);
    if (!report)
        return ::CompressFile(node, false);
    return ::CompressFile(node, true, [this](qint64 done, qint64 total) { progress(done, total); });
}

void TfmXEToolsCompressForm::CompressAllFiles(qint64 thresholdMb, bool show)
{
    std::function<void(TTreeNode *)> shown;
    if (show)
        shown = [this](TTreeNode *node) {
            showFolder(node);
            // Forgetting the last value matters here: if one folder ended at 1000 and the next
            // began with 1000, the report would be taken for a repeat and the bar would stay at 0.
            m_shown = -1;
            ProgressBar1->setValue(0);
        };
    ::CompressAllFiles(FolderTree, thresholdMb, shown, [this](qint64 done, qint64 total) { progress(done, total); });
}

void TfmXEToolsCompressForm::showFolder(const TTreeNode *node)
{
    const TOrdnerData *data = OrdnerDataOf(node);
    LOrdner->setText(data ? data->sOrgText : QString());
    show();
    raise();
    // The window paints, but clicks and keys stay queued, so the user cannot act on a folder in
    // the middle of its compaction.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmXEToolsCompressForm::progress(qint64 done, qint64 total)
{
    // 500 of 2000 gives 250. A done beyond total stops at 1000, and a total of 0 shows a full bar
    // instead of dividing by zero. The product is formed in 64 bits.
    const int value = total > 0 ? int(qMin<qint64>(done, total) * kBarScale / total) : kBarScale;
    if (value == m_shown)
        return;
    m_shown = value;
    ProgressBar1->setValue(value);
    if (isVisible())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
