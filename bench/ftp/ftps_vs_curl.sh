#!/usr/bin/env bash
# FTPS with encrypted data, against vsftpd on loopback, alternating in one run:
#   100 MiB upload to strict vsftpd (force_local_data_ssl, require_ssl_reuse):
#     ours (as the application runs it: PROT C refused, then PROT P, data
#     connections resuming the control session) against
#     `curl --ssl-reqd -k -T` (encrypts data, reuses the session),
#     throughput ratio ours / curl (want >= 0.95);
#   100 MiB upload to permissive vsftpd: ours with PROT P against ours with
#     PROT C, throughput ratio (reported).
# Both clients speak TLS 1.2: Debian's vsftpd 3.0.3 ends TLS 1.3 uploads with
# "426 Failure reading network stream", so curl gets --tls-max 1.2.
# Needs root: vsftpd logs in a local user (see vsftpd_server.sh).
# Usage: sudo bench/ftp/ftps_vs_curl.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROUNDS=${1:-6}
BUILD=build-ftps-rel
WORK_PREFIX=vd-ftpsbench
. bench/ftp/vsftpd_server.sh

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELODROP_SANITIZE=OFF \
  -DVELODROP_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target ftp_upload_bench >/dev/null
OURS="$BUILD/bench/ftp/ftp_upload_bench"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
  -keyout "$WORK/cert.pem" -out "$WORK/cert.pem" 2>/dev/null
tls_config() {
  cat <<EOF
ssl_enable=YES
rsa_cert_file=$WORK/cert.pem
rsa_private_key_file=$WORK/cert.pem
ssl_ciphers=HIGH
force_local_logins_ssl=YES
force_local_data_ssl=$1
require_ssl_reuse=$1
strict_ssl_read_eof=$1
EOF
}
start_vsftpd strict "$(tls_config YES)"
STRICT_PORT=$(cat "$WORK/strict.port")
start_vsftpd permissive "$(tls_config NO)"
PERMISSIVE_PORT=$(cat "$WORK/permissive.port")

head -c $((100 * 1024 * 1024)) /dev/urandom >"$WORK/big.bin"

ours() { measure "$OURS" 127.0.0.1 "$1" "$USER_NAME" "$PASSWORD" "$WORK/big.bin" big.bin "$2"; }
theirs() {
  measure curl -sS --ssl-reqd -k --tls-max 1.2 -T "$WORK/big.bin" \
    "ftp://$USER_NAME:$PASSWORD@127.0.0.1:$STRICT_PORT/big.bin"
}
check() { cmp -s "$WORK/big.bin" "$WORK/$1/home/big.bin" || { echo "uploaded file differs ($1)"; exit 1; }; }

: >"$WORK/ours"; : >"$WORK/curl"; : >"$WORK/prot_p"; : >"$WORK/prot_c"
for i in $(seq "$ROUNDS"); do
  if ((i % 2)); then
    ours "$STRICT_PORT" tls >>"$WORK/ours"; check strict; theirs >>"$WORK/curl"; check strict
    ours "$PERMISSIVE_PORT" tls-private >>"$WORK/prot_p"; check permissive
    ours "$PERMISSIVE_PORT" tls >>"$WORK/prot_c"; check permissive
  else
    theirs >>"$WORK/curl"; check strict; ours "$STRICT_PORT" tls >>"$WORK/ours"; check strict
    ours "$PERMISSIVE_PORT" tls >>"$WORK/prot_c"; check permissive
    ours "$PERMISSIVE_PORT" tls-private >>"$WORK/prot_p"; check permissive
  fi
done

/usr/bin/python3 - "$WORK" <<'PY'
import statistics, sys
work = sys.argv[1]
def rows(name):
    return [list(map(float, l.split())) for l in open(f"{work}/{name}") if l.strip()]
o, c, p, q = (rows(n) for n in ("ours", "curl", "prot_p", "prot_c"))
m = statistics.median
def thr(rs):
    return [100 / r[0] for r in rs]  # MiB/s
def cpu(rs):
    return m(r[1] + r[2] for r in rs)
print(f"100 MiB to strict vsftpd   MiB/s  ours {m(thr(o)):7.1f} (min {min(thr(o)):.1f})  "
      f"curl {m(thr(c)):7.1f} (min {min(thr(c)):.1f})  ratio {m(thr(o)) / m(thr(c)):.3f} (want >= 0.95)")
print(f"                           CPU s  ours {cpu(o):.3f}  curl {cpu(c):.3f}  ratio {cpu(o) / cpu(c):.3f}")
print(f"100 MiB to permissive      MiB/s  PROT P {m(thr(p)):7.1f} (min {min(thr(p)):.1f})  "
      f"PROT C {m(thr(q)):7.1f} (min {min(thr(q)):.1f})  ratio P/C {m(thr(p)) / m(thr(q)):.3f}")
print(f"                           CPU s  PROT P {cpu(p):.3f}  PROT C {cpu(q):.3f}")
print("runs MiB/s  ours: " + " ".join(f"{x:.0f}" for x in thr(o)) + "   curl: " + " ".join(f"{x:.0f}" for x in thr(c)))
print("runs MiB/s  PROT P: " + " ".join(f"{x:.0f}" for x in thr(p)) + "   PROT C: " + " ".join(f"{x:.0f}" for x in thr(q)))
PY
