"""Mesh building: primitives in scene units, gathered into draw parts and nodes.

A node is an ordered list of parts; each part is one draw range (colour texture, normal
texture, mode). Vertices carry position, unit normal, occlusion (0 closed .. 1 open) and
texture coordinates with v growing downward.
"""
import numpy as np


def unit(v):
    v = np.asarray(v, dtype=np.float64)
    n = np.linalg.norm(v, axis=-1, keepdims=True)
    return v / np.where(n < 1e-12, 1.0, n)


class Piece:
    """Vertices and triangles of one primitive before it joins a part."""

    def __init__(self, p, n, t, tri, ao=None):
        self.p = np.asarray(p, dtype=np.float64).reshape(-1, 3)
        self.n = unit(np.asarray(n, dtype=np.float64).reshape(-1, 3))
        self.t = np.asarray(t, dtype=np.float64).reshape(-1, 2)
        self.tri = np.asarray(tri, dtype=np.int64).reshape(-1, 3)
        self.ao = np.ones(len(self.p)) if ao is None else np.asarray(ao, dtype=np.float64)

    def moved(self, origin=(0, 0, 0), axes=None):
        """This piece with local coordinates mapped through axes (rows x, y, z) and origin."""
        m = np.eye(3) if axes is None else np.asarray(axes, dtype=np.float64)
        return Piece(self.p @ m + np.asarray(origin, dtype=np.float64), self.n @ m, self.t, self.tri, self.ao)

    def uv(self, fn):
        return Piece(self.p, self.n, fn(self.t), self.tri, self.ao)

    def shade(self, fn):
        """Occlusion multiplied by fn(positions, normals)."""
        return Piece(self.p, self.n, self.t, self.tri, self.ao * np.clip(fn(self.p, self.n), 0, 1))


def merge(pieces):
    pieces = [q for q in pieces if q is not None and len(q.tri)]
    base, tris = 0, []
    for q in pieces:
        tris.append(q.tri + base)
        base += len(q.p)
    return Piece(np.concatenate([q.p for q in pieces]), np.concatenate([q.n for q in pieces]),
                 np.concatenate([q.t for q in pieces]), np.concatenate(tris),
                 np.concatenate([q.ao for q in pieces]))


# ---- primitives -------------------------------------------------------------------------------

def quad(a, b, c, d, uv=((0, 0), (1, 0), (1, 1), (0, 1)), normal=None):
    """Quad a-b-c-d (a top-left, b top-right, c bottom-right, d bottom-left as seen from the front)."""
    p = np.array([a, b, c, d], dtype=np.float64)
    n = normal if normal is not None else np.cross(p[1] - p[0], p[3] - p[0])
    return Piece(p, np.tile(unit(n), (4, 1)), uv, [[0, 1, 2], [0, 2, 3]])


def grid(nu, nv, fn, uvfn=None):
    """Surface sampled on (nu+1) x (nv+1) points: fn(u, v) -> positions for u, v in 0..1 arrays.
    Normals are dv x du, so they face the side from which u runs to the left of v."""
    u, v = np.meshgrid(np.linspace(0, 1, nu + 1), np.linspace(0, 1, nv + 1))
    p = fn(u, v).reshape(-1, 3)
    pg = p.reshape(nv + 1, nu + 1, 3)
    du = np.gradient(pg, axis=1)
    dv = np.gradient(pg, axis=0)
    n = np.cross(dv, du).reshape(-1, 3)
    t = np.stack([u, v], -1).reshape(-1, 2) if uvfn is None else uvfn(u, v).reshape(-1, 2)
    i = np.arange((nv + 1) * (nu + 1)).reshape(nv + 1, nu + 1)
    a, b, c, d = i[:-1, :-1], i[:-1, 1:], i[1:, 1:], i[1:, :-1]
    tri = np.concatenate([np.stack([a, b, c], -1).reshape(-1, 3), np.stack([a, c, d], -1).reshape(-1, 3)])
    return Piece(p, n, t, tri)


def box(size, center=(0, 0, 0), axes=None, tile=1.0, uv_rect=None, ends=True):
    """Axis box; texture by face projection at `tile` units per repeat, or one rect on every face.
    Without `ends` the two faces across z are left out (for runs that continue into the next piece)."""
    hx, hy, hz = np.asarray(size, dtype=np.float64) / 2
    faces = [  # normal, u axis, v axis (v downward on the face)
        ((0, 0, -1), (1, 0, 0), (0, -1, 0)), ((0, 0, 1), (-1, 0, 0), (0, -1, 0)),
        ((1, 0, 0), (0, 0, 1), (0, -1, 0)), ((-1, 0, 0), (0, 0, -1), (0, -1, 0)),
        ((0, 1, 0), (1, 0, 0), (0, 0, 1)), ((0, -1, 0), (1, 0, 0), (0, 0, -1)),
    ]
    h = np.array([hx, hy, hz])
    if not ends:
        faces = faces[2:]
    pieces = []
    for n, ua, va in faces:
        n, ua, va = (np.array(x, dtype=np.float64) for x in (n, ua, va))
        c = n * h
        eu, ev = ua * h, va * h
        corners = [c - eu - ev, c + eu - ev, c + eu + ev, c - eu + ev]
        if uv_rect is None:
            su, sv = np.abs(eu).sum() * 2 / tile, np.abs(ev).sum() * 2 / tile
            off = (np.dot(c, [0.37, 0.61, 0.23]) * 0.5) % 1.0
            uv = [(off, off), (off + su, off), (off + su, off + sv), (off, off + sv)]
        else:
            u0, v0, u1, v1 = uv_rect
            uv = [(u0, v0), (u1, v0), (u1, v1), (u0, v1)]
        pieces.append(quad(*corners, uv=uv, normal=n))
    return merge(pieces).moved(center, axes)


def lathe(profile, segments, axis_frame=None, origin=(0, 0, 0), u_repeat=1.0, v_scale=1.0, smooth=True):
    """Surface of revolution about local +z: profile is [(radius, z), ...]."""
    prof = np.asarray(profile, dtype=np.float64)
    ang = np.linspace(0, 2 * np.pi, segments + 1)
    ca, sa = np.cos(ang), np.sin(ang)
    pieces = []
    lengths = np.concatenate([[0], np.cumsum(np.hypot(np.diff(prof[:, 0]), np.diff(prof[:, 1])))])
    for k in range(len(prof) - 1):
        (r0, z0), (r1, z1) = prof[k], prof[k + 1]
        dr, dz = r1 - r0, z1 - z0
        nr, nz = dz, -dr  # outward for a profile running from the base upward
        ln = np.hypot(nr, nz) or 1.0
        nr, nz = nr / ln, nz / ln
        p = np.concatenate([np.stack([r0 * ca, r0 * sa, np.full_like(ca, z0)], -1),
                            np.stack([r1 * ca, r1 * sa, np.full_like(ca, z1)], -1)])
        n = np.concatenate([np.stack([nr * ca, nr * sa, np.full_like(ca, nz)], -1)] * 2)
        u = np.linspace(0, u_repeat, segments + 1)
        t = np.concatenate([np.stack([u, np.full_like(u, lengths[k] * v_scale)], -1),
                            np.stack([u, np.full_like(u, lengths[k + 1] * v_scale)], -1)])
        m = segments + 1
        i = np.arange(segments)
        tri = np.concatenate([np.stack([i, i + 1, i + m + 1], -1), np.stack([i, i + m + 1, i + m], -1)])
        pieces.append(Piece(p, n, t, tri))
    axes = np.eye(3) if axis_frame is None else np.asarray(axis_frame)
    return merge(pieces).moved(origin, axes)


def disc(radius, segments, z=0.0, facing=1.0, uv_center=(0.5, 0.5), uv_radius=0.5):
    ang = np.linspace(0, 2 * np.pi, segments, endpoint=False)
    p = np.concatenate([[[0, 0, z]], np.stack([radius * np.cos(ang), radius * np.sin(ang), np.full_like(ang, z)], -1)])
    t = np.concatenate([[uv_center], np.stack([uv_center[0] + uv_radius * np.cos(ang),
                                               uv_center[1] - uv_radius * np.sin(ang)], -1)])
    i = np.arange(segments)
    tri = np.stack([np.zeros_like(i), 1 + i, 1 + (i + 1) % segments], -1)
    return Piece(p, np.tile([0, 0, facing], (len(p), 1)), t, tri)


def cylinder(radius, length, segments, caps=True, u_repeat=1.0, v_scale=1.0):
    """Along local +z from 0 to length."""
    parts = [lathe([(radius, 0), (radius, length)], segments, u_repeat=u_repeat, v_scale=v_scale)]
    if caps:
        parts += [disc(radius, segments, 0, -1), disc(radius, segments, length, 1)]
    return merge(parts)


def tube(path, radius, segments=8, u_repeat=1.0, v_per_unit=1.0):
    """A round tube following the polyline `path` (n x 3), with parallel-transported rings."""
    path = np.asarray(path, dtype=np.float64)
    tang = np.gradient(path, axis=0)
    tang = unit(tang)
    ref = np.array([0.0, 1.0, 0.0]) if abs(tang[0][1]) < 0.9 else np.array([1.0, 0.0, 0.0])
    side = unit(np.cross(tang[0], ref))
    ang = np.linspace(0, 2 * np.pi, segments + 1)
    rings_p, rings_n = [], []
    for k in range(len(path)):
        side = unit(side - tang[k] * np.dot(side, tang[k]))
        up = np.cross(tang[k], side)
        dirs = np.outer(np.cos(ang), side) + np.outer(np.sin(ang), up)
        rings_p.append(path[k] + dirs * radius)
        rings_n.append(dirs)
    m = segments + 1
    dist = np.concatenate([[0], np.cumsum(np.linalg.norm(np.diff(path, axis=0), axis=1))])
    u = np.linspace(0, u_repeat, m)
    t = np.concatenate([np.stack([u, np.full(m, d * v_per_unit)], -1) for d in dist])
    tri = []
    for k in range(len(path) - 1):
        i = np.arange(segments) + k * m
        tri.append(np.stack([i, i + 1, i + m + 1], -1))
        tri.append(np.stack([i, i + m + 1, i + m], -1))
    return Piece(np.concatenate(rings_p), np.concatenate(rings_n), t, np.concatenate(tri))


def sag(a, b, drop, n=12):
    """Points of a cable hanging between a and b with the given sag at its middle."""
    s = np.linspace(0, 1, n)[:, None]
    p = np.asarray(a) * (1 - s) + np.asarray(b) * s
    p[:, 1] -= drop * 4 * s[:, 0] * (1 - s[:, 0])
    return p


def rot(axis, angle):
    """Rotation matrix (rows are the images of x, y, z) for row-vector use: p @ rot."""
    a = unit(axis)
    c, s = np.cos(angle), np.sin(angle)
    x, y, z = a
    m = np.array([[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
                  [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
                  [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]])
    return m.T


# ---- nodes ------------------------------------------------------------------------------------

class Node:
    """Named mesh with its draw parts in drawing order."""

    def __init__(self, name):
        self.name = name
        self.parts = []  # [colour, normal, mode, [pieces]]

    def add(self, colour, piece, mode='opaque', normal=None):
        normal = normal or colour + '_n'
        for part in self.parts:
            if part[0] == colour and part[1] == normal and part[2] == mode:
                part[3].append(piece)
                return
        self.parts.append([colour, normal, mode, [piece]])

    def build(self):
        """(positions, normals, ao, uv, indices, draws) with indices local to the node."""
        merged, draws, first = [], [], 0
        for colour, normal, mode, pieces in self.parts:
            m = merge(pieces)
            merged.append(m)
            draws.append([colour, normal, mode, first, len(m.tri) * 3])
            first += len(m.tri) * 3
        m = merge(merged)
        return m, draws
