#!/usr/bin/env bash
# The shared-folder test: one DataBase folder on a GlusterFS volume that this machine mounts
# twice, as two clients of the server, with copies of the program working through each.
#
#   bash scripts/shared-folder-test.sh [BUILD_DIR [TEST_ARGUMENTS...]]   (default: build)
#   bash scripts/shared-folder-test.sh --run COMMAND [ARGUMENTS...]
#
# Runs BUILD_DIR/tests/shared_folder_tests (with the arguments given, for instance
# --gtest_filter=... or --gtest_repeat=...) twice: on the volume set up as the README asks
# (group db-workload), then once more for the start-up check only, on the volume with the
# client caches GlusterFS turns on by default. With --run it runs COMMAND instead, once, on
# the volume set up as the README asks (the benchmark: --run build-release/bench/vmrdb_bench
# --shared=CLIENT_A, where the word CLIENT_A stands for the first client's mount point). Both
# mount points are in VARNEL_SHARED_CLIENT_A and VARNEL_SHARED_CLIENT_B, and a folder of the
# volume bound elsewhere through client A (mount --bind, as an office shows one folder of a
# volume in the users' homes) in VARNEL_SHARED_BOUND. Two more clients serve the start-up check
# only: one mounted with the kernel's write-back cache (VARNEL_SHARED_WRITEBACK), which it must
# refuse, and one that keeps file pages across opens without it (VARNEL_SHARED_KEEP_CACHE),
# which it lets through. One more client (VARNEL_SHARED_LOST, its process id in the file named by
# VARNEL_SHARED_LOST_PID) is killed by the test in the middle of a piece of work, as a client
# that dies. Two more serve the first starts: a third client as the README has it
# (VARNEL_SHARED_CLIENT_C), for three desktops at once, and one that keeps a "not there" answer
# for 30 seconds (negative-timeout, VARNEL_SHARED_NEGATIVE), which the start must see past. One
# more keeps what it learnt of names and of files' lengths for 30 seconds (entry-timeout and
# attribute-timeout, VARNEL_SHARED_TIMEOUT_30): a desktop running there must see past it to a
# table another desktop made meanwhile.
# Needs root, /dev/fuse and the Debian packages glusterfs-server and glusterfs-client; where it
# cannot start it says why in one line and ends with 0 (skipped).
#
# Everything runs in a mount and network namespace of its own: the GlusterFS state and logs
# (its working and run folders, /var/log/glusterfs, /run/gluster) lie in a fresh folder or on
# memory file systems that end with the namespace, so nothing stays on the machine, and the
# daemons listen on a network of their own, beside any GlusterFS daemon the machine runs. The
# daemons, the brick and the clients are ended by process id at the end, also when a step or a
# test fails.
set -uo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
ARGS=("$@")
RUN=()
if [ "${1:-}" = "--run" ]; then
  shift
  RUN=("$@")
  [ ${#RUN[@]} -gt 0 ] || { echo "usage: $0 --run COMMAND [ARGUMENTS...]" >&2; exit 2; }
  set --
  TESTS="${RUN[0]}"
else
  BUILD="${1:-build}"
  [ $# -gt 0 ] && shift
  case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
  TESTS="$BUILD/tests/shared_folder_tests"
fi

skip() {
  echo "shared-folder test skipped: $*"
  exit 0
}

if [ "${VARNEL_SHARED_NAMESPACE:-}" != "1" ]; then
  [ "$(id -u)" -eq 0 ] || skip "it needs root (GlusterFS daemons and FUSE mounts)"
  [ -c /dev/fuse ] || skip "there is no /dev/fuse"
  for c in glusterd gluster glusterfs unshare mountpoint ip; do
    command -v "$c" >/dev/null 2>&1 || skip "$c is not installed (packages glusterfs-server, glusterfs-client, iproute2)"
  done
  if [ ${#RUN[@]} -eq 0 ]; then
    [ -x "$TESTS" ] || skip "$TESTS is not built (a build with -DVARNEL_TESTS=ON)"
  fi
  unshare --mount --net --propagation private true 2>/dev/null || skip "no mount and network namespace can be made here"
  VARNEL_SHARED_NAMESPACE=1 exec unshare --mount --net --propagation private bash "$0" "${ARGS[@]}"
fi

# --- inside the namespace
# The machine's name must name an address of this network: its loopback, and the address the
# name stands for when that is another.
HOST="$(hostname)"
ip link set lo up || skip "the network of the namespace cannot be brought up"
ADDR="$( (getent ahostsv4 "$HOST"; getent hosts "$HOST") | awk '$1 ~ /^[0-9.]+$/ { print $1; exit }')"
[ -n "$ADDR" ] || skip "the machine's name $HOST stands for no IPv4 address"
case "$ADDR" in 127.*) ;; *) ip addr add "$ADDR/32" dev lo || skip "$ADDR cannot be given to the namespace" ;; esac
D="$(mktemp -d /tmp/varnel-gluster.XXXXXX)"
VOL="varnel$$"
LOGS="$D/logs"
mkdir -p "$D/lib" "$D/run" "$D/brick" "$D/a" "$D/b" "$D/c" "$D/neg" "$D/t30" "$D/wb" "$D/keep" "$D/lost" "$D/bound" "$LOGS"
covered=()  # folders under a memory file system of the namespace
made=()     # of them, those made here (removed again)

teardown() {
  local code=$?
  # A mount whose client was killed answers no look at its mount point (mountpoint says it is
  # none): the mount table tells, and such a mount goes only lazily.
  for m in "$D/bound" "$D/a" "$D/b" "$D/c" "$D/neg" "$D/t30" "$D/wb" "$D/keep" "$D/lost"; do
    grep -q " $m " /proc/self/mounts && { umount "$m" 2>/dev/null || umount -l "$m"; }
  done
  for p in "$D/a.pid" "$D/b.pid" "$D/c.pid" "$D/neg.pid" "$D/t30.pid" "$D/wb.pid" "$D/keep.pid" "$D/lost.pid"; do
    [ -s "$p" ] && kill "$(cat "$p")" 2>/dev/null
  done
  if [ -S "$D/glusterd.socket" ]; then
    gluster --glusterd-sock="$D/glusterd.socket" --mode=script --log-file="$LOGS/cli.log" volume stop "$VOL" force >/dev/null 2>&1
    gluster --glusterd-sock="$D/glusterd.socket" --mode=script --log-file="$LOGS/cli.log" volume delete "$VOL" >/dev/null 2>&1
  fi
  for p in $(find "$D/run" -name '*.pid' 2>/dev/null) "$D/glusterd.pid"; do
    [ -s "$p" ] && kill "$(cat "$p")" 2>/dev/null
  done
  sleep 1
  for p in $(find "$D/run" -name '*.pid' 2>/dev/null) "$D/glusterd.pid" "$D/a.pid" "$D/b.pid" "$D/c.pid" "$D/neg.pid" \
    "$D/t30.pid" "$D/wb.pid" "$D/keep.pid" "$D/lost.pid"; do
    [ -s "$p" ] && kill -9 "$(cat "$p")" 2>/dev/null
  done
  for f in "${covered[@]}"; do umount "$f" 2>/dev/null; done
  for f in "${made[@]}"; do rmdir "$f" 2>/dev/null; done
  rm -rf "$D"
  exit "$code"
}
trap teardown EXIT
trap 'exit 130' INT TERM

# Logs and brick sockets of GlusterFS go to folders it fixes: memory file systems over them.
for f in /var/log/glusterfs /run/gluster; do
  if [ ! -d "$f" ]; then
    mkdir -p "$f" || skip "$f cannot be made"
    made+=("$f")
  fi
  mount -t tmpfs -o mode=0755 varnel-gluster "$f" || skip "no memory file system can be put over $f"
  covered+=("$f")
done

cat > "$D/glusterd.vol" <<VOLFILE
volume management
    type mgmt/glusterd
    option working-directory $D/lib
    option run-directory $D/run
    option glusterd-sockfile $D/glusterd.socket
    option transport-type socket
    option transport.socket.listen-port 24007
    option transport.socket.read-fail-log off
    option ping-timeout 0
    option event-threads 1
end-volume
VOLFILE

gl() { gluster --glusterd-sock="$D/glusterd.socket" --mode=script --log-file="$LOGS/cli.log" "$@" >>"$LOGS/cli.out" 2>&1; }
# Waits up to 60 s for a condition.
wait_for() {
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

glusterd -f "$D/glusterd.vol" -p "$D/glusterd.pid" -l "$LOGS/glusterd.log" || skip "glusterd did not start"
wait_for gl volume list || skip "glusterd did not answer"
gl volume create "$VOL" "$HOST:$D/brick" force || skip "the volume could not be created on $HOST"
gl volume set "$VOL" group db-workload || skip "the volume's group db-workload could not be set"
gl volume start "$VOL" || skip "the volume could not be started"
# The clients' own options, as mount -t glusterfs -o OPTION passes them on.
declare -A OPTIONS=([a]="" [b]="" [c]="" [neg]="--negative-timeout=30" [t30]="--entry-timeout=30 --attribute-timeout=30"
  [wb]="--kernel-writeback-cache=yes" [keep]="--fopen-keep-cache=yes" [lost]="")
for c in a b c neg t30 wb keep lost; do
  # shellcheck disable=SC2086 # an option or none
  glusterfs ${OPTIONS[$c]} --volfile-server="$HOST" --volfile-id="$VOL" -l "$LOGS/$c.log" -p "$D/$c.pid" "$D/$c" ||
    skip "client $c could not mount the volume"
done
is_mounted() { [ "$(stat -f -c %T "$1" 2>/dev/null)" = fuseblk ] && [ -d "$1/." ]; }
for c in a b c neg t30 wb keep lost; do
  wait_for is_mounted "$D/$c" || skip "the volume did not appear at its mount points"
done

mkdir -p "$D/a/bound-office/DataBase" && mount --bind "$D/a/bound-office" "$D/bound" ||
  skip "a folder of the volume could not be bound elsewhere"

echo "shared-folder test: volume $VOL on $HOST, clients at $D/a and $D/b, a folder bound at $D/bound"
export VARNEL_SHARED_CLIENT_A="$D/a" VARNEL_SHARED_CLIENT_B="$D/b" VARNEL_SHARED_BOUND="$D/bound"
export VARNEL_SHARED_WRITEBACK="$D/wb" VARNEL_SHARED_KEEP_CACHE="$D/keep"
export VARNEL_SHARED_LOST="$D/lost" VARNEL_SHARED_LOST_PID="$D/lost.pid"
export VARNEL_SHARED_CLIENT_C="$D/c" VARNEL_SHARED_NEGATIVE="$D/neg" VARNEL_SHARED_TIMEOUT_30="$D/t30"
if [ ${#RUN[@]} -gt 0 ]; then
  "${RUN[@]//CLIENT_A/$D/a}"
  exit $?
fi
"$TESTS" "$@"
first=$?

# The volume as GlusterFS makes it: the clients keep copies of contents and attributes, which
# the start-up check must refuse. The clients take the new options over by themselves.
gl volume reset "$VOL" all || exit 1
has_caches() { [ -d "$1/.meta/graphs/active/$VOL-quick-read" ]; }
for c in a wb keep; do
  wait_for has_caches "$D/$c" || { echo "shared-folder test: the clients did not take the volume's caches over"; exit 1; }
done
VARNEL_SHARED_CLIENT_CACHES=1 "$TESTS" --gtest_filter='*StartUpCheck*'
second=$?
[ "$first" -eq 0 ] && [ "$second" -eq 0 ]
