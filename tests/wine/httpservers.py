"""HTTP servers for the transfer tests, on 127.0.0.1 only, each started as its own
process and stopped by its process id (python3, standard library only).

    with httpservers.StaticServer(root) as s:     # Python's http.server: plain files
        s.url("file.bin")                          # http://127.0.0.1:PORT/file.bin
    with httpservers.OddServer(root, log=path) as s:
        s.url("nolength/file.bin")                 # see oddserver.py for the paths
        s.rewrite({"/app.info": "/status/404/app.info"})   # answer a fixed address otherwise
    with httpservers.OddServer(root, port=80, user="u", password="p") as s:
        ...                                        # Basic credentials on port 80
    with httpservers.Nginx(root) as s:             # Debian's nginx (real 404 pages)
        ...
    with httpservers.Nginx(root, tls=(cert, key)) as s:   # HTTPS with that certificate
        s.url("file.bin")                          # https://127.0.0.1:PORT/file.bin

Port 80 is one per machine: a server on it first takes the machine-wide lock
PORT80_LOCK (so test runs of several checkouts take turns) and, when a server of an
earlier run was left behind (named in PORT80_PID), stops that one by its process id.
"""
import fcntl
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import winharness as w

HERE = Path(__file__).resolve().parent
ODD_SERVER = HERE / "oddserver.py"
PORT80_LOCK = Path("/tmp/keb-http-port80.lock")
PORT80_PID = Path("/tmp/keb-http-port80.pid")


class ServerError(RuntimeError):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


def _stop_pid(proc_or_pid, fragment, timeout=5):
    """Stops the process (a Popen or a pid) when its command line still holds fragment:
    SIGTERM, then SIGKILL after timeout seconds."""
    pid = proc_or_pid.pid if hasattr(proc_or_pid, "pid") else proc_or_pid
    if not w._is_process(pid, fragment):
        return
    os.kill(pid, signal.SIGTERM)
    if not w._wait_pid_gone(pid, timeout) and w._is_process(pid, fragment):
        os.kill(pid, signal.SIGKILL)
        w._wait_pid_gone(pid, timeout)


class _Server:
    """A server process; subclasses build the command line."""

    fragment = ""  # text of the command line that identifies the process

    def __init__(self, port=0):
        self.port = port or free_port()
        self.proc = None

    def command(self):
        raise NotImplementedError

    def start(self, timeout=10):
        self.proc = subprocess.Popen(self.command(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     stdin=subprocess.DEVNULL, start_new_session=True)
        deadline = time.time() + timeout
        while not _accepts(self.port):
            if self.proc.poll() is not None or time.time() > deadline:
                self.stop()
                raise ServerError(f"{type(self).__name__} did not start on port {self.port}")
            time.sleep(0.02)
        return self

    def stop(self):
        if self.proc is not None:
            _stop_pid(self.proc, self.fragment)
            self.proc = None

    def url(self, path=""):
        host = "127.0.0.1" if self.port == 80 else f"127.0.0.1:{self.port}"
        return f"http://{host}/{path}"

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


class StaticServer(_Server):
    """Python's http.server on a folder: Content-Length and Last-Modified."""

    fragment = "http.server"

    def __init__(self, root, port=0):
        super().__init__(port)
        self.root = Path(root)

    def command(self):
        return [sys.executable, "-m", "http.server", str(self.port), "--bind", "127.0.0.1",
                "--directory", str(self.root)]


class OddServer(_Server):
    """oddserver.py: missing Content-Length, slow body, dropped connection, credentials,
    answers with any status, an endless body, rewritten addresses."""

    fragment = "oddserver.py"

    def __init__(self, root, port=0, log=None, user=None, password="", slow_piece=64, slow_delay=0.1):
        self.lock = None
        if port == 80:
            self.lock = _take_port80()
        super().__init__(port)
        self.root, self.log = Path(root), log
        self.user, self.password = user, password
        self.slow_piece, self.slow_delay = slow_piece, slow_delay
        self.rewrite_file = Path(tempfile.mkdtemp(prefix="keb-odd-")) / "rewrite.json"
        self.rewrite({})

    def rewrite(self, routes):
        """From now on a request for each key path is answered as one for its value."""
        tmp = self.rewrite_file.with_suffix(".tmp")
        tmp.write_text(json.dumps(routes))
        tmp.replace(self.rewrite_file)

    def command(self):
        cmd = [sys.executable, str(ODD_SERVER), "--port", str(self.port), "--root", str(self.root),
               "--slow-piece", str(self.slow_piece), "--slow-delay", str(self.slow_delay),
               "--rewrite", str(self.rewrite_file)]
        if self.log:
            cmd += ["--log", str(self.log)]
        if self.user:
            cmd += ["--user", self.user, "--password", self.password]
        return cmd

    def start(self, timeout=10):
        super().start(timeout)
        if self.lock is not None:
            PORT80_PID.write_text(f"{self.proc.pid}\n")
        return self

    def stop(self):
        super().stop()
        shutil.rmtree(self.rewrite_file.parent, ignore_errors=True)
        if self.lock is not None:
            PORT80_PID.unlink(missing_ok=True)
            self.lock.close()  # releases the machine-wide lock
            self.lock = None


def _take_port80(timeout=600):
    """Waits for the machine-wide port-80 lock; stops a server left by an earlier run."""
    lock = open(PORT80_LOCK, "a+")
    deadline = time.time() + timeout
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            break
        except BlockingIOError:
            if time.time() > deadline:
                lock.close()
                raise ServerError("port 80 stays locked by another test run")
            time.sleep(0.2)
    # Nobody holds the lock, so a server named in the pid file is a leftover.
    try:
        stale = int(PORT80_PID.read_text().split()[0])
    except (OSError, ValueError, IndexError):
        stale = 0
    if stale:
        _stop_pid(stale, "oddserver.py")
        PORT80_PID.unlink(missing_ok=True)
    if _accepts(80):
        lock.close()
        raise ServerError("port 80 on 127.0.0.1 is taken by a program that is not a test server")
    return lock


class Nginx(_Server):
    """Debian's nginx serving a folder, in the foreground as one process; with tls, a
    (certificate file, key file) pair, it speaks HTTPS only."""

    fragment = "nginx"

    def __init__(self, root, port=0, tls=None):
        super().__init__(port)
        self.root = Path(root).resolve()
        self.prefix = Path(tempfile.mkdtemp(prefix="keb-nginx-"))
        self.tls = tls

    def url(self, path=""):
        return f"https://127.0.0.1:{self.port}/{path}" if self.tls else super().url(path)

    def command(self):
        exe = shutil.which("nginx") or "/usr/sbin/nginx"
        p = self.prefix
        (p / "tmp").mkdir(exist_ok=True)
        (p / "nginx.conf").write_text(f"""
pid {p}/nginx.pid;
error_log {p}/error.log;
events {{ worker_connections 64; }}
http {{
  access_log off;
  client_body_temp_path {p}/tmp/body;
  proxy_temp_path {p}/tmp/proxy;
  fastcgi_temp_path {p}/tmp/fastcgi;
  uwsgi_temp_path {p}/tmp/uwsgi;
  scgi_temp_path {p}/tmp/scgi;
  server {{
    listen 127.0.0.1:{self.port}{" ssl" if self.tls else ""};
    {f"ssl_certificate {self.tls[0]}; ssl_certificate_key {self.tls[1]};" if self.tls else ""}
    root {self.root};
  }}
}}
""")
        return [exe, "-p", str(p), "-c", str(p / "nginx.conf"), "-g", "daemon off; master_process off;"]

    def stop(self):
        super().stop()
        shutil.rmtree(self.prefix, ignore_errors=True)
