#!/usr/bin/env python3
# The rows of the fault bench: the whole monitor (a demo installation laid
# out per row from a build, two folder cameras, mm_iosim as the IO board)
# through a plant's faults. faultbench.sh beside this file makes the
# namespaces and runs it; every launch of the monitor gets an Xvfb screen of
# the panel's size (1920x1080) of its own:
#
#   tools/faultbench/faultbench.sh <build dir> row [N] [row [N] ...]
#
# Each row prints its figures and a line per check that failed (naming what
# disagreed); the run ends 1 when a check failed, 2 when a row could not run.
# A row's moments are fixed by MM_FAULTBENCH_SEED (default 83);
# MM_FAULTBENCH_KINDS=kind,kind,... replaces kill_sweep's mix (its kinds are
# listed in kill_plan).
#
# kill_sweep [N] (default 40): statistics and failure images on, the board
#   pulsing a cycle every 2.5 s, a client polling get_product_infos and
#   get_records and clearing the counts now and then. N SIGKILLs, each at a
#   moment of one of these kinds, in a fixed mix: at random 0.1-20 s after
#   the launch; at a cycle's end (a failure image being written, found by
#   inotify; the counter file's swap); inside or just after the minute's
#   statistics save; across a day change (the clock faked with libfaketime
#   just before midnight or the morning hour, and just after them, killed at
#   the swap that follows storing the ended day, some with the ended day's
#   file already there). A swap is hit exactly by libmm_killat (killat.cpp,
#   preloaded), which ends the monitor on entering the rename or link that
#   puts a chosen file in place. After each kill: every SQLite
#   file passes integrity_check (on a copy, with its journal, as the next
#   start finds it) and no picture under its final name is cut (a JPEG or
#   BMP whole by its own markers or header). After each start: the counters
#   never go back from what the API last answered and never grow by more
#   than the cycles since; no operation-log row is there twice in its day;
#   no statistics day holds more than the API counted that day (the clock
#   the monitor ran on names the day; seeded counts added); no temporary file
#   left by the kill is still there; the start went through (no stop at a
#   warning, no restart of the machine) when every file was whole (a box is
#   confirmed with the Enter key). Without libfaketime the day changes are
#   left out (said so). At the end a planned stop (SIGTERM) must end the
#   monitor with status 0 (in a sanitized build: no leak).
# channel_agreement [N] (default 60): N cycles driven by the bench (the
#   clock faked to 10:00 where libfaketime is there), each camera's picture
#   chosen per cycle (empty mould: OK, a part left in it: NG) and a camera
#   lost for 1.5 s at several moments of the cycle (before the mould opens,
#   during the detection delay, at the judgement, after it). A cycle is read
#   once the board has its verdict and is at rest again and the cycle's
#   record is in (at least 3 s, at most 30 s after the mould opens, however
#   loaded the machine), and the next begins once a lost camera is back.
#   For every cycle the verdict of the board (the output words: alarm or
#   close permit), the operation log (its alarm rows from a second before
#   the record's start to a second after its finish), get_last_detectinfo,
#   the post_detected_info push to a subscriber of the bench and the peer
#   relay's detectonceinfo agree, every channel lists every camera of the
#   detection, and a camera that was not examined is listed as failed in
#   each. Cycles without a loss also agree with the pictures shown. The
#   planned stop at the end must end the monitor with status 0.
# usb_day (needs a mount namespace): the image copy on a 2 MB tmpfs stick,
#   saveImageDays 1, cycles every 2 s from 23:58:50 (faked clock): full
#   before midnight, the day folder pruned at midnight, then 8 minutes more
#   with a pull and a plug. Checks: after the prune the copy writes again
#   (the images kept on the panel while the stick had room reach it, but
#   the last 11 queued), nothing is written under the bare mount point
#   while the stick is out, the copy is written whole. The data export
#   while cycles save test images is not driven: it is started from the
#   settings panel only.
# subscribers_gone: 20 registered subscriber addresses that answer nothing
#   (a subnet on a veth pair whose other end holds no address) and one good
#   subscriber, cycles every 2 s for 150 s: the good subscriber's worst
#   delay after the cycle's finish (at most the push's 3 s deadline after
#   its 1 s publication delay), the results it got, descriptors and
#   threads at start and end (descriptors: at most two connection attempts
#   per address that is gone, and none more in the second half).
import argparse
import ctypes
import datetime
import glob
import json
import os
import random
import re
import select
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "peerbench"))
from httpmessage import read_message  # noqa: E402
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def killat_lib():
    return os.path.join(BUILD, "lib", "libmm_killat.so")
API_PORT = 10100
RELAY_PORT = 10431
START_WAIT = 120  # seconds a start may take to reach "start-up step 100" (sanitized, loaded CI)

BUILD = None
WORK = None
FAILURES = []


def say(text):
    print(text, flush=True)


def fail(row, text):
    FAILURES.append(f"{row}: {text}")
    say(f"FAILED {row}: {text}")


class Skip(Exception):
    """a row that cannot run here (says why)"""


# ---------------------------------------------------------------- installation

class Install:
    """a demo installation laid out from the build: two folder cameras, the
    regions of the demo, the API on"""

    def __init__(self, name):
        self.path = os.path.join(WORK, name)
        os.makedirs(self.path)
        for tool in ("mm_layout", "mm_demo_setup"):
            out = subprocess.run([os.path.join(BUILD, "bin", tool), self.path, BUILD], capture_output=True,
                                 text=True, env=sanitizer_env(os.environ.copy()))
            if out.returncode != 0:
                raise Skip(f"{tool} failed ({out.returncode}): {out.stderr.strip()}")
        self.sysroot = os.path.join(self.path, "sysroot")
        os.makedirs(os.path.join(self.sysroot, "dev"), exist_ok=True)

    def p(self, *parts):
        return os.path.join(self.path, *parts)

    def set_params(self, **values):
        """changes keys of the stored parameter set (dotted names reach into objects)"""
        db = sqlite3.connect(self.p("PARAM.db"))
        text = db.execute("select value from sysparam where name='paramsjson'").fetchone()[0]
        params = json.loads(text)
        for key, value in values.items():
            at = params
            parts = key.split("__")
            for part in parts[:-1]:
                at = at[part]
            at[parts[-1]] = value
        db.execute("update sysparam set value=? where name='paramsjson'", (json.dumps(params, indent=4),))
        db.commit()
        db.close()

    def params(self):
        db = sqlite3.connect(self.p("PARAM.db"))
        text = db.execute("select value from sysparam where name='paramsjson'").fetchone()[0]
        db.close()
        return json.loads(text)

    def set_net(self, **values):
        path = self.p("cnt_net", "config.json")
        with open(path) as f:
            conf = json.load(f)
        conf.update(values)
        with open(path, "w") as f:
            json.dump(conf, f, indent=4)

    def set_cameras(self, cameras):
        """cameras: list of (serial, folder relative to the installation, fps, seconds per image)"""
        doc = {"real": {"cameras": [{"serial": s, "images": d, "fps": fps, "secondsPerImage": hold}
                                    for s, d, fps, hold in cameras]},
               "simulated": {"cameras": []}}
        with open(self.p("foldercam", "cameras.json"), "w") as f:
            json.dump(doc, f, indent=2)

    def log_dir(self):
        return self.p("cnt_net", "workspace", "log")


def sanitizer_env(env):
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1")
    env.setdefault("LSAN_OPTIONS", f"suppressions={ROOT}/tests/lsan.supp:print_suppressions=0")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
    return env


# ---------------------------------------------------------------- the IO board

class Board:
    """mm_iosim on <sysroot>/dev/ttyS0, driven through its control socket"""

    def __init__(self, inst, pulse=None):
        self.sock_path = inst.p("iosim.sock")
        args = [os.path.join(BUILD, "bin", "mm_iosim"), "--link", os.path.join(inst.sysroot, "dev", "ttyS0"),
                "--control", self.sock_path]
        if pulse:
            args += ["--pulse", pulse]
        self.log = open(inst.p("iosim.log"), "w")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                     env=sanitizer_env(os.environ.copy()))
        link = os.path.join(inst.sysroot, "dev", "ttyS0")
        for _ in range(200):
            if os.path.islink(link) and os.path.exists(self.sock_path):
                break
            time.sleep(0.05)
        else:
            raise Skip("mm_iosim did not start (see iosim.log)")
        self.lock = threading.Lock()

    def cmd(self, line):
        with self.lock:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.settimeout(5)
            s.connect(self.sock_path)
            s.sendall(line.encode() + b"\n")
            got = b""
            while not got.endswith(b"\n"):
                d = s.recv(65536)
                if not d:
                    break
                got += d
            s.close()
            return got.decode().strip()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


# ---------------------------------------------------------------- the monitor

class PanelScreen:
    """a virtual screen of the panel's size (Xvfb 1920x1080) for one launch:
    a launch killed in the middle of its talk with the X server leaves
    nothing behind for the next"""

    def __init__(self, log_path):
        r, w = os.pipe()
        self.log = open(log_path, "w")
        # A session of its own: a Ctrl+C to the bench's process group must not
        # take the screen away from a monitor that is still ending.
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten",
                                      "tcp"], pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        os.close(w)
        # Xvfb writes the number and then its line end: the pipe stays open
        # until both are read, or the second write fails and ends Xvfb.
        got = b""
        deadline = time.time() + 20
        while not got.endswith(b"\n") and time.time() < deadline:
            ready, _, _ = select.select([r], [], [], max(0.0, deadline - time.time()))
            chunk = os.read(r, 64) if ready else b""
            if not chunk:
                break
            got += chunk
        number = got.decode().strip() if got.endswith(b"\n") else ""
        os.close(r)
        if not number:
            self.stop()
            raise Skip(f"Xvfb could not start a screen of the panel's size (see {log_path})")
        self.display = ":" + number

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def fontconfig_of_its_own():
    """a fontconfig setup whose cache lies in the bench's folder. Under a
    faked clock, ahead or back, fontconfig takes the system's font caches
    for stale and writes them again, as root into /var/cache/fontconfig,
    under every program reading them meanwhile (a screen test beside the
    bench was given another, wider font)"""
    conf = os.path.join(WORK, "fontconfig", "fonts.conf")
    if not os.path.exists(conf):
        os.makedirs(os.path.join(WORK, "fontconfig", "cache"), exist_ok=True)
        with open(conf, "w") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
                    f'  <cachedir>{os.path.join(WORK, "fontconfig", "cache")}</cachedir>\n'
                    '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n</fontconfig>\n')
    return conf


class Monitor:
    """one launch of the monitor in the installation; faked clock when
    fake_at (a datetime) is given. kill_at=(path, n) preloads libmm_killat,
    which kills it (SIGKILL) on entering the n-th rename or link onto path,
    before the rename is made: a power loss between two steps of a swap
    that no watcher of the files could hit reliably"""

    def __init__(self, inst, tag, fake_at=None, kill_at=None):
        self.inst = inst
        self.tag = tag
        self.fake_at = fake_at
        env = sanitizer_env(os.environ.copy())
        env.update(MM_SYSROOT=inst.sysroot, MM_DEMO="1",
                   QT_QPA_PLATFORM_PLUGIN_PATH="/opt/Qt5.15.7/plugins/platforms")
        if fake_at is not None:
            env["LD_PRELOAD"] = (FAKETIME_LIB + " " + env.get("LD_PRELOAD", "")).strip()
            env["FAKETIME"] = "@" + fake_at.strftime("%Y-%m-%d %H:%M:%S")
            env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
            # Its fix for waits on the monotonic clock, on by default with
            # this C library, ends Qt's timed waits at once under a clock set
            # ahead: the waiting threads spun, five cores for a monitor that
            # needs a third of one.
            env["FAKETIME_FORCE_MONOTONIC_FIX"] = "0"
            env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
            env["FONTCONFIG_FILE"] = fontconfig_of_its_own()
        os.makedirs(os.path.join(WORK, "logs"), exist_ok=True)
        self.screen = PanelScreen(os.path.join(WORK, "logs", f"{tag}.xvfb"))
        env.update(DISPLAY=self.screen.display, QT_QPA_PLATFORM="xcb")
        self.out_path = os.path.join(WORK, "logs", f"{tag}.out")
        self.out = open(self.out_path, "w")
        self.kill_at = kill_at
        if kill_at:
            env["LD_PRELOAD"] = (env.get("LD_PRELOAD", "") + " " + killat_lib()).strip()
            env["MM_KILL_AT"], env["MM_KILL_AT_COUNT"] = kill_at[0], str(kill_at[1])
        if "LD_PRELOAD" in env and "verify_asan_link_order" not in env["ASAN_OPTIONS"]:
            env["ASAN_OPTIONS"] += ":verify_asan_link_order=0"
        self.launched = time.time()
        self.proc = subprocess.Popen(["./MoldMonitor"], cwd=inst.path, env=env, stdin=subprocess.DEVNULL,
                                     stdout=self.out, stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        self.up_at = None

    def injected(self):
        """the rename libmm_killat ended the monitor at, or "" """
        try:
            with open(self.out_path, errors="replace") as f:
                m = re.search(r"libmm_killat: killed on the way from (.*)", f.read())
        except OSError:
            return ""
        return "the swap from " + m.group(1) if m else ""

    def log_path(self):
        found = glob.glob(os.path.join(self.inst.log_dir(), f"LOG_*.{self.pid}.log"))
        return found[0] if found else None

    def log_text(self):
        path = self.log_path()
        if not path:
            return ""
        with open(path, errors="replace") as f:
            return f.read()

    def is_up(self):
        if self.up_at is None and "start-up step 100" in self.log_text():
            self.up_at = time.time()
        return self.up_at is not None

    def wait_up(self, limit=START_WAIT):
        """True once the start is through; False when it ended or stopped"""
        deadline = time.time() + limit
        while time.time() < deadline:
            if self.is_up():
                return True
            if self.proc.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def alive(self):
        return self.proc.poll() is None

    def kill(self):
        if self.alive():
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.proc.wait()
        self.keep_log()

    def stop(self, limit=60):
        """a planned stop (SIGTERM); the exit status, None when it had to be killed"""
        if self.alive():
            os.kill(self.pid, signal.SIGTERM)
        try:
            status = self.proc.wait(limit)
        except subprocess.TimeoutExpired:
            self.kill()
            return None
        self.keep_log()
        return status

    def keep_log(self):
        self.screen.stop()
        if self.fake_at is not None:
            # libfaketime shares its clock with the children through a
            # segment and a semaphore named by the pid; it removes them at a
            # normal exit only, and the bench kills.
            for name in (f"faketime_shm_{self.pid}", f"sem.faketime_sem_{self.pid}"):
                try:
                    os.unlink(os.path.join("/dev/shm", name))
                except OSError:
                    pass
        if self.out.closed:
            return
        self.out.close()
        path = self.log_path()
        if path:
            shutil.copy(path, os.path.join(WORK, "logs", f"{self.tag}.log"))

    def warnings(self, last=4):
        lines = [l for l in self.log_text().splitlines() if "---warning---" in l or l.startswith("E")]
        return lines[-last:]

    def dump_stacks(self):
        """the threads' stacks (gdb) into logs/<tag>.stacks, for a start that stopped"""
        if not shutil.which("gdb"):
            return ""
        path = os.path.join(WORK, "logs", f"{self.tag}.stacks")
        with open(path, "w") as f:
            subprocess.run(["gdb", "-batch", "-p", str(self.pid), "-ex", "thread apply all bt 30"], stdout=f,
                           stderr=subprocess.STDOUT, timeout=120)
        return path

    def fds(self):
        return len(os.listdir(f"/proc/{self.pid}/fd"))

    def threads(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("Threads:"):
                    return int(line.split()[1])
        return 0

    def ended_how(self):
        code = self.proc.poll()
        if code is None:
            return "still running"
        if code < 0:
            return f"killed by signal {-code}"
        return f"ended with status {code}"

    def sanitizer_report(self):
        try:
            with open(self.out_path, errors="replace") as f:
                text = f.read()
        except OSError:
            return ""
        m = re.search(r"(==\d+==ERROR: \w+Sanitizer.*|runtime error:.*|SUMMARY: \w+Sanitizer.*)", text)
        return m.group(1) if m else ""


# ---------------------------------------------------------------- the API

def api(route, body=None, timeout=5.0, uuid="faultbench"):
    """POST /v18/http/<route>: (status, JSON object) or (None, error text)"""
    data = json.dumps(body if body is not None else {}).encode()
    req = (f"POST /v18/http/{route} HTTP/1.1\r\nUser-Agent: {uuid}\r\nContent-Type: application/json\r\n"
           f"Content-Length: {len(data)}\r\n\r\n").encode() + data
    try:
        s = socket.create_connection(("127.0.0.1", API_PORT), timeout=timeout)
        s.settimeout(timeout)
        s.sendall(req)
        got = read_message(s)
        s.close()
    except OSError as e:
        return None, str(e)
    if got is None:
        return None, "connection ended without an answer"
    head, payload, _ = got
    status = int(head.split(b" ", 2)[1]) if head.startswith(b"HTTP/") else None
    try:
        return status, json.loads(payload or b"{}")
    except ValueError:
        return status, {"raw": payload[:200].decode(errors="replace")}


def header(head, name):
    for line in head.split(b"\r\n"):
        if line.lower().startswith(name.lower().encode() + b":"):
            return line.split(b":", 1)[1].strip().decode(errors="replace")
    return ""


# ---------------------------------------------------------------- peers of the bench

class Listener:
    """a TCP server on 127.0.0.1 that reads messages on a thread of its
    own and hands each to handle(head, body, socket)"""

    def __init__(self, port=0):
        self.srv = socket.socket()
        self.srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.srv.bind(("127.0.0.1", port))
        self.srv.listen(64)
        self.port = self.srv.getsockname()[1]
        self.done = False
        self.t = threading.Thread(target=self.run, daemon=True)
        self.t.start()

    def run(self):
        conns = {}
        while not self.done:
            ready, _, _ = select.select([self.srv] + list(conns), [], [], 0.2)
            for s in ready:
                if s is self.srv:
                    c, _ = self.srv.accept()
                    conns[c] = b""
                    continue
                try:
                    d = s.recv(1 << 16)
                except OSError:
                    d = b""
                if not d:
                    conns.pop(s)
                    s.close()
                    continue
                conns[s] += d
                while True:
                    buf = conns[s]
                    e = buf.find(b"\r\n\r\n")
                    if e < 0:
                        break
                    n = 0
                    for line in buf[:e].split(b"\r\n"):
                        if line.lower().startswith(b"content-length:"):
                            n = int(line.split(b":")[1])
                    if len(buf) < e + 4 + n:
                        break
                    conns[s] = buf[e + 4 + n:]
                    try:
                        self.handle(buf[:e], buf[e + 4:e + 4 + n], s)
                    except OSError:
                        pass

    def stop(self):
        self.done = True
        self.t.join()
        self.srv.close()


def reply(s, uuid, result):
    body = json.dumps({"code": 0, "msg": "OK", "result": result}).encode()
    s.sendall((f"HTTP/1.1 200 OK\r\nUser-Agent: {uuid}\r\nContent-Type: application/json\r\n"
               f"Content-Length: {len(body)}\r\n\r\n").encode() + body)


class Relay(Listener):
    """the peer relay on 127.0.0.1:10431: answers every heartbeat as a relay
    connected to its server with the device registered, keeps the rest"""

    def __init__(self):
        self.messages = []  # (arrival, path, uuid, body)
        super().__init__(RELAY_PORT)

    def handle(self, head, body, s):
        first = head.split(b"\r\n", 1)[0].split(b" ")
        if first[0].startswith(b"HTTP/"):
            return
        path = first[1].decode()
        uuid = header(head, "User-Agent")
        try:
            doc = json.loads(body or b"{}")
        except ValueError:
            doc = {}
        self.messages.append((time.time(), path, uuid, doc))
        if path == "/inline/bymain/heartbeat":
            reply(s, uuid, {"cntserver": True, "register": True})


class Subscriber(Listener):
    """a subscriber of the result pushes: keeps each push with its arrival
    time and answers it with its uuid"""

    def __init__(self):
        self.pushes = []  # (arrival, path, uuid, body)
        super().__init__(0)

    def handle(self, head, body, s):
        first = head.split(b"\r\n", 1)[0].split(b" ")
        path = first[1].decode() if len(first) > 1 else ""
        uuid = header(head, "User-Agent")
        try:
            doc = json.loads(body) if path.startswith("/v18/http/post_detected_info") else {}
        except ValueError:
            doc = {"unreadable": body[:100].decode(errors="replace")}
        self.pushes.append((time.time(), path, uuid, doc))
        now = int(time.time() * 1000)
        reply(s, uuid, {"recv_time": now, "analysis_time": 0})


# ---------------------------------------------------------------- inotify

class Inotify:
    """file events of a few folders (ctypes on the C library)"""
    CREATE, DELETE, MOVED_TO, CLOSE_WRITE, ISDIR = 0x100, 0x200, 0x80, 0x8, 0x40000000

    def __init__(self):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise Skip("inotify is not available")
        self.dirs = {}

    def watch(self, folder, mask=CREATE | DELETE | MOVED_TO | CLOSE_WRITE):
        wd = self.libc.inotify_add_watch(self.fd, os.fsencode(folder), mask)
        if wd >= 0:
            self.dirs[wd] = folder
        return wd >= 0

    def events(self, timeout):
        """[(folder, name, mask)] that came within timeout seconds"""
        ready, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
        if not ready:
            return []
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return []
        out = []
        at = 0
        while at + 16 <= len(data):
            wd, mask, _, n = struct.unpack_from("iIII", data, at)
            name = data[at + 16:at + 16 + n].rstrip(b"\0").decode(errors="replace")
            out.append((self.dirs.get(wd, ""), name, mask))
            at += 16 + n
        return out

    def close(self):
        os.close(self.fd)


# ---------------------------------------------------------------- file checks

def picture_cut(path):
    """why a picture is not whole, or None"""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return str(e)
    if path.lower().endswith((".jpg", ".jpeg")):
        if len(data) < 4 or data[:2] != b"\xff\xd8":
            return f"{len(data)} bytes, no JPEG start"
        if data.rstrip(b"\0")[-2:] != b"\xff\xd9":
            return f"{len(data)} bytes, no JPEG end marker"
        return None
    if path.lower().endswith(".bmp"):
        if len(data) < 54 or data[:2] != b"BM":
            return f"{len(data)} bytes, no BMP header"
        size = struct.unpack_from("<I", data, 2)[0]
        if size not in (0, len(data)):
            return f"{len(data)} bytes where its header says {size}"
        offset = struct.unpack_from("<I", data, 10)[0]
        width, height = struct.unpack_from("<ii", data, 18)
        bits = struct.unpack_from("<H", data, 28)[0]
        need = offset + ((width * bits + 31) // 32) * 4 * abs(height)
        if len(data) < need:
            return f"{len(data)} bytes where its pixels need {need}"
    return None


PICTURE_DIRS = ("alarmimage", "originalimage", "account")


def pictures(inst):
    found = []
    for top in PICTURE_DIRS:
        for dirpath, _, names in os.walk(inst.p(top)):
            found += [os.path.join(dirpath, n) for n in names if n.lower().endswith((".jpg", ".jpeg", ".bmp"))]
    for dirpath in glob.glob(inst.p("cammer*")):
        found += glob.glob(os.path.join(dirpath, "*.bmp"))
    return found


TEMP_RE = re.compile(r"^(.+\.(ini|db|json|jpg|jpeg|bmp|png|txt|dat|writeorder))\.[A-Za-z0-9]{6}$|"
                     r"^\.writeorder\.[A-Za-z0-9]{6}$|.+\.(new|tmp)$")
NOT_OURS = ("sysroot", "Plugins", "images", "foldercam", "Translator", "help", "help-en")


def temp_files(inst):
    """files of ours written beside another and not swapped in (QSaveFile's
    "<name>.XXXXXX", ".new", ".tmp")"""
    found = []
    for dirpath, dirnames, names in os.walk(inst.path):
        if dirpath == inst.path:
            dirnames[:] = [d for d in dirnames if d not in NOT_OURS]
        found += [os.path.join(dirpath, n) for n in names if TEMP_RE.match(n)]
    return set(found)


def databases(inst):
    found = []
    for dirpath, dirnames, names in os.walk(inst.path):
        if dirpath == inst.path:
            dirnames[:] = [d for d in dirnames if d not in NOT_OURS]
        found += [os.path.join(dirpath, n) for n in names if n.endswith(".db")]
    return sorted(found)


def integrity(path, scratch):
    """integrity_check of a copy of the file with its journal, as the next
    opening finds it: None when whole, else the reason"""
    copy = os.path.join(scratch, "check.db")
    for suffix in ("", "-journal", "-wal", "-shm"):
        if os.path.exists(copy + suffix):
            os.remove(copy + suffix)
        if os.path.exists(path + suffix):
            shutil.copy(path + suffix, copy + suffix)
    try:
        db = sqlite3.connect(copy)
        rows = db.execute("pragma integrity_check").fetchall()
        db.close()
    except sqlite3.Error as e:
        return str(e)
    text = "; ".join(r[0] for r in rows)
    return None if text == "ok" else text


def read_only(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=10)
    return db


def record_rows(inst):
    """{day: [row, ...]} of the operation log: RECORD.db under the day of
    "time.txt", each file of "RECORD/" under its own"""
    days = {}
    try:
        with open(inst.p("time.txt")) as f:
            live = f.read().split()[0]
    except (OSError, IndexError):
        live = "?"
    files = [(live, inst.p("RECORD.db"))]
    files += [(os.path.basename(f)[:-3], f) for f in glob.glob(inst.p("RECORD", "*.db"))]
    for day, path in files:
        if not os.path.exists(path):
            continue
        try:
            db = read_only(path)
            rows = db.execute("select recordtime, recordpassword, remarks, recordtype, accountName from RECORD")
            days.setdefault(day, []).extend((os.path.basename(path),) + tuple(r) for r in rows)
            db.close()
        except sqlite3.Error as e:
            days.setdefault(day, []).append((os.path.basename(path), "unreadable", str(e), "", "", ""))
    return days


def stats_counts(inst):
    """per statistics file: (day, [count of camera 0..7]) summing OK and NG
    of every hour and detection (the totals the file also keeps left out)"""
    out = {}
    files = [inst.p("ResStatistics.db")] + sorted(glob.glob(inst.p("ResStatistics", "*.db")))
    for path in files:
        if not os.path.exists(path):
            continue
        try:
            db = read_only(path)
            row = db.execute("select value1 from resstatistics where name='statisticsjson'").fetchone()
            db.close()
        except sqlite3.Error as e:
            out[os.path.relpath(path, inst.path)] = ("unreadable: " + str(e), [0] * 8)
            continue
        counts = [0] * 8
        day = "?"
        if row and row[0]:
            try:
                doc = json.loads(row[0])
            except ValueError:
                doc = {}
            day = doc.get("date", "?")
            for group in doc.get("groups", []):
                for cam in group.get("datas", []):
                    c = cam.get("cameraID", -1)
                    if not 0 <= c < 8:
                        continue
                    for det in cam.get("data", []):
                        if det.get("detectID", -1) < 0:
                            continue
                        counts[c] += sum(det.get("OK", [])) + sum(det.get("NG", []))
        out[os.path.relpath(path, inst.path)] = (day, counts)
    return out


# ---------------------------------------------------------------- kill_sweep

PULSE_MS = 2500


class Poller:
    """the API client of kill_sweep: get_product_infos every 0.4 s,
    get_records every 2 s, set_clear_curcount now and then"""

    FIELDS = ("detect_all", "detect_ng")

    def __init__(self, rng, clears=True):
        self.rng = rng
        self.clears = clears
        self.lock = threading.Lock()
        self.answers = []  # (time, {field: value}) of get_product_infos
        self.clear_sent = None  # time of a clear not answered yet
        self.cleared = []  # (sent, answered) of each clear answered
        self.record_day = None
        self.records_asked = self.records_failed = 0
        self.done = False
        self.t = threading.Thread(target=self.run, daemon=True)
        self.t.start()

    @staticmethod
    def flatten(result):
        values = {f: result.get(f, 0) for f in Poller.FIELDS}
        for i, v in enumerate(result.get("detect_all_detail", [])):
            values[f"all[{i}]"] = v
        for i, v in enumerate(result.get("detect_ng_detail", [])):
            values[f"ng[{i}]"] = v
        return values

    def run(self):
        next_records = time.time() + 2
        next_clear = time.time() + self.rng.uniform(8, 20)
        while not self.done:
            status, doc = api("get_product_infos", timeout=2)
            if status == 200 and isinstance(doc.get("result"), dict):
                with self.lock:
                    self.answers.append((time.time(), self.flatten(doc["result"])))
            if time.time() >= next_records and self.record_day:
                status, doc = api("get_records", {"datetime_start": self.record_day + " 00:00:00",
                                                  "datetime_end": self.record_day + " 23:59:59"}, timeout=5)
                if status is not None:
                    self.records_asked += 1
                    if status != 200 or "record" not in doc.get("result", {}):
                        self.records_failed += 1
                next_records = time.time() + 2
            if self.clears and time.time() >= next_clear and status == 200:
                with self.lock:
                    self.clear_sent = time.time()
                status, doc = api("set_clear_curcount", timeout=5)
                with self.lock:
                    if status == 200:
                        self.cleared.append((self.clear_sent, time.time()))
                        self.clear_sent = None
                next_clear = time.time() + self.rng.uniform(8, 20)
            time.sleep(0.4)

    def snapshot(self):
        with self.lock:
            return list(self.answers), self.clear_sent, list(self.cleared)

    def stop(self):
        self.done = True
        self.t.join()


def pulses_between(t0, t1):
    """at most this many mould-open edges of the board's pulse in (t0, t1]"""
    return int(max(0.0, t1 - t0) * 1000 // PULSE_MS) + 1


class CountBook:
    """what the API answered, across every run: the increments it showed per
    statistics day (an upper bound of what the statistics of that day may
    hold) and the last answer before each kill"""

    MORNING = 8  # the statistics day begins at this hour (the demo's setting)

    def __init__(self):
        self.counted = {}  # statistics day -> [per camera] increments the answers showed
        self.unseen = {}  # statistics day -> [per camera] increments that may have happened unseen
        self.seeded = {}  # statistics day -> [per camera] counts the bench put into files of its own
        self.live_max = {}  # statistics day -> [per camera] most the running-day file held for it after a kill
        self.since = {}  # statistics day -> [per camera] increments (seen or not) since the last kill's look
        self.last = None  # (time, values, statistics day) of the last answer seen
        self.seen = 0  # answers taken so far
        self.kill_at = None  # time of the last kill
        self.clear_pending = None  # time a clear was asked that had no answer at the kill

    def day_of(self, t, mon):
        """the statistics day on the monitor's clock at real time t"""
        if mon.fake_at is not None:
            clock = mon.fake_at + datetime.timedelta(seconds=t - mon.launched)
        else:
            clock = datetime.datetime.fromtimestamp(t)
        return (clock - datetime.timedelta(hours=self.MORNING)).strftime("%Y-%m-%d")

    def add(self, book, day, c, n):
        book.setdefault(day, [0] * 8)[c] += n
        if book is self.counted or book is self.unseen:
            self.since.setdefault(day, [0] * 8)[c] += n

    def take(self, answers, cleared, mon):
        """the answers of one launch, in order"""
        for t, values in answers[self.seen:]:
            if t < mon.launched:
                continue
            day = self.day_of(t, mon)
            if self.last is None:
                base, since, last_day = {k: 0 for k in values}, mon.launched, day
            else:
                base, since, last_day = self.last[1], self.last[0], self.last[2]
            cleared_since = any(since < a <= t for _, a in cleared) or any(since < s <= t for s, _ in cleared)
            for c in range(8):
                k = f"all[{c}]"
                if k not in values:
                    continue
                now, before = values[k], base.get(k, 0)
                if self.last is None or cleared_since or now < before:
                    # what happened before the first answer or the clear went unseen
                    self.add(self.counted, day, c, now)
                    for d in {day, last_day}:
                        self.add(self.unseen, d, c, pulses_between(since, t) * 2)
                else:
                    self.add(self.counted, day, c, now - before)
                    if last_day != day:
                        # across a kill and a day change: the cycles may lie on either side
                        self.add(self.unseen, last_day, c, now - before)
            self.last = (t, values, day)
        self.seen = len(answers)

    def bound(self, day, c):
        return sum(b.get(day, [0] * 8)[c] for b in (self.counted, self.unseen, self.seeded))

    def total(self, book, c):
        return sum(v[c] for v in book.values())


def seed_record_day(inst, day, tag):
    """a file of `day` in "RECORD/" before that day ends, as after the clock
    was set back to a day already kept: four rows of the bench's own"""
    os.makedirs(inst.p("RECORD"), exist_ok=True)
    path = inst.p("RECORD", day + ".db")
    if os.path.exists(path):
        return
    shutil.copy(inst.p("RECORDNULL.db"), path)
    db = sqlite3.connect(path)
    for i in range(4):
        db.execute("insert into RECORD(recordtime, recordpassword, remarks, recordtype, accountName) "
                   "values(?, '未登录', ?, 'info', '未登录')", (f"00.00.0{i}", f"faultbench seed {tag} {i}"))
    db.commit()
    db.close()


def seed_stats_day(inst, day, per_camera):
    """a statistics file of `day` in "ResStatistics/" with per_camera OK
    counts of detection 1 at its first hour; the layout taken from the live
    file. Returns the counts added per camera"""
    os.makedirs(inst.p("ResStatistics"), exist_ok=True)
    path = inst.p("ResStatistics", day + ".db")
    if os.path.exists(path):
        return [0] * 8
    db = read_only(inst.p("ResStatistics.db"))
    row = db.execute("select value1 from resstatistics where name='statisticsjson'").fetchone()
    db.close()
    if not row or not row[0]:
        return [0] * 8
    doc = json.loads(row[0])
    doc["date"] = day
    added = [0] * 8
    for group in doc.get("groups", []):
        for cam in group.get("datas", []):
            c = cam.get("cameraID", -1)
            for det in cam.get("data", []):
                det["OK"] = [0] * len(det.get("OK", []))
                det["NG"] = [0] * len(det.get("NG", []))
                if det.get("detectID") in (1, -1) and det["OK"]:
                    n = per_camera if c >= 0 else per_camera * 2
                    det["OK"][0] = n
                    if c >= 0 and det.get("detectID") == 1:
                        added[c] += n
    shutil.copy(inst.p("ResStatisticsNULL.db"), path)
    db = sqlite3.connect(path)
    db.execute("insert or replace into resstatistics(name, value1, value2) values('statisticsjson', ?, '')",
                (json.dumps(doc, indent=4),))
    db.commit()
    db.close()
    return added


def kill_plan(n, faked):
    """the kinds of the n kills, in order"""
    block = ["stats_save_after", "morning_merge_seeded", "random", "cycle_end_image",
             "midnight", "midnight_merge_seeded", "cycle_end_counters", "random",
             "random", "stats_save_inside", "morning", "random", "cycle_end_image",
             "midnight_merge", "random", "morning_merge", "random", "cycle_end_counters",
             "random", "random"]
    plan = [block[i % len(block)] for i in range(n)]
    if os.environ.get("MM_FAULTBENCH_KINDS"):
        chosen = os.environ["MM_FAULTBENCH_KINDS"].split(",")
        plan = [chosen[i % len(chosen)] for i in range(n)]
    if not faked:
        plan = [k if not k.startswith(("morning", "midnight")) else "random" for k in plan]
    return plan


def next_time(vt, hh, mm, ss):
    """the first moment at hh:mm:ss not before vt"""
    t = vt.replace(hour=hh, minute=mm, second=ss, microsecond=0)
    return t if t >= vt else t + datetime.timedelta(days=1)


# Kinds of kill made by libmm_killat at a swap (see Monitor): the file
# (relative to the installation) and which rename or link onto it. Onto the live
# operation log or statistics file, the first rename of a start that puts a
# day away is the swap of its fresh file: the day is stored under its date
# (moved, or added to a file of that date) and the live file not yet reset.
KILL_AT = {
    "cycle_end_counters": ("cnt_net/workspace/count.ini", 1),
    "midnight_merge_seeded": ("RECORD.db", 1),
    "midnight_merge": ("RECORD.db", 1),
    "morning_merge_seeded": ("ResStatistics.db", 1),
    "morning_merge": ("ResStatistics.db", 1),
}
# Files a start must find (the databases it restores from their spares).
MUST_HAVE = ("PARAM.db", "SN.db", "RECORD.db", "ResStatistics.db")


def restored_files(mon):
    """the files a start said it restores (and restarts for): {name: problem}"""
    try:
        with open(mon.out_path, errors="replace") as f:
            text = f.read()
    except OSError:
        return {}
    return {m.group(1): m.group(2) for m in
            re.finditer(r"MoldMonitor: (\S+) (.*?); it is restored from its spare copy", text)}


def kill_sweep(n=40):
    row = "kill_sweep"
    rng = random.Random(int(os.environ.get("MM_FAULTBENCH_SEED", "83")))
    faked = os.path.exists(FAKETIME_LIB)
    if not faked:
        say(f"{row}: libfaketime is not installed ({FAKETIME_LIB}): the day changes are left out")
    traced = os.path.exists(killat_lib())
    if not traced:
        say(f"{row}: {killat_lib()} is not built: the kills between two steps of a swap wait for a file "
            f"event instead and may come late")
    inst = Install("kill_sweep")
    inst.set_params(isUseStatistics=1, numPicNG=20, numPicOK=20)
    board = Board(inst, pulse=f"0:{PULSE_MS}:1000")
    poller = None
    scratch = tempfile.mkdtemp(dir=WORK)
    plan = kill_plan(n, faked)
    vt = datetime.datetime.combine(datetime.date.today() + datetime.timedelta(days=2), datetime.time(10, 0))
    book = CountBook()
    reported = set()
    figures = {"kills": 0, "by kind": {}, "launches": 0, "restarts asked": 0, "warnings at start": 0,
               "cut pictures": 0, "temporary files left": 0, "damaged databases": 0}
    kill_delays = []
    whole = {}
    try:
        # A generator of its own: the poller's draws come on its own thread,
        # and must not move the kill moments drawn here.
        poller = Poller(random.Random(rng.random()))
        for k, kind in enumerate(plan + ["final"]):
            # The clock of this start.
            fake = None
            if faked:
                if kind.startswith("stats_save"):
                    vt = next_time(vt, 7, 58, 45)
                elif kind.startswith("morning_merge"):
                    vt = next_time(vt, 8, 0, 2)
                elif kind == "morning":
                    vt = next_time(vt, 7, 59, 50)
                elif kind == "midnight":
                    vt = next_time(vt, 23, 59, 50)
                elif kind.startswith("midnight_merge"):
                    vt = next_time(vt, 0, 0, 2)
                fake = vt
            # The ended day's file already there, as after the clock was set back.
            if kind == "midnight_merge_seeded":
                try:
                    with open(inst.p("time.txt")) as f:
                        seed_record_day(inst, f.read().split()[0], k)
                except (OSError, IndexError):
                    pass
            elif kind == "morning_merge_seeded" and os.path.exists(inst.p("ResStatistics.db")):
                ended = (vt - datetime.timedelta(days=1)).strftime("%Y-%m-%d")
                for c, n in enumerate(seed_stats_day(inst, ended, 3)):
                    book.add(book.seeded, ended, c, n)
            left_before = temp_files(inst)
            poller.record_day = (fake or datetime.datetime.now()).strftime("%Y-%m-%d")

            # What ends this start: a moment after the launch, a rename (libmm_killat)
            # or an event of the files. A kill at a cycle's end waits for the
            # start's checks first, so that no event waits in the queue while
            # they run.
            delay = None
            if kind in ("random", "midnight", "morning") or kind == "final":
                delay = rng.uniform(0.1, 20.0) if kind != "final" else 25.0
            kill_at = None
            if kind in KILL_AT and traced:
                kill_at = (inst.p(KILL_AT[kind][0]), KILL_AT[kind][1])

            def arm():
                w = Inotify()
                if kind.startswith("stats_save"):
                    w.watch(inst.path)
                elif kind.startswith("morning_merge"):
                    os.makedirs(inst.p("ResStatistics"), exist_ok=True)
                    w.watch(inst.p("ResStatistics"))
                elif kind.startswith("midnight_merge"):
                    os.makedirs(inst.p("RECORD"), exist_ok=True)
                    w.watch(inst.p("RECORD"))
                elif kind == "cycle_end_counters":
                    w.watch(inst.p("cnt_net", "workspace"))
                elif kind == "cycle_end_image":
                    os.makedirs(inst.p("alarmimage"), exist_ok=True)
                    for dirpath, _, _ in os.walk(inst.p("alarmimage")):
                        w.watch(dirpath)
                return w

            def matches(folder, name, mask):
                if kind == "stats_save_after":
                    return name == "ResStatistics.db-journal" and mask & Inotify.DELETE and \
                        time.time() - mon.launched > 40
                if kind == "stats_save_inside":
                    return name == "ResStatistics.db-journal" and mask & Inotify.CREATE and \
                        time.time() - mon.launched > 40
                if kind.startswith("morning_merge") or kind.startswith("midnight_merge"):
                    # the ended day stored under its date: its journal gone, or the file moved in
                    return (name.endswith(".db-journal") and mask & Inotify.DELETE) or \
                        (name.endswith(".db") and mask & Inotify.MOVED_TO)
                if kind == "cycle_end_counters":
                    return re.match(r"count\.ini\.[A-Za-z0-9]{6}$", name) and mask & Inotify.CREATE
                if kind == "cycle_end_image":
                    if mask & Inotify.CREATE and mask & Inotify.ISDIR:
                        watcher.watch(os.path.join(folder, name))
                        return False
                    return mask & Inotify.CREATE and name != ".writeorder"
                return False

            launch = 0
            mon = Monitor(inst, f"kill_sweep-{k:02d}-{kind}", fake, kill_at)
            figures["launches"] += 1
            watcher = arm() if delay is None and kill_at is None and not kind.startswith("cycle_end") else None
            start_checked = False
            box_seen = False
            event = ""
            while True:
                now = time.time()
                if delay is not None and now - mon.launched >= delay:
                    break
                if delay is None and mon.up_at and now - mon.up_at > (75 if kind.startswith("stats_save") else 40):
                    event = "the awaited moment did not come"
                    break
                if not mon.alive():
                    if kill_at and mon.proc.returncode == -signal.SIGKILL and mon.injected():
                        event = "at " + mon.injected()
                        break
                    restored = restored_files(mon)
                    if mon.proc.returncode == 40:
                        # The demo's restart of the machine: judged, then started again.
                        figures["restarts asked"] += 1
                        judge_restore(row, mon, restored, whole, "asked for a restart")
                        mon.keep_log()
                        launch += 1
                        if fake:
                            # the monitor's clock goes on from where the restart left it
                            fake = vt = fake + datetime.timedelta(seconds=time.time() - mon.launched + 1)
                        mon = Monitor(inst, f"kill_sweep-{k:02d}-{kind}-again{launch}", fake, kill_at)
                        figures["launches"] += 1
                        box_seen = False
                        if launch < 4:
                            continue
                    report = mon.sanitizer_report()
                    fail(row, f"{mon.tag}: the monitor {mon.ended_how()} by itself"
                              f"{': ' + report if report else ''}; last warnings: {mon.warnings()}")
                    break
                if not mon.up_at and not box_seen and now - mon.launched > START_WAIT and \
                        not (kill_at and mon.injected()):
                    fail(row, f"{mon.tag}: no start-up step 100 within {START_WAIT} s and no warning on the "
                              f"screen; last warnings: {mon.warnings()}; stacks in {mon.dump_stacks()}")
                    event = "the start stopped"
                    break
                if not mon.up_at and not box_seen and now - mon.launched > 15:
                    restored = restored_files(mon)
                    if restored:
                        # A warning box waits for a touch: judged, then confirmed.
                        box_seen = True
                        figures["warnings at start"] += 1
                        judge_restore(row, mon, restored, whole, "stopped at a warning")
                        subprocess.run(["xdotool", "key", "Return"], capture_output=True,
                                       env=dict(os.environ, DISPLAY=mon.screen.display))
                if watcher is not None:
                    hit = next((e for e in watcher.events(0.05) if matches(*e)), None)
                    if hit:
                        event = f"at {os.path.relpath(os.path.join(hit[0], hit[1]), inst.path)} " + \
                            ("made" if hit[2] & Inotify.CREATE else "gone" if hit[2] & Inotify.DELETE else "moved in")
                        break
                else:
                    time.sleep(0.02)
                if not start_checked and mon.is_up() and time.time() - mon.up_at >= 1.5 and \
                        (delay is None or mon.launched + delay - time.time() > 0.5):
                    start_checked = True
                    start_checks(row, inst, mon, book, poller, left_before, figures, reported)
                    if delay is None and watcher is None and kill_at is None:
                        watcher = arm()
            if watcher is not None:
                watcher.close()

            if kind == "final":
                if not start_checked and mon.wait_up(20):
                    time.sleep(1.5)
                    start_checks(row, inst, mon, book, poller, left_before, figures, reported)
                status = mon.stop()
                answers, _, cleared = poller.snapshot()
                book.take(answers, cleared, mon)
                if status != 0:
                    report = mon.sanitizer_report()
                    fail(row, f"the monitor's planned stop (SIGTERM) ended it with "
                              f"{'no end within 60 s' if status is None else mon.ended_how()}"
                              f"{': ' + report if report else ''}")
            else:
                kill_delays.append(time.time() - mon.launched)
                mon.kill()
                figures["kills"] += 1
                figures["by kind"][kind] = figures["by kind"].get(kind, 0) + 1
                say(f"{row}: kill {k} ({kind}{', clock from ' + fake.strftime('%Y-%m-%d %H:%M:%S') if fake else ''}) "
                    f"{kill_delays[-1]:.2f} s after the launch{', ' + event if event else ''}")
                answers, clear_pending, cleared = poller.snapshot()
                book.take(answers, cleared, mon)
                book.kill_at = time.time()
                book.clear_pending = clear_pending
            # What the files hold now, as the next start finds them.
            whole = after_kill_checks(row, inst, scratch, k, kind, figures, reported, book)
            vt = vt + datetime.timedelta(seconds=time.time() - mon.launched + 1)
        say(f"{row}: {figures['kills']} kills {figures['by kind']}; kill moments after the launch "
            f"{min(kill_delays):.1f} to {max(kill_delays):.1f} s; {figures['launches']} launches "
            f"({figures['restarts asked']} restarts asked, {figures['warnings at start']} starts stopped at a "
            f"warning); {figures['cut pictures']} cut pictures, {figures['temporary files left']} temporary "
            f"files left after a start, {figures['damaged databases']} databases not whole after a kill")
        say(f"{row}: the API counted per camera {[book.total(book.counted, c) for c in range(2)]} (+ at most "
            f"{[book.total(book.unseen, c) for c in range(2)]} unseen) over {len(book.counted)} statistics days, "
            f"the bench seeded {[book.total(book.seeded, c) for c in range(2)]}; statistics files now "
            f"{stats_summary(inst)}; "
            f"{poller.records_asked} record answers, {poller.records_failed} failed; "
            f"{len(poller.cleared)} clears")
    finally:
        if poller:
            poller.stop()
        board.stop()
    return row


def judge_restore(row, mon, restored, whole, what):
    """a start that restored a file and restarts is right only for a file
    that is missing or not whole"""
    missing = [f for f in MUST_HAVE if whole.get(f) is None]
    broken = [f for f, ok in whole.items() if ok is False]
    if not restored:
        if not missing and not broken:
            fail(row, f"{mon.tag}: the start {what} while every file was there and whole; last warnings: "
                      f"{mon.warnings()}")
        return
    for name, problem in restored.items():
        if whole.get(name.lstrip("./")) is True:
            fail(row, f"{mon.tag}: the start {what} for {name} (\"{problem}\"), which passed integrity_check "
                      f"after the kill")
        else:
            say(f"{row}: {mon.tag}: the start {what} for {name} ({problem}) left by the kill")


def stats_summary(inst):
    counts = stats_counts(inst)
    return ", ".join(f"{f} ({day}) {c[:2]}" for f, (day, c) in counts.items() if any(c))


def start_checks(row, inst, mon, book, poller, left_before, figures, reported):
    """after a start has gone through: the counters against the last
    answer before the kill, the logs' rows and counts, temporary files"""
    answers, clear_pending, cleared = poller.snapshot()
    first = next(((t, v) for t, v in answers if t > mon.launched), None)
    if first and book.last is not None and book.kill_at:
        t_a, before, _ = book.last
        t_b, after = first
        slack = pulses_between(t_a, t_b)
        # A clear asked after that answer (answered or cut by the kill) may
        # have gone through.
        pending = book.clear_pending or \
            next((sent for sent, _ in cleared if sent > t_a), None)
        for key, was in before.items():
            now = after.get(key)
            if now is None:
                continue
            per = 1 if key in Poller.FIELDS else 2
            if pending is not None and now <= slack * per:
                continue  # the clear asked before the kill went through
            if now < was:
                fail(row, f"{mon.tag}: {key} went back from {was} (the API's last answer before the kill) "
                          f"to {now} after the start")
            elif now > was + slack * per:
                fail(row, f"{mon.tag}: {key} grew from {was} to {now} across the kill and start, more than "
                          f"the {slack} cycles since could count")
    # The operation log: no row twice in its day.
    for day, rows in record_rows(inst).items():
        seen = {}
        for r in rows:
            seen.setdefault(r[1:], []).append(r[0])
        twice = {k: v for k, v in seen.items() if len(v) > 1}
        if twice and ("twice", day) not in reported:
            reported.add(("twice", day))
            example, where = next(iter(twice.items()))
            fail(row, f"{mon.tag}: the operation log of {day} holds {len(twice)} rows more than once, "
                      f"e.g. {example[0]} \"{example[2]}\" in {where}")
    # The statistics: no day holds more than the API counted in it.
    book.take(answers, cleared, mon)
    per_day = {}
    for f, (day, counts) in stats_counts(inst).items():
        per_day.setdefault(day, ([0] * 8, []))
        per_day[day] = ([a + b for a, b in zip(per_day[day][0], counts)], per_day[day][1] + [f"{f} {counts[:2]}"])
    live_now = stats_counts(inst).get("ResStatistics.db", ("?", []))[0]
    for day, (counts, where) in sorted(per_day.items()):
        for c in range(2):
            # A day put away holds what its file was seeded with and what the
            # running-day file last held for it, once, and at most the cycles
            # counted for it since (a day closed while the monitor ran).
            stored = book.seeded.get(day, [0] * 8)[c] + book.live_max.get(day, [0] * 8)[c] + \
                book.since.get(day, [0] * 8)[c]
            if day != live_now and day in book.live_max and counts[c] > stored and \
                    ("stored", day, c) not in reported:
                reported.add(("stored", day, c))
                fail(row, f"{mon.tag}: the statistics of {day}, put away, hold {counts[c]} results of camera "
                          f"{c + 1}, more than the {stored} it can hold once (the running-day file held "
                          f"{book.live_max[day][c]} after the last kill, seeded {book.seeded.get(day, [0] * 8)[c]}, "
                          f"counted since {book.since.get(day, [0] * 8)[c]}): {', '.join(where)}")
            bound = book.bound(day, c)
            if counts[c] > bound and ("stats", day, c) not in reported:
                reported.add(("stats", day, c))
                fail(row, f"{mon.tag}: the statistics of {day} hold {counts[c]} results of camera {c + 1}, more "
                          f"than the {bound} the API counted that day (seeded included): {', '.join(where)}")
    # Temporary files the kill left that the start did not take away.
    for path in sorted(left_before & temp_files(inst)):
        if ("temp", path) not in reported:
            reported.add(("temp", path))
            figures["temporary files left"] += 1
            fail(row, f"{mon.tag}: {os.path.relpath(path, inst.path)}, left by the kill, is still there after "
                      f"the start")


def after_kill_checks(row, inst, scratch, k, kind, figures, reported, book):
    """with the monitor ended: databases and pictures, and what the
    running-day statistics file holds; returns {database relative to the
    installation: whether it is whole}"""
    day, counts = stats_counts(inst).get("ResStatistics.db", ("?", [0] * 8))
    if re.match(r"\d{4}-\d\d-\d\d$", day):
        # What the file holds for its day now covers what was counted for it;
        # a day the monitor put away meanwhile keeps its count since.
        book.live_max[day] = [max(a, b) for a, b in zip(book.live_max.get(day, [0] * 8), counts)]
        book.since.pop(day, None)
    whole = {}
    for path in databases(inst):
        why = integrity(path, scratch)
        whole[os.path.relpath(path, inst.path)] = why is None
        if why:
            figures["damaged databases"] += 1
            fail(row, f"kill {k} ({kind}): {os.path.relpath(path, inst.path)} fails integrity_check: {why}")
    for path in pictures(inst):
        if path in reported:
            continue
        why = picture_cut(path)
        if why:
            reported.add(path)
            figures["cut pictures"] += 1
            fail(row, f"kill {k} ({kind}): {os.path.relpath(path, inst.path)} is cut under its final name "
                      f"({why})")
    return whole


# ---------------------------------------------------------------- channel_agreement

# A cycle's tail: at least this long after the mould opens (the camera
# lost at a moment of it is back by then), and at most SETTLE_S for the
# verdict, the cycle's record and the board at rest again (a loaded machine,
# a camera that was lost at the opening and is waited for).
CYCLE_TAIL_S = 3.0
SETTLE_S = 30.0


def alarm_row_cameras(text):
    """the cameras an alarm row of the operation log names, or None when it
    is no alarm row ("1号相机、2号相机 报警")"""
    if not text.endswith("报警"):
        return None
    return {int(m) - 1 for m in re.findall(r"(\d+)号相机", text)}


def board_verdict(words):
    """from the output words of one cycle: "NG" when the alarm (output 3)
    came on, "OK" when the close permit (output 1 released) came without it,
    None when neither"""
    if any(w & 4 for w in words):
        return "NG"
    if any(not w & 1 for w in words):
        return "OK"
    return None


def settle(board, before, t0):
    """the output words of the cycle that began at t0 and its record in
    get_last_detectinfo (None when the record is still `before`'s) once the
    board has given its verdict and is at rest again (no alarm) and the
    record is the cycle's own; what there is SETTLE_S after t0"""
    while True:
        words = [int(w) for w in board.cmd("cmd1").split()[1:]]
        status, doc = api("get_last_detectinfo")
        record = doc.get("result") if status == 200 and isinstance(doc.get("result"), dict) else {}
        new = record.get("uuid") not in (None, before)
        if (new and board_verdict(words) and not words[-1] & 4) or time.time() - t0 >= SETTLE_S:
            return words, (record if new else None)
        time.sleep(0.1)


def camera_events(mon, serial):
    """how often the monitor's log says the folder camera was lost and was
    reconnected"""
    text = mon.log_text()
    return (len(re.findall(f"foldercam: camera {serial} lost", text)),
            len(re.findall(f"foldercam: camera {serial} reconnected", text)))


def listed(detail, camera_key, failed_of):
    """{camera: failed} of a result's groups"""
    out = {}
    for g in detail:
        c = g.get(camera_key)
        out[c] = out.get(c, False) or failed_of(g)
    return out


def channel_agreement(n=60):
    row = "channel_agreement"
    rng = random.Random(int(os.environ.get("MM_FAULTBENCH_SEED", "83")))
    inst = Install("channel_agreement")
    inst.set_net(device_worknetfunc=True, device_workapifunc=True)
    # Each camera serves one of two pictures, chosen per cycle: both files of
    # its folder are the same picture (the camera reads the next file every
    # frame, so a swap shows within a frame).
    pics = {}
    cams = []
    for c in range(2):
        src = inst.p("foldercam", "images", f"cam{c}")
        pics[c] = {"OK": open(os.path.join(src, "frame_01.png"), "rb").read(),
                   "NG": open(os.path.join(src, "frame_03.png"), "rb").read()}
        folder = os.path.join("foldercam", "bench", f"cam{c}")
        os.makedirs(inst.p(folder))
        cams.append((f"FB2025000{c + 1}", folder, 5, 0))
    inst.set_cameras(cams)

    def show(c, verdict):
        for name in ("a.png", "b.png"):
            path = inst.p("foldercam", "bench", f"cam{c}", name)
            with open(path + ".new", "wb") as f:
                f.write(pics[c][verdict])
            os.replace(path + ".new", path)

    def lost_file(c):
        return inst.p("foldercam", f"FB2025000{c + 1}.lost")

    for c in range(2):
        show(c, "OK")
    board = Board(inst)
    relay = Relay()
    sub = Subscriber()
    mon = None
    try:
        # A clock far from midnight and the morning hour, whatever the time
        # of the run, where libfaketime is there.
        fake = None
        if os.path.exists(FAKETIME_LIB):
            fake = datetime.datetime.combine(datetime.date.today() + datetime.timedelta(days=2),
                                             datetime.time(10, 0))
        mon = Monitor(inst, "channel_agreement", fake)
        if not mon.wait_up():
            raise Skip(f"the monitor did not start: {mon.ended_how()}, {mon.warnings()}")
        status, doc = api("subscriber_baseinfo", {"subscriber": [
            {"subscriber_ip": "127.0.0.1", "subscriber_port": sub.port, "subscriber_topic": "detected_info"}]})
        if status != 200:
            raise Skip(f"the subscription was not taken: {status} {doc}")
        deadline = time.time() + 30
        while sum(m[1] == "/inline/bymain/heartbeat" for m in relay.messages) < 2 and time.time() < deadline:
            time.sleep(0.2)
        time.sleep(3.5)  # the relay's answer to the second heartbeat is in

        loss_offsets = [-0.6, 0.2, 0.4, 0.55, 0.8, 1.5]
        cycles = []
        for i in range(n):
            shown = {c: ("NG" if rng.random() < 0.3 else "OK") for c in range(2)}
            loss = None
            if i % 3 == 2:
                loss = (rng.randrange(2), loss_offsets[(i // 3) % len(loss_offsets)])
            for c in range(2):
                show(c, shown[c])
            time.sleep(1.5)
            board.cmd("reset")
            before = api("get_last_detectinfo")[1].get("result", {}).get("uuid")
            timers = []
            if loss:
                c, at = loss

                def lose(c=c):
                    open(lost_file(c), "w").close()

                def back(c=c):
                    if os.path.exists(lost_file(c)):
                        os.remove(lost_file(c))
                if at < 0:
                    # Lost before the mould opens, back 1.5 s later.
                    lose()
                    time.sleep(-at)
                    timers = [threading.Timer(1.5 + at, back)]
                else:
                    timers = [threading.Timer(at, lose), threading.Timer(at + 1.5, back)]
            t0 = time.time()
            for t in timers:
                t.start()
            board.cmd("set 0")
            time.sleep(1.0)
            board.cmd("clear 0")
            for t in timers:
                t.join()
            time.sleep(max(0.0, t0 + CYCLE_TAIL_S - time.time()))
            words, record = settle(board, before, t0)
            cycles.append({"i": i, "shown": shown, "loss": loss, "words": words, "record": record})
            if loss:
                # The lost camera back before the next cycle (a loss it did
                # not notice has nothing to wait for).
                serial = f"FB2025000{loss[0] + 1}"
                deadline = time.time() + SETTLE_S
                while time.time() < deadline and mon.alive():
                    lost, found = camera_events(mon, serial)
                    if found >= lost:
                        break
                    time.sleep(0.2)
                time.sleep(1.0)
        # The pushes and the peer link's reports of the last cycles.
        wanted = {cy["record"].get("uuid") for cy in cycles if cy["record"]}
        deadline = time.time() + SETTLE_S
        while time.time() < deadline:
            pushed = {p[2] for p in list(sub.pushes) if p[1].startswith("/v18/http/post_detected_info")}
            reported = {m[2] for m in list(relay.messages) if m[1] == "/inline/bymain/detectonceinfo"}
            if wanted <= pushed and wanted <= reported:
                break
            time.sleep(0.2)
        judge_channels(row, inst, cycles, sub, relay)
    finally:
        for c in range(2):
            if os.path.exists(lost_file(c)):
                os.remove(lost_file(c))
        if mon:
            status = mon.stop()
            if status != 0:
                report = mon.sanitizer_report()
                fail(row, f"the monitor's planned stop (SIGTERM) ended it with "
                          f"{'no end within 60 s' if status is None else mon.ended_how()}"
                          f"{': ' + report if report else ''}")
        sub.stop()
        relay.stop()
        board.stop()
    return row


def stamp_seconds(stamp):
    """the seconds of a result's "yyyy-MM-dd hh:mm:ss.zzz" on the monitor's
    clock, None when unreadable"""
    try:
        return datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M:%S.%f").replace(microsecond=0)
    except (TypeError, ValueError):
        return None


def judge_channels(row, inst, cycles, sub, relay):
    # Every row of the operation log (a day the monitor put away included).
    rows = [(r[1], r[3]) for day in record_rows(inst).values() for r in day]
    pushes = {p[2]: p[3] for p in sub.pushes if p[1].startswith("/v18/http/post_detected_info")}
    peer = {m[2]: m[3] for m in relay.messages if m[1] == "/inline/bymain/detectonceinfo"}
    agreed = judged = with_loss = not_run = 0
    for cy in cycles:
        i, rec = cy["i"], cy["record"]
        name = f"cycle {i} ({'/'.join(cy['shown'][c] for c in range(2))}" + \
            (f", camera {cy['loss'][0] + 1} lost at {cy['loss'][1]:+.2f} s" if cy["loss"] else "") + ")"
        board = board_verdict(cy["words"])
        if rec is None:
            not_run += 1
            if board == "OK":
                fail(row, f"{name}: the board gave the close permit for a cycle that no channel reports "
                          f"(get_last_detectinfo kept the earlier cycle)")
            continue
        # Operation-log rows of the cycle: from a second before its start to
        # a second after its finish, on the monitor's clock.
        start, finish = stamp_seconds(rec.get("starttime")), stamp_seconds(rec.get("finishtime"))
        window = set()
        if start and finish:
            window = {(start + datetime.timedelta(seconds=d)).strftime("%H.%M.%S")
                      for d in range(-1, int((finish - start).total_seconds()) + 2)}
        else:
            fail(row, f"{name}: get_last_detectinfo has no readable starttime and finishtime: "
                      f"{rec.get('starttime')!r}, {rec.get('finishtime')!r}")
        alarms = [alarm_row_cameras(r) for t, r in rows if t in window]
        alarms = [a for a in alarms if a is not None]
        log_failed = set().union(*alarms) if alarms else set()
        channels = {"board": board, "operation log": "NG" if alarms else "OK"}
        failed = {"operation log": log_failed}
        judged += 1
        with_loss += cy["loss"] is not None
        uuid = rec.get("uuid")
        results = {"get_last_detectinfo": rec, "post_detected_info": pushes.get(uuid)}
        for ch, res in results.items():
            if res is None:
                fail(row, f"{name}: no {ch} for {uuid}")
                continue
            channels[ch] = "OK" if res.get("detect_result") else "NG"
            failed[ch] = {c for c, f in listed(res.get("detail", []), "camera_index",
                                                  lambda g: not g.get("detect_result", True)).items() if f}
            cams = set(listed(res.get("detail", []), "camera_index", lambda g: False))
            if cams != {0, 1}:
                fail(row, f"{name}: {ch} lists cameras {sorted(c + 1 for c in cams)}, not both cameras of the "
                          f"detection")
        info = peer.get(uuid)
        if info is None:
            fail(row, f"{name}: no detectonceinfo from the peer link for {uuid}")
        else:
            channels["detectonceinfo"] = "OK" if info.get("result") else "NG"
            per = listed(info.get("detect_detail", []), "camera",
                         lambda g: any(r.get("is_alarm", 1) == 0 for r in g.get("roi_detail", [])))
            failed["detectonceinfo"] = {c for c, f in per.items() if f}
            if set(per) != {0, 1}:
                fail(row, f"{name}: detectonceinfo lists cameras {sorted(c + 1 for c in per)}, not both cameras "
                          f"of the detection")
        verdicts = set(channels.values())
        if len(verdicts) != 1:
            fail(row, f"{name}: the channels disagree: " + ", ".join(f"{k} {v}" for k, v in channels.items()))
        elif len(set(frozenset(v) for v in failed.values())) != 1:
            fail(row, f"{name}: the failed cameras differ: " +
                 ", ".join(f"{k} {sorted(c + 1 for c in v)}" for k, v in failed.items()))
        else:
            agreed += 1
        if cy["loss"] is None:
            expected = "NG" if "NG" in cy["shown"].values() else "OK"
            if board != expected:
                fail(row, f"{name}: the board's verdict {board} is not the pictures' {expected}")
    say(f"{row}: {len(cycles)} cycles, {judged} reported ({with_loss} with a camera lost), {not_run} not run "
        f"(a camera lost at the mould opening), {agreed} with every channel agreeing; "
        f"{len(sub.pushes)} pushes, {len(peer)} detectonceinfo")


# ---------------------------------------------------------------- subscribers_gone

def subscribers_gone(gone=20, seconds=150):
    row = "subscribers_gone"
    inst = Install("subscribers_gone")
    # Addresses of a subnet on a veth pair whose other end holds none: the
    # address lookups go out and nothing ever answers, as on a network whose
    # subscriber PCs are switched off.
    for step in (["link", "add", "mmgone0", "type", "veth", "peer", "name", "mmgone1"],
                 ["addr", "add", "10.77.0.1/24", "dev", "mmgone0"], ["link", "set", "mmgone0", "up"],
                 ["link", "set", "mmgone1", "up"]):
        out = subprocess.run(["ip"] + step, capture_output=True, text=True)
        if out.returncode != 0 and "exists" not in out.stderr:
            raise Skip(f"ip {' '.join(step)}: {out.stderr.strip()}")
    board = Board(inst, pulse="0:2000:1000")
    sub = Subscriber()
    mon = None
    try:
        mon = Monitor(inst, "subscribers_gone")
        if not mon.wait_up():
            raise Skip(f"the monitor did not start: {mon.ended_how()}, {mon.warnings()}")
        time.sleep(5)
        entries = [{"subscriber_ip": "127.0.0.1", "subscriber_port": sub.port, "subscriber_topic": "detected_info"}]
        for k in range(gone):
            for topic in ("detected_info", "detected_picture"):
                entries.append({"subscriber_ip": f"10.77.0.{k + 2}", "subscriber_port": 9000, "subscriber_topic": topic})
        status, doc = api("subscriber_baseinfo", {"subscriber": entries})
        if status != 200:
            raise Skip(f"the subscriptions were not taken: {status} {doc}")
        fds0, threads0 = mon.fds(), mon.threads()
        start = time.time()
        first = api("get_product_infos")[1].get("result", {}).get("detect_all", 0)
        peak_fds, peak_threads = fds0, threads0
        half_fds = None  # the peak of the first half
        while time.time() - start < seconds and mon.alive():
            time.sleep(1)
            try:
                peak_fds, peak_threads = max(peak_fds, mon.fds()), max(peak_threads, mon.threads())
            except OSError:
                break
            if half_fds is None and time.time() - start >= seconds / 2:
                half_fds = peak_fds
        if not mon.alive():
            fail(row, f"the monitor {mon.ended_how()} after {time.time() - start:.0f} s: {mon.sanitizer_report()}"
                      f" {mon.warnings()}")
            return row
        fds1, threads1 = mon.fds(), mon.threads()
        last = api("get_product_infos")[1].get("result", {}).get("detect_all", 0)
        time.sleep(5)  # the last result's push
        delays = []
        for arrival, path, uuid, doc in sub.pushes:
            finish = doc.get("finishtime")
            if not finish:
                continue
            t = datetime.datetime.strptime(finish, "%Y-%m-%d %H:%M:%S.%f").timestamp()
            delays.append(arrival - t)
        cycles = last - first
        worst = max(delays) if delays else float("inf")
        say(f"{row}: {gone} subscribers gone (both topics) and one good one, {cycles} cycles in "
            f"{seconds} s: the good one got {len(delays)} results, delay after the cycle's finish median "
            f"{sorted(delays)[len(delays) // 2] if delays else 0:.2f} s, worst {worst:.2f} s; descriptors "
            f"{fds0} -> {fds1} (peak {peak_fds}), threads {threads0} -> {threads1} (peak {peak_threads})")
        # A push goes 1 s after the finish and has 3 s to reach its subscriber.
        if worst > 4.5:
            fail(row, f"the good subscriber got a result {worst:.1f} s after its cycle finished (at most 4.5 s: "
                      f"1 s publication delay and the push's 3 s)")
        if len(delays) < cycles - 2:
            fail(row, f"the good subscriber got {len(delays)} results of {cycles} cycles")
        # Each address that is gone holds up to two connection attempts
        # (two pushes under way per subscriber); beyond that, and over time,
        # nothing may grow.
        if (fds1 - fds0 > 2 * gone + 8 or peak_fds - (half_fds or peak_fds) > 4
                or threads1 - threads0 > 16):
            fail(row, f"descriptors {fds0} -> {fds1} (peak {half_fds} in the first half, {peak_fds} in all), "
                      f"threads {threads0} -> {threads1}: the pushes to subscribers that are gone pile up")
    finally:
        if mon:
            mon.stop()
        sub.stop()
        board.stop()
        subprocess.run(["ip", "link", "del", "mmgone0"], capture_output=True)
    return row


# ---------------------------------------------------------------- usb_day

STICK_UUID = "FB01-0001"


def usb_day(minutes_after=8):
    row = "usb_day"
    if os.environ.get("MM_FAULTBENCH_MOUNTS") != "1":
        raise Skip("needs a mount namespace of its own (unshare --mount), which cannot be made here")
    if not os.path.exists(FAKETIME_LIB):
        raise Skip(f"needs libfaketime ({FAKETIME_LIB}) for its midnight")
    inst = Install("usb_day")
    inst.set_params(diskSaveImage__isUseDiskSaveImage=1, diskSaveImage__saveImageDays=1, numPicNG=20, numPicOK=20)
    sysroot = inst.sysroot
    store = os.path.join(WORK, "usb_day-stick")
    point = os.path.join(sysroot, "mnt")
    os.makedirs(store)
    os.makedirs(point, exist_ok=True)
    udev = os.path.join(sysroot, "run", "udev", "data")
    byuuid = os.path.join(sysroot, "dev", "disk", "by-uuid")
    os.makedirs(udev)
    os.makedirs(byuuid)
    os.makedirs(os.path.join(sysroot, "proc"), exist_ok=True)
    mounts = os.path.join(sysroot, "proc", "mounts")

    def run(*args):
        out = subprocess.run(list(args), capture_output=True, text=True)
        if out.returncode != 0:
            raise Skip(f"{' '.join(args)}: {out.stderr.strip()}")

    def write(path, text):
        with open(path, "w") as f:
            f.write(text)

    # The system disk (its partition mounted at "/") and the stick: a 2 MB
    # tmpfs, bound onto the mapped "/mnt" while plugged.
    write(os.path.join(udev, "b8:1"), "S:disk/by-uuid/SYS-0001\nE:ID_FS_TYPE=ext4\nE:ID_BUS=ata\n")
    os.symlink("../../sda1", os.path.join(byuuid, "SYS-0001"))
    run("mount", "-t", "tmpfs", "-o", "size=2m", "faultbench-stick", store)

    def plug():
        run("mount", "--bind", store, point)
        write(mounts, "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /mnt vfat rw 0 0\n")
        write(os.path.join(udev, "b8:17"), f"S:disk/by-uuid/{STICK_UUID}\nE:ID_FS_TYPE=vfat\nE:ID_BUS=usb\n")
        if not os.path.islink(os.path.join(byuuid, STICK_UUID)):
            os.symlink("../../sdb1", os.path.join(byuuid, STICK_UUID))

    def pull():
        os.remove(os.path.join(udev, "b8:17"))
        os.remove(os.path.join(byuuid, STICK_UUID))
        write(mounts, "/dev/sda1 / ext4 rw 0 0\n")
        run("umount", "-l", point)

    def free():
        st = os.statvfs(store)
        return st.f_bavail * st.f_frsize

    def stick_files():
        found = {}
        for dirpath, _, names in os.walk(store):
            for n in names:
                found[os.path.relpath(os.path.join(dirpath, n), store)] = os.path.getsize(os.path.join(dirpath, n))
        return found

    plug()
    day = datetime.date.today() + datetime.timedelta(days=2)
    board = Board(inst, pulse="0:2000:1000")
    mon = None
    try:
        mon = Monitor(inst, "usb_day", datetime.datetime.combine(day, datetime.time(23, 58, 50)))
        if not mon.wait_up():
            raise Skip(f"the monitor did not start: {mon.ended_how()}, {mon.warnings()}")
        midnight = mon.launched + 70  # 23:58:50 + 70 s on the monitor's clock
        end = midnight + minutes_after * 60
        pull_at = midnight + minutes_after * 30
        seen = {}  # panel image (relative to alarmimage) -> (first seen, room on the stick then)
        full_at = None
        bare_writes = []
        pulled = False
        while time.time() < end and mon.alive():
            now = time.time()
            room = free() >= 400 * 1024 and not pulled
            if full_at is None and free() < 200 * 1024:
                full_at = now
            for dirpath, _, names in os.walk(inst.p("alarmimage")):
                for n in names:
                    if n.endswith(".jpg"):
                        key = os.path.relpath(os.path.join(dirpath, n), inst.p("alarmimage"))
                        seen.setdefault(key, (now, room))
            if not pulled and now >= pull_at:
                pull()
                pulled = True
                pulled_at = now
            elif pulled and pulled_at and now >= pulled_at + 20:
                bare_writes = [os.path.relpath(os.path.join(d, n), point) for d, _, ns in os.walk(point) for n in ns]
                plug()
                pulled = False
                pulled_at = None
            time.sleep(1)
        if not mon.alive():
            fail(row, f"the monitor {mon.ended_how()}: {mon.sanitizer_report()} {mon.warnings()}")
        files = stick_files()
        base = f"monitor_{STICK_UUID}/"
        on_stick = {}
        for rel in files:
            if rel.startswith(base) and rel.endswith(".jpg"):
                parts = rel[len(base):].split("/", 1)
                if len(parts) == 2:
                    on_stick[parts[1]] = parts[0]
        after = day + datetime.timedelta(days=1)
        tag = after.strftime("%Y-%m-%d")
        new_day = {k: v for k, v in seen.items() if os.path.basename(k).split("_", 1)[-1].startswith(tag)
                   or os.path.basename(k).startswith(tag)}
        missing = sorted(k for k, (t, room) in new_day.items() if room and t < end - 30 and k not in on_stick)
        reached = sum(1 for k in new_day if k in on_stick)
        cut = [r for r in files if r.endswith(".jpg") and picture_cut(os.path.join(store, r))]
        log = mon.log_text()
        pruned = re.findall(r"removing day folder (\S+)", log)
        say(f"{row}: stick full {'at ' + f'{full_at - mon.launched:.0f} s after the launch' if full_at else 'never'}"
            f" (midnight at 70 s); day folders pruned: {[os.path.basename(p) for p in pruned]}; "
            f"{len(new_day)} images kept on the panel after midnight, {reached} of them on the stick, "
            f"{len(missing)} kept while the stick had room and not on it; {len(files)} files on the stick; "
            f"pulled for 20 s at {pull_at - midnight:.0f} s after midnight")
        if not pruned:
            fail(row, "no day folder was pruned at midnight with saveImageDays 1")
        if len(missing) > 11:
            fail(row, f"{len(missing)} images kept on the panel after midnight while the stick had room never "
                      f"reached it (at most the 11 the queue holds may wait), e.g. {missing[:3]}")
        if bare_writes:
            fail(row, f"written under the bare mount point while the stick was out: {bare_writes[:5]}")
        if cut:
            fail(row, f"cut pictures on the stick: {cut[:5]}")
    finally:
        if mon:
            mon.stop()
        board.stop()
        subprocess.run(["umount", "-l", point], capture_output=True)
        leftovers = [os.path.join(d, n) for d, _, ns in os.walk(point) for n in ns]
        if leftovers:
            fail(row, f"written under the bare mount point: {leftovers[:5]}")
        subprocess.run(["umount", "-l", store], capture_output=True)
    say(f"{row}: the data export during the cycles is not driven here: it is started from the settings panel "
        f"only")
    return row


# ---------------------------------------------------------------- main

ROWS = {"kill_sweep": kill_sweep, "channel_agreement": channel_agreement, "usb_day": usb_day,
        "subscribers_gone": subscribers_gone}


def main():
    global BUILD, WORK
    # A TERM or INT (faultbench.sh ending, Ctrl+C) leaves through the rows'
    # finally blocks, which end what they started; a second one waits for that.
    def leave(number, _frame):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        sys.exit(128 + number)

    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGINT, leave)
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("rows", nargs="+")
    args = parser.parse_args()
    BUILD, WORK = os.path.abspath(args.build), os.path.abspath(args.work)
    todo = []
    for word in args.rows:
        if word.isdigit() and todo:
            todo[-1][1].append(int(word))
        elif word in ROWS:
            todo.append((word, []))
        else:
            say(f"faultbench: unknown row {word} (rows: {', '.join(ROWS)})")
            return 2
    broken = False
    for name, numbers in todo:
        t0 = time.time()
        before = len(FAILURES)
        try:
            ROWS[name](*numbers)
        except Skip as e:
            say(f"{name}: skipped: {e}")
            broken = broken or "mount namespace" not in str(e)
            continue
        verdict = "passed" if len(FAILURES) == before else f"{len(FAILURES) - before} checks FAILED"
        say(f"{name}: {verdict} ({time.time() - t0:.0f} s)")
    if FAILURES:
        say(f"faultbench: {len(FAILURES)} checks failed")
        return 1
    return 2 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
