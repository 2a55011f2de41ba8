"""The handcar and its console, in the console frame (x right, y up, z forward).

The page computes some places without the scene (screen corners, knob and needle pivots, the
notebook sheet, the speaker face, button pick boxes, the sign quad and the label plates); the
geometry here is laid out around those same numbers.
"""
import json
import os

import numpy as np

from geometry import Node, box, quad, lathe, disc, cylinder, tube, merge, unit, rot, sag

# Places shared with the page, from the one file that the page's tests check its own constants against.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'console_places.json'), encoding='utf-8') as f:
    PLACES = json.load(f)

SCREEN_TL = np.array(PLACES['screen']['tl'])
SCREEN_TR = np.array(PLACES['screen']['tr'])
SCREEN_BL = np.array(PLACES['screen']['bl'])
_u, _v, _w, _h = PLACES['screen']['picture']
SCREEN_UV = (_u, _v, round(_u + _w, 6), round(_v + _h, 6))  # picture area of the monitor texture: corners
SCREEN_N = np.array(PLACES['screen']['n'])
KNOB_L = np.array(PLACES['monitorKnobs']['l'])
KNOB_R = np.array(PLACES['monitorKnobs']['r'])
SPK_O = np.array(PLACES['speaker']['o'])
SPK_U = np.array(PLACES['speaker']['u'])
SPK_N = np.array(PLACES['speaker']['n'])
NEEDLE_PIVOT = np.array(PLACES['needlePivot'])
PAGE_TOP = np.array(PLACES['page']['top'])
PAGE_AX = np.array(PLACES['page']['ax'])
PAGE_AZ = np.array(PLACES['page']['az'])
PAGE_W, PAGE_H = PLACES['page']['w'], PLACES['page']['h']
LEDS = [tuple(p) for p in PLACES['buttons']['lamps']]
PLATES = [(tuple(p['c']), p['deg'], p['w']) for p in PLACES['buttons']['plates']]
SIGN_C, SIGN_W, SIGN_H = np.array(PLACES['sign']['c']), PLACES['sign']['w'], PLACES['sign']['h']

PANEL_Z = 0.312  # the button panel's face
UP = np.array([0.0, 1.0, 0.0])
FRONT = np.array([[1, 0, 0], [0, 1, 0], [0, 0, -1]], dtype=np.float64)  # face frame of the panel: c toward the seat

T_FRONT = 'ui__ui_menu_01'
T_BODY = 'ui__ui_menu_02'
T_MONITOR = 'ui__ui_menu_02_1'
T_RADIO = 'ui__ui_menu_03'
T_DIAL = 'ui__ui_menu_03_a'
T_DARK = 'ui__ui_menu_04'
T_CRT = 'ui__ui_menu_monik'
T_CAR = 'veh34__veh34_regina'
T_GRILLE = 'props__props_setka_rza'
T_PLATE = 'metal__metal_list1'

GLASS_BAND = (0.02, 0.02, 0.98, 0.23)  # frosted band of the radio texture: lamp tube and lenses
ENAMEL = (0.05, 0.27, 0.95, 0.43)  # clean enamel band of the radio texture: label plates


def face_axes(right, up, normal):
    return np.array([unit(right), unit(up), unit(normal)])


def screen_frame():
    right = unit(SCREEN_TR - SCREEN_TL)
    up = unit(SCREEN_TL - SCREEN_BL)
    return face_axes(right, up, SCREEN_N)


def spk_frame():
    u = unit(SPK_U)
    return face_axes(u, UP, SPK_N)


def page_frame():
    return face_axes(PAGE_AX, UP, -PAGE_AZ)


def slab(axes, origin, a0, a1, b0, b1, c0, c1, tile=0.5, uv_rect=None):
    """Box given by ranges along a face frame (a right, b up, c toward the viewer)."""
    centre = np.array([(a0 + a1) / 2, (b0 + b1) / 2, (c0 + c1) / 2])
    return box((a1 - a0, b1 - b0, c1 - c0), centre, tile=tile, uv_rect=uv_rect).moved(origin, axes)


def frame_strips(axes, origin, a0, a1, b0, b1, border, c0, c1, tile=0.4):
    """Four bars framing the rectangle a0..a1 x b0..b1."""
    return merge([
        slab(axes, origin, a0 - border, a1 + border, b1, b1 + border, c0, c1, tile),
        slab(axes, origin, a0 - border, a1 + border, b0 - border, b0, c0, c1, tile),
        slab(axes, origin, a0 - border, a0, b0, b1, c0, c1, tile),
        slab(axes, origin, a1, a1 + border, b0, b1, c0, c1, tile),
    ])


def knob_body(profile, segments=24, grip=0):
    """Lathe knob about local +z with optional knurl ridges."""
    k = lathe(profile, segments, u_repeat=2.0, v_scale=8.0)
    if grip:
        ang = np.arctan2(k.p[:, 1], k.p[:, 0])
        r = np.hypot(k.p[:, 0], k.p[:, 1])
        bump = 1 + 0.06 * (np.cos(ang * grip) > 0.3) * (r > profile[0][0] * 0.7)
        k.p[:, :2] *= bump[:, None]
    return k


# ---- console parts ---------------------------------------------------------------------------------

def cabinet(node):
    """Main desk: button panel, knee slope, top, the sign's housing."""
    f = FRONT
    o = np.array([0.0, 0.0, PANEL_Z])
    # button panel as one picture across the face
    # (the face frame mirrors x, so the picture's columns run right to left to read correctly)
    node.add(T_FRONT, slab(f, o, -0.43, 0.43, 0.835, 1.03, -0.02, 0.0, uv_rect=(0.98, 0.02, 0.02, 0.3)))
    node.add(T_FRONT, slab(f, o, -0.45, 0.45, 0.815, 0.835, -0.02, 0.012, tile=0.4))  # lower lip
    for x in (-0.203, 0.0, 0.203):  # dividers between button fields
        node.add(T_FRONT, slab(f, o, x - 0.004, x + 0.004, 0.84, 1.02, 0.0, 0.004, tile=0.2))
    # knee slope down to the deck and the cabinet sides
    slope = quad((-0.45, 0.815, PANEL_Z + 0.0), (0.45, 0.815, PANEL_Z), (0.45, 0.06, 0.5), (-0.45, 0.06, 0.5),
                 uv=((0, 0), (1.8, 0), (1.8, 1.6), (0, 1.6)))
    node.add(T_BODY, slope.shade(lambda p, n: 0.5 + 0.5 * np.clip(p[:, 1], 0, 1)))
    for x in (-0.45, 0.45):
        side = quad((x, 1.04, PANEL_Z), (x, 1.04, 0.85), (x, 0.06, 0.85), (x, 0.06, 0.5), normal=(np.sign(x), 0, 0),
                    uv=((0, 0), (1.1, 0), (1.1, 2), (0.4, 2)))
        node.add(T_BODY, merge([side, quad((x, 0.815, PANEL_Z), (x, 1.04, PANEL_Z), (x, 0.06, 0.5), (x, 0.06, 0.5),
                                           normal=(np.sign(x), 0, 0))]))
    node.add(T_BODY, box((0.92, 0.03, 0.56), (0, 1.045, 0.58), tile=0.5))  # desk top
    node.add(T_BODY, quad((0.45, 1.03, 0.85), (-0.45, 1.03, 0.85), (-0.45, 0.06, 0.85), (0.45, 0.06, 0.85),
                          uv=((0, 0), (1.8, 0), (1.8, 1.9), (0, 1.9)), normal=(0, 0, 1)))  # back
    # sign housing: a box behind the glass and a raised frame in front of it
    hx, hy = SIGN_W / 2, SIGN_H / 2
    node.add(T_DARK, box((SIGN_W + 0.03, SIGN_H + 0.03, 0.1), (0, SIGN_C[1], SIGN_C[2] + 0.055), tile=0.3))
    frame = frame_strips(f, np.array([0.0, 0.0, 0.0]), -hx, hx, SIGN_C[1] - hy, SIGN_C[1] + hy, 0.016,
                         -0.3035, -0.2955, tile=0.3)
    node.add(T_BODY, frame)
    for sx in (-1, 1):  # screws on the frame
        for y in (SIGN_C[1] - hy - 0.008, SIGN_C[1] + hy + 0.008):
            s = lathe([(0.0045, 0), (0.004, 0.002), (0.0, 0.0025)], 10).moved((sx * (hx + 0.008), y, 0.2955), f)
            node.add(T_PLATE, s)
    # label plates behind the page's lettering: light enamel so the dark letters read
    for (cx, cy, cz), ang, w in PLATES:
        a = np.radians(ang)
        axes = np.array([[np.cos(a), np.sin(a), 0], [-np.sin(a), np.cos(a), 0], [0, 0, -1]])
        h = w * 140 / 640
        node.add(T_RADIO, slab(axes, np.array([cx, cy, 0.0]), -w / 2 - 0.006, w / 2 + 0.006, -h / 2 - 0.004,
                               h / 2 + 0.004, -PANEL_Z, -(cz + 0.0006), uv_rect=ENAMEL))
    # button lamps: frosted lenses in black bezels
    for x, y, z in LEDS:
        depth = PANEL_Z - z
        node.add(T_DARK, lathe([(0.0085, 0), (0.0085, depth - 0.002), (0.006, depth - 0.001)], 14)
                 .moved((x, y, PANEL_Z), f))
        lens = lathe([(0.0062, 0), (0.0055, 0.0025), (0.003, 0.0045), (0.0, 0.005)], 14)
        node.add(T_RADIO, lens.moved((x, y, z + 0.004), f).uv(lambda t: 0.05 + t * 0.1))


def fixtures_for_knobs(node):
    """Static bushings and housings that the moving knobs sit on."""
    f = FRONT
    node.add(T_DARK, lathe([(0.04, 0), (0.04, 0.002), (0.037, 0.003)], 32).moved((-0.2925, 0.951, PANEL_Z), f))
    for k in range(13):  # dial marks around the tuner
        a = np.radians(90 - k * 5.5)
        c = np.array([-0.2925 + np.cos(a) * 0.043, 0.951 + np.sin(a) * 0.043, PANEL_Z - 0.0005])
        rim = box((0.0015, 0.006 if k % 3 else 0.009, 0.001), c, axes=rot((0, 0, 1), a - np.pi / 2), uv_rect=(0.02, 0.02, 0.1, 0.1))
        node.add(T_RADIO, rim)
    node.add(T_DARK, lathe([(0.011, 0), (0.009, 0.006), (0.0045, 0.008), (0.0045, 0.010)], 16)
             .moved((-0.115, 0.961, PANEL_Z), f))  # toggle bushing
    node.add(T_DARK, lathe([(0.03, 0), (0.029, 0.004), (0.018, 0.008), (0.014, 0.025)], 24)
             .moved((0.1075, 0.948, PANEL_Z), f))  # rotary handle base
    node.add(T_DARK, box((0.055, 0.078, 0.035), (0.2920, 0.9625, PANEL_Z - 0.0175), tile=0.2))  # push housing


def monitor(node):
    ax = screen_frame()
    c = (SCREEN_TR + SCREEN_BL) / 2
    ha = np.linalg.norm(SCREEN_TR - SCREEN_TL) / 2
    hb = np.linalg.norm(SCREEN_TL - SCREEN_BL) / 2
    # bezel around the glass, standing 8 mm proud of it, with sloped inner walls
    node.add(T_CRT, frame_strips(ax, c, -ha - 0.004, ha + 0.004, -hb - 0.004, hb + 0.004, 0.024, 0.0, 0.008,
                                 tile=0.3).uv(lambda t: np.stack([t[:, 0] % 1, 0.7 + (t[:, 1] % 1) * 0.28], -1)))
    # knob strip under the bezel, set back so the knobs stand out of it
    node.add(T_MONITOR, slab(ax, c, -ha - 0.028, ha + 0.028, -hb - 0.062, -hb - 0.028, -0.02, -0.012, tile=0.3))
    for p in (KNOB_L, KNOB_R):
        node.add(T_DARK, lathe([(0.017, 0), (0.017, 0.002), (0.015, 0.003)], 20).moved(p - SCREEN_N * 0.012, ax))
    # housing: a box tapering back like a tube set
    back = -0.36
    node.add(T_MONITOR, slab(ax, c, -ha - 0.03, ha + 0.03, -hb - 0.066, hb + 0.03, back * 0.45, -0.0005, tile=0.35))
    node.add(T_MONITOR, slab(ax, c, -ha + 0.01, ha - 0.01, -hb - 0.04, hb - 0.01, back, back * 0.45, tile=0.35))
    vents = []
    for k in range(7):
        b = -hb + 0.02 + k * 0.024
        vents.append(slab(ax, c, ha + 0.029, ha + 0.033, b, b + 0.01, back * 0.42, back * 0.12, uv_rect=(0, 0, 0.05, 0.05)))
    node.add(T_DARK, merge(vents))
    # the tube's glass beneath the screen quad (what shows at grazing angles)
    node.add(T_CRT, slab(ax, c, -ha, ha, -hb, hb, -0.05, -0.004, uv_rect=SCREEN_UV))
    # brand plate
    node.add(T_RADIO, slab(ax, c, -0.03, 0.03, -hb - 0.026, -hb - 0.013, 0.008, 0.0095, uv_rect=ENAMEL))


def left_wing(node):
    """The shelf under the monitor and a cable run to the desk."""
    node.add(T_BODY, box((0.42, 0.03, 0.5), (-0.62, 0.925, 0.12), tile=0.5))
    node.add(T_BODY, box((0.04, 0.9, 0.04), (-0.8, 0.47, -0.1), tile=0.4))
    node.add(T_BODY, box((0.04, 0.9, 0.04), (-0.8, 0.47, 0.34), tile=0.4))
    node.add(T_DARK, tube(sag((-0.45, 0.98, 0.24), (-0.42, 0.9, 0.36), 0.06, 10), 0.006, 8))


def radio(node):
    """Gauge and speaker unit on the right, facing the seat."""
    ax = spk_frame()
    o = SPK_O
    dial_c = NEEDLE_PIVOT - o
    da = float(np.dot(dial_c, ax[0]))
    dy = float(NEEDLE_PIVOT[1])
    dn = float(np.dot(dial_c, ax[2]))
    # box body: face from y 0.88 to 1.16, 0.13 deep behind the face
    node.add(T_RADIO, slab(ax, np.array([o[0], 0.0, o[2]]), -0.012, 0.122, 0.875, 1.165, -0.13, -0.006,
                           tile=0.3).uv(lambda t: np.stack([t[:, 0], 0.3 + (t[:, 1] % 0.7)], -1)))
    o0 = np.array([o[0], 0.0, o[2]])
    # face plate with a round opening for the dial: built as a ring plus side panels
    ring = lathe([(0.062, 0), (0.062, 0.004), (0.056, 0.008), (0.051, 0.006), (0.051, 0.0)], 40,
                 v_scale=4).moved(o0 + ax[0] * da + UP * dy + ax[2] * dn, ax)
    node.add(T_PLATE, ring)
    node.add(T_RADIO, slab(ax, o0, -0.012, 0.122, 0.875, 1.165, -0.006, dn - 0.0005,
                           uv_rect=(0.05, 0.3, 0.95, 0.95)))
    node.add(T_DIAL, disc(0.051, 40).moved(o0 + ax[0] * da + UP * dy + ax[2] * dn, ax)
             .uv(lambda t: (t - 0.5) * 0.75 + 0.375), mode='at', normal='ui__ui_menu_03_n')
    # red lamp on the dial face
    led = lathe([(0.0035, 0), (0.003, 0.0025), (0.0, 0.004)], 12)
    node.add(T_RADIO, led.moved(o0 + ax[0] * 0.0528 + UP * 1.059 + ax[2] * (dn + 0.003), ax)
             .uv(lambda t: 0.05 + t * 0.1))
    # speaker: dark cavity, cone, and the rusty grille in front
    sp_c = o0 + ax[0] * 0.055 + UP * 0.962
    node.add(T_DARK, lathe([(0.05, -0.001), (0.045, -0.012), (0.015, -0.03), (0.0, -0.032)], 28).moved(sp_c, ax))
    grille = quad((-0.055, 0.052, 0), (0.055, 0.052, 0), (0.055, -0.07, 0), (-0.055, -0.07, 0),
                  uv=((0, 0), (2.2, 0), (2.2, 2.44), (0, 2.44)), normal=(0, 0, 1))
    node.add(T_GRILLE, grille.moved(sp_c + ax[2] * 0.0015, ax), mode='at')
    node.add(T_PLATE, frame_strips(ax, o0, 0.0, 0.11, 0.892, 1.014, 0.006, -0.0005, 0.004, tile=0.2))
    node.add(T_BODY, slab(ax, o0, 0.005, 0.105, 0.06, 0.875, -0.12, -0.02, tile=0.5))  # stand


def notebook(node):
    """Clipboard on the right wall; the page's sheets hang in front of it from the top edge."""
    ax = page_frame()
    top = PAGE_TOP
    board = slab(ax, top, -PAGE_W / 2 - 0.02, PAGE_W / 2 + 0.02, -PAGE_H - 0.03, 0.03, -0.016, -0.004, tile=0.3)
    node.add(T_DARK, board)
    node.add(T_BODY, slab(ax, top, -0.2, 0.2, -top[1] + 0.06, 0.2, -0.06, -0.016, tile=0.8))  # wall down to the deck
    # spring binder along the top edge
    spring = []
    for k in range(14):
        x = -PAGE_W / 2 + 0.01 + k * (PAGE_W - 0.02) / 13
        ring = lathe([(0.0065, -0.0012), (0.0065, 0.0012)], 10, v_scale=2)
        spring.append(ring.moved(top + ax[0] * x + UP * 0.002 - ax[2] * 0.0, np.array([ax[2], UP, ax[0]])))
    node.add(T_PLATE, merge(spring))
    node.add(T_PLATE, slab(ax, top, -PAGE_W / 2 - 0.01, PAGE_W / 2 + 0.01, 0.012, 0.028, -0.012, -0.004, tile=0.2))


def lamp(node):
    """Hood over the lamp tube above the notebook."""
    ax = page_frame()
    c = np.array([0.5845, 1.1245, 0.0385])
    hood = slab(ax, c, -0.105, 0.105, 0.008, 0.03, -0.028, 0.022, tile=0.25)
    node.add(T_RADIO, hood.uv(lambda t: np.stack([t[:, 0], 0.3 + (t[:, 1] % 0.7)], -1)))
    for s in (-1, 1):
        node.add(T_PLATE, box((0.012, 0.03, 0.012), c + ax[0] * s * 0.1 + UP * 0.0, tile=0.1))


def handcar(node):
    """Deck, frame, wheels and railings of the handcar."""
    deck = box((2.2, 0.06, 5.7), (0, 0.03, -0.12), tile=1.2)
    node.add(T_PLATE, deck.shade(lambda p, n: np.where(n[:, 1] > 0.5, 0.85, 0.6)))
    for x in (-1.08, 1.08):
        node.add(T_CAR, box((0.1, 0.22, 5.76), (x, -0.06, -0.12), tile=1.0))
    for z in (-2.9, -1.0, 1.0, 2.7):
        node.add(T_CAR, box((2.2, 0.14, 0.1), (0, -0.05, z), tile=1.0))
    for x in (-0.76, 0.76):
        for z in (-1.8, 1.8):
            w = lathe([(0.0, -0.05), (0.3, -0.05), (0.3, 0.02), (0.33, 0.04), (0.33, 0.06), (0.0, 0.06)], 28)
            node.add(T_CAR, w.moved((x, -0.277, z), np.array([[0, 0, 1], [0, 1, 0], [np.sign(x), 0, 0]])))
        node.add(T_CAR, cylinder(0.05, 3.8, 10).moved((x, -0.277, -1.9)))
    # railings along both sides and across the front
    for x in (-1.05, 1.05):
        for z in (-2.6, -1.2, 0.9, 2.0, 2.7):
            node.add(T_CAR, cylinder(0.025, 0.95, 8).moved((x, 0.06, z), np.array([[1, 0, 0], [0, 0, -1], [0, 1, 0]])))
        node.add(T_CAR, tube([(x, 1.0, -2.6), (x, 1.0, 2.7)], 0.028, 8))
    node.add(T_CAR, tube([(-1.05, 1.0, 2.7), (1.05, 1.0, 2.7)], 0.028, 8))
    # front lamp bracket (its light is the page's headlamp)
    node.add(T_CAR, box((0.06, 1.2, 0.06), (0, 0.66, 2.72), tile=0.5))
    node.add(T_DARK, lathe([(0.1, 0), (0.11, 0.08), (0.1, 0.16)], 20).moved((0, 1.2, 2.62)))


def load(node):
    """What the handcar carries on its front deck."""
    barrel = lathe([(0.0, 0.0), (0.28, 0.0), (0.29, 0.02), (0.29, 0.86), (0.28, 0.88), (0.0, 0.88)], 28,
                   v_scale=1.0 / 0.88)
    node.add('props__props_barrel_orange_new', barrel.moved((0.62, 0.06, 1.55), np.array([[1, 0, 0], [0, 0, -1], [0, 1, 0]])))
    can = box((0.17, 0.46, 0.34), (-0.55, 0.29, 1.05), tile=0.5)
    handle = box((0.05, 0.05, 0.2), (-0.55, 0.54, 1.05), tile=0.3)
    node.add('props__props_t_gas_can', merge([can, handle]))
    eng = merge([box((0.55, 0.42, 0.7), (-0.15, 0.27, 1.9), tile=0.6), box((0.42, 0.2, 0.5), (-0.15, 0.58, 1.9), tile=0.5),
                 cylinder(0.12, 0.5, 14).moved((0.22, 0.3, 1.75), np.array([[0, 0, 1], [0, 1, 0], [1, 0, 0]]))])
    node.add('props__props_engine', eng)
    node.add('metal__metal_list1', box((0.8, 0.02, 0.6), (0.3, 0.07, 2.35), axes=rot((0, 1, 0), 0.2), tile=0.6))


def graffiti(node):
    """Tags sprayed on the cabinet's knee slope and on the sign housing's side."""
    tag = quad((-0.4, 0.7, 0.38), (0.1, 0.7, 0.38), (0.1, 0.35, 0.595), (-0.4, 0.35, 0.595),
               uv=((0, 0), (0.5, 0), (0.5, 0.45), (0, 0.45)))
    node.add('wm__wm_graffiti_dsc', tag.moved((0, 0, -0.012)), mode='at')
    tag2 = quad((0.12, 0.62, 0.427), (0.42, 0.62, 0.427), (0.42, 0.42, 0.54), (0.12, 0.42, 0.54),
                uv=((0.45, 0.72), (0.95, 0.72), (0.95, 0.9), (0.45, 0.9)))
    node.add('wm__wm_graffiti_dsc', tag2.moved((0, 0, -0.012)), mode='at')


def console_node():
    n = Node('console')
    for part in (handcar, cabinet, fixtures_for_knobs, monitor, left_wing, radio, notebook, lamp, load, graffiti):
        part(n)
    return n


# ---- moving parts ----------------------------------------------------------------------------------

def screen_node():
    n = Node('screen')
    u0, v0, u1, v1 = SCREEN_UV
    br = SCREEN_TR + SCREEN_BL - SCREEN_TL
    n.add(T_CRT, quad(SCREEN_TL, SCREEN_TR, br, SCREEN_BL, uv=((u0, v0), (u1, v0), (u1, v1), (u0, v1)),
                      normal=SCREEN_N))
    return n


def needle_node():
    n = Node('needle')
    ax = spk_frame()
    piv = NEEDLE_PIVOT
    w, tail, tip = 0.0024, 0.0022, 0.0405
    q = quad(piv + ax[0] * -w + UP * tip, piv + ax[0] * w + UP * tip, piv + ax[0] * w - UP * tail,
             piv + ax[0] * -w - UP * tail, uv=((0.8, 0.0), (0.95, 0.0), (0.95, 0.72), (0.8, 0.72)), normal=SPK_N)
    n.add(T_DIAL, q, mode='at', normal='ui__ui_menu_03_n')
    return n


def monitor_knob(name, pivot):
    n = Node(name)
    ax = screen_frame()
    k = knob_body([(0.0135, 0.0), (0.0135, 0.004), (0.012, 0.0105), (0.0095, 0.0125), (0.0, 0.0125)], 24, grip=12)
    mark = box((0.0016, 0.007, 0.0012), (0, 0.0055, 0.0128), uv_rect=(0.1, 0.05, 0.2, 0.15))
    n.add(T_MONITOR, merge([k, mark]).moved(pivot - SCREEN_N * 0.006, ax))
    return n


def lamp_tube_node():
    n = Node('lamp_tube')
    ax = page_frame()
    c = np.array([0.5845, 1.1245, 0.0385])
    t = lathe([(0.0072, -0.086), (0.0072, 0.086)], 12, u_repeat=1.0, v_scale=1.0)
    t = t.moved(c, np.array([UP, ax[2], ax[0]])).uv(lambda t: np.stack([GLASS_BAND[0] + t[:, 0] * 0.9,
                                                                        0.03 + t[:, 1] * 0.2], -1))
    n.add(T_RADIO, t, mode='glow')
    return n


def tuner_node():
    n = Node('k_btn_new_k_tuner')
    c = np.array([-0.2925, 0.951, PANEL_Z])
    body = knob_body([(0.0322, 0.0), (0.0322, 0.006), (0.027, 0.008), (0.026, 0.024), (0.022, 0.029), (0.0, 0.029)],
                     36, grip=24)
    pointer = box((0.004, 0.02, 0.002), (0, 0.013, 0.0295), uv_rect=(0.3, 0.02, 0.4, 0.1))
    n.add(T_FRONT, merge([body, pointer]).moved(c, FRONT))
    return n, c + np.array([0, 0, -0.0145])


def toggle_node():
    n = Node('k_btn_chapters_k_trigger')
    base = np.array([-0.115, 0.961, 0.303])
    rod = knob_body([(0.0042, 0.0), (0.0032, 0.027), (0.0, 0.027)], 10)
    ball = lathe([(0.0, -0.0068), (0.005, -0.0048), (0.0068, 0.0), (0.005, 0.0048), (0.0, 0.0068)], 12)
    ball.p[:, 2] += 0.028
    n.add(T_FRONT, merge([rod, ball]).moved(base, FRONT))
    return n, base


def handle_node():
    n = Node('k_btn_continue_k_trigger')
    c = np.array([0.1075, 0.948, 0.2870])
    hub = knob_body([(0.0125, 0.0), (0.0125, 0.008), (0.0105, 0.0135), (0.0, 0.0135)], 20)
    bar = box((0.014, 0.058, 0.011), (0, 0.0, 0.0115), uv_rect=(0.5, 0.05, 0.7, 0.25))
    tipb = box((0.033, 0.012, 0.012), (0, 0.0245, 0.011), uv_rect=(0.5, 0.05, 0.7, 0.25))
    n.add(T_FRONT, merge([hub, bar, tipb]).moved(c, FRONT))
    return n, c


def push_node(name, centre):
    n = Node(name)
    cap = box((0.0205, 0.0205, 0.0095), (0, 0, 0), uv_rect=(0.02, 0.02, 0.15, 0.15))
    n.add(T_FRONT if name.endswith('2') else T_RADIO, cap.moved(centre))
    return n


def knob_frames():
    """Nodes of the five moving knobs and their seven key poses (position, x, y, z axes)."""
    out = []
    tuner, tc = tuner_node()
    out.append((tuner, 0, [(tc, rot((0, 0, 1), np.radians(61.9) * k / 6)) for k in range(7)], tc))
    toggle, tb = toggle_node()
    hinge = tb + np.array([0, 0, 0.012])
    poses = []
    for k in range(7):
        a = np.radians(39.8 + (-37.3 - 39.8) * k / 6)
        r = rot((0, 1, 0), a)
        poses.append((hinge + (tb - hinge) @ r, r))
    out.append((toggle, 1, poses, tb))
    handle, hc = handle_node()
    out.append((handle, 2, [(hc, rot((0, 0, 1), np.radians(87.6 + (-59.8 - 87.6) * k / 6))) for k in range(7)], hc))
    for name, y, z0, z1 in (('k_btn_options_k_btn1', 0.9465, 0.2785, 0.2717), ('k_btn_options_k_btn2', 0.9785, 0.2717, 0.2783)):
        c = np.array([0.2920, y, 0.2720])
        node = push_node(name, c)
        out.append((node, 3, [(np.array([c[0], c[1], z0 + (z1 - z0) * k / 6]), np.eye(3)) for k in range(7)], c))
    return out


def knob_records(frames):
    from scene_file import Fixed
    knobs = {}
    for node, button, poses, rest in frames:
        knobs[node.name] = {
            'button': button,
            'frames': [[list(p), list(r[0]), list(r[1]), list(r[2])] for p, r in poses],
            'rest': [Fixed(x, None) for x in rest],
        }
    return knobs


def surrounding_lights():
    """Lights around the handcar (not in a tunnel segment): (position, colour, brightness, range[, cone
    angle, direction, button]); far lamps behind, the cabin's own lights, one at each button lamp."""
    lights = [((0.0, 2.2, -48.0), (0.5, 0.7, 1.0), 2, 15), ((0.0, 2.2, -63.0), (0.5, 0.7, 1.0), 1, 15),
              ((-2.0, 2.5, -40.0), (1.0, 0.8, 0.6), 1.5, 10), ((2.0, 2.5, -55.0), (1.0, 0.8, 0.6), 1.5, 10),
              ((-0.35, 2.05, -0.75), (1.0, 0.8, 0.56), 2.6, 5, 1.9, (0.22, -0.82, 0.55)),
              ((0.0, 2.09, 1.35), (0.3, 0.62, 1.0), 2.4, 5), ((0.55, 1.3, -0.4), (1.0, 0.85, 0.65), 0.13, 2),
              ((-0.5, 1.15, 0.25), (1.0, 0.7, 0.3), 0.1, 2), ((0.0, 1.09, 0.18), (1.0, 0.34, 0.05), 0.2, 3),
              ((0.0, 1.55, 2.6), (1.0, 0.86, 0.66), 4, 10, 1.25, (0, -0.05, 1)),
              ((1.2, 0.6, -1.5), (0.6, 0.7, 0.9), 0.3, 4)]
    for i, (x, y, z) in enumerate(LEDS):
        lights.append(((x, y, z - 0.05), (1.0, 0.4, 0.08), 0.2, 0.6, 1.5708, (0, 0, -1), i))
    return lights


def nodes():
    """Console nodes in file order, and the knob animation records."""
    frames = knob_frames()
    by = {f[0].name: f[0] for f in frames}
    order = [console_node(), needle_node(), screen_node(), monitor_knob('mon_l', KNOB_L), monitor_knob('mon_r', KNOB_R),
             lamp_tube_node(), by['k_btn_new_k_tuner'], by['k_btn_chapters_k_trigger'], by['k_btn_continue_k_trigger'],
             by['k_btn_options_k_btn1'], by['k_btn_options_k_btn2']]
    return order, knob_records(frames)
