#!/bin/bash
# A third party's Modbus TCP both ways (Debian's python3-pymodbus): its client reads and writes
# the simulated module over --listen-mbap, and kvt4410-cli reads and writes a pymodbus server
# over modbus+tcp://. Loopback only.
# $1: the build's bin/ folder.
set -u
BIN=${1:?usage: pymodbus_sim.sh BIN_DIR}
PY=/usr/bin/python3 # Debian's, which has the package, whatever python3 the PATH names first
"$PY" -c 'import pymodbus' 2>/dev/null || { echo "pymodbus not installed (Debian package python3-pymodbus)"; exit 1; }

TMP=$(mktemp -d)
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
    rm -rf "$TMP"
}
trap cleanup EXIT
FAILS=0
expect() { # name want got
    if [ "$2" = "$3" ]; then echo "ok   $1 = $3"; else echo "FAIL $1: want '$2', got '$3'"; FAILS=$((FAILS + 1)); fi
}

# 1. pymodbus's client against the simulated module's Modbus TCP listener.
"$BIN/kvt4410-sim" --address 5 --hwid 0xBEEF --listen-mbap 127.0.0.1:0 --max-connections 2 >"$TMP/sim" 2>"$TMP/sim.err" &
PIDS+=($!)
for _ in $(seq 50); do [ "$(wc -l <"$TMP/sim")" -ge 2 ] && break; sleep 0.1; done
URL=$(sed -n 2p "$TMP/sim")
case "$URL" in modbus+tcp://127.0.0.1:*) ;; *) echo "FAIL: no listener address: '$URL'"; cat "$TMP/sim.err"; exit 1 ;; esac
PORT=${URL##*:}

cat >"$TMP/client.py" <<'PYEOF'
import sys
from pymodbus.client import ModbusTcpClient
c = ModbusTcpClient("127.0.0.1", port=int(sys.argv[1]), timeout=3)
if not c.connect():
    print("no connection"); sys.exit(1)
def read(reg, n=1, slave=5):
    r = c.read_holding_registers(reg, n, slave=slave)
    return "exception %02X" % r.exception_code if r.isError() else " ".join(str(v) for v in r.registers)
print("address", read(0x1E))
print("id", read(0x21))
print("model", read(0x00))
w = c.write_register(0x18, 3600, slave=5)
print("write", "failed" if w.isError() else "ok")
print("interval", read(0x18))
w = c.write_registers(0x3C, [1500, 65236], slave=5)
print("write10", "failed" if w.isError() else "ok")
print("limits", read(0x3C, 2))
print("outside", read(0x20))
c.close()
PYEOF
OUT=$(timeout 30 "$PY" "$TMP/client.py" "$PORT" 2>&1)
line() { echo "$OUT" | sed -n "s/^$1 //p" | head -n1; }
expect "pymodbus reads the station address" 5 "$(line address)"
expect "pymodbus reads the hardware ID" 48879 "$(line id)"
expect "pymodbus reads the model" 4410 "$(line model)"
expect "pymodbus writes 0x0018 (06)" ok "$(line write)"
expect "pymodbus reads it back" 3600 "$(line interval)"
expect "pymodbus writes 0x003C-0x003D (10)" ok "$(line write10)"
expect "pymodbus reads them back" "1500 65236" "$(line limits)"
expect "pymodbus gets the module's exception" "exception 02" "$(line outside)"
# What pymodbus wrote, the tool reads the same way.
expect "kvt4410-cli reads pymodbus's write" 3600 "$(timeout 20 "$BIN/kvt4410-cli" get interval --address 5 --port "$URL" 2>&1)"

# 2. kvt4410-cli against a pymodbus server, every unit id on one register map.
cat >"$TMP/server.py" <<'PYEOF'
import asyncio, socket, sys
from pymodbus.datastore import ModbusSequentialDataBlock, ModbusSlaveContext, ModbusServerContext
from pymodbus.server import StartAsyncTcpServer
regs = [0] * 0x400
regs[0x1E] = 7          # station address
regs[0x1F] = 5          # baud code: 9600
regs[0x21] = 0x4410     # hardware ID
regs[0x28], regs[0x29] = 253, 0xFFF6   # 25.3 and -1.0 in tenths
regs[0x18] = 60
store = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, regs), zero_mode=True)
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
print(port, flush=True)
asyncio.run(StartAsyncTcpServer(context=ModbusServerContext(slaves=store, single=True), address=("127.0.0.1", port)))
PYEOF
"$PY" "$TMP/server.py" >"$TMP/server" 2>"$TMP/server.err" &
PIDS+=($!)
for _ in $(seq 100); do [ -s "$TMP/server" ] && break; sleep 0.1; done
SPORT=$(head -n1 "$TMP/server")
SURL=modbus+tcp://127.0.0.1:$SPORT
cli() { timeout 20 "$BIN/kvt4410-cli" "$@" --address 7 --port "$SURL" 2>&1; }
for _ in $(seq 50); do cli get address >/dev/null && break; sleep 0.1; done # the server is up
expect "kvt4410-cli reads pymodbus's station address" 7 "$(cli get address)"
expect "kvt4410-cli reads its baud code as the window shows it" 9600 "$(cli get baud)"
expect "kvt4410-cli reads its hardware ID" 17424 "$(cli get id)"
expect "kvt4410-cli reads both temperatures" "CH1 25.3 CH2 -1" "$(cli read temp | tr '\n' ' ' | sed 's/ $//')"
expect "kvt4410-cli writes a register (06)" "" "$(cli set interval 90)"
expect "and reads it back" 90 "$(cli get interval)"
expect "kvt4410-cli writes the CH1 upper limit" "" "$(cli set upper 150 --ch 1)"
expect "and reads it back" 150 "$(cli get upper --ch 1)"
cli lookup 24 03 06 09 05 07 >/dev/null # three registers in one write (10)
expect "kvt4410-cli writes three registers (10)" "07 03 06 24 03 06 09 05 07" \
    "$(cli raw 07 03 00 14 00 03 | head -n1 | cut -c1-26)"
RAW=$(timeout 20 "$BIN/kvt4410-cli" raw 07 03 7F 00 00 01 --address 7 --port "$SURL" 2>/dev/null); CODE=$?
expect "an address pymodbus does not hold is its exception, exit 3" "3 07 83 02" "$CODE $(echo "$RAW" | head -n1 | cut -c1-8)"

[ "$FAILS" -eq 0 ] && echo "all passed" || echo "$FAILS failed"
[ "$FAILS" -eq 0 ]
