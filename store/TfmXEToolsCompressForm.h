#pragma once
// "Ordner komprimieren....": the progress window of a compaction run by the user. It carries the
// compaction operations so that their progress shows in its bar.
#include <QDialog>

class QLabel;
class QProgressBar;
class TTreeNode;

class TfmXEToolsCompressForm : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEToolsCompressForm(QWidget *owner = nullptr);

    static QString GetNodeFileName(const TTreeNode *node);
    static int CountUnDeleteMails(TTreeNode *node);
    // One folder; report: progress in the bar and messages to the user.
    bool CompressFile(TTreeNode *node, bool report);
    // Every local folder file larger than thresholdMb megabytes; show: the window names each folder.
    void CompressAllFiles(qint64 thresholdMb, bool show);

    // Shows the window with the folder's caption and lets it paint.
    void showFolder(const TTreeNode *node);

    QLabel *LOrdner;
    QProgressBar *ProgressBar1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void progress(qint64 done, qint64 total);
    int m_shown = -1; // the bar's last value, so that large folders do not repaint per record
};
