#pragma once
// The frame the store's wizards share: pages with a caption panel, and the buttons "Zurück", "Weiter",
// the finishing button and "Abbrechen", enabled by the page shown.
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class WizardFrame : public QDialog
{
    Q_OBJECT
public:
    WizardFrame(QWidget *owner, const QString &title, const QString &finishCaption);

    // A new page with its caption panel; widgets go into the returned layout.
    QVBoxLayout *addPage(const QString &caption, const QString &subtitle);
    void showPage(int index);
    int currentPage() const;
    int pageCount() const;
    // The activity indicator beside the buttons: it moves while the wizard's work runs.
    void setBusy(bool busy);

    QPushButton *btnBack;
    QPushButton *btnNext;
    QPushButton *btnFinish;
    QPushButton *btnCancel;
    QProgressBar *busyIndicator;

protected:
    virtual void pageShown(int) {}
    void updateButtons();

    QStackedWidget *m_pages;
};
