#!/usr/bin/env python3
"""The app author's update server, for the updater's tests: serves a release
folder on 127.0.0.1, with cases a page (or a test) selects that change what
it answers.

  update_server.py ROOT PORT_FILE LOG_FILE

Binds a free port and writes it to PORT_FILE once it listens. GET /select?case=NAME
makes ROOT/cases/NAME the folder answered from first (then ROOT); with
ROOT/sequence.json (a list of case names), each request of /latest.json
selects the next case of the list instead. A case's
behaviour.json may say {"status": 500} (every answer but /select), or
{"stall": "/file", "after": N} (the file's headers and first N bytes, then
nothing while the connection stays open). Every request is logged as
"GET /path STATUS" to LOG_FILE; a stall as "stalled /file after N bytes".
"""
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

root, port_file, log_file = sys.argv[1:4]
state = {"case": None, "next": 0}
log_lock = threading.Lock()


def log(line):
    with log_lock, open(log_file, "a", encoding="utf-8") as out:
        out.write(line + "\n")


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", length=None):
        self.send_response(status)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Access-Control-Allow-Private-Network", "true")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        log(f"GET {self.path} {status}")
        return body

    # A page at the app's origin selects cases with fetch(): the browser asks
    # first whether a page may reach this machine's own server.
    def do_OPTIONS(self):
        self.send_response(204)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Access-Control-Allow-Methods", "GET")
        self.send_header("Access-Control-Allow-Private-Network", "true")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        url = urlsplit(self.path)
        if url.path == "/select":
            state["case"] = parse_qs(url.query).get("case", [None])[0]
            self.wfile.write(self.answer(200, b"ok"))
            return
        sequence_file = os.path.join(root, "sequence.json")
        if url.path == "/latest.json" and os.path.exists(sequence_file):
            with open(sequence_file, encoding="utf-8") as f:
                sequence = json.load(f)
            state["case"] = sequence[min(state["next"], len(sequence) - 1)]
            state["next"] += 1
        case_dir = os.path.join(root, "cases", state["case"]) if state["case"] else None
        behaviour = {}
        if case_dir and os.path.exists(os.path.join(case_dir, "behaviour.json")):
            with open(os.path.join(case_dir, "behaviour.json"), encoding="utf-8") as f:
                behaviour = json.load(f)
        if "status" in behaviour:
            self.wfile.write(self.answer(behaviour["status"], b"server error"))
            return
        name = os.path.basename(url.path)
        path = next((p for p in (os.path.join(d, name) for d in (case_dir, root) if d) if os.path.isfile(p)), None)
        if not name or path is None:
            self.wfile.write(self.answer(404, b"not found"))
            return
        with open(path, "rb") as f:
            body = f.read()
        if behaviour.get("stall") == url.path:
            after = behaviour.get("after", 0)
            self.wfile.write(self.answer(200, body[:after], length=len(body)))
            self.wfile.flush()
            log(f"stalled {url.path} after {after} bytes")
            while True:  # held open until the server ends
                time.sleep(60)
        self.wfile.write(self.answer(200, body))


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(port_file + ".part", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever()
