#pragma once
// The English words the interface walks look for in captions and tooltips.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

// English words that must not stand in the German interface (whole words, case as written).
const QStringList kEnglishWords = {"Error",    "Warning", "File",     "Edit",       "View",    "Help",   "Open",
                                   "Save",     "Cancel",  "Close",    "Delete",     "Settings", "Options", "Mobile",
                                   "Check",    "Properties", "Print", "Size",      "Modified", "Look in", "Selected",
                                   "Authenticated", "Any", "Reply",  "Forward",    "Send",    "Receive", "Folder",
                                   "Contacts", "Calendar", "Notes",  "Search",     "Show",    "Remove",  "Start with"};

QString englishWordIn(const QString &text)
{
    for (const QString &word : kEnglishWords) {
        const QRegularExpression re(QStringLiteral("\\b") + QRegularExpression::escape(word) + QStringLiteral("\\b"));
        if (re.match(text).hasMatch())
            return word;
    }
    return {};
}

} // namespace
