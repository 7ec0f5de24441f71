#!/usr/bin/python3
"""Loopback HTTP server for the download helper's tests; prints its port, then serves until killed.
Given a certificate and a key file it serves https.

/f/NAME      200, the body is NAME and a newline repeated 2000 times
/missing/X   404 with an HTML error page
/slow/NAME   200 with a large Content-Length, trickled slowly (for cancelling)
/endless/NAME?bytes=N  200 without a length, N bytes (no end when 0), then the connection closes
/huge/NAME   200 with a Content-Length of 1 TB, and bytes without end
/overlong/NAME  200 with a Content-Length of 1000 but 4 MB in chunks
/short/NAME  200 with a Content-Length of 100000, 5000 bytes, then the connection closes
"""
import http.server
import sys
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        parts = path.split("/", 2)
        kind = parts[1] if len(parts) > 1 else ""
        name = urllib.parse.unquote(parts[2]) if len(parts) > 2 else ""
        if kind == "f":
            body = (name + "\n").encode() * 2000
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif kind == "slow":
            self.send_response(200)
            self.send_header("Content-Length", str(10_000_000))
            self.end_headers()
            try:
                for _ in range(2000):
                    self.wfile.write(b"x" * 1000)
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
        elif kind in ("endless", "huge"):
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            left = int(query.get("bytes", ["0"])[0]) if kind == "endless" else 0
            self.send_response(200)
            if kind == "huge":
                self.send_header("Content-Length", str(1 << 40))
            else:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            block = b"x" * 65536
            try:
                while True:
                    if left:
                        self.wfile.write(block[:left])
                        left -= min(left, len(block))
                        if not left:
                            break
                    else:
                        self.wfile.write(block)
            except OSError:
                pass
        elif kind == "overlong":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            try:
                for _ in range(64):
                    self.wfile.write(b"10000\r\n" + b"y" * 65536 + b"\r\n")
                self.wfile.write(b"0\r\n\r\n")
            except OSError:
                pass
        elif kind == "short":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"z" * 5000)
            self.wfile.flush()
            self.close_connection = True
        else:
            body = b"<html><body>Not here</body></html>"
            self.send_response(404)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) == 3:  # certificate and key: serve https
    import ssl
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
