#!/usr/bin/python3
"""A scriptable HTTPS server on 127.0.0.1 for the updater and report tests.

Serves the files of a root folder. A file NAME may have NAME.reply.json beside it, which shapes its answer:
  status          the status code (default 200)
  headers         extra headers, {name: value}
  body            the body as text, instead of the file's bytes
  content_length  the Content-Length sent, whatever the body's size (a lying server)
  cut_after       send this many body bytes, then close the connection
  stall_after     send this many body bytes, then send nothing more until the client leaves
  hold            true: read the request, then answer nothing at all until the client leaves
  pace            [bytes, seconds]: send the body that many bytes at a time with that pause between, so a
                  download lasts long enough to be watched
A reply file without its body file is enough (a POST endpoint, a redirect). Anything else is a 404.
Every request is recorded raw (request line, headers, body) in the log file, and also in
requests.log of the top folder it names, so a test can see what reached its own folder.
"""
import argparse
import json
import os
import select
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote, urlsplit

log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VelmarTestHTTPS/1"

    def log_message(self, format, *args):
        pass

    def record(self, body):
        raw = self.raw_requestline + bytes(self.headers) + body + b"\n"
        path = urlsplit(self.path).path
        parts = [p for p in unquote(path).split("/") if p]
        with log_lock:
            with open(self.server.log_path, "ab") as log:
                log.write(raw)
            if len(parts) > 1 and ".." not in parts:
                folder = os.path.join(self.server.root, parts[0])
                if os.path.isdir(folder):
                    with open(os.path.join(folder, "requests.log"), "ab") as log:
                        log.write(raw)

    def target(self):
        parts = [p for p in unquote(urlsplit(self.path).path).split("/") if p]
        if not parts or ".." in parts:
            return None
        return os.path.join(self.server.root, *parts)

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        target = self.target()
        reply = {}
        if target and os.path.isfile(target + ".reply.json"):
            with open(target + ".reply.json", encoding="utf-8") as f:
                reply = json.load(f)
        if "body" in reply:
            content = reply["body"].encode("utf-8")
        elif target and os.path.isfile(target) and not target.endswith(".reply.json"):
            with open(target, "rb") as f:
                content = f.read()
        elif reply:
            content = b""
        else:
            self.send(404, {}, b"not found\n", None, None, None)
            return
        if reply.get("hold"):
            self.wait_for_client_to_leave()
            return
        self.send(reply.get("status", 200), reply.get("headers", {}), content, reply.get("content_length"),
                  reply.get("cut_after"), reply.get("stall_after"), reply.get("pace"))

    def send(self, status, headers, content, content_length, cut_after, stall_after, pace=None):
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(content) if content_length is None else content_length))
        self.end_headers()
        if cut_after is not None:
            self.wfile.write(content[:cut_after])
            self.wfile.flush()
            self.close_connection = True
            return
        if stall_after is not None:
            self.wfile.write(content[:stall_after])
            self.wfile.flush()
            self.wait_for_client_to_leave()
            return
        if pace is not None:
            step, pause = pace
            for start in range(0, len(content), step):
                if start > 0:
                    time.sleep(pause)
                self.wfile.write(content[start:start + step])
                self.wfile.flush()
            return
        self.wfile.write(content)

    def wait_for_client_to_leave(self):
        sock = self.connection
        while True:
            readable, _, _ = select.select([sock], [], [], 5)
            if readable:
                try:
                    if not sock.recv(1):
                        break
                except (OSError, ssl.SSLError):
                    break
        self.close_connection = True

    do_GET = answer
    do_POST = answer
    do_PUT = answer


def serve(certificate, key, root, log_path):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = root
    server.log_path = log_path
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--untrusted-cert", required=True)
    parser.add_argument("--untrusted-key", required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()
    trusted = serve(args.cert, args.key, args.root, args.log)
    untrusted = serve(args.untrusted_cert, args.untrusted_key, args.root, args.log)
    threading.Thread(target=untrusted.serve_forever, daemon=True).start()
    with open(args.port_file + ".part", "w") as f:
        f.write(f"{trusted.server_address[1]} {untrusted.server_address[1]}\n")
    os.rename(args.port_file + ".part", args.port_file)
    try:
        trusted.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
