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
</context>
</TS>
