#!/usr/bin/env python3
"""Double-precision check of the space-time fitscore fixture.

Works the space-time ETAS model from its formula on
tests/data/fitscore/input_space.txt:
    lambda(x, y, t) = mu u(x, y)
        + k sum_{ti < t} exp(alpha (mi - mag0)) (t - ti + c)^(-p)
                         (q - 1)/pi D^(2(q - 1)) (r^2 + D^2)^(-q),
    D^2 = d^2 exp(2 gamma (mi - mag0)),
with u the grid's value over the cell's area over the sum of the values
(0 outside the grid), r the distance on the flattened Earth, and compares
the expected number, the counts and the log-likelihood with
fitscore/space/LOGLIK.txt.  The cell of an event is found with the box
score of the programs in single precision, since one event lies on the
edge between two cells.
Usage: python3 space_time_model.py [tests/data folder]
"""
import datetime
import math
import os
import struct
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def dist(lat1, lon1, lat2, lon2):
    """Distance in km on the flattened Earth, from degrees."""
    if lat1 == lat2 and lon1 == lon2:
        return 0.0
    rad = 3.1415927410125732 / 180.0
    f = 0.0033528918866068125

    def vec(lat, lon):
        phi, lam = lat * rad, lon * rad
        r = 6378.14013671875 * (1 - f * math.sin(phi) ** 2)
        return r, (r * math.cos(phi) * math.cos(lam), r * math.cos(phi) * math.sin(lam),
                   r * math.sin(phi))

    r1, a = vec(lat1, lon1)
    r2, b = vec(lat2, lon2)
    c = sum(x * y for x, y in zip(a, b)) / math.sqrt(sum(x * x for x in a) * sum(y * y for y in b))
    return math.sqrt(r1 * r2) * math.acos(min(c, 1.0))


mu, k, p, c, alpha, d, q, gamma = 0.5, 0.2, 1.1, 0.01, 1.0, 0.8, 1.001, 0.5  # q answered 1
mag0, depthmax, step = 3.0, 30.0, 0.1
start = datetime.datetime(2000, 1, 1)


def days(y, mo, dd, h, mi, s):
    return (datetime.datetime(y, mo, max(dd, 1), h, mi) - start).total_seconds() / 86400 + s / 86400


tlearn, tstart, tend = days(2000, 1, 0, 0, 0, 0), days(2000, 1, 2, 0, 0, 0), days(2000, 1, 10, 0, 0, 0)
events = []  # (t, mag, lat, lon)
for line in open(os.path.join(root, "fitscore/catalog.txt")):
    fl = line.split()
    y, mo, dd, h, mi = map(int, fl[:5])
    s, lat, lon, depth, m = map(float, fl[5:10])
    if y < 2000:
        continue
    t = days(y, mo, dd, h, mi, s)
    if t > tend:
        break
    if t < tlearn or m < mag0 or depth > depthmax:
        continue
    events.append((t, m, lat, lon))

cells = []  # (lat, lon, value, area)
for line in open(os.path.join(root, "fitscore/grid.txt")):
    lat, lon, v = map(float, line.split())
    h = step / 2
    area = dist(lat, lon - h, lat, lon + h) * dist(lat - h, lon, lat + h, lon)
    cells.append((lat, lon, v, area))
total = sum(v for _, _, v, _ in cells)


def background(lat, lon):
    """The grid's density per km^2 at an event, as a share of the grid."""
    x, y, h = f32(lon), f32(lat), f32(0.5 * f32(step))
    best, score = None, -3.4028235e38
    for cell in cells:
        cy, cx = f32(cell[0]), f32(cell[1])
        sc = f32(f32(f32(f32(cx + h) - x) * f32(x - f32(cx - h))) +
                 f32(f32(f32(cy + h) - y) * f32(y - f32(cy - h))))
        if sc > score:
            best, score = cell, sc
    if dist(best[0], best[1], lat, lon) > math.sqrt(2 * best[3]):
        return 0.0
    return best[2] / (best[3] * total)


def lam(j):
    t, _, lat, lon = events[j]
    trig = 0.0
    for ti, mi, lati, loni in events[:j]:
        dm = mi - mag0
        d2 = d * d * math.exp(2 * gamma * dm)
        r2 = dist(lat, lon, lati, loni) ** 2
        trig += (math.exp(alpha * dm) * (t - ti + c) ** -p *
                 (q - 1) / math.pi * d2 ** (q - 1) * (r2 + d2) ** -q)
    return mu * background(lat, lon) + k * trig


target = [j for j, e in enumerate(events) if e[0] >= tstart]
inside = [j for j in target if background(events[j][2], events[j][3]) > 0]
expn = mu * (tend - tstart) + k * sum(
    math.exp(alpha * (m - mag0)) *
    ((max(tstart, ti) - ti + c) ** (1 - p) - (tend - ti + c) ** (1 - p)) / (p - 1)
    for ti, m, _, _ in events)
loglik = sum(math.log(lam(j)) for j in target if lam(j) > 0) - expn
stored = open(os.path.join(root, "fitscore/space/LOGLIK.txt")).read().split()
computed = [f"{expn:.1f}", str(len(target)), str(len(inside)), f"{loglik:.1f}"]
kept = [stored[4], stored[9], stored[17], stored[19]]
print(f"expected number {expn:.6f}, observed {len(target)}, inside the grid {len(inside)}, "
      f"log-likelihood {loglik:.6f}")
print("computed", computed, "stored", kept, "ok" if computed == kept else "DIFFERENT")
sys.exit(0 if computed == kept else 1)
