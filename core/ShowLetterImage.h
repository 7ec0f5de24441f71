#pragma once
// The letter pictures of the address lists.
#include <QChar>

class QLabel;

// Hides the label; for 'A' to 'Z' shows the picture resource "IMG_" + the letter when it exists.
void ShowLetterImage(QLabel *image, QChar letter);
