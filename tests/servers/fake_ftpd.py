#!/usr/bin/python3
"""A plain FTP server on 127.0.0.1 for replies real servers will not give, chosen by the login name:

  foreign   its 227 reply names 127.0.0.2 (a trap that listens on the same port and counts what reaches it)
  nopass    answers USER with 230: logged in without a password line
  multipwd  answers PWD with a reply of several lines
  slowlist  answers LIST with 150 and then never sends the data

Every user has the password "pw" and the same empty home. Usage: fake_ftpd.py HOME PORT_FILE TRAP_LOG; the port
is written to PORT_FILE once the server listens. Runs on Debian's pyftpdlib, hence /usr/bin/python3.
"""
import os
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

home, port_file, trap_log = sys.argv[1:4]
trap_lock = threading.Lock()


def trap(listener):
    """Counts every connection that reaches the address the 227 reply names."""
    while True:
        try:
            connection, _ = listener.accept()
        except OSError:
            return
        with trap_lock, open(trap_log, "a") as log:
            log.write("connected\n")
        connection.close()


class Handler(FTPHandler):
    def ftp_USER(self, line):
        if line == "nopass":
            self.username = line
            self.handle_auth_success(home, "", "Logged in without a password.")
            return
        super().ftp_USER(line)

    def ftp_PWD(self, line):
        if self.username == "multipwd":
            self.respond('257-The current folder is\r\n257-shown below:\r\n257 "/" is the current directory.')
            return
        super().ftp_PWD(line)

    def ftp_PASV(self, line):
        if self.username == "foreign":
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.2", 0))
            listener.listen(4)
            threading.Thread(target=trap, args=(listener,), daemon=True).start()
            # The real listener takes the trap's port on 127.0.0.1; the reply names the trap.
            self.passive_ports = [listener.getsockname()[1]]
            self.masquerade_address = "127.0.0.2"
        super().ftp_PASV(line)

    def ftp_LIST(self, path):
        if self.username == "slowlist":
            self.respond("150 Here it comes, some day.")
            return
        return super().ftp_LIST(path)


authorizer = DummyAuthorizer()
for name in ("foreign", "nopass", "multipwd", "slowlist"):
    authorizer.add_user(name, "pw", home, perm="elradfmw")
Handler.authorizer = authorizer
Handler.banner = "fake ready"
server = FTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".part", "w") as out:
    out.write(str(server.socket.getsockname()[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever()
