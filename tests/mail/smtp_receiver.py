#!/usr/bin/env python3
"""A loopback SMTP receiver for the mail program's tests.

Listens on 127.0.0.1 on a free port (written to PORT_FILE), offers AUTH PLAIN and LOGIN, accepts
the one account given, and writes every message it takes into OUT_DIR as message-N.eml, with the
envelope in message-N.env (sender, then recipients, one a line).

usage: smtp_receiver.py PORT_FILE OUT_DIR ACCOUNT PASSWORD
"""
import base64
import os
import socketserver
import sys

PORT_FILE, OUT_DIR, ACCOUNT, PASSWORD = sys.argv[1:5]
count = 0


class Session(socketserver.StreamRequestHandler):
    def say(self, line):
        self.wfile.write((line + "\r\n").encode())
        self.wfile.flush()

    def line(self):
        data = self.rfile.readline()
        if not data:
            raise EOFError
        return data.rstrip(b"\r\n")

    def handle(self):
        global count
        self.say("220 test receiver")
        sender, recipients, authed = None, [], False
        try:
            while True:
                cmd = self.line().decode("utf-8", "replace")
                verb = cmd.split(" ")[0].upper()
                if verb == "EHLO":
                    self.wfile.write(b"250-localhost\r\n250-AUTH LOGIN\r\n250 8BITMIME\r\n")
                    self.wfile.flush()
                elif verb == "AUTH":
                    self.say("334 VXNlcm5hbWU6")
                    user = base64.b64decode(self.line()).decode()
                    if user != ACCOUNT:
                        self.say("535 no such account")
                        continue
                    self.say("334 UGFzc3dvcmQ6")
                    word = base64.b64decode(self.line()).decode()
                    if word != PASSWORD:
                        self.say("535 authentication failed")
                        continue
                    authed = True
                    self.say("235 ok")
                elif verb == "MAIL":
                    if not authed:
                        self.say("530 authenticate first")
                        continue
                    sender, recipients = cmd[10:].strip("<>"), []
                    self.say("250 ok")
                elif verb == "RCPT":
                    recipients.append(cmd[8:].strip("<>"))
                    self.say("250 ok")
                elif verb == "DATA":
                    self.say("354 go on")
                    lines = []
                    while True:
                        raw = self.line()
                        if raw == b".":
                            break
                        lines.append(raw[1:] if raw.startswith(b".") else raw)
                    count += 1
                    base = os.path.join(OUT_DIR, "message-%d" % count)
                    with open(base + ".eml", "wb") as f:
                        f.write(b"\r\n".join(lines) + b"\r\n")
                    with open(base + ".env", "w") as f:
                        f.write("\n".join([sender] + recipients) + "\n")
                    self.say("250 taken")
                elif verb == "QUIT":
                    self.say("221 bye")
                    return
                else:
                    self.say("250 ok")
        except EOFError:
            return


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


with Server(("127.0.0.1", 0), Session) as server:
    with open(PORT_FILE + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(PORT_FILE + ".tmp", PORT_FILE)
    server.serve_forever()
