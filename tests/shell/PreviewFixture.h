/*
 * Runs the preview pane in a real main window over a small folder tree built by hand, with
 * messages stored in the inbox and listed from there. A test usually calls add() and fill(), hands
 * itemAt() to show(), and then reads or clicks the page through its script interface. Pages load
 * asynchronously, so the helpers wait for the event loop and for both web views before they
 * return. The tree, the node pointers and the message list are also reached through globals, which
 * SetUp points at this fixture's objects and TearDown resets.
 */
#pragma once
// A main window with its preview pane over an inbox written through the store, and the window's own
// message list filled from that folder: the tests hand the pane a list item as the list would.
#include "support/WebScript.h"
#include "ShellTestEnv.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "message/render/DisplayGuards.h"
#include "platform/web/WebView.h"
#include "shell/list/MailListPane.h"
#include "shell/app/MessageHub.h"
#include "shell/preview/web/PreviewPane.h"
#include "shell/frame/web/PreviewInstall.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"

#include "support/TestTime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

// The limit is scaled before use. `done` is asked once more after the loop, so a condition met
// during the last wait still counts; it must therefore bear being called repeatedly.
template <typename Done>
bool pumpUntil(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    ms = scaledMs(ms);
    while (!done() && timer.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

class PreviewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(GetMailRootFolder());
        env.openOptions();
        // These options are process-wide, so they are set for each test rather than taken from
        // what an earlier one left.
        States.HTMLImage = true;
        States.WebBugInfo = true;
        ResetWebBugWhiteList();
        TTreeNode *top = addNode(nullptr, QStringLiteral("lokale Ordner"));
        NodeLocalFolders = top;
        NodeInbox = addNode(top, QStringLiteral("Posteingang"));
        // The global only borrows the fixture's tree. It is set, with its nodes in place, before
        // the window opens.
        FolderTree = &tree;
        window = env.openWindow();
        ASSERT_TRUE(window);
        // The window's list pane owns the program's one message list.
        ASSERT_EQ(MailList, &window->listPane()->list());
        pane = InstallPreviewPane(window.get());
        // Takes over this command so that its text lands in mailtos, where a test can read it.
        window->hub()->replace(Platform::WM_MAINCOMMAND, 119, [this](const Platform::Message &m) {
            mailtos << m.text();
            return 0;
        });
    }
    // The list is emptied while its window lives, and the global list pointer is cleared once the
    // window that owned the list is gone. The folder index is freed while NodeInbox still leads to
    // its data, so the nodes go last. The window is tested because SetUp may have stopped before
    // it had one.
    void TearDown() override
    {
        Platform::setExternalUrlOpener({});
        NkDlg::setTestHook({});
        if (window)
            list().model().clear();
        window.reset();
        MailList = nullptr;
        FreeFolderIndex(OrdnerDataOf(NodeInbox));
        NodeLocalFolders = NodeInbox = nullptr;
        FolderTree = nullptr;
        tree.clear();
    }

    // Without a parent the node becomes a top-level one. The caption also serves as the folder's
    // file name, so two nodes of the same name would share their files.
    TTreeNode *addNode(TTreeNode *parent, const QString &name)
    {
        TTreeNode *node = parent ? parent->addChild(name) : tree.addTop(name);
        TOrdnerData *data = NewOrdnerData();
        data->sFileName = name;
        data->sOrgText = name;
        node->setData(data);
        return node;
    }
    TOrdnerData *inbox() const { return OrdnerDataOf(NodeInbox); }
    qint32 add(const QByteArray &mail, int status = 0) { return AddMailToOrdner(inbox(), mail, QStringLiteral("K"), -1, nullptr, status); }
    int fill() { return LoadOrdnerMailList(NodeInbox, true, -1); }
    TMailList &list() { return window->listPane()->list(); }
    // Turns a position returned by add() into the list item show() expects; the list must have
    // been filled with that message.
    THeadersData *itemAt(qint32 position) { return list().item(list().model().rowOfPosition(position)); }

    // Both views are asked, not just the visible one, since either may still be loading.
    bool idle()
    {
        return pumpUntil([this] { return pane->isIdle() && !pane->EWBMSHTML->isLoading() && !pane->EWBText->isLoading(); }, 15000);
    }
    bool show(THeadersData *item)
    {
        // The result is kept rather than returned at once, so that the waits happen even when the
        // pane reports failure and nothing is left running into the next step.
        const bool ok = pane->ShowSelectedMail(NodeInbox, item);
        return waitEventLoopIdle(5000, QStringLiteral("the after-display message to be handled")) && idle() && ok;
    }
    QString text(Platform::WebView *view)
    {
        return scriptResult(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }
    // Clicks the middle of the element with that id with the mouse, as a user does.
    void click(Platform::WebView *view, const QString &id)
    {
        // Scrolling comes first because the rectangle is measured relative to the visible part of
        // the page. An id that is not on the page yields no pair of numbers and fails the size
        // check.
        const QVariantList r = scriptResult(view, 
            QStringLiteral("(function (e) { e.scrollIntoView(); var r = e.getBoundingClientRect();"
                           " return [r.left + r.width / 2, r.top + r.height / 2]; })(document.getElementById(%1))")
                .arg(Platform::WebView::jsString(id))).toList();
        ASSERT_EQ(r.size(), 2) << id.toStdString();
        // Mouse events go to the view's focus proxy if it has one, as that is the widget taking
        // its input. Page units are multiplied by the zoom: a middle at 125 with zoom 1.5 is
        // clicked at 188, rounded from 187.5.
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        const QPoint at(qRound(r.at(0).toDouble() * view->zoomFactor()), qRound(r.at(1).toDouble() * view->zoomFactor()));
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        // What the click does is waited for by the caller, by its own sign.
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the click to be handed to the page")));
    }

    ShellTestEnv env;
    TFolderTree tree;
    std::unique_ptr<TfmBrisel> window;
    TPreviewPane *pane = nullptr;
    QStringList mailtos;
};

// The subject also forms the Message-ID, so messages that must be told apart need different
// subjects, written without spaces or angle brackets. The body is sent as it is and has to be
// UTF-8.
inline QByteArray textMail(const QByteArray &subject, const QByteArray &body, const QByteArray &from = "Anna Berg <anna@example.org>")
{
    return "From: " + from + "\r\nTo: Bob <bob@example.org>, carl@example.net\r\nCc: dora@example.org\r\nSubject: " + subject
        + "\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\nMIME-Version: 1.0\r\n"
          "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + body + "\r\n";
}

// Takes only the inner part of the body, as the html and body tags are added here. Unlike
// textMail() it has one recipient and no Cc.
inline QByteArray htmlMail(const QByteArray &subject, const QByteArray &html, const QByteArray &from = "Anna Berg <anna@example.org>")
{
    return "From: " + from + "\r\nTo: bob@example.org\r\nSubject: " + subject
        + "\r\nDate: Mon, 14 Dec 2026 10:00:00 +0100\r\nMessage-ID: <" + subject + "@example.org>\r\nMIME-Version: 1.0\r\n"
          "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n<html><body>" + html + "</body></html>\r\n";
}
