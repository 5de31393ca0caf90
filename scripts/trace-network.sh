#!/usr/bin/env bash
# Runs tests under strace and lists where their processes connected or sent
# datagrams: every address beyond loopback, every name-server query (port 53)
# and every local socket a name lookup may go through (nscd, systemd's
# resolver). Tests must reach nothing but loopback and look up no name, so a
# clean run prints "beyond loopback: none". By hand only; the test command
# does not use it (strace slows every system call).
#
# usage: scripts/trace-network.sh <build dir> [ctest arguments...]
#   e.g. scripts/trace-network.sh build-tests -R 'PageSweepTest|Update'
# The full trace stays in <build dir>/network-trace/ for a closer look.
set -euo pipefail

build="$(cd "${1:?usage: trace-network.sh <build dir> [ctest arguments...]}" && pwd)"
shift
command -v strace >/dev/null || { echo "strace is not installed (apt-get install strace)" >&2; exit 2; }
trace="$build/network-trace"
rm -rf "$trace"
mkdir -p "$trace"

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QT_QPA_PLATFORM=offscreen
# LeakSanitizer cannot run under ptrace; leaks are the plain run's business.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

status=0
(cd "$build" && strace -f -ff -qq -o "$trace/calls" \
    -e trace=connect,sendto,sendmsg,sendmmsg -e signal=none \
    ctest --output-on-failure --timeout 900 "$@") || status=$?

summary=0
python3 - "$trace" <<'EOF' || summary=$?
import glob, ipaddress, re, sys
seen, beyond = {}, set()
inet = re.compile(r'sin_port=htons\((\d+)\), sin_addr=inet_addr\("([^"]+)"\)')
inet6 = re.compile(r'sin6_port=htons\((\d+)\).*?inet_pton\(AF_INET6, "([^"]+)"')
unix = re.compile(r'sun_path=(@?"[^"]*")')
for name in glob.glob(sys.argv[1] + '/calls*'):
    for line in open(name, errors='replace'):
        for pattern in (inet, inet6):
            for port, host in pattern.findall(line):
                key = f'[{host}]:{port}' if ':' in host else f'{host}:{port}'
                seen[key] = seen.get(key, 0) + 1
                address = ipaddress.ip_address(host)
                address = getattr(address, 'ipv4_mapped', None) or address
                if not address.is_loopback or port == '53':
                    beyond.add(key)
        for path in unix.findall(line):
            if 'nscd' in path or 'resolve' in path:
                key = 'unix ' + path
                seen[key] = seen.get(key, 0) + 1
                beyond.add(key)
print('addresses seen (connects and datagrams):')
for key in sorted(seen):
    print(f'  {key}  x{seen[key]}')
print('beyond loopback: ' + (', '.join(sorted(beyond)) if beyond else 'none'))
sys.exit(1 if beyond else 0)
EOF
exit $(( status != 0 ? status : summary ))
