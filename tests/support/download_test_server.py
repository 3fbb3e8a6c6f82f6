#!/usr/bin/env python3
"""HTTPS file server of the download tests: HEAD, GET with byte ranges, and misbehaving
answers planned per file.

    download_test_server.py start --dir DIR   makes a CA and a certificate for DNS:localhost
                                              (once), starts the server detached, waits until
                                              it listens and writes DIR/port, DIR/down-port
    download_test_server.py stop --dir DIR    stops the server that start left

Files are served from DIR/www, emptied by start. Every request is appended to "requests.log" in the folder of the
requested file: a line "METHOD PATH", a line "Name: value" per header, then an empty line. A file NAME may have a plan
NAME.plan beside it: each request takes the first line of the plan away and acts on it:

    ok               the normal answer
    drop N           sends the first N bytes of the answer's body, then drops the connection
                     (no TLS close alert)
    stall            sends the headers of the answer, then closes cleanly without any body byte
    overlong N       sends the whole body under a Content-Length N bytes too large, then closes
                     cleanly
    hang N           sends the first N bytes of the answer's body (0: none), then nothing more
                     while the client keeps the connection, for at most HANG_SECONDS
    redirect         answers 302 with the same URL (the next request takes the next line)
    status N         answers with the HTTP status N and no body

A connection that ends before any request (its TLS handshake failed, or the client closed it first) has no folder:
it leaves a line in DIR/server.log instead.

DIR/down-port names a port held bound without listening, so a connection to it is refused.
DIR/silent-port names a port that listens and never accepts: the connection is made, but no
TLS handshake ever comes back.
"""

import argparse
import email.utils
import http.server
import os
import select
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time

CHUNK = 1 << 18
# Longer than any time limit of the client's that the tests wait for, short enough that a
# client without one still sees the connection end.
HANG_SECONDS = 150
plan_lock = threading.Lock()
log_lock = threading.Lock()


def note(text):
    """A line in server.log (the server's stderr)."""
    sys.stderr.write("%s %s\n" % (time.strftime("%H:%M:%S"), text))
    sys.stderr.flush()


def take_plan_step(path):
    plan = path + ".plan"
    with plan_lock:
        try:
            with open(plan, encoding="ascii") as f:
                lines = [line.strip() for line in f if line.strip()]
        except FileNotFoundError:
            return ["ok"]
        if not lines:
            return ["ok"]
        with open(plan, "w", encoding="ascii") as f:
            f.write("".join(line + "\n" for line in lines[1:]))
        return lines[0].split()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TestDownloadServer/1"

    def log_message(self, format, *args):
        pass

    def handle(self):
        # The handshake runs here, in the connection's own thread: on the accepting thread one
        # client slow to send its hello held every other client's connection, and one that gave
        # up in the meantime was dropped without a trace.
        self.requests_seen = 0
        try:
            self.request.do_handshake()
        except (OSError, ValueError) as error:
            note("%s:%d: TLS handshake failed: %s" % (*self.client_address, error))
            return
        super().handle()
        if not self.requests_seen:
            note("%s:%d: connection ended before a request" % self.client_address)

    def local_path(self):
        rel = self.path.split("?", 1)[0].lstrip("/")
        full = os.path.realpath(os.path.join(self.server.www, rel))
        if not full.startswith(self.server.www + os.sep):
            return None
        return full

    def record(self, full):
        self.requests_seen += 1
        folder = os.path.dirname(full) if full else self.server.www
        if not os.path.isdir(folder):
            return
        entry = "%s %s\n" % (self.command, self.path)
        entry += "".join("%s: %s\n" % (k, v) for k, v in self.headers.items()) + "\n"
        with log_lock, open(os.path.join(folder, "requests.log"), "a", encoding="utf-8") as f:
            f.write(entry)

    def do_HEAD(self):
        self.answer(send_body=False)

    def do_GET(self):
        self.answer(send_body=True)

    def plain(self, status, extra=()):
        self.send_response(status)
        for k, v in extra:
            self.send_header(k, v)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def answer(self, send_body):
        full = self.local_path()
        self.record(full)
        if full is None or not os.path.isfile(full) or full.endswith((".plan", "requests.log")):
            self.plain(404)
            return
        step = take_plan_step(full)
        action = step[0]
        if action == "redirect":
            host = self.headers.get("Host", "localhost")
            self.plain(302, [("Location", "https://%s%s" % (host, self.path))])
            return
        if action == "status":
            self.plain(int(step[1]))
            return

        size = os.path.getsize(full)
        start = 0
        status = 200
        rng = self.headers.get("Range")
        if rng and rng.startswith("bytes="):
            first = rng[len("bytes="):].split("-", 1)[0]
            start = int(first) if first else 0
            if start >= size and size > 0 or start > size:
                self.plain(416, [("Content-Range", "bytes */%d" % size)])
                return
            status = 206
        length = size - start
        advertised = length + (int(step[1]) if action == "overlong" else 0)

        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Last-Modified", email.utils.formatdate(os.path.getmtime(full), usegmt=True))
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
        self.send_header("Content-Length", str(advertised))
        if action != "ok":
            self.send_header("Connection", "close")
        self.end_headers()
        if not send_body:
            return
        if action == "stall":
            self.close_now(clean=True)
            return
        limit = int(step[1]) if action in ("drop", "hang") else length
        sent = 0
        with open(full, "rb") as f:
            f.seek(start)
            while sent < limit:
                block = f.read(min(CHUNK, limit - sent))
                if not block:
                    break
                self.wfile.write(block)
                sent += len(block)
        if action == "hang":
            self.hold_silent()
            return
        if action != "ok":
            self.close_now(clean=action != "drop")

    def hold_silent(self):
        """Sends nothing more until the client closes the connection or HANG_SECONDS pass."""
        self.wfile.flush()
        self.close_connection = True
        deadline = time.monotonic() + HANG_SECONDS
        while (left := deadline - time.monotonic()) > 0:
            if not select.select([self.connection], [], [], left)[0]:
                continue
            try:
                if not self.connection.recv(4096):
                    break
            except (OSError, ValueError):
                break

    def close_now(self, clean):
        """Ends the connection: clean with the TLS close alert (curl: 18, transfer closed with
        data outstanding), otherwise dropped without it, as a broken line would."""
        self.wfile.flush()
        self.close_connection = True
        try:
            if clean:
                self.connection = self.connection.unwrap()
            self.connection.shutdown(socket.SHUT_RDWR)
        except (OSError, ValueError):
            pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def make_certificates(folder):
    """A CA of the tests and a server certificate for DNS:localhost signed by it."""
    ca_key, ca, key, cert = (os.path.join(folder, n) for n in ("ca.key", "ca.pem", "server.key", "server.pem"))
    if os.path.exists(cert):
        return
    def run(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "3650",
        "-subj", "/CN=Download test CA", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    csr = os.path.join(folder, "server.csr")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=localhost")
    ext = os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    tmp = cert + ".tmp"
    run("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", tmp,
        "-days", "3650", "-extfile", ext)
    os.replace(tmp, cert)


def serve(folder):
    www = os.path.realpath(os.path.join(folder, "www"))
    os.makedirs(www, exist_ok=True)
    httpd = Server(("127.0.0.1", 0), Handler)
    httpd.www = www
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True, do_handshake_on_connect=False)
    # Bound, never listening: connections to it are refused while the server runs.
    down = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    down.bind(("127.0.0.1", 0))
    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(("127.0.0.1", 0))
    silent.listen(64)
    for name, sock in (("down-port", down), ("silent-port", silent)):
        with open(os.path.join(folder, name + ".tmp"), "w") as f:
            f.write("%d\n" % sock.getsockname()[1])
        os.replace(os.path.join(folder, name + ".tmp"), os.path.join(folder, name))
    with open(os.path.join(folder, "port.tmp"), "w") as f:
        f.write("%d\n" % httpd.server_address[1])
    os.replace(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass


def stop(folder):
    pid_file = os.path.join(folder, "pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read())
    except (FileNotFoundError, ValueError):
        return
    try:
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            os.kill(pid, 0)
            time.sleep(0.05)
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    for name in ("pid", "port", "down-port", "silent-port"):
        try:
            os.remove(os.path.join(folder, name))
        except FileNotFoundError:
            pass


def start(folder):
    os.makedirs(folder, exist_ok=True)
    stop(folder)
    # Tests name their folders after Windows process ids, which a new Wine session hands out
    # again: a tree left from an earlier run would add its requests to theirs.
    shutil.rmtree(os.path.join(folder, "www"), ignore_errors=True)
    make_certificates(folder)
    port_file = os.path.join(folder, "port")
    with open(os.path.join(folder, "server.log"), "ab") as log:
        child = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", "--dir", folder],
                                 stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    with open(os.path.join(folder, "pid"), "w") as f:
        f.write("%d\n" % child.pid)
    for _ in range(200):
        if os.path.exists(port_file):
            with open(port_file) as f:
                print("download test server on port %s" % f.read().strip())
            return 0
        if child.poll() is not None:
            sys.exit("the download test server ended at once; see server.log")
        time.sleep(0.05)
    stop(folder)
    sys.exit("the download test server did not start")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["start", "stop", "serve"])
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    folder = os.path.abspath(args.dir)
    if args.command == "start":
        return start(folder)
    if args.command == "stop":
        return stop(folder)
    return serve(folder)


if __name__ == "__main__":
    sys.exit(main() or 0)
