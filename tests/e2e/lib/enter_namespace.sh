#!/usr/bin/env bash
# Runs a command in the private mount namespace that `unshare -m
# --propagation private` made for it, with the machine's serial ports replaced
# by the fixture: /sys/class/tty shows the fixture's class entries and /dev is
# a private tmpfs with the nodes a desktop program needs, plus /dev/ttyUSB0
# bound to the test's pseudo-terminal. Nothing of it is seen outside.
#   enter_namespace.sh <work dir> <class dir> <slave pty> <command...>
set -euo pipefail
work="$1" class_dir="$2" slave="$3"
shift 3

if [[ "$(readlink /proc/self/ns/mnt)" == "$(readlink /proc/1/ns/mnt)" ]]; then
  echo "enter_namespace.sh: not in a private mount namespace" >&2
  exit 1
fi

real="$work/real-dev"
mkdir -p "$real"
mount --rbind /dev "$real"
mount -t tmpfs -o mode=0755,size=1m tallowick-dev /dev
for node in null zero full random urandom tty ptmx; do
  if [[ -e "$real/$node" ]]; then
    touch "/dev/$node"
    mount --bind "$real/$node" "/dev/$node"
  fi
done
for dir in pts shm dri mqueue hugepages; do
  if [[ -d "$real/$dir" ]]; then
    mkdir "/dev/$dir"
    mount --rbind "$real/$dir" "/dev/$dir"
  fi
done
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr

# The adapter's node: the slave side of the test's pseudo-terminal. The
# fixture's second port has no node at all.
touch /dev/ttyUSB0
mount --bind "$real/${slave#/dev/}" /dev/ttyUSB0
mount --bind "$class_dir" /sys/class/tty
umount -l "$real"

exec "$@"
