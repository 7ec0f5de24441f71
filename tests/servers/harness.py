#!/usr/bin/python3
"""Starts and stops the real servers the protocol tests talk to.

    harness.py start <info-folder>   Dovecot, the SMTP server and dnsmasq on a loopback address
                                     chosen for this run; writes servers.json into <info-folder>
    harness.py stop <info-folder>    ends those servers and removes the run folder

The servers run in a PID namespace of their own under a small supervisor (its first process): when
the supervisor ends, the kernel ends everything left in the namespace, so no process outside it can
ever be signalled. The supervisor ends the servers when stop asks through a FIFO in <info-folder>,
when the process that ran start (ctest) has ended, or after a generous limit; it holds a lock on
<info-folder>/servers.lock while it runs, so stop knows when all is gone. No process number is kept
anywhere.

Started as root, the servers run as they would on a mail host (Dovecot's own users, the mail user
65534). Started by an ordinary user, which needs the private network of private-net.sh for the
standard ports, every server and mailbox runs as that user.
"""
import errno
import fcntl
import grp
import json
import os
import pwd
import random
import select
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import time

MAIL_UID = 65534
PASSWORD = "tolvar-geheim"
# Enough for every test of the largest server test program run whole in one process: a reserved user
# stays taken until its process ends.
USERS = ["tolvar"] + ["user%02d" % i for i in range(1, 81)]
# Users whose personal mailboxes lie below "INBOX." (separator "."), set by userdb fields of their own.
INBOX_PREFIX_USERS = ["nsuser%02d" % i for i in range(1, 5)]
# What Dovecot's IMAP announces after login on the third address: its usual list without MOVE,
# NAMESPACE and IDLE (the commands themselves still work), for clients that must do without them.
NO_MOVE_CAPS = ("IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE SORT SORT=DISPLAY THREAD=REFERENCES "
                "THREAD=REFS THREAD=ORDEREDSUBJECT MULTIAPPEND URL-PARTIAL CATENATE UNSELECT CHILDREN "
                "UIDPLUS LIST-EXTENDED I18NLEVEL=1 CONDSTORE QRESYNC ESEARCH ESORT SEARCHRES "
                "WITHIN CONTEXT=SEARCH LIST-STATUS BINARY SNIPPET=FUZZY PREVIEW=FUZZY PREVIEW STATUS=SIZE "
                "SAVEDATE LITERAL+ NOTIFY")
DNS_ZONE = "bl.tolvar.test"
DNS_ZONE2 = "bl2.tolvar.test"
DNS_SILENT_ZONE = "silent.tolvar.test"  # forwarded to the discard port: never answered
OTHER_HOST = "other.tolvar.test"
# Host names the server certificate also carries, for tests that give the loopback servers names
# (the account detection finds "imap.<domain>" and the like through a name-to-address map).
ALIAS_DOMAINS = ["tls.tolvar.test", "starttls.tolvar.test"]
# Names (given the servers' address by the tests) for which Dovecot shows its self-signed certificate.
SELF_SIGNED_NAMES = "imap.selbst.tolvar.test pop.selbst.tolvar.test"
REFUSED_RCPT = "abgelehnt@tolvar.test"
# The last resort should neither the stop step nor the end of the starting process come.
WATCHDOG_SECONDS = 4 * 60 * 60
PORTS = {"imap": 143, "imaps": 993, "pop3": 110, "pop3s": 995,
         "smtp": 25, "submission": 587, "smtps": 465, "wrong_cert": 10465, "smtp_no_tls": 2525, "dns": 53,
         # IMAP and POP3 once more on ports that do not tell their kind of TLS: the first of each pair
         # speaks STARTTLS/STLS (plain on the second address), the second implicit TLS.
         "imap_alt": 10143, "imaps_alt": 10993, "pop3_alt": 10110, "pop3s_alt": 10995,
         # SMTP with implicit TLS on a port that does not tell its kind; and twice with a certificate
         # of its own that no CA signed (two different ones), for trusting exactly one certificate.
         "smtps_alt": 11465, "self_signed": 11466, "self_signed2": 11467}
HERE = os.path.dirname(os.path.abspath(__file__))


def log(msg):
    print("harness: " + msg, flush=True)


def timeout_factor():
    try:
        return max(1.0, float(os.environ.get("TOLVAR_TEST_TIMEOUT_FACTOR", "1")))
    except ValueError:
        return 1.0


def lock_path(info_dir):
    return os.path.join(info_dir, "servers.lock")


def fifo_path(info_dir):
    return os.path.join(info_dir, "servers.stop")


def supervisor_running(info_dir):
    """True while a supervisor holds the lock of this info folder."""
    try:
        fd = os.open(lock_path(info_dir), os.O_RDONLY | os.O_CLOEXEC)
    except FileNotFoundError:
        return False
    try:
        fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
        return False
    except BlockingIOError:
        return True
    finally:
        os.close(fd)


def ask_supervisor_to_stop(info_dir):
    """Writes into the supervisor's FIFO; only the supervisor of this folder reads it."""
    path = fifo_path(info_dir)
    try:
        if not stat.S_ISFIFO(os.lstat(path).st_mode):
            return False
        fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:  # no FIFO, or nobody reads it any more
        return False
    try:
        os.write(fd, b"stop\n")
    except OSError:
        pass
    finally:
        os.close(fd)
    return True


def end_servers(info_dir):
    ask_supervisor_to_stop(info_dir)
    deadline = time.time() + 30 * timeout_factor()
    while supervisor_running(info_dir):
        if time.time() > deadline:
            log("the servers of %s did not end within %d s" % (info_dir, 30 * timeout_factor()))
            return False
        time.sleep(0.05)
    return True


def stop(info_dir):
    ended = end_servers(info_dir)
    try:  # the process-group list of an older harness: its numbers may name other processes by now
        os.remove(os.path.join(info_dir, "pids"))
    except OSError:
        pass
    info = os.path.join(info_dir, "servers.json")
    if os.path.exists(info):
        try:
            with open(info) as f:
                root = json.load(f).get("root", "")
            if root and os.path.basename(root).startswith("tolvar-servers-") and os.path.isdir(root):
                shutil.rmtree(root, ignore_errors=True)
        except (OSError, ValueError):
            pass
        os.remove(info)
    return ended


def ports_free(addr):
    for name, port in PORTS.items():
        kind = socket.SOCK_DGRAM if name == "dns" else socket.SOCK_STREAM
        s = socket.socket(socket.AF_INET, kind)
        try:
            s.bind((addr, port))
        except OSError:
            return False
        finally:
            s.close()
    return True


def choose_addresses():
    """The servers' address, a second one where Dovecot offers no TLS at all and a third one where
    its IMAP announces neither MOVE nor NAMESPACE."""
    rnd = random.SystemRandom()
    for _ in range(50):
        net = "127.%d.%d." % (rnd.randint(1, 254), rnd.randint(0, 255))
        last = rnd.randint(2, 251)
        addr, plain, no_move = net + str(last), net + str(last + 1), net + str(last + 2)
        if ports_free(addr) and ports_free(plain) and ports_free(no_move):
            return addr, plain, no_move
    raise SystemExit("harness: no free loopback address found")


def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kw)


def make_certificates(ca_dir, addr, extra_ips=()):
    os.makedirs(ca_dir)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run(["openssl", "req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
         "-subj", "/CN=Tolvar Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"], cwd=ca_dir)
    server_san = ",".join(["IP:%s" % a for a in (addr, *extra_ips)] + ["DNS:localhost"]
                          + ["DNS:*.%s" % d for d in ALIAS_DOMAINS])
    for name, cn, san in (("server", addr, server_san),
                          ("other", OTHER_HOST, "DNS:%s" % OTHER_HOST)):
        run(["openssl", "req", *ec, "-keyout", name + ".key", "-out", name + ".csr",
             "-subj", "/CN=" + cn], cwd=ca_dir)
        with open(os.path.join(ca_dir, name + ".ext"), "w") as f:
            f.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n" % san)
        run(["openssl", "x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext"], cwd=ca_dir)
    # Self-signed, made out for the right address: refused only because nobody vouches for them.
    for name in ("selfsigned", "selfsigned2"):
        run(["openssl", "req", "-x509", *ec, "-keyout", name + ".key", "-out", name + ".pem", "-days", "2",
             "-subj", "/CN=%s/O=Tolvar %s" % (addr, name), "-addext", "subjectAltName=" + server_san], cwd=ca_dir)
    for f in os.listdir(ca_dir):
        os.chmod(os.path.join(ca_dir, f), 0o644 if f.endswith(".pem") else 0o600)


def dovecot_config(root, addr, plain, no_move, mail_uid, mail_gid):
    self_signed = "".join("local_name %s {\n  ssl_cert = <%s/ca/selfsigned.pem\n  ssl_key = <%s/ca/selfsigned.key\n}\n"
                          % (name, root, root) for name in SELF_SIGNED_NAMES.split())
    if mail_uid == MAIL_UID:
        own_users = "first_valid_uid = 1\n"
    else:
        # Started by an ordinary user (inside the private network of tests/servers/private-net.sh): every
        # service and every mailbox runs as that user, and nothing is locked into a chroot.
        user = pwd.getpwuid(os.getuid()).pw_name
        group = grp.getgrgid(os.getgid()).gr_name
        own_users = (f"default_internal_user = {user}\ndefault_internal_group = {group}\n"
                     f"default_login_user = {user}\nfirst_valid_uid = {mail_uid}\n"
                     f"first_valid_gid = {mail_gid}\n"
                     "service anvil {\n  chroot =\n}\nservice imap-login {\n  chroot =\n}\n"
                     "service pop3-login {\n  chroot =\n}\n")
    return f"""
base_dir = {root}/dovecot/run
state_dir = {root}/dovecot/state
log_path = {root}/dovecot/dovecot.log
listen = {addr}, {plain}, {no_move}
protocols = imap pop3
ssl = yes
ssl_cert = <{root}/ca/server.pem
ssl_key = <{root}/ca/server.key
disable_plaintext_auth = no
auth_mechanisms = plain login cram-md5 apop
mail_location = maildir:~/Maildir
pop3_uidl_format = %08Xu%08Xv
{own_users}mail_max_userip_connections = 200
# The running IMAP command in each session's process title: tests wait for a client to reach IDLE.
verbose_proctitle = yes
auth_failure_delay = 0
# IDLE hears of new mail by inotify; where the machine's inotify instances run out (many servers and
# programs of one user at once) it falls back to this look, 30 s by default: longer than a test waits.
mailbox_idle_check_interval = 1 secs
# As Dovecot's own, with the port the client came in on.
login_log_format_elements = user=<%u> method=%m rip=%r lip=%l lport=%{{lport}} mpid=%e %c session=<%{{session}}>
# As Dovecot would make it unnamed; named so that a userdb can move it below "INBOX.".
namespace inbox {{
  inbox = yes
  separator = .
  prefix =
}}
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {root}/dovecot/users
}}
userdb {{
  driver = passwd-file
  args = username_format=%u {root}/dovecot/prefix-users
}}
userdb {{
  driver = static
  args = uid={mail_uid} gid={mail_gid} home={root}/mail/%u
}}
service imap-login {{
  inet_listener imap {{
    address = {addr}
    port = {PORTS['imap']}
  }}
  inet_listener imaps {{
    address = {addr}
    port = {PORTS['imaps']}
    ssl = yes
  }}
  inet_listener imap_no_tls {{
    address = {plain}
    port = {PORTS['imap']}
  }}
  inet_listener imap_no_move {{
    address = {no_move}
    port = {PORTS['imap']}
  }}
  inet_listener imap_alt {{
    address = {addr}, {plain}
    port = {PORTS['imap_alt']}
  }}
  inet_listener imaps_alt {{
    address = {addr}
    port = {PORTS['imaps_alt']}
    ssl = yes
  }}
}}
# No growing delays after the negative tests' failed logins.
service anvil {{
  unix_listener anvil-auth-penalty {{
    mode = 0
  }}
}}
service pop3-login {{
  inet_listener pop3 {{
    address = {addr}
    port = {PORTS['pop3']}
  }}
  inet_listener pop3s {{
    address = {addr}
    port = {PORTS['pop3s']}
    ssl = yes
  }}
  inet_listener pop3_no_tls {{
    address = {plain}
    port = {PORTS['pop3']}
  }}
  # STLS only, no POP3S, on the third address.
  inet_listener pop3_no_move {{
    address = {no_move}
    port = {PORTS['pop3']}
  }}
  inet_listener pop3_alt {{
    address = {addr}, {plain}
    port = {PORTS['pop3_alt']}
  }}
  inet_listener pop3s_alt {{
    address = {addr}
    port = {PORTS['pop3s_alt']}
    ssl = yes
  }}
}}
# Asked for these names (SNI), IMAP and POP3 show a self-signed certificate, for trusting exactly one.
{self_signed}# The second address: IMAP and POP3 without STARTTLS/STLS.
local {plain} {{
  ssl = no
}}
# The third address: IMAP without MOVE, NAMESPACE and IDLE in its capabilities.
local {no_move} {{
  protocol imap {{
    imap_capability = {NO_MOVE_CAPS}
  }}
}}
"""


def dns_query(addr, port, name):
    """Returns the DNS answer code (0 NOERROR, 3 NXDOMAIN) or None when nothing answers."""
    q = struct.pack(">HHHHHH", 0x1234, 0x0100, 1, 0, 0, 0)
    for label in name.split("."):
        q += bytes([len(label)]) + label.encode()
    q += b"\0" + struct.pack(">HH", 1, 1)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(0.2)
    try:
        s.sendto(q, (addr, port))
        data, _ = s.recvfrom(512)
        return data[3] & 0x0F
    except OSError:
        return None
    finally:
        s.close()


def tcp_ready(addr, port):
    try:
        with socket.create_connection((addr, port), timeout=0.2):
            return True
    except OSError:
        return False


def low_ports_allowed():
    if os.geteuid() == 0:
        return True
    try:
        with open("/proc/sys/net/ipv4/ip_unprivileged_port_start") as f:
            return int(f.read()) <= min(PORTS.values())
    except (OSError, ValueError):
        return False


def show_logs(root, names):
    for n in names:
        try:
            with open(os.path.join(root, n)) as f:
                sys.stderr.write("--- %s\n%s\n" % (n, f.read()[-3000:]))
        except OSError:
            pass


def owner_pidfd():
    """A pidfd of the process that runs this start (ctest), or None where the system has none."""
    parent = os.getppid()
    try:
        fd = os.pidfd_open(parent)
    except (AttributeError, OSError):
        return None
    if os.getppid() != parent:  # the parent ended before the pidfd was taken
        os.close(fd)
        return None
    return fd


def start_supervisor(info_dir, root):
    """The supervisor as the first process of a new PID namespace (an ordinary user makes a user
    namespace for it as well, mapping only itself)."""
    ns = ["/usr/bin/unshare", "--pid", "--fork", "--kill-child"]
    if os.geteuid() != 0:
        ns[1:1] = ["--user", "--map-current-user"]
    owner = owner_pidfd()
    cmd = ns + ["/usr/bin/python3", os.path.abspath(__file__), "supervise", info_dir, root,
                str(owner if owner is not None else -1)]
    with open(os.path.join(root, "supervisor.out"), "wb") as out:
        p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                             start_new_session=True, pass_fds=() if owner is None else (owner,))
    if owner is not None:
        os.close(owner)
    return p


def supervise(info_dir, root, owner_fd):
    """Runs as the first process of the servers' PID namespace: starts them, reaps every process that
    ends in the namespace, and ends them all when asked, when the owner has ended or at the limit."""
    if os.getpid() != 1:
        raise SystemExit("harness: the supervisor must be the first process of a PID namespace of its own")
    lock = os.open(lock_path(info_dir), os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        raise SystemExit("harness: the servers of %s still run" % info_dir)
    fifo = fifo_path(info_dir)
    try:
        os.remove(fifo)
    except FileNotFoundError:
        pass
    os.mkfifo(fifo, 0o600)
    # Opened for reading and writing: it never reads as ended, whoever opens and closes it.
    control = os.open(fifo, os.O_RDWR | os.O_NONBLOCK | os.O_CLOEXEC)
    with open(os.path.join(root, "servers.cmd")) as f:
        commands = json.load(f)
    children = {}
    for name, cmd in commands.items():
        with open(os.path.join(root, name + ".out"), "wb") as out:
            p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, close_fds=True)
        children[p.pid] = name
    with open(os.path.join(root, "supervisor.ready"), "w") as f:
        f.write("ready\n")

    def reap(block):
        """Reaps what has ended (servers and whatever the namespace handed over); False once nothing is left."""
        while True:
            try:
                pid, status = os.waitpid(-1, 0 if block else os.WNOHANG)
            except ChildProcessError:
                return False
            if pid == 0:
                return True
            name = children.pop(pid, None)
            if name:
                with open(os.path.join(root, "ended"), "a") as f:
                    f.write("%s (status %d)\n" % (name, status))
            if block:
                return True

    watched = [control] + ([owner_fd] if owner_fd >= 0 else [])
    limit = time.time() + WATCHDOG_SECONDS * timeout_factor()
    why = "the limit"
    while time.time() < limit:
        ready, _, _ = select.select(watched, [], [], min(0.5, max(0.0, limit - time.time())))
        reap(False)
        if control in ready:
            try:
                request = os.read(control, 64)
            except BlockingIOError:
                request = b""
            if request:
                why = "stop"
                break
        if owner_fd in ready:
            why = "the end of the process that started them"
            break
    log("ending the servers: " + why)
    # Our own children (unreaped, so their numbers are still theirs) first; whatever is left in the
    # namespace goes with its first process.
    for pid in list(children):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.time() + 5
    while time.time() < deadline and reap(False):
        time.sleep(0.02)
    # Only inside this namespace (we are its first process): every process left in it.
    try:
        os.kill(-1, signal.SIGKILL)
    except ProcessLookupError:
        pass
    while reap(True):
        pass
    os.close(control)
    os.remove(fifo)


def start(info_dir):
    if not low_ports_allowed():
        raise SystemExit("harness: the standard mail ports are closed to an ordinary user here: run the tests "
                         "through tests/servers/private-net.sh (scripts/test.sh does)")
    os.makedirs(info_dir, exist_ok=True)
    stop(info_dir)  # whatever an earlier run left behind
    root = tempfile.mkdtemp(prefix="tolvar-servers-")
    os.chmod(root, 0o755)  # the mail user must reach its mailbox below it
    addr, plain_addr, no_move_addr = choose_addresses()
    make_certificates(os.path.join(root, "ca"), addr, (no_move_addr,))

    for sub in ("dovecot/run", "dovecot/state", "mail", "smtp-store", "locks"):
        os.makedirs(os.path.join(root, sub), mode=0o755)
    os.chmod(os.path.join(root, "locks"), 0o777)
    # Started by an ordinary user, that user owns the mail.
    mail_uid = MAIL_UID if os.geteuid() == 0 else os.getuid()
    mail_gid = MAIL_UID if mail_uid == MAIL_UID else os.getgid()
    os.chown(os.path.join(root, "mail"), mail_uid, mail_gid)
    users_file = os.path.join(root, "dovecot", "users")
    with open(os.open(users_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        for u in USERS:
            f.write("%s:{PLAIN}%s\n" % (u, PASSWORD))
        for u in INBOX_PREFIX_USERS:
            f.write("%s:{PLAIN}%s\n" % (u, PASSWORD))
    # Looked up before the static userdb; users not listed there fall through to it.
    with open(os.path.join(root, "dovecot", "prefix-users"), "w") as f:
        for u in INBOX_PREFIX_USERS:
            f.write("%s::%d:%d::%s/mail/%s::userdb_namespace/inbox/prefix=INBOX. userdb_namespace/inbox/separator=.\n"
                    % (u, mail_uid, mail_gid, root, u))
    try:  # Dovecot's auth process reads it as its own user
        dovecot = pwd.getpwnam("dovecot")
        if mail_uid == MAIL_UID:
            os.chown(users_file, dovecot.pw_uid, dovecot.pw_gid)
    except KeyError:
        pass
    with open(os.path.join(root, "dovecot", "dovecot.conf"), "w") as f:
        f.write(dovecot_config(root, addr, plain_addr, no_move_addr, mail_uid, mail_gid))

    hosts = os.path.join(root, "dnsmasq.hosts")
    listed = {"2.0.0.127." + DNS_ZONE: "127.0.0.2", "99.2.0.192." + DNS_ZONE: "127.0.0.2",
              "254.2.0.192." + DNS_ZONE: "127.255.255.254", "98.2.0.192." + DNS_ZONE2: "127.0.0.2"}
    with open(hosts, "w") as f:
        for name, ip in listed.items():
            f.write("%s %s\n" % (ip, name))

    servers = {
        "dovecot": ["/usr/sbin/dovecot", "-F", "-c", os.path.join(root, "dovecot", "dovecot.conf")],
        "smtp": ["/usr/bin/python3", os.path.join(HERE, "smtpserver.py"), addr, root, json.dumps(PORTS), REFUSED_RCPT],
        "dnsmasq": ["/usr/sbin/dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv",
                    "--no-hosts", "--bind-interfaces", "--listen-address=" + addr,
                    "--port=%d" % PORTS["dns"], "--user=root", "--pid-file",
                    "--addn-hosts=" + hosts, "--local=/%s/" % DNS_ZONE, "--local=/%s/" % DNS_ZONE2,
                    "--server=/%s/%s#9" % (DNS_SILENT_ZONE, addr)],
    }
    with open(os.path.join(root, "servers.cmd"), "w") as f:
        json.dump(servers, f)
    supervisor = start_supervisor(info_dir, root)

    def failed(why):
        stop(info_dir)
        shutil.rmtree(root, ignore_errors=True)
        raise SystemExit("harness: " + why)

    ended_file = os.path.join(root, "ended")
    ready_file = os.path.join(root, "supervisor.ready")

    def check_alive():
        if supervisor.poll() is not None:
            show_logs(root, ("supervisor.out",))
            failed("the servers' supervisor ended at start (status %s)" % supervisor.returncode)
        try:
            with open(ended_file) as f:
                ended = f.read().strip()
        except FileNotFoundError:
            ended = ""
        if ended:
            failed("a server ended at start (%s); see its log in %s" % (ended, root))

    checks = {name: (lambda p=port: tcp_ready(addr, p)) for name, port in PORTS.items()}
    checks["dns"] = lambda: dns_query(addr, PORTS["dns"], "2.0.0.127." + DNS_ZONE) == 0
    checks["imap_no_tls"] = lambda: tcp_ready(plain_addr, PORTS["imap"])
    checks["pop3_no_tls"] = lambda: tcp_ready(plain_addr, PORTS["pop3"])
    checks["imap_no_move"] = lambda: tcp_ready(no_move_addr, PORTS["imap"])
    checks["pop3_no_move"] = lambda: tcp_ready(no_move_addr, PORTS["pop3"])
    checks["imap_alt_no_tls"] = lambda: tcp_ready(plain_addr, PORTS["imap_alt"])
    checks["pop3_alt_no_tls"] = lambda: tcp_ready(plain_addr, PORTS["pop3_alt"])
    pending = set(checks)
    deadline = time.time() + 20 * timeout_factor()
    while not os.path.exists(ready_file) and time.time() < deadline:
        check_alive()
        time.sleep(0.02)
    while pending and time.time() < deadline:
        check_alive()
        for name in sorted(pending):
            if checks[name]():
                pending.discard(name)
        if pending:
            time.sleep(0.05)
    if not os.path.exists(ready_file) or pending:
        show_logs(root, ("supervisor.out", "dovecot/dovecot.log", "dovecot.out", "smtp.out", "dnsmasq.out"))
        failed("not ready: " + (", ".join(sorted(pending)) if os.path.exists(ready_file) else "the supervisor"))

    info = {
        "root": root, "address": addr, "address_no_tls": plain_addr, "address_no_move": no_move_addr,
        "ports": PORTS, "users": USERS, "user": USERS[0], "inbox_prefix_users": INBOX_PREFIX_USERS,
        "password": PASSWORD, "ca_file": os.path.join(root, "ca", "ca.pem"),
        "other_host": OTHER_HOST, "mail_root": os.path.join(root, "mail"), "mail_uid": mail_uid,
        "smtp_store": os.path.join(root, "smtp-store"), "refused_rcpt": REFUSED_RCPT,
        "lock_folder": os.path.join(root, "locks"),
        "dns_zone": DNS_ZONE, "dns_zone2": DNS_ZONE2, "dns_silent_zone": DNS_SILENT_ZONE,
        "dns_listed_ip": "127.0.0.2", "dns_listed_ip2": "192.0.2.99", "dns_error_ip": "192.0.2.254",
        "dns_zone2_listed_ip": "192.0.2.98", "alias_domains": ALIAS_DOMAINS,
        "dovecot_log": os.path.join(root, "dovecot", "dovecot.log"),
        "self_signed_names": SELF_SIGNED_NAMES.split(),
    }
    tmp = os.path.join(info_dir, "servers.json.tmp")
    with open(os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        json.dump(info, f, indent=1)
    os.replace(tmp, os.path.join(info_dir, "servers.json"))
    log("servers on %s in %s" % (addr, root))


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "supervise":
        supervise(sys.argv[2], sys.argv[3], int(sys.argv[4]))
        return
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        raise SystemExit(__doc__)
    if sys.argv[1] == "start":
        start(os.path.abspath(sys.argv[2]))
    else:
        stop(os.path.abspath(sys.argv[2]))


if __name__ == "__main__":
    main()
