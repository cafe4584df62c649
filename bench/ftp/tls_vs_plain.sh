#!/usr/bin/env bash
# Against one TLS-capable pyftpdlib server on loopback, alternating in one run:
#   100 MiB upload: our TLS session (control encrypted, data in clear) against
#                   our plain session, wall time ratio (want <= 1.05);
#   1 KiB upload:   our whole TLS session connect..QUIT against
#                   `curl --ftp-ssl-control -k -T` (TLS on the control
#                   connection only, as ours), wall time ratio (want <= 1.5);
#                   and against our plain session: the fixed cost of TLS,
#                   with the part of it that is OpenSSL's own set-up in a
#                   fresh process (tls_setup_profile: loading the libraries,
#                   the first context, a later one).
# Usage: bench/ftp/tls_vs_plain.sh [BIG_ROUNDS] [SMALL_ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
BIG_ROUNDS=${1:-6}
SMALL_ROUNDS=${2:-30}
BUILD=build-tls-rel

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELODROP_SANITIZE=OFF \
  -DVELODROP_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target ftp_upload_bench tls_setup_profile >/dev/null
OURS="$BUILD/bench/ftp/ftp_upload_bench"
PROFILE="$BUILD/bench/ftp/tls_setup_profile"

SHM=/dev/shm; [ -d "$SHM" ] && [ -w "$SHM" ] || SHM=/tmp
WORK=$(mktemp -d "$SHM/vd-tlsbench-XXXXXX")
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir "$WORK/home"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
  -keyout "$WORK/cert.pem" -out "$WORK/cert.pem" 2>/dev/null
USER_NAME=bench
PASSWORD=bench-pw
/usr/bin/python3 tests/support/pyftpd_server.py --home "$WORK/home" --user "$USER_NAME" \
  --password "$PASSWORD" --certfile "$WORK/cert.pem" \
  >"$WORK/ready" 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 100); do grep -q READY "$WORK/ready" 2>/dev/null && break; sleep 0.1; done
PORT=$(awk '/READY/ {print $2}' "$WORK/ready")
[ -n "$PORT" ] || { echo "server did not start"; cat "$WORK/server.log"; exit 1; }

head -c $((100 * 1024 * 1024)) /dev/urandom >"$WORK/big.bin"
head -c 1024 /dev/urandom >"$WORK/small.bin"

# Wall time of one run in seconds (ns resolution).
measure() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err"; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))e-6"
}
ours() { measure "$OURS" 127.0.0.1 "$PORT" "$USER_NAME" "$PASSWORD" "$1" "$2" ${3:-}; }
curl_tls() { measure curl -sS --ftp-ssl-control -k -T "$1" "ftp://$USER_NAME:$PASSWORD@127.0.0.1:$PORT/$2"; }

: >"$WORK/big_tls"; : >"$WORK/big_plain"; : >"$WORK/small_ours"; : >"$WORK/small_curl"
: >"$WORK/small_plain"; : >"$WORK/profile"
for i in $(seq "$BIG_ROUNDS"); do
  if ((i % 2)); then ours "$WORK/big.bin" big.bin tls >>"$WORK/big_tls"; ours "$WORK/big.bin" big.bin >>"$WORK/big_plain"
  else ours "$WORK/big.bin" big.bin >>"$WORK/big_plain"; ours "$WORK/big.bin" big.bin tls >>"$WORK/big_tls"; fi
  cmp -s "$WORK/big.bin" "$WORK/home/big.bin" || { echo "uploaded file differs"; exit 1; }
done
for i in $(seq "$SMALL_ROUNDS"); do
  if ((i % 2)); then ours "$WORK/small.bin" small.bin tls >>"$WORK/small_ours"; curl_tls "$WORK/small.bin" small.bin >>"$WORK/small_curl"
  else curl_tls "$WORK/small.bin" small.bin >>"$WORK/small_curl"; ours "$WORK/small.bin" small.bin tls >>"$WORK/small_ours"; fi
  ours "$WORK/small.bin" small.bin >>"$WORK/small_plain"
  "$PROFILE" >>"$WORK/profile"
done
cmp -s "$WORK/small.bin" "$WORK/home/small.bin" || { echo "uploaded file differs"; exit 1; }

/usr/bin/python3 - "$WORK" <<'PY'
import statistics, sys
work = sys.argv[1]
def col(name):
    return [float(l) for l in open(f"{work}/{name}") if l.strip()]
bt, bp, so, sc = (col(n) for n in ("big_tls", "big_plain", "small_ours", "small_curl"))
m = statistics.median
print(f"100 MiB upload  wall s  TLS {m(bt):7.3f}  plain {m(bp):7.3f}  ratio {m(bt) / m(bp):.3f} (want <= 1.05)")
print(f"1 KiB TLS session wall s  ours {m(so):7.4f}  curl {m(sc):7.4f}  ratio {m(so) / m(sc):.3f} (want <= 1.5)")
sp = col("small_plain")
parts = []
for line in open(f"{work}/profile"):
    words = line.split()
    parts.append(dict(zip(words[0::2], map(float, words[1::2]))))
load, first, later = (m([p[k] for p in parts]) for k in ("load", "first-context", "second-context"))
fixed = (m(so) - m(sp)) * 1000
print(f"TLS fixed cost ms  1 KiB session TLS {m(so) * 1000:.1f} - plain {m(sp) * 1000:.1f} = {fixed:.1f}; "
      f"of it OpenSSL's set-up: load {load:.1f}, first context {first:.1f} (a later one {later:.2f}); "
      f"the rest ({fixed - load - first:.1f}) is the handshake and PBSZ/PROT")
print("100 MiB runs s  TLS: " + " ".join(f"{x:.3f}" for x in bt) + "   plain: " + " ".join(f"{x:.3f}" for x in bp))
print("1 KiB runs ms  ours: " + " ".join(f"{x * 1000:.0f}" for x in so) + "   curl: " + " ".join(f"{x * 1000:.0f}" for x in sc))
PY
