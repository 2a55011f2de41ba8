"""The scene script: `window.KL=` + one JSON object on one line + ";".

Numbers are written with four decimals at most (bounding boxes with three, knob pivots in full), so
the text stays small and the same inputs always give the same bytes.
"""
import base64
import json

import numpy as np

VERTEX = np.dtype([('p', '<f4', 3), ('n', 'i1', 3), ('a', 'i1'), ('t', '<f4', 2)])
MAX_NODE_VERTICES = 65536


class Fixed:
    """A number written with a given count of decimals (None: full precision)."""

    def __init__(self, value, places):
        self.value, self.places = float(value), places


def num(x, places=4):
    if places is None:
        return repr(float(x))
    v = round(float(x), places)
    if v == 0:
        return '0'
    if v == int(v):
        return str(int(v))
    return f'{v:.{places}f}'.rstrip('0')


def dump(obj):
    if isinstance(obj, Fixed):
        return num(obj.value, obj.places)
    if isinstance(obj, bool):
        return 'true' if obj else 'false'
    if isinstance(obj, (int, np.integer)):
        return str(int(obj))
    if isinstance(obj, (float, np.floating)):
        return num(obj)
    if isinstance(obj, str):
        return json.dumps(obj, ensure_ascii=False)
    if isinstance(obj, dict):
        return '{' + ','.join(json.dumps(k, ensure_ascii=False) + ':' + dump(v) for k, v in obj.items()) + '}'
    if isinstance(obj, (list, tuple, np.ndarray)):
        return '[' + ','.join(dump(v) for v in obj) + ']'
    raise TypeError(type(obj))


def b64(data):
    return base64.b64encode(data).decode('ascii')


def pack_vertices(piece):
    v = np.zeros(len(piece.p), dtype=VERTEX)
    v['p'] = piece.p
    n = piece.n.copy()
    n[np.linalg.norm(n, axis=1) < 0.5] = (0, 1, 0)  # collapsed triangles still get a valid normal
    v['n'] = np.clip(np.rint(n * 127), -127, 127)
    v['a'] = np.clip(np.rint(piece.ao * 127), 0, 127)
    v['t'] = piece.t
    return v


def geometry(nodes):
    """(node records, vertex bytes, index bytes, vertex count, index count)."""
    records, vbs, ibs, v0, i0 = {}, [], [], 0, 0
    for node in nodes:
        piece, draws = node.build()
        n = len(piece.p)
        if n > MAX_NODE_VERTICES:
            raise ValueError(f'{node.name}: {n} vertices')
        idx = piece.tri.reshape(-1).astype('<u2')
        lo, hi = piece.p.min(0), piece.p.max(0)
        records[node.name] = {
            'v': v0, 'n': n, 'i': i0, 'draws': draws,
            'lo': [Fixed(x, 3) for x in lo], 'hi': [Fixed(x, 3) for x in hi],
        }
        vbs.append(pack_vertices(piece).tobytes())
        ibs.append(idx.tobytes())
        v0 += n
        i0 += len(idx)
    return records, b''.join(vbs), b''.join(ibs), v0, i0


def write(path, nodes, tex, pics, snd, fonts, neon, lights, knobs, layout):
    records, vb, ib, nv, ni = geometry(nodes)
    doc = {
        'nodes': records,
        'nv': nv,
        'ni': ni,
        'vb': b64(vb),
        'ib': b64(ib),
        'tex': {k: b64(v) for k, v in tex.items()},
        'pics': {k: b64(v) for k, v in pics.items()},
        'snd': {k: b64(v) for k, v in snd.items()},
        'fonts': {k: b64(v) for k, v in fonts.items()},
        'neon': neon,
        'lights': lights,
        'knobs': knobs,
        'bones': layout['bones'],
        'startx': layout['startx'],
        'loop': layout['loop'],
        'tmin': layout['tmin'],
        'conx': layout['conx'],
    }
    text = 'window.KL=' + dump(doc) + ';'
    with open(path, 'w', encoding='utf-8', newline='') as f:
        f.write(text)
    return len(text.encode('utf-8')), nv, ni
