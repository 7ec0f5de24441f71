/*
 * Builds the common wizard window and moves between its pages. A wizard fills it through addPage;
 * the back and next buttons then go through showPage, which changes the page, sets the buttons and
 * calls the pageShown hook. The finishing button gets no handler here, so the wizard built on this
 * frame has to connect it.
 */
#include "store/WizardFrame.h"

#include "core/uToolsCompStyle.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

WizardFrame::WizardFrame(QWidget *owner, const QString &title, const QString &finishCaption) : QDialog(owner)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(m_pages, 1);
    auto *row = new QHBoxLayout;
    // No range: the bar runs to and fro by itself for as long as it is shown.
    busyIndicator = new QProgressBar(this);
    busyIndicator->setObjectName(QStringLiteral("busyIndicator"));
    busyIndicator->setRange(0, 0);
    busyIndicator->setTextVisible(false);
    busyIndicator->setMaximumWidth(120);
    busyIndicator->hide();
    row->addWidget(busyIndicator);
    row->addStretch();
    btnBack = new QPushButton(QStringLiteral("Zurück"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("Weiter"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnFinish = new QPushButton(finishCaption, this);
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnBack, btnNext, btnFinish, btnCancel})
        row->addWidget(b);
    layout->addLayout(row);
    // Neither lambda checks the range, because showPage ignores an index outside the pages.
    connect(btnBack, &QPushButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 420);
}

QVBoxLayout *WizardFrame::addPage(const QString &caption, const QString &subtitle)
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(caption);
    auto *layout = new QVBoxLayout(page);
    auto *title = new QLabel(caption, page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(new QLabel(subtitle, page));
    m_pages->addWidget(page);
    // Each new page moves the end of the wizard. With one page the finishing button is enabled;
    // adding a second enables "Weiter" instead, as the first page stays current.
    updateButtons();
    return layout;
}

void WizardFrame::showPage(int index)
{
    // An index out of range changes nothing and does not call pageShown.
    if (index < 0 || index >= m_pages->count())
        return;
    m_pages->setCurrentIndex(index);
    updateButtons();
    // The hook comes last, so an override sees the new page as current and can change the button
    // states without their being overwritten here.
    pageShown(index);
}

int WizardFrame::currentPage() const
{
    return m_pages->currentIndex();
}

int WizardFrame::pageCount() const
{
    return m_pages->count();
}

// With three pages, page 0 enables only "Weiter", page 1 "Zurück" and "Weiter", page 2 "Zurück"
// and the finishing button. "Abbrechen" is left as it is.
void WizardFrame::updateButtons()
{
    const int i = m_pages->currentIndex();
    const int last = m_pages->count() - 1;
    btnBack->setEnabled(i > 0);
    btnNext->setEnabled(i < last);
    btnFinish->setEnabled(i == last);
}

void WizardFrame::setBusy(bool busy)
{
    // Only the indicator changes; the buttons stay usable unless the wizard disables them.
    busyIndicator->setVisible(busy);
}
