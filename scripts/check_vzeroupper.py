#!/usr/bin/env python3
"""Every exported function of the given object files returns with the upper
halves of the vector registers clean.

Reads `objdump -dr` of each object, follows every path through each
function (jumps, calls into functions of the same object, tail jumps), and
reports each `ret` that a path reaches after a 256- or 512-bit register was
written and before a vzeroupper.  Scalar code after such a return (expf,
logf, acos) runs several times slower until something clears the state.

usage: check_vzeroupper.py OBJECT.o ...   (exit 1 when a return is dirty)
"""
import re
import subprocess
import sys

FUNC = re.compile(r'^([0-9a-f]+) <(.+)>:$')
INSN = re.compile(r'^\s*([0-9a-f]+):\s*(\S+)\s*(.*)$')
RELOC = re.compile(r'^\s*[0-9a-f]+:\s*R_X86_64_\S+\s+(\S+)')
TARGET = re.compile(r'^([0-9a-f]+) <(.+?)(\+0x[0-9a-f]+)?>$')


def functions(obj):
    text = subprocess.run(['objdump', '-dr', '--no-show-raw-insn', '-C', obj], check=True,
                          capture_output=True, text=True).stdout
    funcs, order, cur = {}, [], None
    for line in text.splitlines():
        m = FUNC.match(line)
        if m:
            cur = m.group(2)
            funcs[cur] = {'start': int(m.group(1), 16), 'insns': [], 'global': None}
            order.append(cur)
            continue
        if cur is None:
            continue
        r = RELOC.match(line)
        if r and funcs[cur]['insns']:
            funcs[cur]['insns'][-1]['reloc'] = r.group(1)
            continue
        m = INSN.match(line)
        if m:
            funcs[cur]['insns'].append({'addr': int(m.group(1), 16), 'op': m.group(2),
                                        'args': m.group(3), 'reloc': None})
    syms = subprocess.run(['nm', '-C', obj], check=True, capture_output=True, text=True).stdout
    exported = {l[19:] for l in syms.splitlines() if len(l) > 19 and l[17] in 'TW'}
    return funcs, exported


def exit_dirty(name, funcs, memo, entry_dirty):
    """True when some path from the entry (clean or dirty) returns dirty."""
    key = (name, entry_dirty)
    if key in memo:
        return memo[key]
    memo[key] = False  # no recursion among these routines
    f = funcs[name]
    insns = f['insns']
    index = {i['addr']: k for k, i in enumerate(insns)}
    seen = set()
    work = [(0, entry_dirty)]
    dirty_exit = False
    while work:
        k, dirty = work.pop()
        while k < len(insns):
            if (k, dirty) in seen:
                break
            seen.add((k, dirty))
            ins = insns[k]
            op, args = ins['op'], ins['args']
            if op == 'vzeroupper' or op == 'vzeroall':
                dirty = False
            elif '%ymm' in args or '%zmm' in args:
                dirty = True
            if op.startswith('ret'):
                if dirty:
                    f.setdefault('bad', []).append(ins['addr'])
                    dirty_exit = True
                break
            target = TARGET.match(args.split('#')[0].strip()) if op.startswith(('j', 'call')) else None
            if op.startswith('call'):
                callee = target.group(2) if target and not ins['reloc'] else None
                if callee in funcs and callee != name:
                    dirty = dirty or exit_dirty(callee, funcs, memo, dirty)
                k += 1
                continue
            if op.startswith('j'):
                if target and target.group(2) == name and int(target.group(1), 16) in index:
                    dest = index[int(target.group(1), 16)]
                elif target and target.group(2) in funcs and not target.group(3):
                    # A tail jump: its return is this function's.
                    if exit_dirty(target.group(2), funcs, memo, dirty):
                        f.setdefault('bad', []).append(ins['addr'])
                        dirty_exit = True
                    dest = None
                else:
                    dest = None
                if op == 'jmp':
                    if dest is None:
                        break
                    k = dest
                    continue
                if dest is not None:
                    work.append((dest, dirty))
            k += 1
    memo[key] = dirty_exit
    return dirty_exit


def main(objs):
    bad = 0
    for obj in objs:
        funcs, exported = functions(obj)
        memo = {}
        before = bad
        for name in funcs:
            if name in exported and exit_dirty(name, funcs, memo, False):
                where = sorted(set(a for g in funcs.values() for a in g.get('bad', [])))
                print(f'{obj}: {name} can return with dirty upper halves '
                      f'(returns at {", ".join(hex(a) for a in where)})')
                bad += 1
        if bad == before:
            print(f'{obj}: every exported function returns clean')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]) if len(sys.argv) > 1 else __doc__)
