#pragma once
// "Backup ausführen": the progress of a ZIP backup, its messages, and "Abbrechen" while it runs;
// afterwards "Schließen" writes the messages to the protocol log and closes (the window frees itself).
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class Tfm8DialogZip : public QDialog
{
    Q_OBJECT
public:
    explicit Tfm8DialogZip(QWidget *owner = nullptr);

    void setTotals(int files, qint64 bytes);
    // Whole-operation progress (0..1); processes pending events; false once "Abbrechen" was pressed.
    bool progress(double fraction);
    // The file being packed and how much of it is read (the upper bar).
    void fileProgress(const QString &file, qint64 done, qint64 size);
    void addMessage(const QString &text);
    // The operation ended: "Abbrechen" goes, "Schließen" comes. A whole run leaves both bars full.
    void finish(bool whole = false);
    bool cancelled() const { return m_cancelled; }

    QLabel *FileBeingZipped;
    QProgressBar *ProgressBar1;
    QProgressBar *ProgressBar2;
    QLabel *StatusPanel1;
    QLabel *StatusPanel2;
    QPlainTextEdit *RichEdit1;
    QPushButton *btnClose;
    QPushButton *btnCancel;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool m_cancelled = false;
};
