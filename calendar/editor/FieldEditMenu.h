#pragma once
// The context menu of the editors' text fields with the six edit commands in the program's own words
// ("&Rückgängig" … "&Löschen"), each enabled when it can act.
class QLineEdit;
class QTextEdit;

void UseFieldEditMenu(QLineEdit *field);
void UseFieldEditMenu(QTextEdit *field);
