"""Test certificates for the HTTPS tests, made with the openssl command.

Everything lives in one folder of the build tree and is made once: a test CA
(trusted inside the tests' own Wine prefix only, see trust_test_ca) and the
server certificates the tests present. Nothing here is ever trusted by the
host: the host's trust store is not touched.
"""

import ssl
import subprocess
import tempfile
import warnings
from pathlib import Path

import harness

FOLDER = harness.BUILD / "tls-test"
TRUST_ROOT = harness.TEST_PROGRAMS / "trust_root.exe"

# name: (issuing CA, subject alternative names, days valid; -1 = expired).
# The address is named as a DNS name too: Wine matches the server name
# against DNS names only.
NAMES = "IP:127.0.0.1,DNS:127.0.0.1"
SERVER_CERTS = {
    "server": ("test-ca", NAMES, 30),
    "expired": ("test-ca", NAMES, -1),
    "other-ca-server": ("other-ca", NAMES, 30),
}


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _signature_is_full_length(cert):
    """True when the certificate's ECDSA signature has an r and an s of 32
    significant bytes each. Wine's crypt32 takes a shorter one for a bad
    signature, which would change the reason a test expects."""
    text = subprocess.run(["openssl", "x509", "-in", str(cert), "-noout", "-text"], check=True,
                          capture_output=True, text=True).stdout
    der = bytes.fromhex("".join(text.split("Signature Value:")[-1].split()).replace(":", ""))
    at, sizes = 2, []
    for _ in range(2):
        size = der[at + 1]
        sizes.append(len(der[at + 2:at + 2 + size].lstrip(b"\0")))
        at += 2 + size
    return sizes == [32, 32]


def _make_ca(name):
    key, cert = FOLDER / f"{name}.key", FOLDER / f"{name}.pem"
    while not cert.exists() or not _signature_is_full_length(cert):
        _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                 "-keyout", str(key), "-out", str(cert), "-days", "3650",
                 "-subj", f"/CN=game starter {name}",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, cert


def _make_server(name, ca, alt_names, days):
    key, cert = FOLDER / f"{name}.key", FOLDER / f"{name}.pem"
    if cert.exists():
        return key, cert
    ca_key, ca_cert = _make_ca(ca)
    request = FOLDER / f"{name}.csr"
    extensions = FOLDER / f"{name}.ext"
    extensions.write_text(f"subjectAltName={alt_names}\nextendedKeyUsage=serverAuth\n"
                          "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n")
    _openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
             "-keyout", str(key), "-out", str(request), "-subj", "/CN=127.0.0.1")
    while True:
        _openssl("x509", "-req", "-in", str(request), "-CA", str(ca_cert), "-CAkey", str(ca_key),
                 "-CAcreateserial", "-days", str(days), "-extfile", str(extensions), "-out", str(cert))
        if _signature_is_full_length(cert):
            return key, cert


def make_all():
    """Makes whatever is missing; gives the folder."""
    FOLDER.mkdir(parents=True, exist_ok=True)
    for name, (ca, alt_names, days) in SERVER_CERTS.items():
        _make_server(name, ca, alt_names, days)
    # The untrusted CA's server again, sending its whole chain up to that CA.
    chain = FOLDER / "other-ca-chain.pem"
    if not chain.exists():
        (FOLDER / "other-ca-chain.key").write_bytes((FOLDER / "other-ca-server.key").read_bytes())
        chain.write_bytes((FOLDER / "other-ca-server.pem").read_bytes() + (FOLDER / "other-ca.pem").read_bytes())
    return FOLDER


def trust_test_ca():
    """Adds the test CA to the ROOT store of the tests' Wine prefix (its
    registry), through the trust_root helper run under Wine."""
    _, ca_cert = _make_ca("test-ca")
    # Its messages go to a file, not a pipe: when this is the session's first
    # Wine process, the Wine server it starts inherits the descriptor and
    # lives on, and reading a pipe to its end would wait for it.
    with tempfile.TemporaryFile() as messages:
        result = subprocess.run([harness.WINE, str(TRUST_ROOT), harness.windows_path(ca_cert)],
                                stdout=subprocess.DEVNULL, stderr=messages)
        if result.returncode != 0:
            messages.seek(0)
            raise RuntimeError(f"trust_root failed ({result.returncode}): "
                               + messages.read().decode("utf-8", "replace"))


def server_context(name="server", tls10_only=False):
    """A server-side context presenting the named certificate."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(FOLDER / f"{name}.pem", FOLDER / f"{name}.key")
    if tls10_only:
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)  # as it should be
            context.minimum_version = ssl.TLSVersion.TLSv1
            context.maximum_version = ssl.TLSVersion.TLSv1
    else:
        context.minimum_version = ssl.TLSVersion.TLSv1_2
    return context
