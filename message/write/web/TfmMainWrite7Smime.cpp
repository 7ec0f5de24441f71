// The editor's S/MIME page: signing and encrypting this message, the account's permanent options, the
// sender's certificate page and information, and the import of recipients' certificates. The
// certificate work is the sending library's; the editor only keeps the three check marks in step with
// the sender account.
#include "message/write/web/TfmMainWrite7.h"
#include "message/write/web/RibbonRows.h"

#include "core/AccountsFile.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "transport/SharpLibrary.h"
#include "transport/TfmCertDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Finds the account behind the chosen sender and keeps three S/MIME marks (sign, sign permanently,
// encrypt) in step with it. Clicks write the permanent options into the shared Konten entry, have
// the sender's certificate confirmed where needed, and then pass through UpdateSMIMEState, which
// settles the marks and refreshes the button beside the sender. OwnCertImported in that entry is
// the gate: while it is false, no mark stays set. The actions must exist before the page is built,
// because the page fetches them by name.
int TfmMainWrite7::SenderIndex() const
{
    if (!EdtFrom || EdtFrom->currentIndex() < 0)
        return -1;
    // The item's data, not its position in the box, is the index into Konten. With three accounts,
    // data 3 fails the range test and gives -1, which callers treat as no sender.
    const int index = EdtFrom->currentData().toInt();
    return index >= 0 && size_t(index) < Konten.size() ? index : -1;
}

void TfmMainWrite7::buildSmimeActions()
{
    QAction *sign = makeAction("cCertSign", QStringLiteral("Signieren (S/MIME)"));
    QAction *permanent = makeAction("cCertSignPermanent", QStringLiteral("Permanent Signieren (S/MIME)"));
    QAction *encrypt = makeAction("cCertEncrypt", QStringLiteral("Verschlüsseln (S/MIME)"));
    for (QAction *a : {sign, permanent, encrypt})
        a->setCheckable(true);
    // Connected to triggered, which setChecked does not emit, so the marks set by UpdateSMIMEState
    // cannot start these handlers again.
    connect(sign, &QAction::triggered, this, [this](bool on) {
        const int i = SenderIndex();
        if (on && i >= 0 && !Konten[size_t(i)].OwnCertImported)
            CheckOwnCertificate();
        // Also covers the case without a sender, where it clears the mark just set. If
        // PermanentSign is on and the certificate confirmed, a mark the user has just removed is
        // set again here.
        UpdateSMIMEState(false);
    });
    connect(permanent, &QAction::triggered, this, [this, permanent](bool on) {
        const int i = SenderIndex();
        if (i < 0) {
            permanent->setChecked(false);
            return;
        }
        // Must be stored before UpdateSMIMEState runs, since that copies the mark back from the
        // account. Switching it off leaves the sign mark of this message as it is.
        Konten[size_t(i)].PermanentSign = on;
        if (!Konten[size_t(i)].OwnCertImported)
            CheckOwnCertificate();
        UpdateSMIMEState(false);
        SaveAccountXML(Konten[size_t(i)]);
    });
    connect(encrypt, &QAction::triggered, this, [this, encrypt](bool on) {
        const int i = SenderIndex();
        if (i < 0) {
            encrypt->setChecked(false);
            return;
        }
        // Unlike signing, encrypting has no separate mark for one message: each click changes the
        // account's option. Stored after the update, a removed mark would come straight back from
        // the old value.
        Konten[size_t(i)].PermanentEncrypt = on;
        // Without a confirmed own certificate the mark would be taken back unseen: ask for it first.
        if (on && !Konten[size_t(i)].OwnCertImported)
            CheckOwnCertificate();
        UpdateSMIMEState(false);
        SaveAccountXML(Konten[size_t(i)]);
    });
    makeAction("cCertProperty", QStringLiteral("Einstellungen"), [this] {
        const int i = SenderIndex();
        if (i < 0)
            return;
        TfmCertProperty dialog(i, this);
        dialog.exec();
        UpdateSMIMEState(false);
    });
    makeAction("cCertificateInfo", QStringLiteral("Info Zertifikat"), [this] {
        const int i = SenderIndex();
        if (i < 0)
            return;
        const QString address = Konten[size_t(i)].Address;
        // The certificate is displayed only if the first call finds one; the warning appears when
        // either call returns false.
        if (!(SMIMEIsCertificate(address) && SMIMEDisplayCertificate(address)))
            NkDlg::Msg(QStringLiteral("Kann Zertifikat für %1 nicht finden oder Zertifikat ist nicht mehr gültig").arg(address),
                       MsgDlgType::Warning, mbOK);
    });
    // Shared by two actions that differ only in caption: the one with a line break goes on the
    // page, the single-line one into the menu.
    auto importPublic = [this] {
        TfmCertImportPublic dialog(this);
        dialog.exec();
    };
    makeAction("cCertImportPublic", QStringLiteral("Import Zertfikate \n(öffentlicher Schlüssel)"), importPublic);
    makeAction("cCertImportPublic1", QStringLiteral("Import Zertfikate (öffentlicher Schlüssel)"), importPublic);
    QAction *icon = makeAction("cCertIcon", QStringLiteral("S/MIME"));
    icon->setVisible(false);

    // The menu of the button beside the sender.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PMSMime"));
    for (QAction *a : {sign, permanent, encrypt})
        menu->addAction(a);
    menu->addSeparator();
    for (const char *n : {"cCertificateInfo", "cCertProperty", "cCertImportPublic1"})
        menu->addAction(act(n));
}

void TfmMainWrite7::buildSmimePage()
{
    auto *w = new QWidget(MenuPager);
    w->setObjectName(QStringLiteral("TabSMime"));
    // One row of groups; in a narrow window the account with its address and the long captions of
    // "S/Mime diese Mail" go on in a second line (RibbonRows).
    auto *row = new RibbonRows(w);
    auto bar = [&](const QString &caption, const char *name, const QList<const char *> &actions) {
        auto *tb = new QToolBar(caption, w);
        tb->setObjectName(QLatin1String(name));
        tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tb->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        for (const char *n : actions)
            tb->addAction(act(n));
        row->addToRow(0, tb);
        return tb;
    };
    // Created empty so that the label can be added ahead of the two actions.
    QToolBar *account = bar(QStringLiteral("Konto: "), "BarSMimeAccount", {});
    LblSMimeAccount = new QLabel(QStringLiteral("Konto: "), account);
    LblSMimeAccount->setObjectName(QStringLiteral("LblSMimeAccount"));
    account->addWidget(LblSMimeAccount);
    account->addAction(act("cCertificateInfo"));
    account->addAction(act("cCertProperty"));
    bar(QStringLiteral("Zertfikate Empfänger"), "BarSMimeRecipients", {"cCertImportPublic"});
    bar(QStringLiteral("S/Mime diese Mail"), "BarSMimeMail", {"cCertSign", "cCertSignPermanent", "cCertEncrypt"});
    MenuPager->addTab(w, QStringLiteral("S/MIME"));
}

// Verifies the sender's certificate and, if that fails, opens the certificate page once. The
// result is read from Konten after the dialog has closed, not taken from the first verification,
// so callers see the account's current state.
bool TfmMainWrite7::CheckOwnCertificate()
{
    const int i = SenderIndex();
    if (i < 0)
        return false;
    TKonto &account = Konten[size_t(i)];
    account.OwnCertImported = SMIMECertVerify(account.Address, true);
    if (!account.OwnCertImported) {
        TfmCertProperty dialog(i, this);
        dialog.exec();
    }
    UpdateSMIMEState(false);
    return Konten[size_t(i)].OwnCertImported;
}

// Pass true when the sender has changed: the marks are then reloaded from the account, dropping
// choices made for this message alone. Pass false after a click or dialog to keep those choices as
// far as the certificate allows.
void TfmMainWrite7::UpdateSMIMEState(bool accountChanged)
{
    QAction *sign = act("cCertSign"), *permanent = act("cCertSignPermanent"), *encrypt = act("cCertEncrypt");
    if (!sign || !permanent || !encrypt)
        return;
    const int i = SenderIndex();
    if (i < 0) {
        for (QAction *a : {sign, permanent, encrypt}) {
            a->setChecked(false);
            a->setEnabled(false);
        }
        updateSmimeIcon();
        return;
    }
    for (QAction *a : {sign, permanent, encrypt})
        a->setEnabled(true);
    TKonto &account = Konten[size_t(i)];
    if (accountChanged) {
        const QString caption = QStringLiteral("Absender: %1").arg(account.AccountName);
        if (LblSMimeAccount) {
            LblSMimeAccount->setText(caption);
            if (auto *bar = qobject_cast<QToolBar *>(LblSMimeAccount->parentWidget()))
                bar->setWindowTitle(caption);
        }
        sign->setChecked(account.PermanentSign);
        permanent->setChecked(account.PermanentSign);
        encrypt->setChecked(account.PermanentEncrypt);
        // The confirmation holds for one sender; the permanent options are checked again quietly, so
        // that they take effect in a new editor without asking (a missing certificate shows no page here).
        account.OwnCertImported = (account.PermanentSign || account.PermanentEncrypt) && SMIMECertVerify(account.Address, true);
    }
    if (account.OwnCertImported) {
        // Sign and encrypt are only ever switched on here. With PermanentSign false, a sign mark
        // set for this message survives; with it true, an empty mark is set.
        if (!sign->isChecked())
            sign->setChecked(account.PermanentSign);
        if (!encrypt->isChecked())
            encrypt->setChecked(account.PermanentEncrypt);
        permanent->setChecked(account.PermanentSign);
    } else {
        for (QAction *a : {sign, permanent, encrypt})
            a->setChecked(false);
    }
    updateSmimeIcon();
}

// Signing takes precedence: with both marks set, text and symbol show signing. With neither, the
// encryption text is still assigned, but action and button are hidden.
void TfmMainWrite7::updateSmimeIcon()
{
    QAction *sign = act("cCertSign"), *encrypt = act("cCertEncrypt"), *icon = act("cCertIcon");
    if (!sign || !encrypt || !icon || !BtnSMime)
        return;
    const bool on = sign->isChecked() || encrypt->isChecked();
    icon->setVisible(on);
    icon->setText(sign->isChecked() ? QStringLiteral("Signiert (S/MIME)") : QStringLiteral("Verschlüsselt (S/MIME)"));
    BtnSMime->setIcon(style()->standardIcon(sign->isChecked() ? QStyle::SP_DialogApplyButton : QStyle::SP_VistaShield));
    BtnSMime->setToolTip(icon->text());
    BtnSMime->setVisible(on);
}
