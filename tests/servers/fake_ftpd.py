#!/usr/bin/python3
"""A plain FTP server on 127.0.0.1 for replies real servers will not give, chosen by the login name:

  foreign   its 227 reply names 127.0.0.2 (a trap that listens on the same port and counts what reaches it)
  nopass    answers USER with 230: logged in without a password line
  multipwd  answers PWD with a reply of several lines
  slowlist  answers LIST with 150 and then never sends the data
  throttled sends and takes data at 1 MiB/s at most (a slow link)
  norest    refuses REST
  sizedir   answers SIZE for a folder as for a file
  keeptarget refuses RNTO onto a file that exists, as servers that do not replace on rename do
  norename  refuses every RNTO
  diskfull  takes the whole data of a STOR, then answers 451 (a disk that filled up at the end)
  nochmod   refuses SITE CHMOD, as servers that keep modes to themselves do
  silentabor hears ABOR and never answers it (a server that leaves an aborted transfer hanging)
  mdtm      answers MDTM by the last part of the path, whatever exists: feb30, hour24, second60 (impossible
            times), fraction (2021-03-04 05:06:07.250), before1970 (1969-12-31 23:59:59), plain (2021-03-04 05:06:07)
  slowpwd   answers PWD 3 s late (a slow server)
  cannedlist answers every LIST with CANNED_LIST: the Unix, DOS and fact forms mixed, lines no form reads, and a
            last line without its line break
  listfaults answers LIST of a folder named "refused" with 550, and drops the control connection on LIST of a folder
            named "cut" (a walk of folders that meets both)
  hugelist  answers LIST with a listing that never ends: file lines for as long as the client reads them

A second listener greets 3 s after each connection (a late greeting), then serves the same users.

Every user has the password "pw" and the same empty home. Usage: fake_ftpd.py HOME PORT_FILE TRAP_LOG; once both
listeners listen, PORT_FILE holds their ports, "MAIN LATE". Runs on Debian's pyftpdlib, hence /usr/bin/python3.
"""
import logging
import os
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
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


class SlowLink(ThrottledDTPHandler):
    read_limit = 1024 * 1024
    write_limit = 1024 * 1024


class FullDisk(DTPHandler):
    def handle_close(self):
        if not self._closed and self.receive:
            self._resp = ("451 Local error: the disk is full.", logging.debug)
            self.close()
            return
        super().handle_close()


MDTM_REPLIES = {
    "feb30": "20210230120000",
    "hour24": "20210304240000",
    "second60": "20210304050660",
    "fraction": "20210304050607.250",
    "before1970": "19691231235959",
    "plain": "20210304050607",
}


# How late the slow replies come: long beside the short limits the tests set, short beside the ordinary ones.
LATE_SECONDS = 3

CANNED_LIST = (
    b"total 4\r\n"
    b"drwxr-xr-x 2 u g 4096 Jan 05 2020 .\r\n"
    b"drwxr-xr-x 2 u g 4096 Jan 05 2020 ..\r\n"
    b"drwxr-xr-x 2 u g 4096 Jan 05 2020 unix dir\r\n"
    b"lrwxrwxrwx 1 u g 7 Jan 05 2020 cur -> /var/x\r\n"
    b"01-05-20  03:04PM       <DIR>          Dos Folder\r\n"
    b"01-05-20  03:04AM             1,234 dos.txt\n"
    b"type=file;size=12;modify=20200105101112;unix.mode=0644; facts.txt\r\n"
    b"crw-rw-rw- 1 root root 0 Jan 05 2020 null\r\n"
    b"-rw-r--r-- 1 u g 5 Jan 05 2020 a/b\r\n"
    b"-rw-r--r-- 1 u g 5 Jan 05 2020 last"
)


class EndlessListing:
    """The data of a LIST that never ends: the same thousand file lines over and over."""

    LINES = b"".join(b"-rw-r--r-- 1 u g 1 Jan 05 2020 f%d\r\n" % i for i in range(1000))

    def more(self):
        return self.LINES


class Handler(FTPHandler):
    def handle_auth_success(self, home, password, msg_login):
        super().handle_auth_success(home, password, msg_login)
        if self.username == "throttled":
            self.dtp_handler = SlowLink
        elif self.username == "diskfull":
            self.dtp_handler = FullDisk

    def ftp_REST(self, line):
        if self.username == "norest":
            self.respond("502 REST is not taken here.")
            return
        super().ftp_REST(line)

    def ftp_SIZE(self, path):
        if self.username == "sizedir" and os.path.isdir(path):
            self.respond("213 4096")
            return
        super().ftp_SIZE(path)

    def ftp_RNTO(self, path):
        if self.username == "norename":
            self._rnfr = None
            self.respond("553 Renaming is not allowed here.")
            return
        if self.username == "keeptarget" and self._rnfr and os.path.exists(path):
            self._rnfr = None
            self.respond("553 The target exists.")
            return
        return super().ftp_RNTO(path)

    def ftp_SITE_CHMOD(self, path, mode):
        if self.username == "nochmod":
            self.respond("502 SITE CHMOD is not taken here.")
            return
        return super().ftp_SITE_CHMOD(path, mode)

    def ftp_MDTM(self, path):
        if self.username == "mdtm":
            stamp = MDTM_REPLIES.get(os.path.basename(path))
            if stamp is None:
                self.respond("550 No such file.")
            else:
                self.respond("213 " + stamp)
            return
        super().ftp_MDTM(path)

    def ftp_USER(self, line):
        if line == "nopass":
            self.username = line
            self.handle_auth_success(home, "", "Logged in without a password.")
            return
        super().ftp_USER(line)

    def ftp_PWD(self, line):
        if self.username == "slowpwd":
            self.call_later(LATE_SECONDS, super().ftp_PWD, line)
            return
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

    def ftp_ABOR(self, line):
        if self.username == "silentabor":
            return
        super().ftp_ABOR(line)

    def ftp_LIST(self, path):
        if self.username == "slowlist":
            self.respond("150 Here it comes, some day.")
            return
        if self.username == "cannedlist":
            self.push_dtp_data(CANNED_LIST, cmd="LIST")
            return path
        if self.username == "hugelist":
            self.push_dtp_data(EndlessListing(), isproducer=True, cmd="LIST")
            return path
        if self.username == "listfaults" and os.path.basename(path) == "refused":
            self.respond("550 Listing refused.")
            return
        if self.username == "listfaults" and os.path.basename(path) == "cut":
            self.close()
            return
        return super().ftp_LIST(path)


class LateGreeting(Handler):
    def handle(self):
        self.call_later(LATE_SECONDS, super().handle)


authorizer = DummyAuthorizer()
for name in ("foreign", "nopass", "multipwd", "slowlist", "throttled", "norest", "sizedir", "mdtm", "keeptarget",
             "slowpwd", "cannedlist", "listfaults", "norename", "diskfull", "nochmod", "silentabor", "hugelist"):
    # "M" lets SITE CHMOD reach the handler, which refuses it for nochmod.
    authorizer.add_user(name, "pw", home, perm="elradfmwM" if name == "nochmod" else "elradfmw")
Handler.authorizer = authorizer
Handler.banner = "fake ready"
server = FTPServer(("127.0.0.1", 0), Handler)
# Both listeners share the one loop that serve_forever runs.
late = FTPServer(("127.0.0.1", 0), LateGreeting)
with open(port_file + ".part", "w") as out:
    out.write("%d %d" % (server.socket.getsockname()[1], late.socket.getsockname()[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever()
