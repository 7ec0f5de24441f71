#!/usr/bin/env python3
"""Writes .dbx test files into the folder given as the first argument.

Built with struct from the documented layout (little-endian):
  header: +0x30 root index node offset, +0xC4 item count
  index node: own offset, -, link (+8), link (+12), entry count << 8, -, then entries of
              (object offset, child node offset, -)
  data object: own offset, body length B, -(2), field count F(1), -(1), F field words
              (id | value << 8), then the data area (ids below 0x80: value = offset into it)
  message block: own offset, -, data length, next block, then 512 data bytes
"""
import os
import struct
import sys


class DbxFile:
    def __init__(self):
        self.b = bytearray(0x200)

    def alloc(self, n):
        off = len(self.b)
        self.b += bytes(n)
        return off

    def put(self, off, data):
        self.b[off:off + len(data)] = data

    def obj(self, fields, body_length=None, count=None):
        words, data = [], bytearray()
        for fid, v in fields:
            if fid < 0x80:
                words.append(fid | (len(data) << 8))
                data += v
            else:
                words.append(fid | (v << 8))
        body = struct.pack('<%dI' % len(words), *words) + data
        off = self.alloc(12 + len(body))
        self.put(off, struct.pack('<IIHBB', off, len(body) if body_length is None else body_length, 0,
                                  len(words) if count is None else count, 0) + body)
        return off

    def node(self, entries, link8=0, link12=0, count=None):
        off = self.alloc(24 + 12 * len(entries))
        n = len(entries) if count is None else count
        self.put(off, struct.pack('<IIIIII', off, 0, link8, link12, (n << 8) & 0xFFFFFFFF, 0))
        for i, (o, c) in enumerate(entries):
            self.put(off + 24 + 12 * i, struct.pack('<III', o, c, 0))
        return off

    def message(self, text):
        chunks = [text[i:i + 512] for i in range(0, len(text), 512)]
        offs = [self.alloc(16 + 512) for _ in chunks]
        for i, (o, c) in enumerate(zip(offs, chunks)):
            nxt = offs[i + 1] if i + 1 < len(offs) else 0
            self.put(o, struct.pack('<IIII', o, 0, len(c), nxt) + c)
        return offs

    def save(self, path, root, count):
        self.put(0x30, struct.pack('<I', root))
        self.put(0xC4, struct.pack('<I', count))
        with open(path, 'wb') as f:
            f.write(self.b)


def z(s):
    return s.encode('cp1252') + b'\0'


def mail(n, size):
    head = ('Message-ID: <m%d@example.org>\r\nSubject: Nachricht %d\r\nFrom: a@example.org\r\n\r\n' % (n, n)).encode()
    return head + bytes((ord('a') + i % 26) for i in range(size - len(head)))


def message_object(f, n, address, direct=False):
    fields = [(0x80, n), (0x01, bytes([1, 2, 0])), (0x07, z('<m%d@example.org>' % n)),
              (0x08, z('Nachricht %d' % n)), (0x0D, z('Bärbel')), (0x13, z('Kurt')),
              (0x12, struct.pack('<Q', 133000000000000000)), (0x91, 1000 + n)]
    fields += [(0x84, address)] if direct else [(0x04, struct.pack('<I', address))]
    return f.obj(fields)


def main(out):
    # The folder list: "Gesendet" by the +12 link first, then "Posteingang", then the child's folder
    # with a hostile file name; an object without 0x03 and 0x06 is no folder.
    f = DbxFile()
    sent = f.obj([(0x80, 2), (0x81, 0), (0x02, z('Gesendet')), (0x06, z(''))])
    inbox = f.obj([(0x80, 1), (0x81, 0), (0x02, z('Posteingang')), (0x03, z('Inbox.dbx'))])
    hostile = f.obj([(0x80, 3), (0x81, 1), (0x02, z('Böse')), (0x03, z('..\\..\\evil.dbx'))])
    other = f.obj([(0x80, 4), (0x02, z('Kein Ordner'))])
    link = f.node([(sent, 0)])
    child = f.node([(hostile, 0)])
    root = f.node([(inbox, child), (other, 0)], link12=link)
    f.save(os.path.join(out, 'folders.dbx'), root, 4)

    # Messages: 1 by the +12 link, 3 by the +8 link, then 2 (1,500 bytes in three blocks) of the root.
    f = DbxFile()
    texts = {1: mail(1, 100), 2: mail(2, 1500), 3: mail(3, 700)}
    blocks = {n: f.message(t) for n, t in texts.items()}
    m1 = message_object(f, 1, blocks[1][0])
    m2 = message_object(f, 2, blocks[2][0])
    m3 = message_object(f, 3, blocks[3][0], direct=True)
    a = f.node([(m1, 0)])
    b = f.node([(m3, 0)])
    root = f.node([(m2, 0)], link8=b, link12=a)
    f.save(os.path.join(out, 'Inbox.dbx'), root, 3)
    for n, t in texts.items():
        with open(os.path.join(out, 'm%d.eml' % n), 'wb') as g:
            g.write(t)

    # A cyclic index (links and children back to visited nodes) and a cyclic block chain.
    f = DbxFile()
    b1, b2 = f.alloc(528), f.alloc(528)
    f.put(b1, struct.pack('<IIII', b1, 0, 5, b2) + b'first')
    f.put(b2, struct.pack('<IIII', b2, 0, 6, b1) + b'second')
    m = message_object(f, 7, b1)
    n1 = f.alloc(36)
    n2 = f.alloc(36)
    f.put(n1, struct.pack('<IIIIII', n1, 0, n2, n1, 1 << 8, 0) + struct.pack('<III', m, n2, 0))
    f.put(n2, struct.pack('<IIIIII', n2, 0, n1, n2, 1 << 8, 0) + struct.pack('<III', m, n1, 0))
    f.save(os.path.join(out, 'cyclic.dbx'), n1, 1)

    # Numbers past every bound: a huge entry count, a body length and field count beyond the file,
    # offsets past the end and negative as signed numbers.
    f = DbxFile()
    big = f.obj([(0x08, z('x'))], body_length=0xFFFFFFF0, count=255)
    past = f.obj([(0x80, 1), (0x04, struct.pack('<I', 0x7FFFFFF0)), (0x08, struct.pack('<I', 0))])
    fields_past = f.obj([(0x08, z('y')), (0x07, b'')])
    f.put(fields_past + 12 + 4, struct.pack('<I', 0x07 | (0xFFFFFF << 8)))  # text offset far away
    root = f.node([(big, 0x7FFFFFF0), (past, 0xFFFFFFF0), (0x7FFFFFF0, 0), (fields_past, 0)], count=0xFFFFFF)
    f.save(os.path.join(out, 'huge.dbx'), root, 0x7FFFFFFF)

    # A subject without its NUL end at the end of its object, with other bytes right behind it.
    f = DbxFile()
    blocks = f.message(b'Subject: x\r\n\r\nText\r\n')
    obj = f.obj([(0x80, 1), (0x04, struct.pack('<I', blocks[0])), (0x08, b'Ohne Ende')])
    f.b += b'GARBAGE\0'
    root = f.node([(obj, 0)])
    f.save(os.path.join(out, 'nonul.dbx'), root, 1)


if __name__ == '__main__':
    main(sys.argv[1])
