"""An X server of the benchmarks' own: Xvfb picks a free display itself (-displayfd) and ends with the script."""
import atexit
import os
import subprocess


def start_xvfb(screen="1600x1000x24"):
    r, w = os.pipe()
    x = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp"],
                         pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    num = b""
    while not num.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        num += chunk
    os.close(r)
    atexit.register(lambda: (x.terminate(), x.wait()))
    return ":" + num.decode().strip()
