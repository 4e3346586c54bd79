#!/usr/bin/env python3
# Hostile peers against mm_peerbench (a Release build): each row prints the
# server's resident memory and open descriptors before, under and after the
# peer, and whether a polite client was answered meanwhile and how fast.
#
#   hostile.py <path to mm_peerbench> [row ...]    (default: every row)
#   hostile.py --monitor=PID row ...               the rows of the HTTP API and
#       the peer link against a running monitor (its fixed ports 10100 and
#       10431 on this network namespace; monitor.sh beside this file starts one);
#       there the api_log_* rows and relay_flood also print what the peer
#       added to the monitor's log folder
import os, select, socket, subprocess, sys, tempfile, threading, time, resource

from httpmessage import read_message

resource.setrlimit(resource.RLIMIT_NOFILE, (16000, 16000))
MONITOR = int(sys.argv[1].split("=", 1)[1]) if sys.argv[1].startswith("--monitor=") else None
BENCH = None if MONITOR else os.path.abspath(sys.argv[1])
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


def polite_exchange(port, request, until, timeout=POLITE_WAIT):
    """a polite client: connects, sends the request and reads until until(got)
    holds or the server ends the connection; (got, seconds), got empty on an error"""
    t0 = time.time()
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        s.sendall(request)
        got = b""
        while not until(got):
            d = s.recv(4096)
            if not d:
                break
            got += d
        s.close()
        return got, time.time() - t0
    except Exception:
        return b"", time.time() - t0


def modbus_read(port, timeout=POLITE_WAIT):
    got, dt = polite_exchange(port, bytes.fromhex("000100000006010300000005"), lambda g: len(g) >= 19, timeout)
    return len(got) == 19, dt


def http_req(uuid, big=False):
    body = b'{"big":1}' if big else b'{}'
    return (b"POST /v18/http/get_records HTTP/1.1\r\nUser-Agent: " + uuid.encode() +
            b"\r\nContent-Type: application/json\r\nContent-Length: " + str(len(body)).encode() +
            b"\r\n\r\n" + body)


def http_ask(port, timeout=POLITE_WAIT):
    got, dt = polite_exchange(port, http_req("polite"), lambda g: b"\r\n\r\n" in g, timeout)
    return got.startswith(b"HTTP/1.1 200"), dt


def tiny(s):
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)


class Pusher:
    """A non-blocking writer that never cuts a request: what send() did not
    take goes first next time. False once the server closed the connection."""

    def __init__(self, port, reads=False):
        self.s = socket.socket()
        if not reads:
            tiny(self.s)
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


# The HTTP API's product and picture routes and the peer link, against the
# bench or (with --monitor=PID) the whole monitor.
class Running:
    """the monitor, started and ended elsewhere"""

    def __init__(self, pid):
        self.pid = pid

    def kill(self):
        pass


def api_target():
    """the process, the API port and the folder its picture route serves"""
    if MONITOR:
        home = os.readlink(f"/proc/{MONITOR}/cwd")
        return Running(MONITOR), 10100, os.path.join(home, "alarmimage/camera1/detect1/OK")
    p, api, mb, udp = start()
    return p, api, SCRATCH


def product_req(uuid):
    return (b"POST /v18/http/get_product_infos HTTP/1.1\r\nUser-Agent: " + uuid.encode() +
            b"\r\nContent-Length: 2\r\n\r\n{}")


def picture_req(uuid, name):
    body = ('{"camera_index":0,"detect_index":0,"detect_result":true,"picture_name":"%s"}' % name).encode()
    return (b"POST /v18/http/get_detected_picture HTTP/1.1\r\nUser-Agent: " + uuid.encode() +
            b"\r\nContent-Type: application/json\r\nContent-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)


def product_ask(port, timeout=POLITE_WAIT):
    t0 = time.time()
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        s.sendall(product_req("polite"))
        got = read_message(s)
        s.close()
        return got is not None and got[0].startswith(b"HTTP/1.1 "), time.time() - t0
    except Exception:
        return False, time.time() - t0


class Watch:
    """while the peers run: the resident memory every 0.25 s and a polite
    get_product_infos every second, on a thread of its own"""

    def __init__(self, p, port):
        self.p, self.port = p, port
        self.base = rss(p)
        self.peak = self.base
        self.asks = []
        self.done = False
        self.t = threading.Thread(target=self.run)
        self.t.start()

    def run(self):
        next_ask = time.time() + 1
        while not self.done:
            self.peak = max(self.peak, rss(self.p))
            if self.port and time.time() >= next_ask:
                self.asks.append(product_ask(self.port))
                next_ask = time.time() + 1
            time.sleep(0.25)

    def stop(self):
        self.done = True
        self.t.join()
        self.peak = max(self.peak, rss(self.p))
        grown = f"resident {self.base} MB, peak +{self.peak - self.base} MB"
        if not self.port:
            return grown
        worst = max((dt if ok else float("inf") for ok, dt in self.asks), default=0)
        missed = sum(not ok for ok, dt in self.asks)
        return (f"{grown}; polite worst {worst:.2f} s of {len(self.asks)} asks" +
                (f" ({missed} NOT answered)" if missed else ""))


def product_flood(n, secs, reading):
    p, api, folder = api_target()
    watch = Watch(p, api)
    pushers = [Pusher(api, reading) for _ in range(n)]
    got = [0] * n
    stop = time.time() + secs
    i = 0
    while time.time() < stop and any(w.open for w in pushers):
        moved = False
        for k, w in enumerate(pushers):
            i += 1
            if w.push(lambda: b"".join(product_req(f"p{i}-{j}") for j in range(50))):
                moved = True
            if reading and w.open:
                try:
                    while True:
                        d = w.s.recv(1 << 20)
                        if not d:
                            w.open = False
                            break
                        got[k] += len(d)
                        moved = True
                except BlockingIOError:
                    pass
                except OSError:
                    w.open = False
        if not moved:
            time.sleep(0.001)
    figures_under = watch.stop()
    closed = sum(not w.open for w in pushers)
    for w in pushers:
        w.s.close()
    p.kill()
    return figures_under, closed, sum(got)


def http_pipeline(n=4, secs=15):
    """4 HTTP clients send 50 pipelined get_product_infos per send for 15 s and read nothing"""
    under, closed, _ = product_flood(n, secs, False)
    print(f"http_pipeline ({n} clients): {under}; {closed} of {n} closed by the server")


def http_pipeline16():
    """the same with 16 clients"""
    http_pipeline(16)


def http_pipeline_reader(secs=30):
    """1 HTTP client sends the same flood for 30 s and reads every answer"""
    under, closed, got = product_flood(1, secs, True)
    print(f"http_pipeline_reader: {under}; {got // 1024} KiB of answers read; "
          f"{'closed by the server' if closed else 'still connected'}")


def relay_flood(secs=30):
    """a relay sends 50 pipelined heartbeats per send to the peer link for 30 s and reads what it gets"""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 10431 if MONITOR else 0))
    listener.listen(8)
    listener.settimeout(15)
    if MONITOR:
        p = Running(MONITOR)
    else:
        p = subprocess.Popen([BENCH, "--relay", str(listener.getsockname()[1])], cwd=SCRATCH,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    link, _ = listener.accept()
    link.setblocking(False)
    time.sleep(0.5)
    watch = Watch(p, 0)
    logged = log_bytes(p) if MONITOR else 0
    body = b'{"result":{"cntserver":true,"register":true}}'
    beat = (b"POST /inline/bymain/heartbeat HTTP/1.1\r\nUser-Agent: relay\r\nContent-Type: application/json\r\n"
            b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
    batch = beat * 50
    rest, sent, accepted, open_ = b"", 0, 1, True
    listener.setblocking(False)
    stop = time.time() + secs
    while time.time() < stop and open_:
        moved = False
        try:
            while True:
                other, _ = listener.accept()  # the link came again: it had dropped
                accepted += 1
                other.close()
        except (BlockingIOError, OSError):
            pass
        try:
            if not rest:
                rest = batch
            k = link.send(rest)
            rest = rest[k:]
            sent += k
            moved = True
        except BlockingIOError:
            pass
        except OSError:
            open_ = False
        try:
            while True:
                d = link.recv(1 << 16)
                if not d:
                    open_ = False
                    break
        except BlockingIOError:
            pass
        except OSError:
            open_ = False
        if not moved:
            time.sleep(0.001)
    under = watch.stop()
    if MONITOR:
        under += f"; log folder +{(log_bytes(p) - logged) / 1e6:.2f} MB"
    print(f"relay_flood: {under}; {sent // len(beat)} heartbeats taken by the system; link "
          f"{'still connected' if open_ else 'dropped'}, {accepted} connection(s) made")
    link.close()
    listener.close()
    p.kill()


def file_hog(hogs=1, secs=15, rate=1.2e6):
    """P takes a 12 MB picture at 1.2 MB/s while H asks for a 63 KB picture every 0.1 s and reads nothing;
    then P asks for the product object"""
    p, api, folder = api_target()
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "peerbench-big.jpg"), "wb") as f:
        f.write(os.urandom(12 * 1024 * 1024))
    with open(os.path.join(folder, "peerbench-small.jpg"), "wb") as f:
        f.write(os.urandom(63 * 1024))
    watch = Watch(p, api)
    stop = [False]

    def hog():
        w = Pusher(api)
        i = 0
        while not stop[0] and w.open:
            i += 1
            w.push(lambda: picture_req(f"h{i}", "peerbench-small.jpg"))
            time.sleep(0.1)
        w.s.close()

    hog_threads = [threading.Thread(target=hog) for _ in range(hogs)]
    for t in hog_threads:
        t.start()
    time.sleep(1)
    s = socket.create_connection(("127.0.0.1", api), timeout=40)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 64 * 1024)
    t0 = time.time()
    s.sendall(picture_req("p-big", "peerbench-big.jpg"))
    buf, total = b"", 0
    head_end, length = -1, None
    try:
        while length is None or total < length:
            d = s.recv(64 * 1024)
            if not d:
                break
            if length is None:
                buf += d
                head_end = buf.find(b"\r\n\r\n")
                if head_end >= 0:
                    for line in buf[:head_end].split(b"\r\n"):
                        if line.lower().startswith(b"content-length:"):
                            length = int(line.split(b":")[1])
                    total = len(buf) - head_end - 4
            else:
                total += len(d)
            lag = total / rate - (time.time() - t0)
            if lag > 0:
                time.sleep(lag)
        took = time.time() - t0
        t1 = time.time()
        s.sendall(product_req("p-next"))
        answer = read_message(s)
        next_dt = time.time() - t1
        p_line = (f"P took {total // 1024} KiB of {(length or 0) // 1024} KiB in {took:.1f} s, its next answer "
                  + (f"in {next_dt:.2f} s" if answer else f"NOT given ({next_dt:.2f} s)"))
    except OSError as e:
        p_line = f"P cut off after {total // 1024} KiB ({e.__class__.__name__}, {time.time() - t0:.1f} s)"
    s.close()
    stop[0] = True
    for t in hog_threads:
        t.join()
    print(f"file_hog ({hogs} H): {watch.stop()}; {p_line}")
    p.kill()


def file_hog3():
    """the same with three H clients"""
    file_hog(3)


# The record route over day files the row writes into the monitor's RECORD
# folder: 24,000 rows a day (the demo's own rate), every day a copy of one
# file. The answer is checked against the query on that file, written as the
# one-piece reply: its length and a hash, read as it comes.
RECORD_ROWS = 24000


def record_rows(per_day=RECORD_ROWS):
    """the rows of one day: time, operator, remarks, type"""
    rows = []
    for i in range(per_day):
        t = i * 86400 // per_day
        rows.append((f"{t // 3600:02d}.{t // 60 % 60:02d}.{t % 60:02d}", "admin" if i % 3 else "未登录",
                     f"修改参数 \"camera {i % 8 + 1}\": {i} -> {i + 1}", ("set", "operate", "API")[i % 3]))
    return rows


def write_days(home, days, per_day=RECORD_ROWS):
    """day files RECORD/<date>.db for the dates, the rows the query gives"""
    import shutil, sqlite3
    folder = os.path.join(home, "RECORD")
    os.makedirs(folder, exist_ok=True)
    first = os.path.join(folder, "peerbench-day.db")
    if os.path.exists(first):
        os.remove(first)
    db = sqlite3.connect(first)
    db.execute("CREATE TABLE RECORD (recordtime TEXT, recordpassword TEXT, remarks TEXT, recordtype TEXT, "
               "accountName TEXT)")
    db.executemany("INSERT INTO RECORD VALUES (?, ?, ?, ?, 'peerbench')", record_rows(per_day))
    db.commit()
    rows = db.execute("SELECT * FROM RECORD WHERE recordtime BETWEEN '00.00.00' AND '23.59.59'").fetchall()
    db.close()
    for d in days:
        shutil.copyfile(first, os.path.join(folder, d.isoformat() + ".db"))
    os.remove(first)
    return rows


def expected_answer(days, rows):
    """(length, sha256) of the reply body for the days"""
    import hashlib, json
    h, n = hashlib.sha256(), 0
    first = True
    for part in [b'{"code":0,"msg":"OK","result":{"record":[']:
        h.update(part); n += len(part)
    # One day's rows written once with a stand-in date, which each day replaces.
    stand_in = "0000-00-00"
    one_day = ",".join(json.dumps([f"{stand_in} {r[0].replace('.', ':')}", r[1], r[2], r[3]], ensure_ascii=False,
                                  separators=(",", ":")) for r in rows).encode()
    for d in days:
        text = one_day.replace(b'["' + stand_in.encode() + b" ", b'["' + d.isoformat().encode() + b" ")
        if not first:
            text = b"," + text
        first = False
        h.update(text); n += len(text)
    h.update(b"]}}"); n += 3
    return n, h.hexdigest()


def record_request(days):
    body = ('{"datetime_start":"%s 00:00:00","datetime_end":"%s 23:59:59"}' %
            (days[0].isoformat(), days[-1].isoformat())).encode()
    return (b"POST /v18/http/get_records HTTP/1.1\r\nUser-Agent: records\r\nContent-Type: application/json\r\n"
            b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)


def reply_head(buf):
    """(status line, announced body length, the body's bytes in buf) once buf holds the whole head, else None"""
    e = buf.find(b"\r\n\r\n")
    if e < 0:
        return None
    length = 0
    for line in buf[:e].split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    return buf[:buf.find(b"\r\n")].decode(errors="replace"), length, buf[e + 4:]


def record_client(port, days, out, k, limit, retries=20):
    """asks for the days and reads the answer as it comes: (status, length, bytes, sha256, seconds to the
    last byte, times answered 503); a 503 (the route busy) is asked again 0.2 s later"""
    import hashlib
    t0 = time.time()
    for busy in range(retries + 1):
        got = record_once(port, days, limit)
        if not got[0].startswith("HTTP/1.1 503") or busy == retries:
            break
        time.sleep(0.2)
    out[k] = got + (time.time() - t0, busy)


def record_once(port, days, limit):
    import hashlib
    h, total, status, length = hashlib.sha256(), 0, "no answer", None
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=limit)
        s.sendall(record_request(days))
        buf = b""
        while length is None or total < length:
            d = s.recv(1 << 20)
            if not d:
                status += " (closed by the server)" if length is None else ""
                break
            if length is None:
                buf += d
                head = reply_head(buf)
                if head is None:
                    continue
                status, length, d = head
            h.update(d)
            total += len(d)
        s.close()
    except OSError as e:
        status = f"{status} ({e.__class__.__name__})"
    return (status, length, total, h.hexdigest())


def records(n_clients, n_days, row, limit=600, growth_stop_mb=4096, per_day=RECORD_ROWS):
    """n clients at once ask for the records of n_days busy days"""
    import datetime
    if not MONITOR:
        print(f"{row}: runs against the whole monitor only (monitor.sh)")
        return
    p = Running(MONITOR)
    home = os.readlink(f"/proc/{MONITOR}/cwd")
    today = datetime.date.today()
    days = [today - datetime.timedelta(days=n_days - i) for i in range(n_days)]
    rows = write_days(home, days, per_day)
    length, digest = expected_answer(days, rows)
    watch = Watch(p, 10100)
    out = [None] * n_clients
    clients = [threading.Thread(target=record_client, args=(10100, days, out, k, limit)) for k in range(n_clients)]
    for t in clients:
        t.start()
    stopped = None
    t0 = time.time()
    while any(t.is_alive() for t in clients):
        if watch.peak - watch.base > growth_stop_mb:
            # Past any bound: the monitor is ended before it takes the machine's memory.
            stopped = time.time() - t0
            watch.done = True
            watch.t.join()
            os.kill(MONITOR, 9)
            break
        time.sleep(0.25)
    for t in clients:
        t.join()
    under = watch.stop() if stopped is None else f"resident {watch.base} MB, peak +{watch.peak - watch.base} MB"
    whole = sum(1 for o in out if o and o[1] == length and o[2] == length and o[3] == digest)
    last = max(o[4] for o in out if o)
    kinds = sorted(set(o[0] for o in out if o))
    busy = sum(o[5] for o in out if o)
    slow = sorted(round(dt, 2) for ok, dt in watch.asks if dt > 0.5)
    under += f", over 0.5 s: {slow}"
    print(f"{row}: {under}; expected {length} bytes; {whole} of {n_clients} answers whole and equal, "
          f"last byte after {last:.1f} s; status {kinds}; got {[o[2] for o in out if o]} bytes; "
          f"{busy} times 503 (asked again)" +
          (f"; growth beyond {growth_stop_mb} MB after {stopped:.0f} s: the monitor was stopped"
           if stopped is not None else ""))


def records_year():
    """records over 366 days of 24,000 rows"""
    records(1, 366, "records_year")


def records_5days_2():
    """two clients at once ask for five days of 24,000 rows"""
    records(2, 5, "records_5days_2")


def records_5days_4():
    """four clients at once ask for five days of 24,000 rows"""
    records(4, 5, "records_5days_4")


def answer_files_bytes(folder):
    """bytes the record answers hold in folder now"""
    total = 0
    try:
        for e in os.scandir(folder):
            if e.name.startswith("records-"):
                try:
                    total += e.stat().st_blocks * 512
                except OSError:
                    pass
    except OSError:
        pass
    return total


def slow_record_reader(port, days, out, k, stop, rate=4096):
    """asks for the days and takes rate bytes a second until the answer is whole or stop is set:
    (status, bytes of the body announced, bytes taken)"""
    status, length, taken = "no answer", None, 0
    try:
        s = socket.socket()
        tiny(s)
        s.settimeout(1)
        s.connect(("127.0.0.1", port))
        s.sendall(record_request(days))
        buf = b""
        while not stop[0] and (length is None or taken < length):
            try:
                d = s.recv(rate)
            except socket.timeout:
                continue
            if not d:
                status += " (closed by the server)" if length is None else ""
                break
            if length is None:
                buf += d
                head = reply_head(buf)
                if head is None:
                    continue
                status, length, body = head
                taken = len(body)
            else:
                taken += len(d)
            out[k] = (status, length, taken)
            time.sleep(1)
        s.close()
    except OSError as e:
        status = f"{status} ({e.__class__.__name__})"
    out[k] = (status, length, taken)


def records_slow(n_clients, n_days, per_day, row, hold=60):
    """n clients ask for n_days of per_day rows, 0.5 s apart, and take 4 KiB a second each; they leave
    hold seconds after the last of them had its answer's head"""
    import datetime
    if not MONITOR:
        print(f"{row}: runs against the whole monitor only (monitor.sh)")
        return
    p = Running(MONITOR)
    home = os.readlink(f"/proc/{MONITOR}/cwd")
    tmp = os.path.join(home, "cnt_net/workspace/tmp")
    os.makedirs(tmp, exist_ok=True)
    today = datetime.date.today()
    days = [today - datetime.timedelta(days=n_days - i) for i in range(n_days)]
    write_days(home, days, per_day)
    length, _ = expected_answer(days, record_rows(per_day))
    fs = os.statvfs(tmp)
    budget = min(1 << 30, fs.f_bavail * fs.f_frsize // 4)
    watch = Watch(p, 10100)
    out = [("no answer", None, 0)] * n_clients
    stop = [False]
    clients = [threading.Thread(target=slow_record_reader, args=(10100, days, out, k, stop))
               for k in range(n_clients)]
    t0 = time.time()
    for t in clients:
        t.start()
        time.sleep(0.5)  # one after the other: none meets the route still busy with the one before
    held_peak, all_heads = 0, None
    while any(t.is_alive() for t in clients):
        held_peak = max(held_peak, answer_files_bytes(tmp))
        if all_heads is None and all(o[1] is not None for o in out):
            all_heads = time.time()
        if (all_heads is not None and time.time() - all_heads > hold) or time.time() - t0 > 900:
            stop[0] = True
        time.sleep(0.25)
    for t in clients:
        t.join()
    left = answer_files_bytes(tmp)
    for _ in range(40):
        if not left:
            break
        time.sleep(0.25)
        left = answer_files_bytes(tmp)
    under = watch.stop()
    kinds = {}
    for o in out:
        kinds[o[0]] = kinds.get(o[0], 0) + 1
    print(f"{row}: {under}; answer {length >> 20} MiB each; disk held by the answers at most {held_peak >> 20} MiB "
          f"of a budget of {budget >> 20} MiB; status {kinds}; "
          f"heads after {(all_heads or time.time()) - t0:.0f} s; {left >> 20} MiB left after the readers went")


def records_year_8slow():
    """eight slow readers of 366 days of 24,000 rows"""
    records_slow(8, 366, RECORD_ROWS, "records_year_8slow")


def records_year_8slow_small():
    """eight slow readers of 366 days of 1,500 rows (48 MB an answer)"""
    records_slow(8, 366, 1500, "records_year_8slow_small")


ROWS = [modbus_flood, modbus_idle, modbus_writes, http_idle, http_noread, http_sequential, udp_partials,
        sdk_init, http_pipeline, http_pipeline16, http_pipeline_reader, relay_flood,
        file_hog, file_hog3, records_year, records_5days_2, records_5days_4, records_year_8slow,
        records_year_8slow_small]


def http_bigbodies(n=8, size=60 * 1024 * 1024, secs=30):
    """8 HTTP clients each announce a 60 MiB body, send as much of it as the server takes and stay, for 30 s"""
    p, api, folder = api_target()
    watch = Watch(p, api)
    head = (b"POST /v18/http/get_product_infos HTTP/1.1\r\nUser-Agent: big\r\nContent-Type: application/json\r\n"
            b"Content-Length: " + str(size).encode() + b"\r\n\r\n")
    chunk = b"p" * (1 << 20)
    socks = [socket.create_connection(("127.0.0.1", api)) for _ in range(n)]
    for s in socks:
        s.setblocking(False)
    sent = [-len(head)] * n  # body bytes sent; negative while the head is on its way
    answers = [b""] * n
    open_ = [True] * n
    stop = time.time() + secs
    while time.time() < stop:
        moved = False
        for k, s in enumerate(socks):
            if not open_[k]:
                continue
            try:
                if sent[k] < 0:
                    sent[k] += s.send(head[len(head) + sent[k]:])
                    moved = True
                elif sent[k] < size - 1:
                    sent[k] += s.send(chunk[:min(len(chunk), size - 1 - sent[k])])
                    moved = True
            except BlockingIOError:
                pass
            except OSError:
                open_[k] = False
            try:
                d = s.recv(1 << 16)
                if d:
                    answers[k] += d
                else:
                    open_[k] = False
                moved = True
            except BlockingIOError:
                pass
            except OSError:
                open_[k] = False
        if not moved:
            time.sleep(0.01)
    under = watch.stop()
    for s in socks:
        s.close()
    refused = sum(a.startswith(b"HTTP/1.1 413") for a in answers)
    print(f"http_bigbodies ({n} clients announcing {size >> 20} MiB): {under}; "
          f"{sum(max(0, x) for x in sent) >> 20} MiB of bodies sent, {refused} answered 413, "
          f"{open_.count(False)} of {n} closed by the server")
    p.kill()


ROWS += [http_bigbodies]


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
    got, dt = polite_exchange(port, WS_HANDSHAKE + ws_frame(1, b'{"url":"/polite","user_agent":"polite","data":{}}'),
                              lambda g: b"/polite" in g, timeout)
    return b"/polite" in got, dt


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

# The camera kit's discovery client (mm_peerbench --discovery) in a network
# namespace of its own: a veth pair whose one end carries the program's
# address 10.78.0.1/24 and a default route, so broadcasts stay inside.
FLOOD = r"""
import socket, sys, time
secs, rate, tag = float(sys.argv[1]), int(sys.argv[2]), sys.argv[3].encode()
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.bind(("10.78.0.1", 0))
ack = bytearray(224)
ack[0:8] = bytes.fromhex("0000000300d80001")
ack[8:14] = bytes.fromhex("02000000000b")
ack[16:20] = socket.inet_aton("10.78.0.1")      # requester: the program's own address
ack[20:24] = socket.inet_aton("10.79.0.7")      # outside its subnet: each asks for an address
ack[24:28] = socket.inet_aton("255.255.255.0")
ack[28:32] = socket.inet_aton("10.79.0.254")
ack[32:35] = b"GEV"
prefix = b"flood-" + tag + b"-"
ack[176:176 + len(prefix)] = prefix
at = 176 + len(prefix)
n, t0 = 0, time.time()
while time.time() < t0 + secs:
    for _ in range(1000):
        ack[at:at + 8] = b"%08x" % n
        try:
            s.sendto(ack, ("255.255.255.255", 10400))
        except OSError:
            pass
        n += 1
    ahead = t0 + n / rate - time.time()
    if ahead > 0:
        time.sleep(ahead)
print(n)
"""


def hwm(p):
    for line in open(f"/proc/{p.pid}/status"):
        if line.startswith("VmHWM"):
            return int(line.split()[1]) // 1024


def discovery_flood(secs=10, rate=120000, senders=2, ask_at=5, bound=120):
    """two peers broadcast discovery answers for 10 s, 120,000 a second in all, each with another
    identity, at a program that initialised the camera kit; 5 s into it the program enumerates"""
    ns = f"mm-discovery-{os.getpid()}"
    subprocess.run(["ip", "netns", "add", ns], check=True)
    p, floods = None, []
    try:
        for step in (["link", "set", "lo", "up"], ["link", "add", "mmd0", "type", "veth", "peer", "name", "mmd1"],
                     ["link", "set", "mmd0", "address", "02:00:00:00:00:0a"], ["addr", "add", "10.78.0.1/24", "dev", "mmd0"],
                     ["link", "set", "mmd0", "up"], ["link", "set", "mmd1", "up"],
                     ["route", "add", "default", "dev", "mmd0"]):
            subprocess.run(["ip", "-n", ns] + step, check=True)
        # The kit reads the default gateway from the route table below its sysroot.
        os.makedirs(f"{SCRATCH}/sysroot/proc/net", exist_ok=True)
        with open(f"{SCRATCH}/sysroot/proc/net/route", "w") as f:
            f.write("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                    "mmd0\t00000000\tFE004E0A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n")
        p = subprocess.Popen(["ip", "netns", "exec", ns, BENCH, "--discovery"], cwd=SCRATCH, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        p.stdout.readline()
        time.sleep(0.5)
        m0 = rss(p)
        t0 = time.time()
        floods = [subprocess.Popen(["ip", "netns", "exec", ns, sys.executable, "-c", FLOOD, str(secs),
                                    str(rate // senders), str(k)], stdout=subprocess.PIPE, text=True)
                  for k in range(senders)]
        time.sleep(ask_at)
        p.stdin.write(b"enumerate\n"); p.stdin.flush()
        asked = time.time()
        ready, _, _ = select.select([p.stdout], [], [], bound)
        answer = p.stdout.readline().decode().strip() if ready else f"no answer within {bound} s"
        took = time.time() - asked
        sent = sum(int(f.communicate()[0] or 0) for f in floods)
        m1 = rss(p)
        time.sleep(5)
        print(f"discovery_flood: {sent} answers in {secs} s; {m0} MB -> peak {hwm(p)} MB -> "
              f"{m1} MB at the end -> 5 s later {rss(p)} MB; enumeration asked {ask_at} s into the flood: "
              f"{answer} (returned after {took:.2f} s)")
    finally:
        for f in floods:
            f.kill(); f.wait()
        if p:
            p.kill(); p.wait()
        subprocess.run(["ip", "netns", "del", ns])


ROWS += [discovery_flood]


# What a flood of bad requests adds to a running monitor's log folder
# (--monitor only).
def log_bytes(p):
    """bytes of the files in the monitor's log folder (links not counted)"""
    d = os.path.join(os.readlink(f"/proc/{p.pid}/cwd"), "cnt_net/workspace/log")
    paths = [os.path.join(d, f) for f in os.listdir(d)]
    return sum(os.path.getsize(f) for f in paths if os.path.isfile(f) and not os.path.islink(f))


def log_flood(row, request, answered, secs=10, settle=2):
    """one client for secs: connection after connection, each sending 20 requests"""
    if not MONITOR:
        print(f"{row}: runs against a monitor only (--monitor=PID)")
        return
    p, api, folder = api_target()
    before = log_bytes(p)
    t0 = time.time()
    n = 0
    while time.time() < t0 + secs:
        s = socket.create_connection(("127.0.0.1", api), timeout=5)
        s.sendall(b"".join(request(f"f{n}-{j}") for j in range(20)))
        rest = b""
        for _ in range(20 if answered else 0):
            got = read_message(s, rest)
            if got is None:
                break
            rest = got[2]
        s.close()
        n += 1
    time.sleep(settle)  # what the monitor still writes
    grown = log_bytes(p) - before
    print(f"{row}: {n} connections of 20 requests in {secs} s added {grown / 1e6:.2f} MB to the log folder "
          f"({grown / 1e6 * 60 / (time.time() - t0):.2f} MB a minute)")


def api_log_nonjson():
    """10 s of connections each sending 20 requests whose body is not JSON"""
    body = b"this is not json"
    log_flood("api_log_nonjson", lambda u: b"POST /v18/http/get_product_infos HTTP/1.1\r\nUser-Agent: " + u.encode() +
              b"\r\nContent-Type: application/json\r\nContent-Length: " + str(len(body)).encode() +
              b"\r\n\r\n" + body, False)


def api_log_unknown_route():
    """10 s of connections each sending 20 requests for a route that does not exist"""
    log_flood("api_log_unknown_route", lambda u: b"POST /v18/http/no_such_route HTTP/1.1\r\nUser-Agent: " + u.encode() +
              b"\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}", True)


ROWS += [api_log_nonjson, api_log_unknown_route]

# The result pushes to subscribers (mm_peerbench --pushes: a cycle every 2 s
# with two pictures; or, with --monitor=PID, the whole monitor's cycles).
def threads(p):
    for line in open(f"/proc/{p.pid}/status"):
        if line.startswith("Threads"):
            return int(line.split()[1])


def deaf_listener():
    """a listening socket whose accept queue is full: further connection attempts get no answer, as those
    to a switched-off PC; (listener, filler)"""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(0)
    filler = socket.socket()
    filler.connect(listener.getsockname())
    return listener, filler


class GoodSubscriber:
    """takes every push, answers each with its uuid and notes (url, seconds after the cycle's start as its
    uuid tells it, whether a picture push carried the picture it names)"""

    def __init__(self):
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(64)
        self.port = self.server.getsockname()[1]
        self.got = []
        self.done = False
        self.t = threading.Thread(target=self.run, daemon=True)
        self.t.start()

    def run(self):
        self.server.settimeout(0.2)
        while not self.done:
            try:
                c, _ = self.server.accept()
            except socket.timeout:
                continue
            threading.Thread(target=self.take, args=(c,), daemon=True).start()

    def take(self, c):
        c.settimeout(10)
        try:
            got = read_message(c)
            if got is None:
                return
            head, body, _ = got
            at = time.time()
            lines = head.split(b"\r\n")
            url = lines[0].split(b" ")[1].decode(errors="replace")
            uuid = ""
            for line in lines[1:]:
                if line.lower().startswith(b"user-agent:"):
                    uuid = line.split(b":", 1)[1].strip().decode(errors="replace")
            started = int(uuid.rsplit("@", 1)[1], 16) / 1000 if "@" in uuid else at
            whole = None
            if "post_detected_picture" in url:
                name = url.split("picture_name=", 1)[1].encode() if "picture_name=" in url else b"?"
                whole = body.startswith(b"\xff\xd8") and (MONITOR is not None or name in body[:64])
            self.got.append((url.split("?")[0], at - started, whole))
            reply = b'{"code":0,"msg":"OK","result":{"recv_time":1,"analysis_time":1}}'
            c.sendall(b"HTTP/1.1 200 OK\r\nUser-Agent: " + uuid.encode() + b"\r\nContent-Type: application/json\r\n"
                      b"Content-Length: " + str(len(reply)).encode() + b"\r\n\r\n" + reply)
        except OSError:
            pass
        finally:
            c.close()


def register(port, entries):
    items = ",".join('{"subscriber_ip":"%s","subscriber_port":%d,"subscriber_topic":"%s"}' % e for e in entries)
    body = ('{"subscriber":[%s]}' % items).encode()
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall(b"POST /v18/http/subscriber_baseinfo HTTP/1.1\r\nUser-Agent: register\r\n"
              b"Content-Type: application/json\r\nContent-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
    got = read_message(s)
    s.close()
    return got is not None and got[0].startswith(b"HTTP/1.1 200")


def unreachable_subscribers(n=25, secs=60, cycle_ms=2000):
    """25 subscribers per topic whose connection attempts go unanswered and one good subscriber of both,
    for 60 s of cycles (a cycle every 2 s and two pictures each on the bench); the bench runs with 1,024
    descriptors as the panel does"""
    if MONITOR:
        p, api = Running(MONITOR), 10100
    else:
        p = subprocess.Popen([BENCH, "--pushes", str(cycle_ms)], cwd=SCRATCH, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL,
                             preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (1024, 1024)))
        api = int(p.stdout.readline())
        time.sleep(3)
    f0, t0 = fds(p), threads(p)
    good = GoodSubscriber()
    deaf = [deaf_listener() for _ in range(2 * n)]
    entries = [("127.0.0.1", good.port, "detected_info"), ("127.0.0.1", good.port, "detected_picture")]
    entries += [("127.0.0.1", d[0].getsockname()[1], ("detected_info", "detected_picture")[k % 2])
                for k, d in enumerate(deaf)]
    registered = register(api, entries)
    start = time.time()
    fpeak, tpeak, alive = f0, t0, True
    while time.time() < start + secs:
        if p.__class__ is not Running and p.poll() is not None:
            alive = False
            break
        try:
            fpeak, tpeak = max(fpeak, fds(p)), max(tpeak, threads(p))
        except (OSError, TypeError):
            alive = False
            break
        time.sleep(0.5)
    f1, t1 = (fds(p), threads(p)) if alive else ("-", "-")
    good.done = True
    info = [dt for url, dt, whole in good.got if url.endswith("post_detected_info")]
    pictures = [(dt, whole) for url, dt, whole in good.got if url.endswith("post_detected_picture")]
    worst_info = max(info, default=float("nan"))
    worst_picture = max((dt for dt, whole in pictures), default=float("nan"))
    wrong = sum(1 for dt, whole in pictures if not whole)
    print(f"unreachable_subscribers ({n} a topic, registered {'yes' if registered else 'NO'}): "
          f"descriptors {f0} -> peak {fpeak} -> {f1} at the end; threads {t0} -> peak {tpeak} -> {t1}; "
          f"good subscriber: {len(info)} cycle pushes in {secs} s, worst {worst_info:.2f} s after the cycle's start; "
          f"{len(pictures)} picture pushes, worst {worst_picture:.2f} s, {wrong} without their picture"
          + ("" if alive else "; the server ENDED"))
    for listener, filler in deaf:
        filler.close()
        listener.close()
    if p.__class__ is not Running:
        p.kill()


ROWS += [unreachable_subscribers]

for row in ROWS if len(sys.argv) < 3 else [globals()[w] for w in sys.argv[2:]]:
    row()
