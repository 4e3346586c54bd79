#!/usr/bin/env python3
# Hostile peers against mm_peerbench (a Release build): each row prints the
# server's resident memory and open descriptors before, under and after the
# peer, and whether a polite client was answered meanwhile and how fast.
#
#   hostile.py <path to mm_peerbench> [row ...]    (default: every row)
import os, socket, subprocess, sys, tempfile, time, resource

resource.setrlimit(resource.RLIMIT_NOFILE, (16000, 16000))
BENCH = os.path.abspath(sys.argv[1])
SCRATCH = tempfile.mkdtemp(prefix="peerbench-")  # whatever the programs write lands here
POLITE_WAIT = 5.0


def start():
    p = subprocess.Popen([BENCH], cwd=SCRATCH, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (16000, 16000)))
    api, mb, udp = map(int, p.stdout.readline().split())
    time.sleep(0.5)
    return p, api, mb, udp


def rss(p):
    for line in open(f"/proc/{p.pid}/status"):
        if line.startswith("VmRSS"):
            return int(line.split()[1]) // 1024


def fds(p):
    return len(os.listdir(f"/proc/{p.pid}/fd"))


def figures(p):
    return f"{rss(p)} MB/{fds(p)} fds"


def answered(ok, dt):
    return f"answered in {dt:.2f} s" if ok else f"NOT answered ({dt:.2f} s)"


def modbus_read(port, timeout=POLITE_WAIT):
    t0 = time.time()
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        s.sendall(bytes.fromhex("000100000006010300000005"))
        got = b""
        while len(got) < 19:
            d = s.recv(100)
            if not d:
                break
            got += d
        s.close()
        return len(got) == 19, time.time() - t0
    except Exception:
        return False, time.time() - t0


def http_req(uuid, big=False):
    body = b'{"big":1}' if big else b'{}'
    return (b"POST /v18/http/get_records HTTP/1.1\r\nUser-Agent: " + uuid.encode() +
            b"\r\nContent-Type: application/json\r\nContent-Length: " + str(len(body)).encode() +
            b"\r\n\r\n" + body)


def http_ask(port, timeout=POLITE_WAIT):
    t0 = time.time()
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        s.sendall(http_req("polite"))
        got = b""
        while b"\r\n\r\n" not in got:
            d = s.recv(4096)
            if not d:
                break
            got += d
        s.close()
        return got.startswith(b"HTTP/1.1 200"), time.time() - t0
    except Exception:
        return False, time.time() - t0


def tiny(s):
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)


class Pusher:
    """A non-blocking writer that never cuts a request: what send() did not
    take goes first next time. False once the server closed the connection."""

    def __init__(self, port):
        self.s = socket.socket(); tiny(self.s)
        self.s.connect(("127.0.0.1", port)); self.s.setblocking(False)
        self.rest = b""
        self.open = True

    def push(self, make):
        if not self.open:
            return False
        if not self.rest:
            self.rest = make()
        try:
            self.rest = self.rest[self.s.send(self.rest):]
        except BlockingIOError:
            return False
        except OSError:
            self.open = False
        return self.open


def modbus_flood(secs=40):
    """one client sends 125-register reads for 40 s and reads no reply"""
    p, api, mb, udp = start()
    f0 = figures(p)
    stop = time.time() + secs
    w = Pusher(mb)
    req = bytes.fromhex("00010000000601030000007D") * 1000
    sent = 0
    while time.time() < stop and w.open:
        if w.push(lambda: req):
            sent += len(req)
        else:
            time.sleep(0.01)
    f1 = figures(p)
    ok, dt = modbus_read(mb)
    w.s.close(); time.sleep(2)
    print(f"modbus_flood: {f0} -> {f1} -> after close {figures(p)}; polite {answered(ok, dt)}; "
          f"{sent // 12} requests taken by the system, connection {'open' if w.open else 'closed by the server'}")
    p.kill()


def idle_connections(row, n, port_of, ask):
    p, api, mb, udp = start()
    port = port_of(api, mb)
    f0 = figures(p)
    socks = []
    for _ in range(n):
        try:
            socks.append(socket.create_connection(("127.0.0.1", port)))
        except Exception:
            break
    time.sleep(2)
    f1 = figures(p)
    ok, dt = ask(port)
    for s in socks:
        s.close()
    time.sleep(2)
    print(f"{row}: {f0} -> {f1} -> after close {figures(p)}; polite {answered(ok, dt)}")
    p.kill()


def modbus_idle(n=3000):
    """3,000 Modbus connections that send nothing"""
    idle_connections("modbus_idle", n, lambda api, mb: mb, modbus_read)


def modbus_writes():
    """libmodbus write_registers that reset nothing, then a reset"""
    p, api, mb, udp = start()
    out = subprocess.run([BENCH, "--modbus-writes", str(mb)], cwd=SCRATCH, capture_output=True, text=True, timeout=60)
    for line in out.stdout.splitlines():
        print(f"modbus_writes: {line}")
    p.kill()


def http_idle(n=256):
    """256 HTTP connections that never send a request"""
    idle_connections("http_idle", n, lambda api, mb: api, http_ask)


def http_noread(n=4, secs=20):
    """4 HTTP clients ask for 1 MiB answers for 20 s and read none"""
    p, api, mb, udp = start()
    f0 = figures(p)
    pushers = [Pusher(api) for _ in range(n)]
    stop = time.time() + secs
    i = 0
    while time.time() < stop:
        for w in pushers:
            i += 1
            w.push(lambda: http_req(f"h{i}", big=True))
        time.sleep(0.005)
    f1 = figures(p)
    ok, dt = http_ask(api)
    for w in pushers:
        w.s.close()
    time.sleep(2)
    closed = sum(not w.open for w in pushers)
    print(f"http_noread: {f0} -> {f1} -> after close {figures(p)}; polite {answered(ok, dt)}; "
          f"{closed} of {n} closed by the server")
    p.kill()


def http_sequential(n=500):
    """one client, strictly one get_records at a time"""
    p, api, mb, udp = start()
    s = socket.create_connection(("127.0.0.1", api))
    busy = 0
    buf = b""
    t0 = time.time()
    for i in range(n):
        s.sendall(http_req(f"seq{i}"))
        while True:
            e = buf.find(b"\r\n\r\n")
            if e >= 0:
                head = buf[:e]
                ln = 0
                for line in head.split(b"\r\n"):
                    if line.lower().startswith(b"content-length:"):
                        ln = int(line.split(b":")[1])
                if len(buf) >= e + 4 + ln:
                    if head.startswith(b"HTTP/1.1 503"):
                        busy += 1
                    buf = buf[e + 4 + ln:]
                    break
            buf += s.recv(65536)
    print(f"http_sequential: {n} requests in {time.time() - t0:.2f} s, {busy} answered 503")
    p.kill()


def udp_partials(n=8):
    """8 datagram senders announce 64 MB bodies, send 8 MB and go silent"""
    p, api, mb, udp = start()
    f0 = figures(p)
    head = b"POST /x HTTP/1.1\r\nUser-Agent: big\r\nContent-Length: 67108864\r\n\r\n"
    socks = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(n)]
    chunk = b"x" * 60000
    for s in socks:
        s.sendto(head, ("127.0.0.1", udp))
        for _ in range(8 * 1024 * 1024 // 60000):
            s.sendto(chunk, ("127.0.0.1", udp)); time.sleep(0.0002)
    time.sleep(1)
    f1 = figures(p)
    time.sleep(12)
    print(f"udp_partials: {f0} -> {f1} -> 13 s later {figures(p)}")
    p.kill()


def sdk_init(bound=20):
    """a program that initialises the camera kit and ends its application"""
    t0 = time.time()
    p = subprocess.Popen([BENCH, "--sdk-init"], cwd=SCRATCH, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        code = p.wait(timeout=bound)
        print(f"sdk_init: exited with {code} after {time.time() - t0:.2f} s")
    except subprocess.TimeoutExpired:
        p.kill(); p.wait()
        print(f"sdk_init: still running after {bound} s (killed)")


ROWS = [modbus_flood, modbus_idle, modbus_writes, http_idle, http_noread, http_sequential, udp_partials,
        sdk_init]


# The camera kit's WebSocket server (mm_peerbench --websocket answers every
# message to its sender).
import struct

WS_HANDSHAKE = (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")


def ws_start():
    p = subprocess.Popen([BENCH, "--websocket"], cwd=SCRATCH, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (16000, 16000)))
    port = int(p.stdout.readline())
    time.sleep(0.5)
    return p, port


def ws_frame(opcode, payload, fin=True, length=None):
    """a client frame (masked with the key 0) announcing length payload bytes"""
    n = len(payload) if length is None else length
    head = bytes([(0x80 if fin else 0) | opcode])
    if n <= 125:
        head += bytes([0x80 | n])
    elif n <= 0xFFFF:
        head += bytes([0x80 | 126]) + struct.pack(">H", n)
    else:
        head += bytes([0x80 | 127]) + struct.pack(">Q", n)
    return head + b"\0\0\0\0" + payload


def ws_ask(port, timeout=POLITE_WAIT):
    """a polite client: handshake, one message, its answer"""
    t0 = time.time()
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        s.sendall(WS_HANDSHAKE)
        s.sendall(ws_frame(1, b'{"url":"/polite","user_agent":"polite","data":{}}'))
        got = b""
        while b"/polite" not in got:
            d = s.recv(4096)
            if not d:
                break
            got += d
        s.close()
        return b"/polite" in got, time.time() - t0
    except Exception:
        return False, time.time() - t0


def ws_pings(n=4, secs=15):
    """4 WebSocket clients send pings for 15 s and read nothing"""
    p, port = ws_start()
    f0 = figures(p)
    pushers = []
    for _ in range(n):
        w = Pusher(port)
        w.push(lambda: WS_HANDSHAKE)
        w.rest = b""
        pushers.append(w)
    pings = ws_frame(9, b"p" * 125) * 1000
    stop = time.time() + secs
    sent = 0
    while time.time() < stop and any(w.open for w in pushers):
        moved = False
        for w in pushers:
            if w.push(lambda: pings):
                sent += 1
                moved = True
        if not moved:
            time.sleep(0.01)
    f1 = figures(p)
    ok, dt = ws_ask(port)
    closed = sum(not w.open for w in pushers)
    for w in pushers:
        w.s.close()
    time.sleep(2)
    print(f"ws_pings: {f0} -> {f1} -> after close {figures(p)}; polite {answered(ok, dt)}; "
          f"{sent} thousand pings taken by the system, {closed} of {n} closed by the server")
    p.kill()


def ws_partial_clients(port, n, message):
    """n clients that each send the message, all at once (the server itself
    gives up on a message that stops for 5 s); the sockets that connected"""
    import threading
    socks = []

    def send(s):
        try:
            s.sendall(WS_HANDSHAKE)
            s.sendall(message)
        except OSError:
            pass

    for _ in range(n):
        try:
            socks.append(socket.create_connection(("127.0.0.1", port), timeout=10))
        except OSError:
            pass
    threads = [threading.Thread(target=send, args=(s,)) for s in socks]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return socks


def ws_closed_by_server(socks, n):
    """how many of n clients the server has closed (a client never opened counts)"""
    closed = n - len(socks)
    for s in socks:
        s.setblocking(False)
        try:
            while s.recv(65536):
                pass
            closed += 1
        except BlockingIOError:
            pass
        except OSError:
            closed += 1
    return closed


def ws_unfinished(row, n, message):
    """n clients each send the message and keep the connection"""
    p, port = ws_start()
    f0 = figures(p)
    socks = ws_partial_clients(port, n, message)
    time.sleep(1)
    f1 = figures(p)
    ok, dt = ws_ask(port)
    closed = ws_closed_by_server(socks, n)
    for s in socks:
        s.close()
    time.sleep(2)
    print(f"{row}: {f0} -> {f1} -> after close {figures(p)}; polite {answered(ok, dt)}; "
          f"{closed} of {n} closed by the server")
    p.kill()


def ws_partials(n=32, size=7 * 1024 * 1024):
    """32 WebSocket clients each send 7 MiB of a text message in parts and never its end"""
    part = 64 * 1024
    message = ws_frame(1, b"x" * part, fin=False) + ws_frame(0, b"x" * part, fin=False) * (size // part - 1)
    ws_unfinished("ws_partials", n, message)


def ws_longframes(n=32, size=7 * 1024 * 1024):
    """32 WebSocket clients each announce a 7 MiB frame and send all of it but the last byte"""
    ws_unfinished("ws_longframes", n, ws_frame(1, b"x" * (size - 1), length=size))


ROWS += [ws_pings, ws_partials, ws_longframes]
for row in ROWS if len(sys.argv) < 3 else [globals()[w] for w in sys.argv[2:]]:
    row()
