// The interim view's reduction of a large HTML page to its text, against hand-written results.
#include "shell/preview/InterimContent.h"

#include <gtest/gtest.h>

// Compares the whole converted string, so lost or surplus line breaks and spaces fail as surely as
// wrong words.
TEST(InterimHtmlText, PagesBecomeTheirText)
{
    // `&#0;` yields nothing, leaving its two neighbouring spaces, while an unknown entity stays as
    // written; four newlines between blocks shrink to one blank line.
    const struct {
        const char *html;
        const char *text;
    } cases[] = {
        {"<html><head><title>T</title><style>p{color:red}</style></head><body><p>Eins</p><p>Zwei</p></body></html>",
         "Eins\nZwei"},
        {"a<br>b<BR/>c", "a\nb\nc"},
        {"<script>alert('x')</script>Text<!-- <p>verborgen</p> -->", "Text"},
        {"&lt;b&gt;nicht fett&lt;/b&gt; &amp; &quot;so&quot;", "<b>nicht fett</b> & \"so\""},
        {"Gr&uuml;&szlig;e&nbsp;&#8364; &#x41; &#0; &unbekannt;", "Grüße € A  &unbekannt;"},
        {"<div>a</div>\n\n\n\n<div>b</div>", "a\n\nb"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the streamed HTML names the
    // failing one.
    for (const auto &c : cases)
        EXPECT_EQ(InterimHtmlToText(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;
}
