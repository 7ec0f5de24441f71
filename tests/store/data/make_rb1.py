#!/usr/bin/python3
"""Writes the tagged-stream fixtures of the reminder tests, byte by byte with struct."""
import math
import struct
import sys

BOOL, DOUBLE, LONGINT, ANSI, SHORT = 2, 7, 16, 18, 20


def ss(b):
    return struct.pack('<B', len(b)) + b


def ext80(x):
    if x == 0:
        return bytes(10)
    m, e = math.frexp(abs(x))
    return struct.pack('<QH', int(m * 2**64), (e - 1 + 16383) | (0x8000 if x < 0 else 0))


def attr(code, name, payload):
    return struct.pack('<B', code) + ss(name) + b'\x00' + payload


def ansi(name, text):
    b = text.encode('cp1252')
    return attr(ANSI, name, struct.pack('<I', len(b)) + b)


def tag(name, attrs, children=()):
    return ss(name) + struct.pack('<I', len(attrs)) + b''.join(attrs) + struct.pack('<I', len(children)) + b''.join(children)


def stream(kind, root_attrs, children):
    return ss(b'TVelBinaryStreamData') + struct.pack('<H', 1) + ss(kind) + ss(b'1.0.0') + tag(b'', root_attrs, children)


version = [attr(SHORT, b'Version', ss(b'1.0'))]

marks = stream(b'$VBSMarkIdx', version, [tag(b'$VBSMarks', [], [
    tag(b'VBSMark', [ansi(b'ID', '<a1@example.org>'), ansi(b'FN', 'Posteingang'), ansi(b'SU', 'Grüße aus Köln'),
                     ansi(b'FR', 'Jörg Müller <jm@example.org>'), ansi(b'TO', 'a@example.org, b@example.org'),
                     ansi(b'NO', 'Anrufen'), attr(DOUBLE, b'DA', ext80(46000.75)), attr(LONGINT, b'DT', struct.pack('<i', 0)),
                     attr(BOOL, b'Op', b'\x01'), attr(BOOL, b'DO', b'\x01')]),
    tag(b'VBSMark', [ansi(b'ID', '<b2@example.org>'), attr(LONGINT, b'DT', struct.pack('<i', 1))]),
])])


def tasks(rem):
    return stream(b'$VBSTaskApp', version, [tag(b'$VBSTasks', [], [
        tag(b'VBSTask', [ansi(b'Sub', 'Angebot prüfen'), ansi(b'Id', 'T-1'), attr(LONGINT, b'Sta', struct.pack('<i', 258)),
                         attr(DOUBLE, b'Due', ext80(46010.0)), attr(DOUBLE, b'Rem', ext80(rem)),
                         attr(LONGINT, b'TiI', struct.pack('<i', 3)), attr(BOOL, b'_', b'\x01'),
                         attr(ANSI, b'Zusatz', struct.pack('<I', 4) + b'frei')]),
        tag(b'VBSTask', [ansi(b'Id', 'T-2'), attr(BOOL, b'Rem', b'\x01'), attr(BOOL, b'Don', b'\x01')]),
    ])])


out = sys.argv[1] if len(sys.argv) > 1 else '.'
open(out + '/remember.rb1', 'wb').write(marks)
open(out + '/task_before.rb1', 'wb').write(tasks(46009.5))
open(out + '/task_after.rb1', 'wb').write(tasks(0))
