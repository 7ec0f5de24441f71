/*
 * Clicks through the folder password prompt without a real desktop: an empty password brings one
 * message box and leaves the dialog open, a filled one closes it as accepted.
 */
#include "store/TfmXEPwOrdner.h"

#include "core/ServiceHook.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(FolderPasswordPrompt, EmptyPasswordKeepsThePromptOpen)
{
    ScopedHeadlessServices services;
    TfmXEPwOrdner dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Passwort eingeben"));
    EXPECT_EQ(dialog.editPassword->maxLength(), 30);
    EXPECT_EQ(dialog.editPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog.cbclearPassphrase->isChecked());

    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("aOk"));
    ASSERT_TRUE(ok);
    ok->click();
    EXPECT_TRUE(dialog.isVisible());
    // The services record the message box instead of showing it, so its text can be read back
    // after the click.
    const auto boxes = services->callsOf("msg");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Passwort fehlt"));

    dialog.cbKlarText->setChecked(true);
    EXPECT_EQ(dialog.editPassword->echoMode(), QLineEdit::Normal);
    dialog.editPassword->setText(QStringLiteral("geheim"));
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}
