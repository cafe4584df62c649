#!/usr/bin/env bash
# Uploads to one pyftpdlib server on loopback with our client
# (ftp_upload_bench) and with `curl -T`, alternating, and prints the ratios:
#   1 GiB file: throughput (ours / curl, want >= 0.95) and client CPU time
#               per GiB (ours / curl, want <= 1.0);
#   1 KiB file: whole session connect..QUIT wall time (ours / curl, want <= 1.5);
#   peak memory: max RSS of our 1 GiB upload minus our 1 KiB upload (want <= 16 MiB).
# Usage: bench/ftp/upload_vs_curl.sh [BIG_ROUNDS] [SMALL_ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
BIG_ROUNDS=${1:-3}
SMALL_ROUNDS=${2:-20}
BUILD=build-ftp-rel

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELODROP_SANITIZE=OFF \
  -DVELODROP_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target ftp_upload_bench >/dev/null
OURS="$BUILD/bench/ftp/ftp_upload_bench"

# Files and the server's home in memory (when /dev/shm is there), so disk
# write-back does not land on one side's runs.
SHM=/dev/shm; [ -d "$SHM" ] && [ -w "$SHM" ] || SHM=/tmp
WORK=$(mktemp -d "$SHM/vd-ftpbench-XXXXXX")
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir "$WORK/home"
USER_NAME=bench
PASSWORD=bench-pw
/usr/bin/python3 tests/support/pyftpd_server.py --home "$WORK/home" --user "$USER_NAME" \
  --password "$PASSWORD" >"$WORK/ready" 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 100); do grep -q READY "$WORK/ready" 2>/dev/null && break; sleep 0.1; done
PORT=$(awk '/READY/ {print $2}' "$WORK/ready")
[ -n "$PORT" ] || { echo "server did not start"; cat "$WORK/server.log"; exit 1; }

head -c $((1024 * 1024 * 1024)) /dev/urandom >"$WORK/big.bin"
head -c 1024 /dev/urandom >"$WORK/small.bin"

# One measured run: prints "wall user sys maxrss_kib" (wall in ns-resolution
# seconds; /usr/bin/time's own %e has only 10 ms steps).
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S %M" -o "$WORK/time" "$@" >/dev/null 2>"$WORK/err" || {
    cat "$WORK/err"; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))e-6 $(cat "$WORK/time")"
}
ours() { measure "$OURS" 127.0.0.1 "$PORT" "$USER_NAME" "$PASSWORD" "$1" "$2"; }
theirs() { measure curl -sS -T "$1" "ftp://$USER_NAME:$PASSWORD@127.0.0.1:$PORT/$2"; }

: >"$WORK/big_ours"; : >"$WORK/big_curl"; : >"$WORK/small_ours"; : >"$WORK/small_curl"
for i in $(seq "$BIG_ROUNDS"); do
  if ((i % 2)); then ours "$WORK/big.bin" big.bin >>"$WORK/big_ours"; theirs "$WORK/big.bin" big.bin >>"$WORK/big_curl"
  else theirs "$WORK/big.bin" big.bin >>"$WORK/big_curl"; ours "$WORK/big.bin" big.bin >>"$WORK/big_ours"; fi
  cmp -s "$WORK/big.bin" "$WORK/home/big.bin" || { echo "uploaded file differs"; exit 1; }
done
for i in $(seq "$SMALL_ROUNDS"); do
  if ((i % 2)); then ours "$WORK/small.bin" small.bin >>"$WORK/small_ours"; theirs "$WORK/small.bin" small.bin >>"$WORK/small_curl"
  else theirs "$WORK/small.bin" small.bin >>"$WORK/small_curl"; ours "$WORK/small.bin" small.bin >>"$WORK/small_ours"; fi
done

/usr/bin/python3 - "$WORK" <<'PY'
import statistics, sys
work = sys.argv[1]
def rows(name):
    return [list(map(float, l.split())) for l in open(f"{work}/{name}") if l.strip()]
def med(rs, f):
    return statistics.median(f(r) for r in rs)
big_o, big_c, small_o, small_c = (rows(n) for n in ("big_ours", "big_curl", "small_ours", "small_curl"))
gib = 1.0
thr_o = med(big_o, lambda r: 1024 / r[0]); thr_c = med(big_c, lambda r: 1024 / r[0])
cpu_o = med(big_o, lambda r: (r[1] + r[2]) / gib); cpu_c = med(big_c, lambda r: (r[1] + r[2]) / gib)
wall_o = med(small_o, lambda r: r[0]); wall_c = med(small_c, lambda r: r[0])
rss_big = max(r[3] for r in big_o); rss_small = max(r[3] for r in small_o)
print(f"1 GiB upload   throughput  ours {thr_o:7.1f} MiB/s  curl {thr_c:7.1f} MiB/s  ratio {thr_o / thr_c:.3f} (want >= 0.95)")
print(f"1 GiB upload   CPU s/GiB   ours {cpu_o:7.3f}        curl {cpu_c:7.3f}        ratio {cpu_o / cpu_c:.3f} (want <= 1.0)")
print(f"1 KiB session  wall s      ours {wall_o:7.3f}        curl {wall_c:7.3f}        ratio {wall_o / wall_c:.3f} (want <= 1.5)")
print(f"peak RSS       ours 1 GiB {rss_big / 1024:.1f} MiB, ours 1 KiB {rss_small / 1024:.1f} MiB, "
      f"difference {(rss_big - rss_small) / 1024:.1f} MiB (want <= 16)")
print("1 GiB runs MiB/s  ours: " + " ".join(f"{1024 / r[0]:.0f}" for r in big_o)
      + "   curl: " + " ".join(f"{1024 / r[0]:.0f}" for r in big_c))
print(f"runs: {len(big_o)}+{len(big_c)} big, {len(small_o)}+{len(small_c)} small; "
      f"curl peak RSS 1 GiB {max(r[3] for r in big_c) / 1024:.1f} MiB")
PY
