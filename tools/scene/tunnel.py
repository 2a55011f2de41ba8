"""Six pieces of a round cast-iron tunnel, each in its own frame, z from -L/2 to L/2.

Everything that runs the whole length (lining, floor, walkway, rails, cable run, pipes) lives in
`seg_common` and has the same cross-section at both ends, with texture repeats that divide the
length, so the pieces join without a seam in any order. Each `seg_N` adds its own fittings.
"""
import numpy as np

from geometry import Node, Piece, box, quad, lathe, disc, cylinder, tube, merge, unit, rot, sag, grid

L = 21.0  # segment length
HALF = L / 2
CX, CY, R = -0.3, 2.95, 4.5  # lining circle
FLOOR_Y = -1.2
RAIL_TOP = -0.607
RAIL_X = 0.76
WALK_Y, WALK_EDGE = -0.2, -2.3

T_LINING = 'metal__metal_08_mokriy'
T_FLOOR = 'floor__floor_shpala_beton'
T_RAIL = 'props__props_rail'
T_CABLE = 'wm__wm_kabel_tonnel'
T_WIRE = 'props__props_multiprovod_01'
T_PIPE = 'props__props_truba'
T_LAMP = 'props__props_fanar_01'
T_SIGNAL = 'props34__props34_tunnel_svetofor'
T_BOX = 'metal__metal_elektro_box'


def wall_x(y, side):
    """x of the lining at height y on the left (-1) or right (+1)."""
    return CX + side * np.sqrt(np.maximum(R * R - (y - CY) ** 2, 0))


def along(piece_fn, count, z0=-HALF, length=L):
    """Copies spaced evenly along z so that the spacing divides the length (seamless)."""
    step = length / count
    return merge([piece_fn(z0 + step * (k + 0.5)) for k in range(count)])


def corner_shade(p, n):
    """Darker where the floor meets the walls and under the walkway's lip."""
    return 0.45 + 0.55 * np.clip((p[:, 1] - FLOOR_Y) / 1.6, 0, 1)


# ---- shared shell ------------------------------------------------------------------------------------

def lining():
    a0 = np.arcsin((FLOOR_Y - CY) / R)  # right foot of the ring
    a1 = np.pi - a0  # left foot
    nu, nv = 64, 20
    ang = np.linspace(a0, a1, nu + 1)
    z = np.linspace(-HALF, HALF, nv + 1)
    A, Z = np.meshgrid(ang, z)
    p = np.stack([CX + R * np.cos(A), CY + R * np.sin(A), Z], -1).reshape(-1, 3)
    n = -np.stack([np.cos(A), np.sin(A), np.zeros_like(A)], -1).reshape(-1, 3)
    t = np.stack([(A - a0) * R / 1.6, Z / 2.1 + 0.25], -1).reshape(-1, 2)
    i = np.arange((nv + 1) * (nu + 1)).reshape(nv + 1, nu + 1)
    a, b, c, d = i[:-1, :-1], i[:-1, 1:], i[1:, 1:], i[1:, :-1]
    tri = np.concatenate([np.stack([a, b, c], -1).reshape(-1, 3), np.stack([a, c, d], -1).reshape(-1, 3)])
    crown = 0.75 + 0.25 * np.clip((CY + R - p[:, 1]) / 1.5, 0, 1)
    return Piece(p, n, t, tri).shade(lambda q, nn: corner_shade(q, nn) * crown)


def flanges():
    """Raised ring flanges at the lining's ring joints (where its texture has them too)."""
    a0 = np.arcsin((FLOOR_Y - CY) / R)
    ang = np.linspace(a0, np.pi - a0, 65)
    radial = np.stack([np.cos(ang), np.sin(ang), np.zeros_like(ang)], -1)
    centre = np.array([CX, CY, 0.0])
    u = (ang - a0) * R / 1.6
    i = np.arange(64)
    tri = np.concatenate([np.stack([i, i + 1, i + 66], -1), np.stack([i, i + 66, i + 65], -1)])
    rings = []
    for k in range(20):
        zc = -HALF + 1.05 * (k + 0.5)
        prof = [(R, zc - 0.035), (R - 0.06, zc - 0.03), (R - 0.06, zc + 0.03), (R, zc + 0.035)]
        for (r0, z0), (r1, z1) in zip(prof[:-1], prof[1:]):
            p = np.concatenate([centre + radial * r0 + (0, 0, z0), centre + radial * r1 + (0, 0, z1)])
            nrm = -radial * (z1 - z0) + np.array([0, 0, r1 - r0])
            t = np.concatenate([np.stack([u, np.full_like(u, 0.1)], -1), np.stack([u, np.full_like(u, 0.16)], -1)])
            rings.append(Piece(p, np.concatenate([nrm, nrm]), t, tri))
    return merge(rings).shade(corner_shade)


def floor():
    xl, xr = wall_x(FLOOR_Y, -1), wall_x(FLOOR_Y, 1)
    f = quad((xl, FLOOR_Y, HALF), (xr, FLOOR_Y, HALF), (xr, FLOOR_Y, -HALF), (xl, FLOOR_Y, -HALF),
             uv=((xl / 3, -3.5), (xr / 3, -3.5), (xr / 3, 3.5), (xl / 3, 3.5)), normal=(0, 1, 0))
    f = f.shade(lambda p, n: 0.6 + 0.4 * np.clip(1 - np.abs(p[:, 0] + 0.3) / 2.2, 0, 1))
    # walkway ledge on the left
    xw = wall_x(WALK_Y, -1)
    top = quad((xw, WALK_Y, HALF), (WALK_EDGE, WALK_Y, HALF), (WALK_EDGE, WALK_Y, -HALF), (xw, WALK_Y, -HALF),
               uv=((0, -3.5), (0.4, -3.5), (0.4, 3.5), (0, 3.5)), normal=(0, 1, 0))
    face = quad((WALK_EDGE, WALK_Y, -HALF), (WALK_EDGE, WALK_Y, HALF), (WALK_EDGE, FLOOR_Y, HALF),
                (WALK_EDGE, FLOOR_Y, -HALF), uv=((0, 0.7), (7, 0.7), (7, 1.03), (0, 1.03)), normal=(1, 0, 0))
    # the walkway fills the space between its face and the wall
    return merge([f, top, face.shade(corner_shade)])


def rail_profile():
    """Rail cross-section (x, y) around its own centre line, head at the top."""
    return np.array([(-0.065, -0.155), (0.065, -0.155), (0.065, -0.14), (0.012, -0.12), (0.009, -0.045),
                     (0.035, -0.035), (0.036, 0.0), (-0.036, 0.0), (-0.035, -0.035), (-0.009, -0.045),
                     (-0.012, -0.12), (-0.065, -0.14), (-0.065, -0.155)])


def extrude(profile, x0, y0, z0, z1, u_per, v_total=1.0):
    """Closed profile swept along z with face normals; u along z, v around the profile."""
    pieces = []
    lens = np.hypot(*np.diff(profile, axis=0).T)
    acc = np.concatenate([[0], np.cumsum(lens)]) / lens.sum() * v_total
    top_index = 6  # the head's top edge starts the texture's polished band
    acc = (acc - acc[top_index]) % v_total
    for k in range(len(profile) - 1):
        (ax, ay), (bx, by) = profile[k], profile[k + 1]
        n = unit(np.array([by - ay, -(bx - ax), 0.0]))
        pa, pb = (x0 + ax, y0 + ay), (x0 + bx, y0 + by)
        va, vb = acc[k], acc[k] + lens[k] / lens.sum() * v_total
        pieces.append(quad((pa[0], pa[1], z0), (pa[0], pa[1], z1), (pb[0], pb[1], z1), (pb[0], pb[1], z0),
                           uv=((z0 / u_per, va), (z1 / u_per, va), (z1 / u_per, vb), (z0 / u_per, vb)), normal=-n))
    return merge(pieces)


def rails():
    prof = rail_profile()
    return merge([extrude(prof, x, RAIL_TOP, -HALF, HALF, 3.0) for x in (-RAIL_X, RAIL_X)])


def cable_run():
    """Cable bundle held off the right wall, and a steel tray along the left wall."""
    strips = []
    for y0, y1 in ((0.35, 0.95), (1.05, 1.65)):
        x0, x1 = wall_x(y0, 1) - 0.12, wall_x(y1, 1) - 0.12
        strips.append(quad((x1, y1, -HALF), (x1, y1, HALF), (x0, y0, HALF), (x0, y0, -HALF),
                           uv=((-3.5, 0), (3.5, 0), (3.5, 1), (-3.5, 1)), normal=(-1, 0, 0)))
    return merge(strips)


def brackets():
    def bracket(z):
        out = []
        for y in (0.4, 1.1):
            xw = wall_x(y, 1)
            out.append(box((0.22, 0.03, 0.05), (xw - 0.1, y, z), tile=0.5))
        xw = wall_x(2.4, -1)
        out.append(box((abs(xw + 4.12), 0.04, 0.06), ((xw - 4.12) / 2, 2.38, z), tile=0.5))
        return merge(out)
    tray = box((abs(wall_x(2.4, -1) + 4.12), 0.03, L), ((wall_x(2.4, -1) - 4.12) / 2, 2.42, 0), tile=3.0, ends=False)
    return merge([along(bracket, 14), tray])


def pipes():
    out = []
    for y, r in ((3.3, 0.11), (3.62, 0.07)):
        x = wall_x(y, 1) - r - 0.06
        out.append(cylinder(r, L, 12, caps=False, u_repeat=1.0, v_scale=1 / 3.0).moved((x, y, -HALF)))
    return merge(out)


def hanging_wires():
    def wire(z):
        a = (wall_x(4.3, -1) + 0.05, 4.3, z - 1.45)
        b = (wall_x(4.3, -1) + 0.05, 4.3, z + 1.45)
        return tube(sag(a, b, 0.35, 10), 0.018, 6, v_per_unit=1.0)
    return along(wire, 7)


def common_node():
    n = Node('seg_common')
    n.add(T_LINING, merge([lining(), flanges()]))
    n.add(T_FLOOR, floor())
    n.add(T_RAIL, rails())
    n.add(T_RAIL, brackets())
    n.add(T_PIPE, pipes())
    n.add(T_WIRE, hanging_wires())
    n.add(T_CABLE, cable_run(), mode='at')
    return n


# ---- fittings ------------------------------------------------------------------------------------------

def sleepers(node):
    def one(z):
        return box((2.5, 0.18, 0.26), (0, RAIL_TOP - 0.155 - 0.09, z), tile=1.0)
    node.add(T_FLOOR, along(one, 30).shade(lambda p, n: np.where(n[:, 1] > 0.5, 1.0, 0.6)))


def wall_lamp(node, lights, seg, z, colour, bright, broken=False):
    """Lamp on the left tray: a caged housing with a glowing glass, its light just in front."""
    c = np.array([-4.0, 2.62, z])
    housing = box((0.22, 0.2, 0.36), c + (0, 0.02, 0), uv_rect=(0.0, 0.0, 0.5, 0.45))
    node.add(T_LAMP, housing)
    glass = box((0.16, 0.1, 0.3), c + (0.04, -0.1, 0), uv_rect=(0.05, 0.55, 0.95, 0.95))
    node.add(T_LAMP, glass, mode='opaque' if broken else 'glow')
    if not broken:
        lights.append({'seg': seg, 'pos': c + (0.25, -0.25, 0), 'color': colour, 'bright': bright, 'range': 10})


def signal(node, lights, seg, z):
    """Signal on a post at the walkway's edge, red lamp lit, facing the approaching handcar."""
    base = np.array([-2.55, WALK_Y, z])
    node.add(T_SIGNAL, cylinder(0.04, 1.6, 10).moved(base, np.array([[1, 0, 0], [0, 0, -1], [0, 1, 0]])))
    head_c = base + (0, 1.95, 0)
    node.add(T_SIGNAL, box((0.34, 0.7, 0.2), head_c, uv_rect=(0.02, 0.02, 0.45, 0.45)))
    lenses = []
    for k, (uc, vc) in enumerate(((0.625, 0.625), (0.875, 0.625), (0.625, 0.875))):
        lc = head_c + (0, 0.2 - k * 0.2, -0.101)
        d = disc(0.075, 16, facing=1, uv_center=(uc, vc), uv_radius=0.11)
        node.add(T_SIGNAL, d.moved(lc, np.array([[1, 0, 0], [0, 1, 0], [0, 0, -1]])), mode='glow' if k == 0 else 'opaque')
        visor = lathe([(0.09, 0.0), (0.09, 0.1)], 12).moved(lc, np.array([[1, 0, 0], [0, 1, 0], [0, 0, -1]]))
        lenses.append(visor)
    node.add(T_SIGNAL, merge(lenses))
    lights.append({'seg': seg, 'pos': head_c + (0, 0.2, -0.3), 'color': (1.0, 0.14, 0.0), 'bright': 2, 'range': 10})


def electro_box(node, z, y=0.9, w=0.7, h=0.9):
    x = wall_x(y + h / 2, 1) - 0.19
    node.add(T_BOX, box((0.3, h, w), (x - 0.02, y, z), tile=1.0))


def ceiling_lamp(node, hung):
    """Big lamp under the crown, whose light the page pours down as a cold shaft."""
    c = np.array([0.3, 5.98, 0.0])
    node.add(T_LAMP, box((0.9, 0.08, 0.9), c, uv_rect=(0.0, 0.0, 0.5, 0.45)))
    node.add(T_LAMP, box((0.8, 0.02, 0.8), c - (0, 0.05, 0), uv_rect=(0.05, 0.55, 0.95, 0.95)), mode='glow')
    if hung:
        node.add(T_WIRE, merge([tube([c + (s * 0.4, 0, 0), (0.3 + s * 0.3, 7.4, 0)], 0.01, 5) for s in (-1, 1)]))


def door(node, z):
    """Hermetic door set into the right wall, with its frame and wheel."""
    xw = wall_x(1.0, 1) - 0.05
    ax = np.array([[0, 0, 1], [0, 1, 0], [-1, 0, 0]], dtype=np.float64)
    node.add('props__props_box_germozatvor', box((2.0, 2.4, 0.12), (0, 0, 0), uv_rect=(0, 0, 1, 1)).moved((xw, 0.4, z), ax))
    node.add('props__props_box_germozatvor', box((1.5, 1.9, 0.1), (0, -0.05, 0.1), uv_rect=(0.1, 0.1, 0.9, 0.9)).moved((xw, 0.4, z), ax))
    wheel = lathe([(0.22, -0.02), (0.25, 0.0), (0.22, 0.02), (0.19, 0.0), (0.22, -0.02)], 20)
    node.add('metal__metal_truba8', wheel.moved((xw - 0.2, 0.45, z), ax))


def boiler(node, z):
    x = wall_x(0.6, 1) - 0.45
    node.add('props__props_boiler-room01', box((0.7, 1.4, 1.2), (x, -0.5, z), tile=1.0))
    node.add('metal__metal_truba8', merge([tube([(x, 0.2, z + 0.3), (x, 1.4, z + 0.3), (x + 0.3, 2.6, z + 0.3)], 0.07, 8),
                                           tube([(x - 0.1, 0.2, z - 0.3), (x - 0.1, 3.0, z - 0.3)], 0.05, 8)]))


def rubble(node, texture, centre, size, seed, mode='opaque'):
    """A heap: a bumpy dome of broken concrete."""
    r = np.random.default_rng(seed)
    sx, sy, sz = size

    def surf(u, v):
        a = u * 2 * np.pi
        rr = np.sin(v * np.pi / 2)
        bump = 1 + 0.18 * np.sin(a * 5 + seed) * np.sin(v * 7) + 0.1 * np.cos(a * 9 + seed * 2)
        x = centre[0] + np.cos(a) * rr * sx * bump
        z = centre[2] + np.sin(a) * rr * sz * bump
        y = centre[1] + np.cos(v * np.pi / 2) * sy * (0.8 + 0.2 * bump)
        return np.stack([x, y, z], -1)
    dome = grid(24, 8, surf, uvfn=lambda u, v: np.stack([u * 3, v * 1.5], -1))
    node.add(texture, dome.shade(lambda p, n: 0.5 + 0.5 * np.clip((p[:, 1] - centre[1]) / sy, 0, 1)), mode=mode)
    chunks = [box(r.random(3) * 0.3 + 0.1, centre + (r.random(3) - 0.5) * np.array([sx * 2, 0.3, sz * 2]),
                  axes=rot(r.random(3) - 0.5, r.random() * 3), tile=0.8) for _ in range(8)]
    node.add('garbage34__garbage34_zaval_02', merge(chunks))


def reeds(node, z0, z1, x, seed):
    """Crossed blades of dry reed along a track edge."""
    r = np.random.default_rng(seed)
    clumps = []
    for k in range(int((z1 - z0) / 0.6)):
        c = np.array([x + (r.random() - 0.5) * 0.3, FLOOR_Y + 0.04, z0 + k * 0.6 + r.random() * 0.3])
        h = 0.5 + r.random() * 0.5
        for a in (0.3, 1.9):
            d = np.array([np.cos(a + r.random()), 0, np.sin(a + r.random())]) * 0.3
            u0 = r.random() * 0.6
            clumps.append(quad(c - d + (0, h, 0), c + d + (0, h, 0), c + d, c - d,
                               uv=((u0, 0), (u0 + 0.4, 0), (u0 + 0.4, 1), (u0, 1)), normal=(0, 0, 1)))
    node.add('trees34__trees34_reed2', merge(clumps), mode='at')


def roots(node, z, seed):
    """Roots through a crack in the crown."""
    r = np.random.default_rng(seed)
    hang = []
    for k in range(6):
        x = -1.0 + k * 0.4 + r.random() * 0.2
        top = CY + np.sqrt(R * R - (x - CX) ** 2) - 0.05
        ln = 1.2 + r.random() * 1.4
        zz = z + (r.random() - 0.5) * 1.5
        for a in (0.0, 1.57):
            d = np.array([np.cos(a), 0, np.sin(a)]) * 0.35
            hang.append(quad((x, top, zz) - d, (x, top, zz) + d, (x, top - ln, zz) + d, (x, top - ln, zz) - d,
                             uv=((r.random() * 0.5, 1), (r.random() * 0.5 + 0.5, 1), (0.9, 0), (0.1, 0)), normal=(0, 0, 1)))
    node.add('wood34__wood34_korni', merge(hang), mode='at')


# Tags of the graffiti texture: (u0, v0, u1, v1) and their width / height
TAGS = {'orska': ((0.03, 0.03, 0.62, 0.27), 2.6), 'ko': ((0.5, 0.27, 0.84, 0.44), 2.0),
        'keep_out': ((0.02, 0.52, 0.62, 0.68), 3.6), 'depot': ((0.43, 0.72, 0.97, 0.88), 3.2)}


def tag(node, name, z, height=0.55):
    """Spray tag on the walkway's face, read from the track (the face looks towards +x)."""
    (u0, v0, u1, v1), aspect = TAGS[name]
    x, y1 = WALK_EDGE + 0.004, -0.3
    w = height * aspect
    q = quad((x, y1, z), (x, y1, z + w), (x, y1 - height, z + w), (x, y1 - height, z),
             uv=((u0, v0), (u1, v0), (u1, v1), (u0, v1)), normal=(1, 0, 0))
    node.add('wm__wm_graffiti_dsc', q, mode='at')


def segment(index, lights):
    """seg_<index+1> with its fittings; appends its lights (segment index) to `lights`."""
    n = Node(f'seg_{index + 1}')
    sleepers(n)
    warm, cold = (1.0, 0.82, 0.6), (0.68, 0.84, 1.0)
    if index == 0:
        wall_lamp(n, lights, 0, -6.0, warm, 2)
        signal(n, lights, 0, 6.4)
        electro_box(n, -1.5)
        tag(n, 'orska', -8.5)
    elif index == 1:
        wall_lamp(n, lights, 1, 3.5, cold, 1.25)
        door(n, -4.0)
        boiler(n, 4.0)
        electro_box(n, 8.0)
        ceiling_lamp(n, hung=False)
        rubble(n, 'garbage34__garbage34_zaval', np.array([-3.0, WALK_Y, -7.0]), (0.6, 0.45, 0.9), 7, mode='at')
        web = quad((wall_x(3.4, 1) - 0.15, 3.4, -5.4), (wall_x(2.2, 1) - 0.1, 2.2, -5.4), (wall_x(2.2, 1) - 0.05, 2.2, -4.2),
                   (wall_x(3.4, 1) - 0.05, 3.4, -4.2), normal=(-1, 0, 0))
        n.add('tile__tile_pautina34', web, mode='blend')
    elif index == 2:
        wall_lamp(n, lights, 2, -6.5, (1.0, 0.91, 0.87), 3)
        signal(n, lights, 2, 6.8)
        reeds(n, -9.5, 2.0, -1.75, 31)
        reeds(n, -4.0, 6.0, 1.45, 32)
        electro_box(n, 1.0, h=1.1)
        tag(n, 'keep_out', 2.0, 0.45)
    elif index == 3:
        wall_lamp(n, lights, 3, 7.0, warm, 2)
        ceiling_lamp(n, hung=True)
        roots(n, -2.0, 41)
        slab_axes = rot((0, 0, 1), 0.55)
        n.add('concrete34__concrete34_mp2_04', box((2.6, 0.25, 3.2), (-2.6, 0.3, -5.0), axes=slab_axes, tile=1.6))
        n.add('concrete34__concrete34_mp2_04', box((1.8, 0.2, 2.0), (2.2, -0.6, 3.5), axes=rot((0.3, 0, 1), -0.4), tile=1.6))
        rubble(n, 'garbage34__garbage34_zaval', np.array([-2.6, WALK_Y, -2.0]), (1.0, 0.8, 1.6), 8, mode='at')
        rubble(n, 'garbage34__garbage34_zaval_03', np.array([2.0, FLOOR_Y, -6.5]), (0.9, 0.7, 1.2), 9, mode='at')
        water = quad((-1.9, -0.93, 2.0), (1.4, -0.93, 2.0), (1.4, -0.93, -8.0), (-1.9, -0.93, -8.0),
                     uv=((0, 0), (1.6, 0), (1.6, 5), (0, 5)), normal=(0, 1, 0))
        n.add('garbage34__garbage34_water', water)
        trash = quad((-1.5, -0.925, 0.5), (0.8, -0.925, 0.5), (0.8, -0.925, -5.0), (-1.5, -0.925, -5.0),
                     uv=((0, 0), (1, 0), (1, 2.4), (0, 2.4)), normal=(0, 1, 0))
        n.add('decal__decal_watertrash1', trash, mode='at')
        n.add(T_WIRE, merge([tube(sag((-1.2, 7.3, z), (1.5, 7.3, z + 1.0), 1.4 + 0.4 * k, 12), 0.02, 6)
                             for k, z in enumerate((-3.5, -1.0, 1.5))]))
    else:
        z = -3.0 if index == 4 else 4.5
        wall_lamp(n, lights, index, z, warm if index == 4 else cold, 2, broken=index == 5)
        electro_box(n, z + 6.0 if index == 4 else z - 7.0)
        tag(n, 'depot' if index == 4 else 'ko', -9.0 if index == 4 else 1.0)
    return n


LAYOUT = {'bones': [-42.0 + L * k for k in range(6)], 'startx': 22.2, 'loop': 6 * L, 'tmin': -43.1, 'conx': -6.5}


def nodes():
    """Tunnel nodes in file order and the lights of mode 1 (segment-frame positions)."""
    lights = []
    segs = [segment(i, lights) for i in range(6)]
    return [common_node()] + segs, lights
