#!/usr/bin/env bash
# Runs a command (e.g. `ctest -L servers`) in a private network and a private mount table of its own, as the
# user who starts it, so that an ordinary user's tests can do what otherwise needs root:
# - the test servers listen on the standard mail ports (25, 110, 143, 993 ...) of loopback addresses: a user
#   namespace in which that user is root brings up the loopback device and opens the low ports to every user
#   of that network;
# - the full-disk tests mount a small tmpfs (tests/support/SmallDisk.h): a nested user namespace maps the user
#   back to itself with a mount namespace of its own, and the command keeps the one right to mount there
#   (CAP_SYS_ADMIN of that namespace, nothing else: files are checked as for the user).
# Nothing outside sees those servers or mounts; the command sees nothing of the outside network.
# Exits 125 with one line on standard error when the system refuses the namespaces.
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 command [argument...]" >&2
  exit 2
fi
uid=$(id -u)
gid=$(id -g)
# Root needs no user namespace (and must not have one: the servers' mailboxes are handed to their own users,
# who exist only outside it); a network and mount table of its own keeps parallel runs apart.
if [ "$uid" -eq 0 ]; then
  exec unshare --net --mount /bin/sh -c 'ip link set lo up || exit 125; exec "$@"' private-net "$@"
fi
if ! why=$(unshare --user --map-root-user --net unshare --user --map-user="$uid" --map-group="$gid" --mount \
             --keep-caps setpriv --inh-caps=-all,+sys_admin --ambient-caps=-all,+sys_admin -- true 2>&1); then
  echo "no private user, network and mount namespace here (unshare: ${why:-refused})" >&2
  exit 125
fi
exec unshare --user --map-root-user --net /bin/sh -c '
  ip link set lo up || exit 125
  echo 0 > /proc/sys/net/ipv4/ip_unprivileged_port_start || exit 125
  uid=$1 gid=$2
  shift 2
  exec unshare --user --map-user="$uid" --map-group="$gid" --mount --keep-caps \
    setpriv --inh-caps=-all,+sys_admin --ambient-caps=-all,+sys_admin -- "$@"' private-net "$uid" "$gid" "$@"
