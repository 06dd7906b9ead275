#!/usr/bin/env python3
"""The installation's local settings for the run command, kept outside the repository.

  localsetup.py init DIR                 creates what is missing in DIR: the server's settings
                                         (server.ini: customer key, ports, database file,
                                         certificate), the transport key file, a self-signed
                                         certificate for the installation (openssl) and the
                                         administrator's first password; prints "new" when it
                                         made the password
  localsetup.py value DIR NAME           prints one [server] setting of DIR/server.ini
  localsetup.py client-config ...        writes the client's configuration file (see --help)

Files holding a secret are created with mode 0600 and DIR with 0700; no secret is printed
except by the run command's one-time login notice.
"""

import argparse
import configparser
import json
import os
import secrets
import subprocess
import sys
import tempfile

# The client's password scrambler (Criptografar): not encryption, only what the client reads.
SCRAMBLER_KEY = (b"GJJZ23J5Z1TOSM9RUAUNL711GKCOACCUMR5GTED67KWQWXAF5OW7K43MLTBLLSP1LNS26F7HV5RMV3G9MLU"
                 b"\xC7RCZF9MIZM")
assert len(SCRAMBLER_KEY) == 93

CLIENT_CONFIG_CLASS = "Zarvik.Melvane.Tipos.TClientConfig"
# QStandardPaths::AppConfigLocation of the client: no organisation, application "Zarvik Melvane".
CLIENT_APPLICATION = "Zarvik Melvane"

# No 0/O, 1/I/L: the password is read off a screen and typed in.
PASSWORD_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789"

SERVER_INI = "server.ini"
TRANSPORT_KEY = "transport.key"
ADMIN_PASSWORD = "admin-password"
DATABASE = "demo.sqlite"
CERTIFICATE = "server.crt"
PRIVATE_KEY = "server.key"


def scramble(text, seed=None):
    """The client's Criptografar: hex of a seed byte, then each UTF-8 byte chained with the key."""
    if not text.strip():
        return ""
    data = text.encode("utf-8").replace(b"\x00", b"\xc0\x80")
    if seed is None:
        seed = secrets.randbelow(256)
    out = ["%02X" % seed]
    previous = seed
    position = 0
    for code in data:
        position = position % len(SCRAMBLER_KEY) + 1
        value = ((previous + code) % 255) ^ SCRAMBLER_KEY[position - 1]
        out.append("%02X" % value)
        previous = value
    return "".join(out)


def write_private(path, data):
    """Writes bytes to path through a temporary file beside it, owner-only, replacing any file."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=".zm-", dir=folder)
    try:
        os.fchmod(fd, 0o600)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def create_private(path, data):
    """Creates path owner-only; False when it already exists."""
    try:
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    except FileExistsError:
        return False
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    return True


def read_server_ini(folder):
    ini = configparser.ConfigParser(interpolation=None)
    ini.optionxform = str
    if not ini.read(os.path.join(folder, SERVER_INI), encoding="utf-8"):
        raise SystemExit("localsetup: %s não existe" % os.path.join(folder, SERVER_INI))
    return ini


def make_certificate(folder):
    """A self-signed certificate for the installation (P-256, ten years), unless it has one; an
    installation may put its own CA's certificate and key in these two files instead."""
    certificate = os.path.join(folder, CERTIFICATE)
    key = os.path.join(folder, PRIVATE_KEY)
    if os.path.exists(certificate) and os.path.exists(key):
        return
    old = os.umask(0o077)
    try:
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-nodes", "-days", "3650", "-subj", "/CN=zm-server", "-keyout", key + ".tmp",
                        "-out", certificate + ".tmp",
                        "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1",
                        "-addext", "basicConstraints=critical,CA:FALSE"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except (OSError, subprocess.CalledProcessError) as e:
        raise SystemExit("localsetup: não foi possível criar o certificado com openssl: %s" % e)
    finally:
        os.umask(old)
    os.chmod(key + ".tmp", 0o600)
    os.replace(key + ".tmp", key)
    os.replace(certificate + ".tmp", certificate)


def fingerprint(certificate):
    """The SHA-256 fingerprint of a PEM certificate, as the client keeps it (AB:CD:...)."""
    out = subprocess.run(["openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", certificate],
                         check=True, capture_output=True, text=True).stdout.strip()
    return out.split("=", 1)[1].upper()


def init(folder):
    os.makedirs(folder, mode=0o700, exist_ok=True)
    os.chmod(folder, 0o700)
    create_private(os.path.join(folder, TRANSPORT_KEY), (secrets.token_urlsafe(32) + "\n").encode("ascii"))
    if not os.path.exists(os.path.join(folder, SERVER_INI)):
        customer_key = "%03d.%03d.%03d" % tuple(secrets.randbelow(1000) for _ in range(3))
        text = ("[server]\n"
                "listen=127.0.0.1\n"
                "tcpPort=21100\n"
                "httpPort=21180\n"
                "customerKey=%s\n"
                "transportKeyFile=%s\n"
                "certificateFile=%s\n"
                "privateKeyFile=%s\n"
                "database=%s\n") % (customer_key, TRANSPORT_KEY, CERTIFICATE, PRIVATE_KEY,
                                     os.path.join(folder, DATABASE))
        create_private(os.path.join(folder, SERVER_INI), text.encode("utf-8"))
    else:
        # Settings made before the transport ran over TLS get the certificate's lines.
        ini = read_server_ini(folder)
        missing = [(name, file) for name, file in (("certificateFile", CERTIFICATE), ("privateKeyFile", PRIVATE_KEY))
                   if not ini.has_option("server", name)]
        if missing:
            with open(os.path.join(folder, SERVER_INI), encoding="utf-8") as f:
                text = f.read()
            if not text.endswith("\n"):
                text += "\n"
            text += "".join("%s=%s\n" % pair for pair in missing)
            write_private(os.path.join(folder, SERVER_INI), text.encode("utf-8"))
    make_certificate(folder)
    # The first password exists only together with a database made for it.
    if not os.path.exists(os.path.join(folder, DATABASE)):
        password = "".join(secrets.choice(PASSWORD_ALPHABET) for _ in range(12))
        write_private(os.path.join(folder, ADMIN_PASSWORD), (password + "\n").encode("ascii"))
        print("new")


def value(folder, name):
    ini = read_server_ini(folder)
    if not ini.has_option("server", name):
        raise SystemExit("localsetup: %s não tem %s" % (SERVER_INI, name))
    print(ini.get("server", name))


def folder_writable(folder):
    try:
        with tempfile.TemporaryFile(prefix=".zm-probe-", dir=folder):
            return True
    except OSError:
        return False


def client_config_path(program):
    """Where the client reads its configuration: the program's file name with ".cfg" next to it,
    or in the user's configuration folder when that folder is not writable."""
    folder, name = os.path.split(os.path.abspath(program))
    base, extension = os.path.splitext(name)
    name = (base if extension else name) + ".cfg"
    if folder_writable(folder):
        return os.path.join(folder, name)
    config_home = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.path.expanduser("~"), ".config")
    return os.path.join(config_home, CLIENT_APPLICATION, name)


def client_config(args):
    with open(args.transport_key_file, encoding="utf-8") as f:
        transport_key = f.read().strip()
    if not transport_key:
        raise SystemExit("localsetup: %s está vazio" % args.transport_key_file)
    fields = {
        "FServer": args.server,
        "FUserName": args.user.upper(),
        "FPassword": "",
        "FProtocol": args.protocol,
        "FPort": args.port,
        "FChave": args.customer_key,
        "FChaveTransporte": scramble(transport_key),
        "FCertificadoServidor": fingerprint(args.certificate),
        "FArquivoCA": "",
    }
    text = json.dumps({"type": CLIENT_CONFIG_CLASS, "id": 1, "fields": fields}, ensure_ascii=False,
                      separators=(",", ":"))
    path = args.file or client_config_path(args.program)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    write_private(path, text.encode("cp1252", errors="replace"))
    print(path)


def main(argv):
    parser = argparse.ArgumentParser(description="Configurações locais da instalação de demonstração.")
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("init")
    p.add_argument("folder")
    p = sub.add_parser("value")
    p.add_argument("folder")
    p.add_argument("name")
    p = sub.add_parser("client-config", help="grava o arquivo de configuração do cliente")
    target = p.add_mutually_exclusive_group(required=True)
    target.add_argument("--program", help="o executável do cliente (o arquivo fica onde ele o procura)")
    target.add_argument("--file", help="o arquivo a gravar")
    p.add_argument("--server", default="127.0.0.1")
    p.add_argument("--protocol", default="tcp/ip", choices=["tcp/ip", "http"])
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--customer-key", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--transport-key-file", required=True)
    p.add_argument("--certificate", required=True, help="o certificado do servidor (PEM), para a impressão digital")
    args = parser.parse_args(argv)
    if args.command == "init":
        init(os.path.abspath(args.folder))
    elif args.command == "value":
        value(args.folder, args.name)
    else:
        client_config(args)


if __name__ == "__main__":
    main(sys.argv[1:])
