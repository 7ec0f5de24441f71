#!/usr/bin/python3
"""A stand-in for the Outlook reader process (tolvar-outlook-reader): speaks its frames on fd 0 the way a
damaged or crafted file could make the real one speak.

    standin_outlook_reader.py CASE FILE

Frames: a kind byte, a payload length (4 bytes, little endian), the payload. Folder: id (8), count (4),
depth (4), bytes (8), name length (4), name, path. Mail: read (1), the message. After the folder list
(Listed) each ReadFolder (kind R, id) is answered with the case's mails and FolderEnd.
"""
import os
import struct
import sys
import time

MESSAGE = (b"From: echt@example.de\r\nTo: leser@example.de\r\nSubject: Echt\r\n"
           b"Message-ID: <echt-1@example.de>\r\n\r\nDer echte Text.\r\n")


PENDING = bytearray()  # Folder frames, sent in blocks


def flush():
    data = memoryview(bytes(PENDING))
    PENDING.clear()
    while data:
        data = data[os.write(0, data):]


def send(kind, payload=b""):
    PENDING.extend(kind + struct.pack("<I", len(payload)) + payload)
    flush()


def folder(fid, name, path=None, count=1, size=4096, depth=0):
    name = name.encode("utf-8") if isinstance(name, str) else name
    path = name if path is None else (path.encode("utf-8") if isinstance(path, str) else path)
    PENDING.extend(b"F" + struct.pack("<I", 28 + len(name) + len(path))
                   + struct.pack("<QiiqI", fid, count, depth, size, len(name)) + name + path)
    if len(PENDING) >= 1 << 16:
        flush()


def commands():
    """The folder ids the program asks for, until it closes its end."""
    buf = b""
    while True:
        while len(buf) < 13:
            data = os.read(0, 4096)
            if not data:
                return
            buf += data
        kind, length, fid = struct.unpack("<cIQ", buf[:13])
        buf = buf[13:]
        if kind != b"R" or length != 8:
            return
        yield fid


def serve(mails):
    """Answers each ReadFolder with what mails(fid) yields as (read, message), then FolderEnd."""
    for fid in commands():
        for read, message in mails(fid):
            send(b"M", bytes([1 if read else 0]) + message)
        send(b"D")


def forged_name():
    folder(0x22, "x\r\nDummyname utf-8 run=forged read\r\nFrom: forged@example.de")
    send(b"L")
    serve(lambda fid: [(False, MESSAGE)])


def folder_count():
    for n in range(110000):
        folder(0x22 + 32 * n, "Ordner %d" % n)
    send(b"L")
    serve(lambda fid: [])


def folder_bytes():
    name, path = b"n" * 20000, b"p" * 40000
    for n in range(800):
        folder(0x22 + 32 * n, name, path)
    send(b"L")
    serve(lambda fid: [])


def drip():
    folder(0x22, "Posteingang", count=50)

    def mails(fid):
        for n in range(50):
            time.sleep(0.2)
            yield False, MESSAGE.replace(b"echt-1@", b"echt-%d@" % n)
    send(b"L")
    serve(mails)


def huge_sizes():
    for n in range(3):
        folder(0x22 + 32 * n, "Riesig %d" % n, count=2**31 - 1, size=2**63 - 1)
    send(b"L")
    serve(lambda fid: [])


CASES = {
    "forged-name": forged_name,
    "folder-count": folder_count,
    "folder-bytes": folder_bytes,
    "drip": drip,
    "huge-sizes": huge_sizes,
}

if __name__ == "__main__":
    try:
        CASES[sys.argv[1]]()
    except (BrokenPipeError, ConnectionResetError):
        pass
