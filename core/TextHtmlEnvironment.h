#pragma once
// What the text, HTML and history routines read from the rest of the program: the option record's
// font and spacing keys, the cached text font, the product's web address and the history scrambler.
// Each is a replaceable function, so the routines stay testable on their own; the defaults read the
// option record States, the styling's text font and the ini-password scrambler.
#include <QString>

#include <functional>

struct TextHtmlEnvironment {
    // Option record, section "Font": "FontNameNew", "FontSizeNew", "FontColorNew" (-1: none).
    std::function<QString()> fontNameNew;
    std::function<int()> fontSizeNew;
    std::function<int()> fontColorNew;
    // Option record, current user's section: "EMMarginTop" (read and, when out of range, reset).
    std::function<int()> emMarginTop;
    std::function<void(int)> setEMMarginTop;
    // The cached text font of the form styling: its family and its pixel height.
    std::function<QString()> textFontName;
    std::function<int()> textFontPixelHeight;
    // The product's web address (written into the generator element of fixed pages).
    std::function<QString()> productWebAddress;
    // The program's shared reversible text scrambler (history files).
    std::function<QString(const QString &)> scrambleText;
    std::function<QString(const QString &)> unscrambleText;
};

// The environment in use; assign members to replace a reader (tests, program start-up).
TextHtmlEnvironment &textHtmlEnvironment();
// Puts every member back to its default.
void resetTextHtmlEnvironment();
