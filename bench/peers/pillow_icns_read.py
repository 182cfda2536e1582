#!/usr/bin/env python3
# The peer of bench_icons: Pillow reads every picture of an .icns file, as bench_icons has IconFile
# do. Usage: pillow_icns_read.py FILE RUNS. Prints one line per run: milliseconds, minor page
# faults, pictures read.
import resource
import sys
import time

from PIL import IcnsImagePlugin

path, runs = sys.argv[1], int(sys.argv[2])
for _ in range(runs):
    faults = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    start = time.perf_counter()
    with open(path, "rb") as f:
        family = IcnsImagePlugin.IcnsFile(f)
        pictures = 0
        for size in family.itersizes():
            family.getimage(size).load()
            pictures += 1
    ms = (time.perf_counter() - start) * 1000
    print(f"{ms:.3f} {resource.getrusage(resource.RUSAGE_SELF).ru_minflt - faults} {pictures}", flush=True)
