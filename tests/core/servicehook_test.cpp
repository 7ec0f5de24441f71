#include "core/ServiceHook.h"

#include <gtest/gtest.h>

TEST(ServiceHook, HeadlessStandInAnswersFromItsScript)
{
    // Without a hook the silent stand-in answers: first button, prompts cancelled.
    EXPECT_EQ(Services().messageBox(QStringLiteral("x"), MsgKind::Confirmation, mbYes | mbNo), mrYes);
    EXPECT_EQ(Services().askAccountPassword(QStringLiteral("Konto")), std::nullopt);

    {
        ScopedHeadlessServices services;
        // Only one message answer is queued, so the second and third box fall back to their first
        // button, here OK.
        services->addMessageAnswer(mrNo);
        services->addPasswordAnswer(QStringLiteral("geheim"));
        services->addPasswordAnswer(std::nullopt);
        services->addUserChoice(true);

        EXPECT_EQ(Services().messageBox(QStringLiteral("Frage?"), MsgKind::Confirmation, mbYes | mbNo), mrNo);
        EXPECT_EQ(Services().messageBox(QStringLiteral("Fehler"), MsgKind::Error, mbOK), mrOk);
        EXPECT_EQ(Services().messageBox(QStringLiteral("?"), MsgKind::Warning, mbOK | mbCancel | mbAbort), mrOk);
        EXPECT_EQ(Services().askAccountPassword(QStringLiteral("Passwort für a@b")), QStringLiteral("geheim"));
        EXPECT_EQ(Services().askPassword(), QString());
        EXPECT_TRUE(Services().chooseUser());
        EXPECT_FALSE(Services().chooseUser());

        const auto boxes = services->callsOf(QStringLiteral("msg"));
        ASSERT_EQ(boxes.size(), 3);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Frage?"));
        EXPECT_EQ(boxes[0].code, int(MsgKind::Confirmation));
        EXPECT_EQ(boxes[0].buttons, unsigned(mbYes | mbNo));
        EXPECT_EQ(services->callsOf(QStringLiteral("askAccountPassword")).first().text,
                  QStringLiteral("Passwort für a@b"));
    }
    // The previous hook is back.
    EXPECT_EQ(Services().askPassword(), QString());
    // The abort button gives mrClose, and an empty button set gives mrNone.
    EXPECT_EQ(FirstButtonResult(mbAbort), mrClose);
    EXPECT_EQ(FirstButtonResult(0), mrNone);
}
