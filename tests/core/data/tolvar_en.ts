<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Tolvar</name>
    <message><source>Heute</source><translation>Today</translation></message>
    <message><source>Gest.</source><translation>Yest.</translation></message>
    <message><source>german</source><translation>english</translation></message>
    <message><source>Einstellungen</source><translation>Settings</translation></message>
    <message><source>Abbrechen</source><translation>Cancel</translation></message>
    <message><source>Kann Datei %1 nicht öffnen</source><translation>Cannot open file %1</translation></message>
    <message><source>Seite %1 von %2</source><translation>%2 pages, this is %1</translation></message>
    <message><source>Zeile eins\nZeile zwei</source><translation>Line one\nLine two</translation></message>
    <message><source>&amp;Datei</source><translation>&amp;File</translation></message>
</context>
</TS>
