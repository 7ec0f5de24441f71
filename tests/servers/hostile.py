#!/usr/bin/python3
"""A deliberately hostile mail server for the robustness tests of the protocol clients.

    hostile.py CASE [NUMBER...]

Listens on 127.0.0.1 (a free port, printed as the first line on stdout), serves one connection with
the misbehaviour CASE names (some cases take numbers that size them), and ends when the client hangs
up or after a fixed time at the latest.
"""
import signal
import socket
import sys
import time

LIFETIME = 60  # seconds; no case outlives this, whatever the client does


def lines(conn):
    """The client's lines, one after another."""
    buf = b""
    while True:
        while b"\n" not in buf:
            data = conn.recv(65536)
            if not data:
                return
            buf += data
        line, buf = buf.split(b"\n", 1)
        yield line.rstrip(b"\r")


def endless(conn, chunk):
    while True:
        conn.sendall(chunk)


def imap_command(conn):
    """Greets and waits for the first command; gives its tag."""
    conn.sendall(b"* OK [CAPABILITY IMAP4rev1] hostile ready\r\n")
    line = next(lines(conn))
    return line.split(b" ", 1)[0]


def imap_nesting(conn):
    tag = imap_command(conn)
    depth = 100000
    conn.sendall(b"* 1 FETCH " + b"(" * depth + b"X" + b")" * depth + b"\r\n" + tag + b" OK done\r\n")
    for _ in lines(conn):
        pass


def imap_huge_literal(conn):
    imap_command(conn)
    conn.sendall(b"* 1 FETCH (BODY[] {99999999999}\r\n")
    endless(conn, b"x" * 65536)


def imap_literal_chain(conn):
    imap_command(conn)
    size = 1 << 20
    conn.sendall(b"* 1 FETCH (A")
    endless(conn, b" {%d}\r\n" % size + b"y" * size + b" A")


def imap_tiny_literals(conn):
    """One response of 17-byte literals without end: cheap on the wire, dear in the parsed lists."""
    imap_command(conn)
    conn.sendall(b"* 1 FETCH (A")
    endless(conn, (b" {17}\r\n" + b"z" * 17) * 4096)


def imap_untagged(conn):
    imap_command(conn)
    endless(conn, b"* 1 EXISTS\r\n" * 4096)


def imap_search_lines(conn):
    """Answers the first command with 1,000 SEARCH lines of 2,000 numbers (14 MB), then OK: small on
    the wire, large once each number is a token of its own."""
    tag = imap_command(conn)
    line = b"* SEARCH " + b" ".join(b"%d" % (1000000 + n) for n in range(2000)) + b"\r\n"
    for _ in range(1000):
        conn.sendall(line)
    conn.sendall(tag + b" OK done\r\n")
    for _ in lines(conn):
        pass


def imap_capability_lines(conn):
    """Answers the first command with 300,000 CAPABILITY lines (14 MB), then OK."""
    tag = imap_command(conn)
    line = b"* CAPABILITY IMAP4rev1 IDLE NAMESPACE UIDPLUS\r\n"
    for _ in range(100):
        conn.sendall(line * 3000)
    conn.sendall(tag + b" OK done\r\n")
    for _ in lines(conn):
        pass


def imap_envelopes(conn, count=20000, subject_bytes=10000):
    """A mailbox server: logs in anyone, and answers the envelope listing (UID FETCH ... ENVELOPE) with
    count messages whose subject (UTF-8 Q words) is subject_bytes long; other commands end OK."""
    conn.sendall(b"* OK [CAPABILITY IMAP4rev1] hostile ready\r\n")
    word = b"=?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?= "
    subject = (word * (subject_bytes // len(word) + 1))[:subject_bytes]
    for line in lines(conn):
        parts = line.split(b" ")
        tag, command = parts[0], b" ".join(parts[1:3]).upper()
        if command.startswith(b"SELECT") or command.startswith(b"EXAMINE"):
            conn.sendall(b"* %d EXISTS\r\n* 0 RECENT\r\n* FLAGS (\\Seen \\Answered)\r\n"
                         b"* OK [UIDVALIDITY 7] ok\r\n* OK [UIDNEXT %d] ok\r\n%s OK [READ-WRITE] done\r\n"
                         % (count, count + 1, tag))
        elif command == b"UID FETCH" and b"ENVELOPE" in line.upper():
            chunk = []
            for n in range(1, count + 1):
                chunk.append(b"* %d FETCH (UID %d FLAGS (\\Seen) ENVELOPE (\"Mon, 7 Dec 2026 10:00:00 +0100\" {%d}\r\n"
                             % (n, n, len(subject)) + subject
                             + b' (("=?ISO-8859-1?B?SvxyZ2Vu?=" NIL "j" "tolvar.test")) NIL NIL'
                             b' ((NIL NIL "a" "tolvar.test")) NIL NIL NIL "<m%d@tolvar.test>"))\r\n' % n)
                if len(chunk) == 64:
                    conn.sendall(b"".join(chunk))
                    chunk = []
            conn.sendall(b"".join(chunk) + tag + b" OK done\r\n")
        elif command.startswith(b"LOGOUT"):
            conn.sendall(b"* BYE bye\r\n" + tag + b" OK done\r\n")
            return
        else:
            conn.sendall(tag + b" OK done\r\n")


def imap_drip(conn):
    imap_command(conn)
    while True:
        conn.sendall(b"x")
        time.sleep(0.4)


def pop3_no_dot(conn):
    conn.sendall(b"+OK hostile ready\r\n")
    for line in lines(conn):
        conn.sendall(b"+OK\r\n")
        if line.upper().startswith(b"RETR"):
            endless(conn, b"Eine Zeile ohne Ende der Antwort\r\n" * 2048)


def pop3_long_capa(conn):
    conn.sendall(b"+OK hostile ready\r\n")
    for line in lines(conn):
        if line.upper().startswith(b"CAPA"):
            conn.sendall(b"+OK\r\n" + b"".join(b"X-CAPABILITY-%d\r\n" % n for n in range(200000)) + b".\r\n")
        else:
            conn.sendall(b"+OK\r\n")


def pop3_long_listing(conn, count=3000000):
    """Answers UIDL and LIST with count short lines (some 50 MB on the wire, far within the bound of one
    answer) and STAT with as many messages; other commands get +OK."""
    conn.sendall(b"+OK hostile ready\r\n")
    for line in lines(conn):
        command = line.upper()
        if command.startswith(b"UIDL") or command.startswith(b"LIST"):
            form = b"%d u%07d\r\n" if command.startswith(b"UIDL") else b"%d %d\r\n"
            conn.sendall(b"+OK\r\n")
            for first in range(1, count + 1, 10000):
                conn.sendall(b"".join(form % (n, n) for n in range(first, min(first + 10000, count + 1))))
            conn.sendall(b".\r\n")
        elif command.startswith(b"STAT"):
            conn.sendall(b"+OK %d %d\r\n" % (count, count * 1000))
        elif command.startswith(b"CAPA"):
            conn.sendall(b"+OK\r\nUIDL\r\n.\r\n")
        elif command.startswith(b"QUIT"):
            conn.sendall(b"+OK bye\r\n")
            return
        else:
            conn.sendall(b"+OK\r\n")


def silent(conn):
    """Accepts and never says a word (no greeting, no TLS handshake)."""
    for _ in lines(conn):
        pass


def smtp_continuation(conn):
    endless(conn, b"220-hostile keeps talking\r\n" * 2048)


CASES = {
    "imap-nesting": imap_nesting,
    "imap-huge-literal": imap_huge_literal,
    "imap-literal-chain": imap_literal_chain,
    "imap-tiny-literals": imap_tiny_literals,
    "imap-untagged": imap_untagged,
    "imap-search-lines": imap_search_lines,
    "imap-capability-lines": imap_capability_lines,
    "imap-drip": imap_drip,
    "imap-envelopes": imap_envelopes,
    "pop3-no-dot": pop3_no_dot,
    "pop3-long-capa": pop3_long_capa,
    "pop3-long-listing": pop3_long_listing,
    "smtp-continuation": smtp_continuation,
    "silent": silent,
}


def main():
    case = CASES[sys.argv[1]]
    signal.alarm(LIFETIME)
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    print(srv.getsockname()[1], flush=True)
    conn, _ = srv.accept()
    print("accepted", flush=True)
    try:
        case(conn, *(int(a) for a in sys.argv[2:]))
    except (BrokenPipeError, ConnectionResetError, StopIteration):
        pass
    finally:
        conn.close()
        srv.close()


if __name__ == "__main__":
    main()
