#!/usr/bin/python3
"""A stand-in online service for the sign-in tests: OAuth 2.0 authorization code with PKCE (S256).

    oauthserver.py ADDRESS CERT KEY

Serves HTTPS on ADDRESS (a free port, printed as the first line on stdout) and ends when stdin closes.
  GET  /authorize  consents at once: 302 to redirect_uri with code and state (the state as given)
  POST /token      authorization_code (code once only, redirect_uri and PKCE verifier checked) or
                   refresh_token; 400 invalid_grant otherwise
  GET  /stats      JSON counts of token requests granted and refused
  GET  /contacts?page=N  the contacts, three a page (bearer token needed); "next" names the next page
  GET  /contacts/ID  one contact's profile (gender, location, website, updated besides the list's fields)
  GET  /groups  the contact groups (id and title); contacts name theirs in "groups"
  POST /contacts/ID/photo  the body is the contact's new picture (an image/* type, bearer token needed);
       from then on the contact's "photo" is GET /contacts/ID/photo
  GET  /received  what the picture uploads brought: {ID: {"type": T, "data": base64}}
  GET  /control?fail_page=N  from now on page N answers 500 (0: none)
  GET  /calendars  the calendars (id and summary)
  GET  /calendars/ID/events, POST /calendars/ID/events, PUT /calendars/ID/events/EID  (bearer token
       needed); times must be RFC 3339 with an offset, whole days dates with an exclusive end date
  POST /folders  {"name": F} makes a storage folder (201, 200 when it exists; 400 for "." or ".." parts)
  GET  /folders  the storage folders' names (bearer token needed)
  POST /upload?folder=F&name=N  the body is the file (simple upload, bearer token needed); 201 with id, size and md5
  GET  /files?folder=F  the stored files of F with size and md5
  GET  /control?fail_upload=N  from now on uploads of the file N answer 500 (empty: none)
  GET  /control?shape=S  from now on codes and tokens are PREFIX + 12 hex digits + S + 12 hex digits
       (empty: the plain random tokens)
  PUT  /site/NAME  the body becomes the file NAME of a plain web site (an update server's files)
  GET  /site/NAME  that file (404 when none); the Authorization header of every such request is kept
  GET  /site_log  JSON [path, Authorization] of each GET of the site, oldest first
  GET  /control?redirect=URL&status=N  from now on every other request (but /authorize) answers N (default
       307) with Location URL (empty: none)
"""
import datetime
import base64
import hashlib
import http.server
import json
import secrets
import ssl
import sys
import threading
import struct
import urllib.parse
import zlib

codes = {}  # code -> (client_id, redirect_uri, challenge)
refresh_tokens = set()
access_tokens = set()
fail_page = [0]
fail_upload = [""]
redirect = ["", 307]
shape = [None]
site = {}      # name -> bytes
site_log = []  # [path, Authorization] of each GET of the site


def new_token(prefix, plain):
    """A code or token; with a shape set, its characters sit between two runs of hex digits."""
    if shape[0] is None:
        return prefix + plain
    return prefix + secrets.token_hex(6) + shape[0] + secrets.token_hex(6)
folders = {}  # folder -> {name: bytes}
calendars = {"privat": {
    "e-seed-1": {"id": "e-seed-1", "summary": "Frühstück in Taschkent", "description": "Seed",
                 "start": {"dateTime": "2026-06-01T09:00:00+05:00"}, "end": {"dateTime": "2026-06-01T10:30:00+05:00"},
                 "recurrence": ["RRULE:FREQ=WEEKLY;COUNT=3", "EXDATE:20260608"]},
    "e-seed-2": {"id": "e-seed-2", "summary": "Urlaub", "start": {"date": "2026-06-02"}, "end": {"date": "2026-06-05"}},
}}


def valid_event(ev):
    """Checks the times as the service would: RFC 3339 with an offset, or dates with end after start."""
    try:
        start, end = ev["start"], ev["end"]
        if "date" in start:
            return datetime.date.fromisoformat(end["date"]) > datetime.date.fromisoformat(start["date"])
        a = datetime.datetime.fromisoformat(start["dateTime"])
        b = datetime.datetime.fromisoformat(end["dateTime"])
        return a.tzinfo is not None and b.tzinfo is not None and b >= a
    except (KeyError, ValueError, TypeError):
        return False

CONTACTS = [
    {"id": "c1", "title": "Anna Alt", "firstName": "Anna", "lastName": "Alt", "groups": ["g1", "g3"],
     "birthday": "1985-07-14", "gender": "female", "location": "Hamburg", "website": "https://anna.example.org",
     "favorite": True,
     "updated": "2026-03-01T10:15:00Z",
     "emails": [{"type": "home", "value": "anna@example.org"}, {"type": "work", "value": "alt@firma.example"},
                {"type": "home", "value": "anna.alt@example.org"}]},
    {"id": "c2", "title": "Bernd Berg", "firstName": "Bernd", "lastName": "Berg", "company": "Berg AG",
     "groups": ["g2", "unbekannt"], "gender": "male",
     "phones": [{"type": "mobile", "value": "+49 170 1"}, {"type": "fax", "value": "+49 30 9"}]},
    {"id": "c3", "title": "Clara Chen", "birthday": "1990-02-28", "photo": "http://127.0.0.1:9/photo/good",
     "addresses": [{"type": "work", "street": "Hauptstr. 1", "postCode": "10115", "city": "Berlin", "country": "Deutschland"}]},
    {"id": "c4", "title": "Dora Dahl", "photo": "BASE/photo/good"},
    {"id": "c5", "title": "Emil Eck", "photo": "BASE/photo/broken"},
    {"id": "c6", "title": "Emil Eck", "notes": "zweiter Emil", "photo": "BASE/photo/huge"},
    {"id": "c7", "title": "Fritz Falk"},
    {"id": "c8", "title": "Gerda Graf"},
]
GROUPS = [{"id": "g1", "title": "Familie"}, {"id": "g2", "title": "Kollegen"}, {"id": "g3", "title": "Chor Üben"}]
uploaded = {}  # contact id -> (content type, bytes)
stats = {"granted": 0, "refused": 0}
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        data = json.dumps(body).encode()
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def known_token(self):
        with lock:
            return self.headers.get("Authorization", "")[len("Bearer "):] in access_tokens

    def with_photo(self, contact):
        """The contact as sent: its picture address on this server, an uploaded picture first."""
        base = "https://%s:%d" % self.server.server_address
        with lock:
            if contact["id"] in uploaded:
                return dict(contact, photo="%s/contacts/%s/photo" % (base, contact["id"]))
        return dict(contact, photo=contact["photo"].replace("BASE", base)) if "photo" in contact else contact

    def event_body(self):
        length = int(self.headers.get("Content-Length", "0"))
        try:
            return json.loads(self.rfile.read(length))
        except ValueError:
            return None

    def redirected(self):
        """Answers the redirect the control set, if any (the body of a POST or PUT is left unread)."""
        if not redirect[0] or urllib.parse.urlsplit(self.path).path in ("/control", "/authorize"):
            return False
        self.send_response(redirect[1])
        self.send_header("Location", redirect[0])
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        return True

    def do_PUT(self):
        if self.redirected():
            return
        parts = urllib.parse.urlsplit(self.path).path.split("/")
        if len(parts) == 3 and parts[1] == "site" and parts[2]:
            with lock:
                site[parts[2]] = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            return self.reply(201, {})
        if not self.known_token():
            return self.reply(401, {"error": "invalid_token"})
        ev = self.event_body()
        if len(parts) != 5 or parts[2] not in calendars or parts[4] not in calendars[parts[2]]:
            return self.reply(404, {"error": "not_found"})
        if not isinstance(ev, dict) or not valid_event(ev):
            return self.reply(400, {"error": "invalid_event"})
        ev["id"] = parts[4]
        with lock:
            calendars[parts[2]][parts[4]] = ev
        self.reply(200, ev)

    def do_GET(self):
        if self.redirected():
            return
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/control":
            if "redirect" in q or "status" in q:
                redirect[0] = q.get("redirect", "")
                redirect[1] = int(q.get("status", "307"))
            if "fail_page" in q:
                fail_page[0] = int(q["fail_page"])
            if "fail_upload" in q:
                fail_upload[0] = q["fail_upload"]
            blanks = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
            if "shape" in blanks:
                shape[0] = blanks["shape"] or None
            return self.reply(200, {})
        if url.path == "/site_log":
            with lock:
                return self.reply(200, site_log)
        if url.path.startswith("/site/"):
            with lock:
                site_log.append([url.path, self.headers.get("Authorization", "")])
                data = site.get(url.path[len("/site/"):])
            if data is None:
                return self.reply(404, {"error": "not_found"})
            self.send_response(200)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            return self.wfile.write(data)
        if url.path == "/folders":
            if not self.known_token():
                return self.reply(401, {"error": "invalid_token"})
            with lock:
                return self.reply(200, {"items": [{"name": n} for n in sorted(folders) if n]})
        if url.path == "/files":
            if not self.known_token():
                return self.reply(401, {"error": "invalid_token"})
            with lock:
                files = folders.get(q.get("folder", ""), {})
                return self.reply(200, {"items": [{"name": n, "size": len(b), "md5": hashlib.md5(b).hexdigest()}
                                                  for n, b in sorted(files.items())]})
        if url.path.startswith("/contacts/") and url.path.endswith("/photo"):
            with lock:
                entry = uploaded.get(url.path.split("/")[2])
            if not entry:
                return self.reply(404, {"error": "not_found"})
            self.send_response(200)
            self.send_header("Content-Type", entry[0])
            self.send_header("Content-Length", str(len(entry[1])))
            self.end_headers()
            return self.wfile.write(entry[1])
        if url.path == "/received":
            with lock:
                return self.reply(200, {k: {"type": t, "data": base64.b64encode(b).decode()}
                                        for k, (t, b) in uploaded.items()})
        if url.path == "/groups" or url.path.startswith("/contacts/"):
            if not self.known_token():
                return self.reply(401, {"error": "invalid_token"})
            if url.path == "/groups":
                return self.reply(200, {"groups": GROUPS})
            found = [c for c in CONTACTS if c["id"] == url.path.split("/")[2]]
            if not found:
                return self.reply(404, {"error": "not_found"})
            return self.reply(200, self.with_photo(found[0]))
        if url.path == "/contacts":
            if not self.known_token():
                return self.reply(401, {"error": "invalid_token"})
            page = int(q.get("page", "1"))
            if page == fail_page[0]:
                return self.reply(500, {"error": "internal"})
            chunk = [self.with_photo(c) for c in CONTACTS[(page - 1) * 3:page * 3]]
            more = page * 3 < len(CONTACTS)
            return self.reply(200, {"contacts": chunk, "next": page + 1 if more else None})
        if url.path == "/calendars":
            if not self.known_token():
                return self.reply(401, {"error": "invalid_token"})
            with lock:
                return self.reply(200, {"items": [{"id": k, "summary": k.capitalize()} for k in calendars]})
        if url.path.startswith("/calendars/"):
            if not self.known_token():
                return self.reply(401, {"error": "invalid_token"})
            parts = url.path.split("/")
            if len(parts) == 4 and parts[3] == "events" and parts[2] in calendars:
                with lock:
                    return self.reply(200, {"items": list(calendars[parts[2]].values())})
            return self.reply(404, {"error": "not_found"})
        if url.path in PHOTOS:
            data = PHOTOS[url.path]
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            return self.wfile.write(data)
        if url.path == "/stats":
            with lock:
                return self.reply(200, stats)
        if url.path != "/authorize":
            return self.reply(404, {"error": "not_found"})
        if (q.get("response_type") != "code" or q.get("code_challenge_method") != "S256"
                or not q.get("code_challenge") or not q.get("redirect_uri", "").startswith("http://127.0.0.1:")):
            return self.reply(400, {"error": "invalid_request"})
        code = new_token("C", secrets.token_urlsafe(16))
        with lock:
            codes[code] = (q.get("client_id"), q["redirect_uri"], q["code_challenge"])
        target = q["redirect_uri"] + "?" + urllib.parse.urlencode({"code": code, "state": q.get("state", "")})
        self.send_response(302)
        self.send_header("Location", target)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        if self.redirected():
            return
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        if path in ("/folders", "/upload"):
            if not self.known_token():
                return self.reply(401, {"error": "invalid_token"})
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            if path == "/folders":
                try:
                    name = json.loads(body)["name"]
                except (ValueError, KeyError, TypeError):
                    return self.reply(400, {"error": "invalid_request"})
                if not name or any(part in ("", ".", "..") for part in name.split("/")):
                    return self.reply(400, {"error": "invalid_name"})
                with lock:
                    existed = name in folders
                    folders.setdefault(name, {})
                return self.reply(200 if existed else 201, {"id": "folder-" + name, "name": name})
            q = dict(urllib.parse.parse_qsl(url.query))
            folder, name = q.get("folder", ""), q.get("name", "")
            if not name or "/" in name or name in (".", ".."):
                return self.reply(400, {"error": "invalid_name"})
            if name == fail_upload[0]:
                return self.reply(500, {"error": "internal"})
            with lock:
                if folder and folder not in folders:
                    return self.reply(404, {"error": "no_folder"})
                folders.setdefault(folder, {})[name] = body
            return self.reply(201, {"id": "file-" + secrets.token_hex(6), "name": name, "size": len(body),
                                    "md5": hashlib.md5(body).hexdigest()})
        if path.startswith("/contacts/") and path.endswith("/photo"):
            if not self.known_token():
                return self.reply(401, {"error": "invalid_token"})
            cid = path.split("/")[2]
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            kind = self.headers.get("Content-Type", "")
            if not any(c["id"] == cid for c in CONTACTS):
                return self.reply(404, {"error": "not_found"})
            if not kind.startswith("image/") or not body:
                return self.reply(415, {"error": "not_an_image"})
            with lock:
                uploaded[cid] = (kind, body)
            return self.reply(200, {"id": cid})
        if path.startswith("/calendars/"):
            parts = path.split("/")
            if not self.known_token():
                return self.reply(401, {"error": "invalid_token"})
            ev = self.event_body()
            if len(parts) != 4 or parts[3] != "events":
                return self.reply(404, {"error": "not_found"})
            if not isinstance(ev, dict) or not valid_event(ev):
                return self.reply(400, {"error": "invalid_event"})
            ev["id"] = "e-" + secrets.token_hex(6)
            with lock:
                calendars.setdefault(parts[2], {})[ev["id"]] = ev
            return self.reply(201, ev)
        if path != "/token":
            return self.reply(404, {"error": "not_found"})
        length = int(self.headers.get("Content-Length", "0"))
        form = dict(urllib.parse.parse_qsl(self.rfile.read(length).decode()))
        ok = False
        with lock:
            if form.get("grant_type") == "authorization_code":
                entry = codes.pop(form.get("code", ""), None)
                if entry:
                    client, redirect, challenge = entry
                    verifier = form.get("code_verifier", "")
                    computed = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
                    ok = client == form.get("client_id") and redirect == form.get("redirect_uri") and computed == challenge
            elif form.get("grant_type") == "refresh_token":
                ok = form.get("refresh_token") in refresh_tokens
            if not ok:
                stats["refused"] += 1
            else:
                stats["granted"] += 1
                refresh = new_token("RT", secrets.token_urlsafe(24))
                refresh_tokens.add(refresh)
        if not ok:
            return self.reply(400, {"error": "invalid_grant"})
        body = {"access_token": new_token("AT-", secrets.token_urlsafe(24)), "token_type": "Bearer", "expires_in": 3600}
        with lock:
            access_tokens.add(body["access_token"])
        if form.get("grant_type") == "authorization_code":
            body["refresh_token"] = refresh
        self.reply(200, body)


def png(width, height):
    """A small grey PNG, written by hand."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + b"\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


PHOTOS = {"/photo/good": png(4, 3), "/photo/broken": b"\x89PNG\r\n\x1a\nkein Bild", "/photo/huge": b"\0" * (3 << 20)}


def main():
    address, cert, key = sys.argv[1:4]
    server = http.server.ThreadingHTTPServer((address, 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
