#!/usr/bin/env python3
"""Collects the German texts a user sees from the program's sources and merges them into a Qt .ts catalogue.

The program does not use tr(): its texts are plain string literals, German at the source, looked up in the
catalogue (context "Tolvar") by the German text itself. This script finds the literals that look like
visible text and adds the new ones to the catalogue as unfinished; translations already there are kept,
and texts no longer in the sources are marked obsolete (kept, so nothing typed is lost).

    scripts/extract_texts.py                  # merge into translations/tolvar_en.ts
    scripts/extract_texts.py --list           # print the texts found, one a line
    scripts/extract_texts.py --untranslated   # print the texts still without an English text
"""
import argparse
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ["core", "store", "transport", "message", "shell", "contacts", "calendar", "platform"]
CATALOGUE = os.path.join(ROOT, "translations", "tolvar_en.ts")
# The catalogue texts with placeholders (%1, %s …): the program matches texts filled in before they were
# shown against them.
PATTERNS = os.path.join(ROOT, "translations", "tolvar_en.patterns.json")
CONTEXT = "Tolvar"
# Joins a source text and the comment of its meaning in the catalogue's keys.
NOTE = "\x04"

# A literal: "…" with C escapes, optionally with a u/u8/L prefix.
LIT = r'(?:u8|u|L)?"(?:[^"\\\n]|\\.)*"'
# The wrappers whose argument is one or more adjacent literals.
WRAPPERS = re.compile(
    r'(?:QStringLiteral|QString::fromUtf8|QString::fromLatin1|QLatin1String|Translated|ResText|'
    r'QT_TRANSLATE_NOOP|TEXT)\s*\(\s*((?:' + LIT + r'\s*)+)[,)]')
# A bare u"…" literal (char16_t text) or one used with the _s suffix.
BARE_U = re.compile(r'(?<![A-Za-z0-9_])u((?:"(?:[^"\\\n]|\\.)*"\s*)+)(?:_s)?')
# Plain "…" literals passed as const char * to the catalogue tables (kept only when they look German).
PLAIN = re.compile(r'(?<![A-Za-z0-9_)\]])((?:"(?:[^"\\\n]|\\.)*"\s*)+)')

GERMAN_CHARS = set("äöüÄÖÜß")
GERMAN_WORDS = set("""
der die das den dem des ein eine einen einem einer eines und oder nicht kein keine keinen ist sind wird werden
wurde wurden mit von für auf aus bei nach zum zur im in an als auch noch nur schon bitte alle alles neue neuer
neuen neues nachricht nachrichten ordner konto konten datei dateien fehler kann können soll sollen wollen
möchten sie ihr ihre ihren ihrem hier jetzt diese dieser dieses diesen einstellungen speichern öffnen löschen
abbrechen schließen senden empfangen weiter zurück hinzufügen entfernen bearbeiten anzeigen drucken suchen
ändern markieren gelesen ungelesen posteingang postausgang gesendet entwürfe papierkorb vorlagen kontakte
kalender notizen termin termine aufgabe aufgaben heute morgen gestern woche monat jahr tag tage stunde
minuten sekunden betreff an cc bcc anhang anhänge antworten allen weiterleiten wichtig wichtigkeit hoch
niedrig normal ja nein ok fertig start ende beginn ansicht extras hilfe über menü sprache programm
benutzer passwort kennwort server verbindung einrichten übernehmen optionen liste spalte spalten größe grösse fenster
kopieren verschieben
""".split())

SKIP_SUFFIX = re.compile(r'\.(?:ini|xml|txt|dat|db|html?|png|ico|jpe?g|gif|svg|exe|dll|so|eml|mbx|idx|ics|vcf|'
                         r'zip|pdf|csv|js|css|qm|ts|log|tmp|bak|wav|mp3|cfg|json|key|pem|crt|p12|lnk|msg|rtf|'
                         r'doc|docx|odt|bmp|tif|tiff|ttf|otf|url|bat|cmd|sh|py|cpp|h)$', re.I)


def decode(body):
    """The run-time text of the concatenated literal bodies (C escapes resolved)."""
    out = []
    for m in re.finditer(r'"((?:[^"\\\n]|\\.)*)"', body):
        s = m.group(1)
        i = 0
        while i < len(s):
            c = s[i]
            if c == "\\" and i + 1 < len(s):
                n = s[i + 1]
                simple = {"n": "\n", "t": "\t", "r": "\r", '"': '"', "\\": "\\", "'": "'", "0": "\0", "a": "\a"}
                if n in simple:
                    out.append(simple[n])
                    i += 2
                    continue
                if n == "x":
                    h = re.match(r"[0-9a-fA-F]+", s[i + 2:])
                    out.append(chr(int(h.group(0), 16)))
                    i += 2 + len(h.group(0))
                    continue
                if n in "uU":
                    ln = 4 if n == "u" else 8
                    out.append(chr(int(s[i + 2:i + 2 + ln], 16)))
                    i += 2 + ln
                    continue
                out.append(n)
                i += 2
                continue
            out.append(c)
            i += 1
    return "".join(out)


def words(text):
    return re.findall(r"[A-Za-zÄÖÜäöüß]+", text)


def looks_german(text):
    if any(c in GERMAN_CHARS for c in text):
        return True
    return any(w.lower() in GERMAN_WORDS for w in words(text))


def looks_visible(text, strict):
    t = text.strip()
    if len(t) < 2 or not re.search(r"[A-Za-zÄÖÜäöüß]{2}", t):
        return False
    if any(ord(c) < 32 and c not in "\n\r\t" for c in t) or len(t) > 2000:
        return False
    if re.search(r"QString|QLatin1|u'|^'|^\\|^=\?|<EOL>|\r\n$", t):
        return False  # pieces of code between two literals, encoded words, protocol lines
    if re.match(r"^(?:https?|mailto|file|ftp|qrc|data|about|cid):", t, re.I) or t.startswith(":/"):
        return False
    if t.startswith("<") and not looks_german(re.sub(r"<[^>]*>", " ", t)):
        return False  # markup with no German in it
    if re.search(r"<html|<table|<head|<body|\(\?[:!=]|function\s*\(|\{\\rtf|^rgb\(|^#|\[\^", t, re.I):
        return False  # documents, scripts, patterns

    if SKIP_SUFFIX.search(t) and " " not in t:
        return False
    if re.search(r"[\\/]", t) and " " not in t:
        return False  # a path
    if t.startswith("/") and "\n" not in t:
        return False  # a path's tail ("/Folder Archive")
    if re.fullmatch(r"[A-Za-z0-9_\-.:]+", t):
        # One token: a caption like "Konto" or "Betreff", or a name (object, key, format).
        if re.search(r"[a-z][A-Z]|^[A-Z]{2,}[a-z]", t) or "_" in t or re.search(r"\d", t):
            return False  # camelCase, snake_case, numbered: names
        if t.isupper() and len(t) > 1 and not looks_german(t):
            return False  # protocol words, header names
        if not looks_german(t) and not re.fullmatch(r"&?[A-Z][a-zäöüß]+&?[a-zäöüß]*(?:-[A-Z][a-zäöüß]+)*[.:]?", t):
            return False
        if t[0].islower() and not looks_german(t):
            return False
        if strict and not looks_german(t):
            return False
        if re.search(r"[.:](?!$)", t) and not looks_german(t):
            return False
    if re.fullmatch(r"[%\d\s.,:;\-+/()\[\]#A-Za-z]{0,6}", t) and "%" in t:
        return False  # a format alone
    if re.fullmatch(r"(?:[A-Za-z]+-[A-Za-z\-]+|[A-Z]+|Subject|From|To|Cc|Bcc|Date|Received|Sender):\s*", t) \
            and not looks_german(t):
        return False  # a header name
    if strict and not looks_german(t):
        return False
    return True


def source_files():
    for folder in FOLDERS:
        base = os.path.join(ROOT, folder)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(dirpath, name)


def strip_comments(code):
    # Keep strings intact while removing // and /* */ comments.
    out = []
    i = 0
    n = len(code)
    while i < n:
        c = code[i]
        if c == '"':
            j = i + 1
            while j < n and code[j] != '"':
                j += 2 if code[j] == "\\" else 1
            out.append(code[i:j + 1])
            i = j + 1
        elif c == "'":
            j = i + 1
            while j < n and code[j] != "'":
                j += 2 if code[j] == "\\" else 1
            out.append(code[i:j + 1])
            i = j + 1
        elif code.startswith("//", i):
            j = code.find("\n", i)
            i = n if j < 0 else j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            out.append(" ")
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def collect(literals=None):
    found = {}  # text -> first "file:line"
    for path in source_files():
        rel = os.path.relpath(path, ROOT)
        with open(path, encoding="utf-8") as f:
            code = strip_comments(f.read())
        spans = []

        def add(text, pos, strict):
            if literals is not None:
                literals.add(text)
            if looks_visible(text, strict):
                line = code.count("\n", 0, pos) + 1
                found.setdefault(text, f"{rel}:{line}")

        for m in WRAPPERS.finditer(code):
            spans.append(m.span(1))
            add(decode(m.group(1)), m.start(), False)
        for m in BARE_U.finditer(code):
            if any(a <= m.start(1) < b for a, b in spans):
                continue
            spans.append(m.span(1))
            add(decode(m.group(1)), m.start(), False)
        for m in PLAIN.finditer(code):
            if any(a <= m.start(1) < b for a, b in spans):
                continue
            before = code[max(0, m.start() - 30):m.start()]
            if re.search(r"#\s*include\s*$|extern\s*$|Q_PROPERTY|setObjectName\s*\(\s*$|property\s*\(\s*$",
                         before):
                continue
            add(decode(m.group(1)), m.start(), False)
    return found


def read_catalogue():
    entries = {}
    order = []
    if not os.path.exists(CATALOGUE):
        return entries, order
    root = ET.parse(CATALOGUE).getroot()
    for msg in root.iter("message"):
        src = msg.findtext("source") or ""
        # A word with two meanings has one entry per meaning, told apart by its comment (kept by hand).
        comment = msg.findtext("comment") or ""
        if comment:
            src += NOTE + comment
        tr = msg.find("translation")
        text = tr.text if tr is not None and tr.text else ""
        kind = tr.get("type", "") if tr is not None else ""
        loc = msg.find("location")
        entries[src] = {"translation": text, "type": kind,
                        "location": loc.get("filename") if loc is not None else ""}
        order.append(src)
    return entries, order


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;").replace("\r", "&#xd;").replace("\t", "&#x9;"))


def write_catalogue(entries, order):
    os.makedirs(os.path.dirname(CATALOGUE), exist_ok=True)
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>", '<TS version="2.1" language="en">',
             "<context>", f"    <name>{CONTEXT}</name>"]
    for src in order:
        e = entries[src]
        lines.append("    <message>")
        if e.get("location"):
            lines.append(f'        <location filename="{esc(e["location"])}"/>')
        text, _, comment = src.partition(NOTE)
        lines.append(f"        <source>{esc(text)}</source>")
        if comment:
            lines.append(f"        <comment>{esc(comment)}</comment>")
        kind = f' type="{e["type"]}"' if e.get("type") else ""
        lines.append(f"        <translation{kind}>{esc(e['translation'])}</translation>")
        lines.append("    </message>")
    lines += ["</context>", "</TS>", ""]
    with open(CATALOGUE, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    patterns = sorted(src for src in order if entries[src]["translation"] and entries[src]["type"] != "obsolete"
                      and NOTE not in src and re.search(r"%(?:\d|s|d|u)", src))
    with open(PATTERNS, "w", encoding="utf-8") as f:
        json.dump(patterns, f, ensure_ascii=False, indent=0)
        f.write("\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--untranslated", action="store_true")
    ap.add_argument("--write", action="store_true", help="rewrite the catalogue and patterns without extracting")
    args = ap.parse_args()
    literals = set()  # every literal of the sources, visible-looking or not
    found = collect(literals)
    if args.list:
        for text, where in found.items():
            print(f"{where}\t{text!r}")
        return 0
    entries, order = read_catalogue()
    if args.untranslated:
        for src in order:
            e = entries[src]
            if not e["translation"] and e["type"] != "obsolete":
                print(src)
        return 0
    if args.write:
        write_catalogue(entries, order)
        return 0
    added = 0
    for text, where in found.items():
        if text in entries:
            e = entries[text]
            e["location"] = where.split(":")[0]
            if e["type"] == "obsolete":
                e["type"] = "" if e["translation"] else "unfinished"
        else:
            entries[text] = {"translation": "", "type": "unfinished", "location": where.split(":")[0]}
            order.append(text)
            added += 1
    # Option lists written as one text "a|b|c" are split into combo box items at run time: each item is
    # a key of its own, its English the matching part of the whole's.
    for src in list(order):
        e = entries[src]
        if "|" not in src or not e["translation"] or e["type"] == "obsolete":
            continue
        parts, english = src.split("|"), e["translation"].split("|")
        if len(parts) != len(english):
            continue
        for part, en in zip(parts, english):
            if not part.strip() or part == en:
                continue
            if part not in entries:
                entries[part] = {"translation": en, "type": "", "location": e.get("location", "")}
                order.append(part)
            elif not entries[part]["translation"] or entries[part]["type"] == "obsolete":
                entries[part].update(translation=entries[part]["translation"] or en, type="")
            found.setdefault(part, e.get("location", "") + ":0")
    gone = 0
    for src in order:
        if src not in found and entries[src]["type"] != "obsolete":
            # Texts the code builds at run time (kept by hand) carry no location; they stay. A text the
            # guess above takes for a name ("Schriftart...") stays while a literal of the sources holds it;
            # a box's text may carry its button and icon codes after it ("…\n4\n").
            if entries[src].get("location") and src not in literals \
                    and not any(lit.startswith(src + "\n") for lit in literals):
                entries[src]["type"] = "obsolete"
                gone += 1
    rank = {s: i for i, s in enumerate(order)}
    order.sort(key=lambda s: (entries[s].get("location") or "~", rank[s]))
    write_catalogue(entries, order)
    todo = sum(1 for s in order if not entries[s]["translation"] and entries[s]["type"] != "obsolete")
    print(f"{len(found)} texts found, {added} new, {gone} gone, {todo} without English", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
