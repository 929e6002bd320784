#!/usr/bin/env python3
# Benchmark of the jobenvelope filter on large jobs: the same generated PostScript job through
# pstops alone and through jobenvelope (which runs pstops and frames its output), each writing
# into a pipe that is drained as a backend would; prints the wall-time ratio and the peak resident memory of each, at two job sizes so
# that memory can be seen not to grow with the job.
#   jobenvelope_bench.py JOBENVELOPE PPD PSTOPS [size-MiB ...]     (default sizes: 100 1024)
import os
import resource
import subprocess
import sys
import tempfile
import time

RUNS = 5


def write_job(path, size):
    """A DSC-conforming PostScript job of about size bytes: many pages of drawing lines."""
    line = b"72 720 moveto 0 -10 rlineto 100 0 rlineto stroke %% filler to make the page longer\n"
    page_body = line * 2000  # about 170 KB per page
    pages = max(1, size // len(page_body))
    with open(path, "wb") as out:
        out.write(b"%!PS-Adobe-3.0\n%%Title: benchmark job\n%%Pages: " + str(pages).encode() +
                  b"\n%%BoundingBox: 0 0 595 842\n%%EndComments\n%%BeginProlog\n%%EndProlog\n"
                  b"%%BeginSetup\n%%EndSetup\n")
        for n in range(1, pages + 1):
            out.write(b"%%%%Page: %d %d\n" % (n, n))
            out.write(page_body)
            out.write(b"showpage\n")
        out.write(b"%%Trailer\n%%EOF\n")
    return os.path.getsize(path)


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__ or "usage: jobenvelope_bench.py JOBENVELOPE PPD PSTOPS [MiB ...]")
    jobenvelope, ppd, pstops = sys.argv[1:4]
    sizes = [int(s) for s in sys.argv[4:]] or [100, 1024]
    serverbin = os.path.dirname(os.path.dirname(pstops))
    with tempfile.TemporaryDirectory(prefix="qzbench-") as folder:
        env = dict(os.environ, PPD=ppd, CUPS_SERVERBIN=serverbin, TMPDIR=folder,
                   QZ_DRIVER_CACHES_DIR=folder)
        job = os.path.join(folder, "job.ps")
        for size in sizes:
            actual = write_job(job, size * 1024 * 1024)
            args = ["1", "bench", "benchmark job", "1", "media=A4"]
            p_wall, p_rss = best(pstops, [pstops] + args, env, job)
            j_wall, j_rss = best(jobenvelope, ["qpc7100"] + args, env, job)
            print(f"jobenvelope on a {actual / 1048576:.0f} MiB job: "
                  f"wall {j_wall:.2f} s vs pstops alone {p_wall:.2f} s, ratio {j_wall / p_wall:.3f}; "
                  f"peak RSS jobenvelope+pstops {j_rss / 1024:.1f} MiB, pstops alone "
                  f"{p_rss / 1024:.1f} MiB")
            os.unlink(job)


def best(program, argv, env, job):
    """Best wall seconds and highest peak RSS (KiB, the child's own or its waited-for children's)
    of RUNS runs; argv[0] is what the program sees as its name (the queue, as CUPS gives it)."""
    results = []
    for _ in range(RUNS):
        with open(job, "rb") as stdin, open(os.devnull, "wb") as stderr:
            start = time.monotonic()
            child = subprocess.Popen(argv, executable=program, stdin=stdin,
                                     stdout=subprocess.PIPE, stderr=stderr, env=env)
            # As under cupsd, the output goes into a pipe that the next program drains.
            drain = subprocess.Popen(["dd", "of=/dev/null", "bs=1M", "status=none"],
                                     stdin=child.stdout)
            child.stdout.close()
            _, status, usage = os.wait4(child.pid, 0)
            drain.wait()
            wall = time.monotonic() - start
            if os.waitstatus_to_exitcode(status) != 0:
                raise SystemExit(f"{program} failed with status {status}")
            results.append((wall, usage.ru_maxrss))
    return min(r[0] for r in results), max(r[1] for r in results)


if __name__ == "__main__":
    main()
