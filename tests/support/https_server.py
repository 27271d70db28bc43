#!/usr/bin/env python3
"""A throw-away HTTPS server for the tests: serves one folder on 127.0.0.1, on a port the system
chooses, which it writes to a file (written under a temporary name, then renamed, so a reader
never sees half a number). Beside a served path P, a file P.redirect answers with a redirection
to the address it holds, and a file P.endless with a body that never ends. Each request line goes to standard error (or to --log). It stops by
itself after its lifetime, so a test that crashed leaves no server behind."""
import argparse
import functools
import http.server
import os
import ssl
import sys
import threading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="folder to serve")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", help="file for the request lines (default: standard error)")
    parser.add_argument("--lifetime", type=float, default=120.0, help="seconds until it stops")
    args = parser.parse_args()

    if args.log:
        sys.stderr = open(args.log, "a", buffering=1, encoding="utf-8")

    class Handler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, format, *log_args):
            # Only the request lines: the tests read them back in order.
            pass

        def log_request(self, code="-", size="-"):
            sys.stderr.write(self.requestline + "\n")
            sys.stderr.flush()

        def do_GET(self):
            local = self.translate_path(self.path)
            if os.path.isfile(local + ".redirect"):
                with open(local + ".redirect", encoding="utf-8") as f:
                    target = f.read().strip()
                self.send_response(302)
                self.send_header("Location", target)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", "5")
                self.end_headers()
                self.wfile.write(b"moved")
                return
            if os.path.isfile(local + ".endless"):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.end_headers()
                chunk = b"\x7fELF" + bytes(65532)
                try:
                    while True:
                        self.wfile.write(chunk)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                    pass
                return
            super().do_GET()

    handler = functools.partial(Handler, directory=args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)

    temporary = args.port_file + ".part"
    with open(temporary, "w", encoding="ascii") as f:
        f.write(str(server.server_address[1]))
    os.rename(temporary, args.port_file)

    timer = threading.Timer(args.lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
