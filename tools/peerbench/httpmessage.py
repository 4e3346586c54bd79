# Reading HTTP messages off a socket, for the benches' own clients and
# subscribers (the peer bench's hostile peers, the fault bench's rows).


def read_message(s, buf=b""):
    """one whole message from s: (head, body, rest), or None when the connection ended first"""
    while True:
        e = buf.find(b"\r\n\r\n")
        if e >= 0:
            n = 0
            for line in buf[:e].split(b"\r\n"):
                if line.lower().startswith(b"content-length:"):
                    n = int(line.split(b":")[1])
            if len(buf) >= e + 4 + n:
                return buf[:e], buf[e + 4:e + 4 + n], buf[e + 4 + n:]
        d = s.recv(1 << 16)
        if not d:
            return None
        buf += d
