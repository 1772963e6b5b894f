"""A small HTTP server for the transfers that a plain file server does not offer.

    python3 oddserver.py --port N --root DIR [--log FILE] [--user U --password P]
                         [--slow-piece BYTES] [--slow-delay SECONDS]

The first part of the request path chooses the behaviour, the rest names a file under
DIR (a path without one of these prefixes is served plainly, with Content-Length):

    /nolength/NAME   no Content-Length; the body ends when the connection closes
    /slow/NAME       Content-Length, then the body in small pieces with pauses
    /drop/NAME       Content-Length of the whole file, then half the body and a closed connection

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
        self.wfile.write(body)

    def do_GET(self):
        self._log()
        if not self._authorised():
            self._send_page(401, "Unauthorized", [("WWW-Authenticate", 'Basic realm="kel"')])
            return
        parts = self.path.split("?", 1)[0].lstrip("/").split("/", 1)
        mode = parts[0] if len(parts) == 2 and parts[0] in ("nolength", "slow", "drop") else "plain"
        name = parts[1] if mode != "plain" else "/".join(parts)
        file = (self.server.root / name).resolve()
        if self.server.root not in file.parents or not file.is_file():
            self._send_page(404, "Not Found")
            return
        data = file.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Last-Modified", email.utils.formatdate(file.stat().st_mtime, usegmt=True))
        if mode == "nolength":
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(data)))
        if mode == "drop":
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            if mode == "slow":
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
        except (BrokenPipeError, ConnectionResetError):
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
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.root = Path(args.root).resolve()
    server.log_file = args.log
    server.log_lock = threading.Lock()
    server.credentials = f"{args.user}:{args.password}" if args.user else None
    server.slow_piece, server.slow_delay = args.slow_piece, args.slow_delay
    print(f"ready {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
