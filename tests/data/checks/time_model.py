#!/usr/bin/env python3
"""Double-precision check of time-only fixtures under tests/data.

Works the time-only ETAS model straight from its formula,
    lambda(t) = mu + k sum_{ti < t} exp(alpha (mi - mag0)) (t - ti + c)^(-p),
with the events selected here (mag >= mag0, depth <= depthmax, times from
the learning start, reading stopped by the first event after tend), and
prints the numbers the stored files hold, for comparison by eye or by the
comparison this script makes itself:
  fitscore/time/LOGLIK.txt        expected number and log-likelihood
  bgodds/time/logT.txt, PROB_BACK expected numbers, mu / lambda per target
  parentdraw/time/PROB_head.txt   1 - mu / lambda per target
  warptest/time/warptest.txt      transformed times (the integral of lambda
                                  from tstart to each target) and mu / lambda
  fitscore_scan/time/LOGLIK_ERR   log-likelihood and expected number of each
                                  of the 45 scanned parameter sets
Usage: python3 time_model.py [tests/data folder]
"""
import datetime
import math
import os
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")


def days(year0, y, mo, d, h, mi, s):
    # A day 0 counts as day 1, as the programs take it.
    start = datetime.datetime(year0, 1, 1)
    return (datetime.datetime(y, mo, max(d, 1), h, mi) - start).total_seconds() / 86400 + s / 86400


def window(catalogue, year0, mag0, depthmax, tlearn, tstart, tend):
    events = []
    for line in open(os.path.join(root, catalogue)):
        f = line.split()
        y, mo, d, h, mi = map(int, f[:5])
        s, _, _, depth, m = map(float, f[5:10])
        if y < year0:
            continue
        t = days(year0, y, mo, d, h, mi, s)
        if t > tend:
            break
        if t < tlearn or m < mag0 or depth > depthmax:
            continue
        events.append((t, m))
    return events


def model(events, tstart, tend, mu, k, p, c, alpha, mag0):
    def lam(t):
        return mu + k * sum(math.exp(alpha * (m - mag0)) * (t - ti + c) ** -p
                            for ti, m in events if ti < t)
    expn = mu * (tend - tstart) + k * sum(
        math.exp(alpha * (m - mag0)) *
        ((max(tstart, ti) - ti + c) ** (1 - p) - (tend - ti + c) ** (1 - p)) / (p - 1)
        for ti, m in events)
    target = [(t, m) for t, m in events if t >= tstart]
    return expn, target, lam


def column(path, index):
    return [line.split()[index] for line in open(os.path.join(root, path)) if line.strip()]


failures = 0


def agree(what, computed, stored):
    global failures
    ok = computed == stored
    failures += not ok
    print(f"{what}: computed {computed} stored {stored} {'ok' if ok else 'DIFFERENT'}")


# fitscore, time-only: p answered as 1 is taken as 1.000001.
tl, ts, te = (days(2000, 2000, 1, d, 0, 0, 0) for d in (0, 2, 10))
ev = window("fitscore/catalog.txt", 2000, 3.0, 30.0, tl, ts, te)
expn, target, lam = model(ev, ts, te, 0.5, 0.2, 1.000001, 0.01, 1.0, 3.0)
loglik = sum(math.log(lam(t)) for t, _ in target) - expn
stored = open(os.path.join(root, "fitscore/time/LOGLIK.txt")).read().split()
agree("fitscore expected number", f"{expn:.1f}", stored[4])
agree("fitscore observed number", str(len(target)), stored[9])
agree("fitscore LOGLIK", f"{loglik:.1f}", stored[11])

# bgodds and parentdraw, time-only, on the bgsplit catalogue.
tl = days(2003, 2003, 7, 26, 0, 0, 0)
ts = days(2003, 2003, 7, 26, 8, 0, 0)
te = days(2003, 2003, 8, 14, 0, 0, 0)
ev = window("bgsplit/catalog.txt", 2003, 4.0, 14.5, tl, ts, te)
expn, target, lam = model(ev, ts, te, 0.5, 0.02, 1.1, 0.01, 1.5, 4.0)
log = open(os.path.join(root, "bgodds/time/logT.txt")).read().split()
print(f"bgodds expected numbers: computed {expn:.6f} {0.5 * (te - ts):.6f} "
      f"{expn - 0.5 * (te - ts):.6f}; stored {' '.join(log[-3:])}")
agree("bgodds mu / lambda", [f"{0.5 / lam(t):.2f}" for t, _ in target],
      column("bgodds/time/PROB_BACK.txt", 10))
expn, target, lam = model(ev, ts, te, 0.5, 0.02, 1.000001, 0.01, 1.5, 4.0)
agree("parentdraw 1 - mu / lambda", [f"{1 - 0.5 / lam(t):.3f}" for t, _ in target],
      column("parentdraw/time/PROB_head.txt", 10)[len(ev) - len(target):])

# warptest, time-only, on the Miyagi extract.  The programs hold times in
# single precision (about 1.5e-5 days near day 206): the transformed times
# agree to a few thousandths, not to the last printed digit.
tl, ts, te = (days(2003, 2003, 7, d, h, 0, 0) for d, h in ((26, 0), (26, 12), (27, 0)))
ev = window("warptest/catalog.txt", 2003, 2.5, 15.0, tl, ts, te)
mu, k, p, c, alpha, mag0 = 30.0, 0.01, 1.1, 0.004, 1.6, 2.5
expn, target, lam = model(ev, ts, te, mu, k, p, c, alpha, mag0)


def tau(t):
    return mu * (t - ts) + k * sum(
        math.exp(alpha * (m - mag0)) *
        ((max(ts, tj) - tj + c) ** (1 - p) - (t - tj + c) ** (1 - p)) / (p - 1)
        for tj, m in ev if tj < t)


stored_tau = [float(x) for x in column("warptest/time/warptest.txt", 0)]
worst = max(abs(tau(t) - s) for (t, _), s in zip(target, stored_tau))
agree("warptest target events", str(len(target)), str(len(stored_tau)))
agree("warptest transformed times within 0.005", True, worst <= 0.005)
agree("warptest mu / lambda", [f"{mu / lam(t):.2f}" for t, _ in target],
      column("warptest/time/warptest.txt", -1))

# fitscore_scan, time-only, on the same extract.  With p = 1 taken as
# 1.000001 (1.00000095 in single precision) the Omori integral
# ((a + c)^(1-p) - (b + c)^(1-p)) / (p - 1) divides a difference of two
# single-precision numbers near 1 by 1e-6: the programs' expected numbers
# keep only two or three digits there.  Elsewhere they agree to 1e-5.
tl, ts, te = (days(2003, 2003, 7, d, h, 0, 0) for d, h in ((26, 0), (26, 12), (27, 0)))
ev = window("fitscore_scan/catalog.txt", 2003, 2.5, 15.0, tl, ts, te)
worst = {True: [0.0, 0.0], False: [0.0, 0.0]}
for line in open(os.path.join(root, "fitscore_scan/time/LOGLIK_ERR.txt")):
    f = [float(x) for x in line.split()]
    mu, k, p, c, alpha = f[:5]
    at_one = p == 1.0
    expn, target, lam = model(ev, ts, te, mu, k, 1.00000095367431640625 if at_one else p, c,
                              alpha, 2.5)
    loglik = sum(math.log(lam(t)) for t, _ in target) - expn
    w = worst[at_one]
    w[0] = max(w[0], abs(loglik - f[5]) / abs(f[5]))
    w[1] = max(w[1], abs(expn - f[6]) / f[6])
print(f"fitscore_scan largest relative differences (loglik, expected number): "
      f"p = 1: {worst[True][0]:.1e} {worst[True][1]:.1e}; "
      f"p > 1: {worst[False][0]:.1e} {worst[False][1]:.1e}")
agree("fitscore_scan within 1e-4 for p > 1 and 1e-2 for p = 1", True,
      max(worst[False]) <= 1e-4 and max(worst[True]) <= 1e-2)
sys.exit(1 if failures else 0)
