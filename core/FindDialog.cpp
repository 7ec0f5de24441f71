/*
 * Builds the search dialog in code and reports what the user entered; it does no searching itself.
 * Pressing the find button emits findNext, and the receiver then reads the text, case, whole word
 * and direction through the getters, which query the widgets directly, so no second copy of the
 * state can go stale. The constructor creates and names the widgets first and has
 * LocalizeFindDialog fill in the captions last.
 */
#include "core/FindDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    auto *row = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *findRow = new QHBoxLayout;
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("LabelFind"));
    EditFind = new QLineEdit(this);
    EditFind->setObjectName(QStringLiteral("EditFind"));
    // The buddy makes the label's mnemonic (Alt+S from "&Suchen nach:") move the focus to the
    // input field.
    label->setBuddy(EditFind);
    findRow->addWidget(label);
    findRow->addWidget(EditFind, 1);
    left->addLayout(findRow);
    auto *options = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    CheckWholeWord = new QCheckBox(this);
    CheckWholeWord->setObjectName(QStringLiteral("CheckWholeWord"));
    CheckMatchCase = new QCheckBox(this);
    CheckMatchCase->setObjectName(QStringLiteral("CheckMatchCase"));
    checks->addWidget(CheckWholeWord);
    checks->addWidget(CheckMatchCase);
    checks->addStretch();
    options->addLayout(checks);
    auto *direction = new QGroupBox(this);
    direction->setObjectName(QStringLiteral("GroupDirection"));
    auto *radios = new QHBoxLayout(direction);
    RadioUp = new QRadioButton(direction);
    RadioUp->setObjectName(QStringLiteral("RadioUp"));
    RadioDown = new QRadioButton(direction);
    RadioDown->setObjectName(QStringLiteral("RadioDown"));
    // Both radio buttons share the group box as parent, so they exclude each other; searchUp() is
    // false until the user picks the other one.
    RadioDown->setChecked(true);
    radios->addWidget(RadioUp);
    radios->addWidget(RadioDown);
    options->addWidget(direction);
    left->addLayout(options);
    row->addLayout(left, 1);
    auto *buttons = new QVBoxLayout;
    BtnFindNext = new QPushButton(this);
    BtnFindNext->setObjectName(QStringLiteral("BtnFindNext"));
    BtnFindNext->setDefault(true);
    BtnCancel = new QPushButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnFindNext);
    buttons->addWidget(BtnCancel);
    buttons->addStretch();
    row->addLayout(buttons);
    // textChanged fires only on a change, so the state for the initially empty field has to be set
    // here.
    BtnFindNext->setEnabled(false);
    connect(EditFind, &QLineEdit::textChanged, this, [this](const QString &t) { BtnFindNext->setEnabled(!t.isEmpty()); });
    connect(BtnFindNext, &QPushButton::clicked, this, [this] {
        if (!findText().isEmpty())
            emit findNext();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::close);
    // Must stay after the widgets are created, because it dereferences the member pointers.
    LocalizeFindDialog(this);
}

QString TFindDialog::findText() const
{
    // The text is returned untrimmed, so a single space counts as something to find.
    return EditFind->text();
}

bool TFindDialog::matchCase() const
{
    return CheckMatchCase->isChecked();
}

bool TFindDialog::wholeWord() const
{
    return CheckWholeWord->isChecked();
}

bool TFindDialog::searchUp() const
{
    return RadioUp->isChecked();
}

void TFindDialog::setFindText(const QString &text)
{
    // A changed text emits textChanged, which also updates the find button; an empty one disables
    // it.
    EditFind->setText(text);
    // With everything selected, the next typed character replaces the old text.
    EditFind->selectAll();
}

void LocalizeFindDialog(TFindDialog *dialog)
{
    dialog->setWindowTitle(QStringLiteral("Suchen"));
    // The label and the group box have no member pointer and are found by object name; a name that
    // differs from the constructor's silently leaves the caption empty.
    if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("LabelFind")))
        label->setText(QStringLiteral("&Suchen nach:"));
    dialog->CheckWholeWord->setText(QStringLiteral("Nu&r ganzes Wort suchen"));
    dialog->CheckMatchCase->setText(QStringLiteral("Gross-/Kleins&chreibung"));
    if (auto *group = dialog->findChild<QGroupBox *>(QStringLiteral("GroupDirection")))
        group->setTitle(QStringLiteral("Suchrichtung"));
    dialog->RadioUp->setText(QStringLiteral("Nach &oben"));
    dialog->RadioDown->setText(QStringLiteral("Nach &unten"));
    dialog->BtnFindNext->setText(QStringLiteral("&Weitersuchen"));
    dialog->BtnCancel->setText(QStringLiteral("Abbrechen"));
}
