"""A small HTTP server for the transfers that a plain file server does not offer.

    python3 oddserver.py --port N --root DIR [--log FILE] [--user U --password P]
                         [--slow-piece BYTES] [--slow-delay SECONDS] [--rewrite FILE]

The first part of the request path chooses the behaviour, the rest names a file under
DIR (a path without one of these prefixes is served plainly, with Content-Length):

    /nolength/NAME   no Content-Length; the body ends when the connection closes
    /slow/NAME       Content-Length, then the body in small pieces with pauses
    /drop/NAME       Content-Length of the whole file, then half the body and a closed connection
    /status/CODE/NAME      the file as the body of a CODE answer (a 404 or 500 whose body is
                           no error page); a HEAD gets 200 and the length
    /headstatus/CODE/NAME  a HEAD gets CODE; a GET gets the file with 200
    /endless/NAME    no Content-Length, the file's bytes over and over until the client goes

A HEAD gets the headers a GET would get (for /endless/ as well), without a body.

--rewrite FILE names a JSON object {"/path": "/other/path"}, read afresh for every
request: a request for a listed path is answered as one for the other (so a test can
change how a fixed address is answered while a program keeps asking for it).

With --user, every request must carry those Basic credentials; otherwise the answer is
401 with a small HTML page. Each request is appended to the log as one JSON line
(method, path, port, authorization). Listens on 127.0.0.1 only. Prints "ready PORT" once
it accepts connections.
"""
import argparse
import base64
import email.utils
import json
import os
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "oddserver/1"

    def log_message(self, *args):
        pass

    def _log(self):
        if not self.server.log_file:
            return
        entry = {"method": self.command, "path": self.path, "port": self.server.server_address[1],
                 "authorization": self.headers.get("Authorization", "")}
        with self.server.log_lock, open(self.server.log_file, "a") as log:
            log.write(json.dumps(entry) + "\n")

    def _authorised(self):
        if self.server.credentials is None:
            return True
        wanted = "Basic " + base64.b64encode(self.server.credentials.encode()).decode()
        return self.headers.get("Authorization", "") == wanted

    def _send_page(self, code, title, extra_headers=()):
        body = f"<html><head><title>{code} {title}</title></head><body><h1>{title}</h1></body></html>\n".encode()
        self.send_response(code)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _route(self):
        """(mode, status code or None, file name) of the request path."""
        path = self.path.split("?", 1)[0]
        if self.server.rewrite_file:
            try:
                path = json.loads(Path(self.server.rewrite_file).read_text()).get(path, path)
            except (OSError, ValueError):
                pass
        parts = path.lstrip("/").split("/")
        if len(parts) >= 3 and parts[0] in ("status", "headstatus") and parts[1].isdigit():
            return parts[0], int(parts[1]), "/".join(parts[2:])
        if len(parts) >= 2 and parts[0] in ("nolength", "slow", "drop", "endless"):
            return parts[0], None, "/".join(parts[1:])
        return "plain", None, "/".join(parts)

    def do_HEAD(self):
        self._answer(head=True)

    def do_GET(self):
        self._answer(head=False)

    def _answer(self, head):
        self._log()
        if not self._authorised():
            self._send_page(401, "Unauthorized", [("WWW-Authenticate", 'Basic realm="kel"')])
            return
        mode, code, name = self._route()
        file = (self.server.root / name).resolve()
        if self.server.root not in file.parents or not file.is_file():
            self._send_page(404, "Not Found")
            return
        data = file.read_bytes()
        status = 200
        if mode == "status" and not head:
            status = code
        elif mode == "headstatus" and head:
            status = code
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Last-Modified", email.utils.formatdate(file.stat().st_mtime, usegmt=True))
        if mode in ("nolength", "endless"):
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(data)))
        if mode == "drop":
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if head:
            return
        try:
            if mode == "endless":
                piece = (data or b"x") * max(1, 65536 // max(1, len(data)))
                while True:
                    self.wfile.write(piece)
            elif mode == "slow":
                for at in range(0, len(data), self.server.slow_piece):
                    self.wfile.write(data[at:at + self.server.slow_piece])
                    self.wfile.flush()
                    time.sleep(self.server.slow_delay)
            elif mode == "drop":
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
            else:
                self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError, ConnectionAbortedError):
            self.close_connection = True  # the client went away (e.g. after priming)


class Server(ThreadingHTTPServer):
    allow_reuse_address = True  # a port in TIME_WAIT from an earlier run is taken again
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--root", required=True)
    parser.add_argument("--log")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--slow-piece", type=int, default=64)
    parser.add_argument("--slow-delay", type=float, default=0.1)
    parser.add_argument("--rewrite")
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.root = Path(args.root).resolve()
    server.log_file = args.log
    server.log_lock = threading.Lock()
    server.credentials = f"{args.user}:{args.password}" if args.user else None
    server.slow_piece, server.slow_delay = args.slow_piece, args.slow_delay
    server.rewrite_file = args.rewrite
    print(f"ready {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
