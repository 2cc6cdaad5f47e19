"""Runs a process to its end while sampling its resident memory from /proc."""
import os
import subprocess
import time


def run_sampling(args, interval, **popen_args):
    """Runs `args` to its end, reading its resident memory every `interval` seconds.
    Returns (samples, exit code, rusage): samples are (seconds since the start, KiB)."""
    proc = subprocess.Popen(args, **popen_args)
    start = time.monotonic()
    samples = []
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        try:
            with open("/proc/%d/status" % proc.pid) as f:
                kib = int(next(line for line in f if line.startswith("VmRSS")).split()[1])
            samples.append((time.monotonic() - start, kib))
        except (OSError, StopIteration, ValueError):
            pass  # the process ended between the wait and the read
        time.sleep(interval)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return samples, proc.returncode, usage
