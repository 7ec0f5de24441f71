#!/usr/bin/python3
"""Starts and stops the real servers the protocol tests talk to.

    harness.py start <info-folder>   Dovecot, the SMTP server and dnsmasq on a loopback address
                                     chosen for this run; writes servers.json into <info-folder>
    harness.py stop <info-folder>    stops every process recorded there and removes the run folder

Every server runs in a process group of its own; the groups are recorded in <info-folder>/pids so
that stop (or the next start) can end them even after a crashed test. A watchdog ends them all
after a generous limit in case the stop step never runs.

Started as root, the servers run as they would on a mail host (Dovecot's own users, the mail user
65534). Started by an ordinary user, which needs the private network of private-net.sh for the
standard ports, every server and mailbox runs as that user.
"""
import grp
import json
import os
import pwd
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

MAIL_UID = 65534
PASSWORD = "tolvar-geheim"
USERS = ["tolvar"] + ["user%02d" % i for i in range(1, 41)]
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
WATCHDOG_SECONDS = 45 * 60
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


def kill_groups(pid_file):
    if not os.path.exists(pid_file):
        return
    with open(pid_file) as f:
        pgids = [int(x) for x in f.read().split() if x.strip().isdigit()]
    for sig in (signal.SIGTERM, signal.SIGKILL):
        alive = []
        for pg in pgids:
            try:
                os.killpg(pg, sig)
                alive.append(pg)
            except ProcessLookupError:
                pass
            except PermissionError:
                pass
        if not alive:
            break
        deadline = time.time() + 3
        while time.time() < deadline:
            still = []
            for pg in alive:
                try:
                    os.killpg(pg, 0)
                    still.append(pg)
                except OSError:
                    pass
            if not still:
                break
            time.sleep(0.05)
        pgids = alive
    os.remove(pid_file)


def stop(info_dir):
    kill_groups(os.path.join(info_dir, "pids"))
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

    procs = []
    pid_file = os.path.join(info_dir, "pids")

    def spawn(cmd, logname):
        out = open(os.path.join(root, logname), "wb")
        p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                             start_new_session=True, close_fds=True)
        procs.append(p)
        with open(pid_file, "a") as f:
            f.write("%d\n" % p.pid)
        return p

    spawn(["/usr/sbin/dovecot", "-F", "-c", os.path.join(root, "dovecot", "dovecot.conf")], "dovecot.out")
    spawn(["/usr/bin/python3", os.path.join(HERE, "smtpserver.py"), addr, root,
           json.dumps(PORTS), REFUSED_RCPT], "smtp.out")
    spawn(["/usr/sbin/dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv",
           "--no-hosts", "--bind-interfaces", "--listen-address=" + addr,
           "--port=%d" % PORTS["dns"], "--user=root", "--pid-file",
           "--addn-hosts=" + hosts, "--local=/%s/" % DNS_ZONE, "--local=/%s/" % DNS_ZONE2,
           "--server=/%s/%s#9" % (DNS_SILENT_ZONE, addr)],
          "dnsmasq.out")
    # The watchdog: ends every recorded group should the stop step never come.
    spawn(["/usr/bin/python3", "-c",
           "import os,signal,sys,time\n"
           "time.sleep(%d)\n"
           "for x in open(sys.argv[1]).read().split():\n"
           "    try: os.killpg(int(x), signal.SIGKILL)\n"
           "    except OSError: pass\n" % WATCHDOG_SECONDS, pid_file], "watchdog.out")

    checks = {name: (lambda p=port: tcp_ready(addr, p)) for name, port in PORTS.items()}
    checks["dns"] = lambda: dns_query(addr, PORTS["dns"], "2.0.0.127." + DNS_ZONE) == 0
    checks["imap_no_tls"] = lambda: tcp_ready(plain_addr, PORTS["imap"])
    checks["pop3_no_tls"] = lambda: tcp_ready(plain_addr, PORTS["pop3"])
    checks["imap_no_move"] = lambda: tcp_ready(no_move_addr, PORTS["imap"])
    checks["pop3_no_move"] = lambda: tcp_ready(no_move_addr, PORTS["pop3"])
    checks["imap_alt_no_tls"] = lambda: tcp_ready(plain_addr, PORTS["imap_alt"])
    checks["pop3_alt_no_tls"] = lambda: tcp_ready(plain_addr, PORTS["pop3_alt"])
    pending = set(checks)
    deadline = time.time() + 20
    while pending and time.time() < deadline:
        for p in procs[:3]:
            if p.poll() is not None:
                stop(info_dir)
                raise SystemExit("harness: a server ended at start (%s); see its log" % p.args[0])
        for name in sorted(pending):
            if checks[name]():
                pending.discard(name)
        if pending:
            time.sleep(0.05)
    if pending:
        for n in ("dovecot/dovecot.log", "dovecot.out", "smtp.out", "dnsmasq.out"):
            try:
                with open(os.path.join(root, n)) as f:
                    sys.stderr.write("--- %s\n%s\n" % (n, f.read()[-3000:]))
            except OSError:
                pass
        stop(info_dir)
        raise SystemExit("harness: not ready: " + ", ".join(sorted(pending)))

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
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        raise SystemExit(__doc__)
    if sys.argv[1] == "start":
        start(os.path.abspath(sys.argv[2]))
    else:
        stop(os.path.abspath(sys.argv[2]))


if __name__ == "__main__":
    main()
