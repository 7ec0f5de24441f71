// Language scripts applied to a small widget tree.
#include "pendrel/MultiLanguage.h"
#include "pendrel/WebCopy.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Pendrel;

namespace {

// Apart from form, the pointers are plain because Qt parents own the widgets: deleting form
// deletes its children, and inner goes with panel. Members initialise in declaration order, so
// form must stay first and panel must stay above inner.
struct Tree
{
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QLabel *label = new QLabel(QStringLiteral("alt"), form.get());
    QWidget *panel = new QWidget(form.get());
    QLabel *inner = new QLabel(panel);
    QAction *action = new QAction(QStringLiteral("Send"), form.get());
    QPlainTextEdit *memo = new QPlainTextEdit(form.get());
    QTreeWidget *lv = new QTreeWidget(form.get());
    QComboBox *box = new QComboBox(form.get());
    // The constructor below gives this one no object name, yet the script lines address it as WC,
    // so finding it does not depend on a name set here.
    WebCopy *wc = new WebCopy(form.get());

    Tree()
    {
        form->setObjectName(QStringLiteral("fmTest"));
        label->setObjectName(QStringLiteral("lblName"));
        panel->setObjectName(QStringLiteral("Panel1"));
        inner->setObjectName(QStringLiteral("lblInner"));
        action->setObjectName(QStringLiteral("aSend"));
        memo->setObjectName(QStringLiteral("Memo1"));
        lv->setObjectName(QStringLiteral("LV"));
        // Three columns make index 2 the last valid one, so the Columns[2] case must succeed and
        // the Columns[7] case must be refused.
        lv->setHeaderLabels({"a", "b", "c"});
        box->setObjectName(QStringLiteral("cbBox"));
        box->addItems({"x", "y", "z"});
    }
};

} // namespace

TEST(MultiLanguage, ScriptLinesReachTheirProperties)
{
    const struct
    {
        // The doubled backslash hands the script a literal backslash and n; the checks expect a
        // real line break, so the conversion is part of what is tested.
        const char *line;
        bool applied;
        // For a refused line this looks for the starting state, such as the label still reading
        // "alt". Among the colours, #FF8000 is the case that proves byte order: FF ends up as
        // blue, 80 as green and 00 as red. $0000FF00 sets just the middle byte, which is green in
        // either order.
        std::function<bool(Tree &)> check;
    } cases[] = {
        {"Caption='Titel\\nZweite'", true, [](Tree &t) { return t.form->windowTitle() == "Titel\nZweite"; }},
        {"lblName.Caption = 'Name:'", true, [](Tree &t) { return t.label->text() == "Name:"; }},
        {"LBLNAME.caption='klein'", true, [](Tree &t) { return t.label->text() == "klein"; }},
        {"Panel1.lblInner.Caption='innen'", true, [](Tree &t) { return t.inner->text() == "innen"; }},
        {"aSend.Caption='Senden'", true, [](Tree &t) { return t.action->text() == "Senden"; }},
        {"aSend.Hint='Jetzt senden'", true, [](Tree &t) { return t.action->toolTip() == "Jetzt senden"; }},
        {"Memo1.Lines='eins\\nzwei'", true, [](Tree &t) { return t.memo->toPlainText() == "eins\nzwei"; }},
        {"Panel1.Color=clRed", true,
         [](Tree &t) { return t.panel->palette().color(t.panel->backgroundRole()) == QColor(255, 0, 0); }},
        {"Panel1.Color=#FF8000", true, // a colour value keeps the old blue-green-red order
         [](Tree &t) { return t.panel->palette().color(t.panel->backgroundRole()) == QColor(0, 0x80, 0xFF); }},
        {"Panel1.Color=$0000FF00", true,
         [](Tree &t) { return t.panel->palette().color(t.panel->backgroundRole()) == QColor(0, 255, 0); }},
        {"LV.Columns[2].Caption='Dritte'", true, [](Tree &t) { return t.lv->headerItem()->text(2) == "Dritte"; }},
        {"cbBox.Items[1].Caption='Mitte'", true, [](Tree &t) { return t.box->itemText(1) == "Mitte"; }},
        {"WC.DlgFileLabel='Datei :'", true, [](Tree &t) { return t.wc->DlgFileLabel == "Datei :"; }},
        {"WC.ShowServer=False", true, [](Tree &t) { return !t.wc->ShowServer; }},
        // Lines that change nothing.
        {"Missing.Caption='x'", false, [](Tree &t) { return t.label->text() == "alt"; }},
        {"lblName.NoSuchProperty='x'", false, [](Tree &t) { return t.label->text() == "alt"; }},
        {"lblName Caption 'x'", false, [](Tree &t) { return t.label->text() == "alt"; }},
        {"LV.Columns[7].Caption='x'", false, [](Tree &t) { return t.lv->headerItem()->text(2) == "c"; }},
        {"Panel1.Color=nicht-farbig", false, [](Tree &t) { return !t.panel->autoFillBackground(); }},
        {"WC.ShowServer=vielleicht", false, [](Tree &t) { return t.wc->ShowServer; }},
        {"lblName.Caption.Text[x='y'", false, [](Tree &t) { return t.label->text() == "alt"; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // A new tree for each case keeps changes from leaking: a caption set by an earlier line
        // would break the later checks for "alt".
        Tree tree;
        // The return value and the effect are checked separately, so a line that reports success
        // without changing the widget fails, and so does one that reports failure after changing
        // it.
        EXPECT_EQ(applyScriptLine(tree.form.get(), QString::fromUtf8(c.line)), c.applied);
        EXPECT_TRUE(c.check(tree));
    }
}

TEST(MultiLanguage, SectionsAreChosenWithoutRegardToCase)
{
    Tree tree;
    auto *lng = new TMultilanguage(tree.form.get());
    int translated = 0;
    // Connected before setScript() because that call already applies lines and its signal belongs
    // in the count.
    QObject::connect(lng, &TMultilanguage::translated, [&] { ++translated; });
    // Mixed-case section names, indentation and spaces around the equals sign are deliberate
    // input. The two bad lines close the [GerMan] section, and the good lines above them must
    // still take effect.
    lng->setScript({"; a comment", "lblName.Caption='vorher'", "[English]", "  lblName.Caption = 'Name'  ",
                    "aSend.Caption='Send'", "[GerMan]", "lblName.Caption='Name (de)'", "aSend.Caption='Senden'",
                    "this line is broken", "Nowhere.Caption='x'"});
    EXPECT_EQ(tree.label->text(), QStringLiteral("vorher")); // no language yet: the lines before any section
    lng->setLanguage(QStringLiteral("GERMAN"));
    EXPECT_EQ(tree.label->text(), QStringLiteral("Name (de)"));
    EXPECT_EQ(tree.action->text(), QStringLiteral("Senden"));
    lng->setLanguage(QStringLiteral("english"));
    EXPECT_EQ(tree.label->text(), QStringLiteral("Name"));
    // No section matches, so the label keeps the English text. It does not go back to "vorher",
    // which shows that the lines before the first section are not a fallback for an unknown
    // language.
    lng->setLanguage(QStringLiteral("klingonisch"));
    EXPECT_EQ(tree.label->text(), QStringLiteral("Name"));
    // Four matches one signal from setScript() and one from each of the three setLanguage() calls,
    // including the one with the unknown language.
    EXPECT_EQ(translated, 4);
}

TEST(MultiLanguage, TheSyncComponentCarriesTheLanguageToEveryScript)
{
    Tree a, b;
    a.form->show(); // top-level widgets are where the sync is looked for
    b.form->show();
    // Created under the first form only; the second form has no sync of its own, so its script can
    // follow only if the language crosses from one window to the other.
    auto *sync = new TMultilanguageSync(a.form.get());
    auto *lngA = new TMultilanguage(a.form.get());
    auto *lngB = new TMultilanguage(b.form.get());
    lngA->setScript({"[german]", "lblName.Caption='A'"});
    lngB->setScript({"[german]", "lblName.Caption='B'"});
    // The only language change in the test. The sync and lngB must both report it with the capital
    // G passed here, although the sections are spelled in lower case.
    lngA->setLanguage(QStringLiteral("German"));
    EXPECT_EQ(sync->language(), QStringLiteral("German"));
    EXPECT_EQ(lngB->language(), QStringLiteral("German"));
    // Different texts under the same label name show that each component applies its own script to
    // its own form.
    EXPECT_EQ(a.label->text(), QStringLiteral("A"));
    EXPECT_EQ(b.label->text(), QStringLiteral("B"));
}
