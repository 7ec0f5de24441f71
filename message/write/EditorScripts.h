#pragma once
// Scripts the editor runs in its document (beside the page, never as page scripts). One cleaning
// routine serves every way markup comes in (a loaded draft or quote, pasted or inserted HTML) and the
// snapshot that is stored or sent, so nothing active survives in a message.
#include <QString>

// Defines tlvClean(root, ownPrefix): removes scripts, frames, objects, forms, <base>, meta refresh,
// every on* attribute, script and data links, and pictures that are neither embedded (cid:, data:image)
// nor files under ownPrefix (the editor's own folder as a file URL).
QString EditorCleanScript();
// A long quote parked in <template id=templateId> at its place: moves it into the page for budgetMs
// (0: only takes note of it; below 0: all of it), cleaning it on its way; answers true once all of it is
// in. The finish prefix moves the rest at once, before whatever script follows it.
QString EditorQuoteScript(const QString &templateId, const QString &ownPrefix, int budgetMs);
QString EditorQuoteFinishPrefix(const QString &templateId, const QString &ownPrefix);
// Cleans the loaded document in place; sets the paragraph separator so that Enter makes a paragraph.
QString EditorPrepareScript(const QString &ownPrefix);
// Inserts markup at the caret, or at the end of the body when there is no caret in it.
QString EditorInsertScript(const QString &html, const QString &ownPrefix, bool ownLine = false);
// One round trip: {ready, html, text, background} of a cleaned copy of the document.
QString EditorSnapshotScript(const QString &ownPrefix);
// The automatic signature in its holder element, below an empty line, so that it is found again when the
// sender changes; the snapshot drops the holder's mark.
QString EditorSignatureHolder(const QString &html);
// With an empty text: the inner HTML of the one holder in the document (empty when there is none or more).
// Otherwise: takes the one holder out when its inner HTML is still that text, the caret where it stood; true then.
QString EditorSignatureHolderScript(const QString &innerHtml);
