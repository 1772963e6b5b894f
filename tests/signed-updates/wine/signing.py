"""Code signing and TLS for the signed-update tests and the demo: certificates and keys
made by openssl on the spot (none is kept in the tree), packages signed by osslsigncode,
one byte of a package's data changed, a test certificate authority whose certificate an
HTTPS server presents, and that authority made trusted in the wine prefix for a while.

    certs = Certificates(folder)            # publisher A, A renewed (other key), B
    sign(package, certs.a)                  # in place
    tamper(package)                         # one byte of the package data changed
    tls = certs.tls()                       # authority and a server certificate for 127.0.0.1
    with httpservers.Nginx(root, tls=tls.server) as server, trusted(h, tls.authority):
        ...                                 # https://127.0.0.1:PORT/ that the prefix trusts
"""
import contextlib
import hashlib
import struct
import subprocess
from pathlib import Path

import winharness as w

PUBLISHER = "Kelp Software Ltd"
FORGER = "Forgers Inc"
ROOT_STORE = r"HKLM\Software\Microsoft\SystemCertificates\Root\Certificates"
CERT_PROPERTY = 0x20  # the certificate's encoded form, in a serialized store entry


def _openssl(*args, cwd=None):
    result = subprocess.run(["openssl", *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=cwd,
                            timeout=120)
    if result.returncode != 0:
        raise w.HarnessError("openssl " + " ".join(args[:2]) + " failed: " + result.stdout.decode(errors="replace"))


class KeyPair:
    def __init__(self, folder, name):
        self.cert, self.key = Path(folder) / f"{name}.pem", Path(folder) / f"{name}.key"


class TlsFiles:
    """A test authority and a server certificate it issued for 127.0.0.1."""

    def __init__(self, folder):
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        self.authority = KeyPair(folder, "authority")
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Kelp Test Authority",
                 "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                 "-keyout", str(self.authority.key), "-out", str(self.authority.cert))
        server = KeyPair(folder, "server")
        request = folder / "server.csr"
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", str(server.key), "-out",
                 str(request))
        # wine matches the host against the DNS names of the certificate only.
        extensions = folder / "server.ext"
        extensions.write_text("subjectAltName=DNS:127.0.0.1,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                              "extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n")
        _openssl("x509", "-req", "-in", str(request), "-CA", str(self.authority.cert), "-CAkey",
                 str(self.authority.key), "-CAcreateserial", "-days", "2", "-out", str(server.cert), "-extfile",
                 str(extensions))
        self.server = (server.cert, server.key)


class Certificates:
    """Publisher A, A's renewed certificate (same subject, another key) and publisher B,
    self-signed, in folder."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.a = self._make("a", f"/CN={PUBLISHER}/O=Kelp Test")
        self.renewed = self._make("renewed", f"/CN={PUBLISHER}/O=Kelp Test")
        self.b = self._make("b", f"/CN={FORGER}")
        self._tls = None

    def _make(self, name, subject):
        pair = KeyPair(self.folder, name)
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", subject, "-keyout",
                 str(pair.key), "-out", str(pair.cert))
        return pair

    def tls(self):
        if self._tls is None:
            self._tls = TlsFiles(self.folder / "tls")
        return self._tls


def sign(path, pair):
    """Signs the file in place with osslsigncode (SHA-256)."""
    path = Path(path)
    signed = path.with_name(path.name + ".signing")
    result = subprocess.run(["osslsigncode", "sign", "-certs", str(pair.cert), "-key", str(pair.key), "-h", "sha256",
                             "-in", str(path), "-out", str(signed)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=120)
    if result.returncode != 0:
        raise w.HarnessError("osslsigncode failed: " + result.stdout.decode(errors="replace"))
    signed.replace(path)
    return path


def package_span(path):
    """(first byte of the header blocks, first byte of the trailer) of a package that
    records its end in the DOS header, as pkgbuild writes it."""
    data = Path(path).read_bytes()
    end = struct.unpack_from("<I", data, 252)[0] or len(data)
    trailer = end - 74
    return struct.unpack_from("<I", data, trailer + 4)[0], trailer


def tamper(path):
    """Changes one byte in the middle of the package's data (after signing: the signature
    no longer matches)."""
    start, trailer = package_span(path)
    data = bytearray(Path(path).read_bytes())
    data[(start + trailer) // 2] ^= 0x20
    Path(path).write_bytes(bytes(data))
    return path


def der(pem):
    text = Path(pem).read_text()
    body = text.split("-----BEGIN CERTIFICATE-----")[1].split("-----END CERTIFICATE-----")[0]
    import base64
    return base64.b64decode("".join(body.split()))


@contextlib.contextmanager
def trusted(h, authority):
    """Makes the prefix trust the authority (a KeyPair) while the block runs: its
    certificate in the machine's root store, as wine's registry keeps that store."""
    encoded = der(authority.cert)
    key = ROOT_STORE + "\\" + hashlib.sha1(encoded).hexdigest().upper()
    blob = struct.pack("<III", CERT_PROPERTY, 1, len(encoded)) + encoded
    h.reg_add(key, "Blob", blob.hex(), kind="REG_BINARY")
    try:
        yield
    finally:
        h.reg_delete(key)
