#!/usr/bin/python3
"""The tests' SMTP server: aiosmtpd with AUTH PLAIN/LOGIN, STARTTLS on 25 and 587, implicit TLS on
465 and on a port that does not tell its kind, one more implicit-TLS port that shows a certificate for
another host name, two that show self-signed certificates, and a port that offers no TLS at all.

    smtpserver.py <address> <run-folder> <ports-json> <refused-recipient>

Each accepted message is stored in <run-folder>/smtp-store as NNNNNN-<pid>.eml (the bytes as
received) and, written after it, NNNNNN-<pid>.json (the envelope), so a reader that sees the .json
finds the whole message.

A test makes the server refuse a message after its text (its answer to the final dot) by writing the
answer line into <run-folder>/smtp-refuse-data/<recipient>: every message to that recipient is answered
so until the file goes. The word DROP there instead makes it store the message and hang up without an
answer.
"""
import asyncio
import itertools
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

addr, root, ports, refused = sys.argv[1], sys.argv[2], json.loads(sys.argv[3]), sys.argv[4].lower()
store = os.path.join(root, "smtp-store")
counter = itertools.count(1)


def users():
    result = {}
    with open(os.path.join(root, "dovecot", "users")) as f:
        for line in f:
            name, _, pw = line.strip().partition(":{PLAIN}")
            if name:
                result[name] = pw
    return result


def authenticator(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword):
        login = auth_data.login.decode("utf-8", "replace")
        if users().get(login) == auth_data.password.decode("utf-8", "replace"):
            return AuthResult(success=True, auth_data=login)
    return AuthResult(success=False, handled=False)


class Handler:
    def __init__(self, port):
        self.port = port

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() == refused:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        drop = False
        for rcpt in envelope.rcpt_tos:
            name = rcpt.lower()
            if "/" in name or name.startswith("."):
                continue
            try:
                with open(os.path.join(root, "smtp-refuse-data", name)) as f:
                    answer = f.read().strip()
            except OSError:
                continue
            if answer == "DROP":
                drop = True
            elif answer:
                return answer
        name = "%06d-%d" % (next(counter), os.getpid())
        with open(os.path.join(store, name + ".eml.tmp"), "wb") as f:
            f.write(envelope.original_content or envelope.content or b"")
        os.replace(os.path.join(store, name + ".eml.tmp"), os.path.join(store, name + ".eml"))
        meta = {
            "mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
            "authenticated": bool(session.authenticated),
            "login": session.auth_data if isinstance(session.auth_data, str) else "",
            "tls": session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None, "port": self.port, "helo": session.host_name or "",
            "file": name + ".eml",
        }
        with open(os.path.join(store, name + ".json.tmp"), "w") as f:
            json.dump(meta, f)
        os.replace(os.path.join(store, name + ".json.tmp"), os.path.join(store, name + ".json"))
        if drop:
            server.transport.abort()
        return "250 OK message accepted"


def context(name):
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(os.path.join(root, "ca", name + ".pem"), os.path.join(root, "ca", name + ".key"))
    return ctx


async def main():
    loop = asyncio.get_running_loop()
    server_ctx = context("server")

    def factory(port, starttls):
        return lambda: SMTP(Handler(port), hostname="mail.tolvar.test",
                            tls_context=server_ctx if starttls else None,
                            authenticator=authenticator, auth_require_tls=False, loop=loop)

    servers = []
    for port in (ports["smtp"], ports["submission"]):
        servers.append(await loop.create_server(factory(port, True), addr, port))
    servers.append(await loop.create_server(factory(ports["smtps"], False), addr, ports["smtps"],
                                            ssl=server_ctx))
    servers.append(await loop.create_server(factory(ports["wrong_cert"], False), addr,
                                            ports["wrong_cert"], ssl=context("other")))
    servers.append(await loop.create_server(factory(ports["smtp_no_tls"], False), addr, ports["smtp_no_tls"]))
    servers.append(await loop.create_server(factory(ports["smtps_alt"], False), addr, ports["smtps_alt"],
                                            ssl=server_ctx))
    for name, cert in (("self_signed", "selfsigned"), ("self_signed2", "selfsigned2")):
        servers.append(await loop.create_server(factory(ports[name], False), addr, ports[name], ssl=context(cert)))
    await asyncio.gather(*(s.serve_forever() for s in servers))


asyncio.run(main())
