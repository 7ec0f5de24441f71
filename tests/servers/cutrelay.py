#!/usr/bin/python3
"""A relay in front of a real server that cuts the connection in the middle of a POP3 session.

    cutrelay.py HOST PORT

Listens on port 110 of a free loopback address (the client takes ports above 110 for implicit TLS;
printed as "ADDRESS PORT", the first line on stdout), serves one connection by
passing bytes both ways to HOST:PORT, and once the client has asked for a message (RETR) closes both
sides right after the first whole message answer ("\\r\\n.\\r\\n") has been passed on: every further
answer the client is waiting for never comes.
"""
import random
import select
import signal
import socket
import sys

signal.alarm(60)
host, port = sys.argv[1], int(sys.argv[2])
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
for _ in range(50):
    address = "127.%d.%d.%d" % (random.randint(1, 254), random.randint(1, 254), random.randint(2, 254))
    try:
        listener.bind((address, 110))
        break
    except OSError:
        continue
else:
    sys.exit("no loopback address with port 110 free (needs root)")
listener.listen(1)
print(address, 110, flush=True)
client, _ = listener.accept()
server = socket.create_connection((host, port))
retr_seen = False
after_retr = b""
while True:
    ready, _, _ = select.select([client, server], [], [])
    if client in ready:
        data = client.recv(65536)
        if not data:
            break
        if b"RETR" in data.upper():
            retr_seen = True
        server.sendall(data)
    if server in ready:
        data = server.recv(65536)
        if not data:
            break
        if retr_seen:
            after_retr += data
            end = after_retr.find(b"\r\n.\r\n")
            if end >= 0:
                keep = len(data) - (len(after_retr) - (end + 5))
                client.sendall(data[:max(keep, 0)])
                break
        client.sendall(data)
client.close()
server.close()
