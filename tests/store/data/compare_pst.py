#!/usr/bin/python3
"""Compares the messages an Outlook import filed with what `readpst -M` wrote for the same file.

ours:   <dir>/<local folder name>/<n>.eml plus <n>.meta ("status <int>", "date <ISO UTC of the index>")
theirs: the folder tree readpst -M wrote (one numbered file a message, a folder a directory)

Each local folder "Outlook <name>" is matched with readpst's folders of that name. Per folder the
count, and per message (paired by Message-ID and subject) the subject, sender addresses, the index
date against readpst's Date line, body text, attachment names and bytes and the read state.
--subset: ours may hold fewer messages of a folder (an import that was stopped), never others.
Prints a summary line; exit 1 with the differences.
"""
import email
import email.utils
import mailbox
import os
import re
import sys
from datetime import timezone, datetime
from email import policy

args = [a for a in sys.argv[1:] if not a.startswith('--')]
subset = '--subset' in sys.argv
ours_dir, theirs_dir = args[0], args[1]
errors = []


def parse(path):
    with open(path, 'rb') as f:
        return email.message_from_binary_file(f, policy=policy.default)


def theirs_folders():
    folders = {}
    for top, dirs, files in os.walk(theirs_dir):
        numbered = [f for f in files if f.isdigit()]
        if not numbered:
            continue
        box = mailbox.MH(top, factory=None, create=False)
        msgs = folders.setdefault(os.path.basename(top), [])
        for key in box.keys():
            with box.get_file(key) as f:
                msgs.append(email.message_from_binary_file(f, policy=policy.default))
    return folders


def raw(msg, name):
    v = msg.get(name)
    return '' if v is None else str(v)


def key(msg):
    return (raw(msg, 'Message-ID').strip(), ' '.join(raw(msg, 'Subject').split()))


def body(msg):
    part = msg.get_body(preferencelist=('plain', 'html'))
    if part is None:
        return ''
    try:
        text = part.get_content()
    except Exception:
        text = part.get_payload(decode=True).decode('latin-1')
    lines = [l.rstrip() for l in text.replace('\r\n', '\n').replace('\r', '\n').split('\n')]
    return '\n'.join(lines).strip()


def attachments(msg, readpst=False):
    out = []
    for a in msg.iter_attachments():
        name = a.get_filename() or ''
        if readpst:
            # readpst leaves "(" and "'" unencoded in its RFC 2231 name, which Python then cuts short;
            # the plain quoted name beside it is whole.
            for k, v in a.raw_items():
                m = re.search(r'filename="((?:[^"\\]|\\.)*)"', v) if k.lower() == 'content-disposition' else None
                if m:
                    name = m.group(1)
            # The calendar parts readpst renders itself from a meeting item's properties.
            if a.get_content_type() == 'text/calendar' and (name == '' or re.fullmatch(r'i[0-9a-f]+\.ics', name)):
                continue
        data = a.get_payload(decode=True)
        if a.get_content_type() == 'message/rfc822':
            data = b'(message)'
        out.append((name, data or b''))
    return sorted(out)


def senders(msg):
    # readpst writes MAILER-DAEMON where the item names no address.
    return sorted(addr.lower() for _, addr in email.utils.getaddresses([raw(msg, 'From')])
                  if addr and addr.lower() != 'mailer-daemon')


def read_meta(path):
    meta = {}
    with open(path) as f:
        for line in f:
            k, _, v = line.strip().partition(' ')
            meta[k] = v
    return meta


theirs = theirs_folders()
total = dates = 0
for folder in sorted(os.listdir(ours_dir)):
    if not folder.startswith('Outlook '):
        errors.append('unexpected local folder %r' % folder)
        continue
    name = folder[len('Outlook '):]
    base = os.path.join(ours_dir, folder)
    ours = []
    for f in sorted(os.listdir(base)):
        if f.endswith('.eml'):
            ours.append((parse(os.path.join(base, f)), read_meta(os.path.join(base, f[:-4] + '.meta'))))
    other = list(theirs.get(name, []))
    if (len(ours) > len(other)) if subset else (len(ours) != len(other)):
        errors.append('%s: %d messages, readpst has %d' % (folder, len(ours), len(other)))
    pool = {}
    for m in other:
        pool.setdefault(key(m), []).append(m)
    for m, meta in ours:
        total += 1
        k = key(m)
        if not pool.get(k):
            errors.append('%s: no readpst message for %r' % (folder, k))
            continue
        # Messages that share Message-ID and subject: the one with the same attachments, else the first.
        same = [c for c in pool[k] if [n for n, _ in attachments(c, True)] == [n for n, _ in attachments(m)]]
        t = same[0] if same else pool[k][0]
        pool[k].remove(t)
        where = '%s %r' % (folder, k[1][:40])
        if raw(m, 'Subject') != raw(t, 'Subject'):
            errors.append('%s: subject %r / %r' % (where, raw(m, 'Subject'), raw(t, 'Subject')))
        if senders(m) != senders(t):
            errors.append('%s: sender %r / %r' % (where, senders(m), senders(t)))
        parsed = email.utils.parsedate_tz(raw(t, 'Date'))
        if parsed and parsed[9] is not None:
            expected = datetime.fromtimestamp(email.utils.mktime_tz(parsed), timezone.utc)
            got = datetime.fromisoformat(meta.get('date', '').replace('Z', '+00:00'))
            if abs((got - expected).total_seconds()) > 1:
                errors.append('%s: index date %s, readpst %s' % (where, got, expected))
            dates += 1
        bm, bt = body(m), body(t)
        if bm != bt:
            at = next((i for i, (x, y) in enumerate(zip(bm, bt)) if x != y), min(len(bm), len(bt)))
            errors.append('%s: body differs at %d of %d/%d:\n--- ours\n%r\n--- readpst\n%r'
                          % (where, at, len(bm), len(bt), bm[max(0, at - 60):at + 120], bt[max(0, at - 60):at + 120]))
        a, b = attachments(m), attachments(t, True)
        if a != b:
            errors.append('%s: attachments %r / %r' % (where, [(n, len(d)) for n, d in a], [(n, len(d)) for n, d in b]))
        read_theirs = 'R' in raw(t, 'Status')
        read_ours = bool(int(meta.get('status', '0')) & 1)
        if read_ours != read_theirs:
            errors.append('%s: read %s, readpst %s' % (where, read_ours, read_theirs))

print('messages %d dates %d' % (total, dates))
for e in errors[:30]:
    print(e)
sys.exit(1 if errors else 0)
