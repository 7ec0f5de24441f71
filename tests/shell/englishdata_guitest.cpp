// What a person typed or the program stored stays as it is while the interface speaks English: the
// program started as main() starts it, switched to English from its menu, and the account editor, an
// appointment and a contact opened and saved with German words in their fields. The files on the disk are
// unchanged byte for byte, and the fields show the German words.
#include "support/NextDialog.h"
#include "support/TestTime.h"
#include "ShellRoadFixture.h"

#include "calendar/CalDM.h"
#include "calendar/editor/TfmXEDialogCalAdd.h"
#include "calendar/page/TfmMainCalendar.h"
#include "contacts/AddrDataBase.h"
#include "contacts/ContactFill.h"
#include "contacts/page/ContactEditor.h"
#include "contacts/page/TfmMainContacts8.h"
#include "core/AccountsFile.h"
#include "core/Translation.h"
#include "platform/WindowMessages.h"
#include "shell/base/TfmDataModule.h"
#include "shell/pages/CalendarPage.h"
#include "shell/pages/ContactsPage.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "transport/accounts/TfmXESettingsAccountEdit.h"

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The texts of every input field of a window: line edits, combo boxes' edit texts and text edits.
QStringList fieldTexts(QWidget *window)
{
    QStringList out;
    for (QLineEdit *e : window->findChildren<QLineEdit *>())
        if (!e->text().isEmpty())
            out << e->text();
    for (QTextEdit *e : window->findChildren<QTextEdit *>())
        if (!e->toPlainText().isEmpty())
            out << e->toPlainText();
    for (QPlainTextEdit *e : window->findChildren<QPlainTextEdit *>())
        if (!e->toPlainText().isEmpty())
            out << e->toPlainText();
    return out;
}

// Every text a window shows of its own: its title, labels, buttons and its fields (the program's lists,
// such as the calendar's categories, follow the language).
QStringList shownTexts(QWidget *window)
{
    QStringList out = fieldTexts(window);
    out << window->windowTitle();
    for (QLabel *l : window->findChildren<QLabel *>())
        out << l->text();
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        out << b->text();
    return out;
}

// German words whose English the catalogue holds ("Holiday", "Today", "Home", "Inbox", "Notes").
const QStringList kWords = {QStringLiteral("Urlaub"), QStringLiteral("Heute"), QStringLiteral("Privat"),
                            QStringLiteral("Posteingang"), QStringLiteral("Notizen")};

} // namespace

TEST(EnglishData, TheEditorsOfAccountsAppointmentsAndContactsKeepWhatWasTyped)
{
    CoreTestEnv core;
    EnsureDataModule();
    failOnReplacedHandlers();
    const QString base = QDir(core.rootPath()).filePath(QStringLiteral("base"));
    ASSERT_TRUE(writeSingleUserRoot(base, "[Hauptbenutzer]\r\nDoLastNode=0\r\nActivate Interval=0\r\n"
                                          "[Backup]\r\nBackup After Days=-1\r\n"));
    {
        QFile ini(GetMainIniName());
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("[Language]\r\nLanguage=0\r\n");
    }
    ResetMainIniCache();
    UserBaseFolder = base + QLatin1Char('/');
    SetCatalogueFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    SetSystemOnlineOverride(false); // the account editor's finish asks no server
    // Notices are taken with OK, questions answered "Nein".
    NkDlg::setTestHook([](const DialogQuestion &q) {
        return DialogAnswer{q.buttons & mbNo ? int(mrNo) : int(mrOk), false, {}};
    });
    ShuttingDown = false;
    auto w = std::make_unique<TfmBrisel>();
    const auto done = qScopeGuard([&w] {
        ApplyLanguage(0);
        SetCatalogueFolder({});
        NkDlg::setTestHook({});
        if (w) {
            w->SkipCloseConfirm = true;
            w->close();
        }
        w.reset();
        delete fmMainContacts8;
        delete fmMainCalendar;
        FreeCalDM();
        FreeAddressBook();
        SetSystemOnlineOverride(std::nullopt);
        leaveStartedProgram();
    });
    ASSERT_TRUE(startProgram(*w));
    InstallContactsPage(w.get());
    InstallCalendarPage(w.get());

    // In German: an account, an appointment and a contact whose fields hold German words.
    TKonto k;
    k.AccountName = QStringLiteral("Urlaub");
    k.SignOn = QStringLiteral("Heute");
    k.Username = QStringLiteral("Privat");
    k.Address = QStringLiteral("urlaub@example.org");
    k.Password = QStringLiteral("Geheim1");
    k.HostPop3 = QStringLiteral("pop.example.org");
    k.HostPop3Port = QStringLiteral("110");
    k.HostSMTP = QStringLiteral("smtp.example.org");
    k.HostSMTPPort = QStringLiteral("25");
    k.AddressReplyTo = QStringLiteral("posteingang@example.org");
    Konten.push_back(k);
    ASSERT_TRUE(SaveAccountsXML());
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 128); // the menus that list accounts

    w->findChild<QToolButton *>(QStringLiteral("NavPanel2"))->click();
    ASSERT_TRUE(waitScaled([&w] { return w->currentContentPage() == 2 && fmMainCalendar && CalDM; }, 5000));
    TPlannerItem item;
    item.Subject = QStringLiteral("Urlaub");
    item.Location = QStringLiteral("Heute");
    item.Notes = QStringLiteral("Privat");
    item.Start = QDateTime(QDate::currentDate().addDays(3), QTime(9, 0));
    item.End = item.Start.addSecs(3600);
    ASSERT_GE(CalDM->StoreAppointment(item), 0);
    CalDM->Modified = true;
    ASSERT_TRUE(CalDM->SaveAll());
    CalDM->OpenAll();
    fmMainCalendar->RefreshAll();

    w->findChild<QToolButton *>(QStringLiteral("NavPanel1"))->click();
    ASSERT_TRUE(waitScaled([&w] { return w->currentContentPage() == 1 && fmMainContacts8 && AddrDataBase; }, 5000));
    TAddrItem contact;
    contact.FN = contact.SAVEAS = QStringLiteral("Urlaub");
    contact.FIRSTNAME = QStringLiteral("Heute");
    contact.EMAIL1 = QStringLiteral("heute@example.org");
    contact.GROUP = QStringLiteral("Privat");
    contact.ORG = QStringLiteral("Posteingang");
    contact.NOTE = QStringLiteral("Notizen");
    const qint32 contactId = NextContactId(AddrDataBase);
    ASSERT_TRUE(WriteContactRecord(AddrDataBase, &contact, true, true));
    fmMainContacts8->XML_ReadAddresses({}, true);

    const QString accountsFile = GetAccountsFile();
    const QString calendarFile = StatesCal.CalendarFile;
    const QString contactsFile = GetContactsFile();

    // The contact: "Eigenschaften", then OK. What the editor showed: its fields and all its own texts.
    const auto editContact = [&](QStringList &shown, QStringList &all) {
        ASSERT_TRUE(waitScaled([&] { return fmMainContacts8->Model->rowOfId(contactId) >= 0; }, 5000))
            << "the contact in the page's list";
        const int row = fmMainContacts8->Model->rowOfId(contactId);
        fmMainContacts8->setCardPage(false);
        fmMainContacts8->lvAddresses->setCurrentIndex(fmMainContacts8->Model->index(row, 0));
        onNextDialog<TfmXEDialogAddrBookAdd>([&shown, &all](TfmXEDialogAddrBookAdd *d) {
            shown = fieldTexts(d);
            all = shownTexts(d);
            d->OkBtn->click();
        });
        fmMainContacts8->cProperty->trigger();
    };
    // The account: "Konten", its row, "Bearbeiten", "Fertigstellen".
    const auto editAccount = [&](QStringList &shown, QStringList &all) {
        w->findChild<QAction *>(QStringLiteral("aShowAccounts"))->trigger();
        TfmXESettingsAccount7 *accounts = fmXESettingsAccount7;
        ASSERT_TRUE(accounts && accounts->isVisible());
        const QList<QTreeWidgetItem *> rows = accounts->lvAccounts->findItems(QStringLiteral("Urlaub"), Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1) << "the account list names the account as stored";
        accounts->lvAccounts->setCurrentItem(rows.first());
        bool finished = false;
        onNextDialog<TfmXESettingsAccountEdit>([&](TfmXESettingsAccountEdit *d) {
            shown = fieldTexts(d);
            all = shownTexts(d);
            QTest::mouseClick(d->btnNext, Qt::LeftButton); // "Fertigstellen"
            finished = !d->isVisible();
        });
        accounts->findChild<QAction *>(QStringLiteral("aEdit"))->trigger();
        accounts->close();
        EXPECT_TRUE(finished);
    };
    // Byte for byte but the time of the change, which every save of a contact stamps.
    const auto unstamped = [](const QByteArray &bytes) {
        return QString::fromUtf8(bytes).remove(QRegularExpression(QStringLiteral(" CHANGED=\"[^\"]*\"")));
    };

    // Once in German: the files as the editors write them.
    QStringList shown, all;
    editContact(shown, all);
    ASSERT_TRUE(shown.contains(QStringLiteral("Urlaub")));
    editAccount(shown, all);
    ASSERT_TRUE(shown.contains(QStringLiteral("Urlaub")));
    const QByteArray accountsBefore = fileBytes(accountsFile), contactsBefore = fileBytes(contactsFile);
    for (const QByteArray &bytes : {accountsBefore, fileBytes(calendarFile), contactsBefore})
        ASSERT_TRUE(bytes.contains("Urlaub"));

    // "Sprache" → "English", as a person chooses it.
    w->findChild<QAction *>(QStringLiteral("aLanguageEnglish"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(LanguageIndex, 1);
    ASSERT_EQ(Translated("Urlaub"), QStringLiteral("Holiday")) << "the catalogue must know the words";

    // "Empfangen von" names the account as stored: receiving looks the account up by that caption.
    {
        QMenu *menu = w->findChild<QMenu *>(QStringLiteral("PMReceiveOne1"));
        ASSERT_TRUE(menu);
        menu->popup(w->mapToGlobal(QPoint(40, 40))); // as a person opens it
        ASSERT_TRUE(waitScaled([menu] { return menu->isVisible(); }, 5000));
        QStringList captions;
        for (QAction *a : menu->actions())
            captions << a->text();
        menu->close();
        EXPECT_EQ(captions, QStringList{QStringLiteral("Urlaub")});
    }

    editContact(shown, all);
    for (const QString &word : kWords)
        EXPECT_TRUE(shown.contains(word)) << "the contact editor shows " << shown.join(u'|').toStdString();
    EXPECT_FALSE(all.join(u'|').contains(QLatin1String("Holiday"))) << all.join(u'|').toStdString();
    EXPECT_EQ(unstamped(fileBytes(contactsFile)), unstamped(contactsBefore));

    // The appointment, opened from the calendar page, then OK.
    {
        w->findChild<QToolButton *>(QStringLiteral("NavPanel2"))->click();
        ASSERT_TRUE(waitScaled([&w] { return w->currentContentPage() == 2; }, 5000));
        onNextDialog<TfmXEDialogCalAdd>([&shown, &all](TfmXEDialogCalAdd *d) {
            shown = fieldTexts(d);
            all = shownTexts(d);
            d->aOk->click();
        });
        fmMainCalendar->EditAppointment(item.Key, item.Start, 1);
        for (const QString &word : {QStringLiteral("Urlaub"), QStringLiteral("Heute"), QStringLiteral("Privat")})
            EXPECT_TRUE(shown.contains(word)) << "the appointment editor shows " << shown.join(u'|').toStdString();
        EXPECT_FALSE(all.join(u'|').contains(QLatin1String("Holiday"))) << all.join(u'|').toStdString();
        const QByteArray after = fileBytes(calendarFile);
        EXPECT_TRUE(after.contains("Urlaub") && !after.contains("Holiday") && !after.contains("Today"))
            << after.toStdString();
    }

    editAccount(shown, all);
    for (const QString &word : {QStringLiteral("Urlaub"), QStringLiteral("Heute"), QStringLiteral("Privat")})
        EXPECT_TRUE(shown.contains(word)) << "the account editor shows " << shown.join(u'|').toStdString();
    EXPECT_FALSE(all.join(u'|').contains(QLatin1String("Holiday"))) << all.join(u'|').toStdString();
    EXPECT_EQ(QString::fromUtf8(fileBytes(accountsFile)), QString::fromUtf8(accountsBefore));
}
