#pragma once
// The contacts table as printed: an HTML table of the list's "Name", "Adresse", "Telefon privat" and
// "Telefon geschäftlich" columns, every value cut to 25 characters and HTML-escaped.
#include <QList>
#include <QStringList>

// header: the four captions; rows: the four texts of each row.
QString ContactsTableHtml(const QStringList &header, const QList<QStringList> &rows);
// Fills the row template's placeholders "#View", "#Address", "#PhonePrivat" and "#Phone" in one pass,
// so a value that holds a placeholder's name is never replaced again.
QString FillContactRow(const QStringList &values);
