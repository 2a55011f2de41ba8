"""The scene's textures: a recipe per name, encoded as lossy WebP colour maps (alpha only where the
surface cuts or blends) and normal maps ("_n": tangent-space x, y and specular level, no alpha)."""
import io

import numpy as np
from PIL import Image, ImageDraw

import materials as m
from console import SCREEN_UV
from fonts import pil_font
from noise import fbm, blur, spots


def gauge(n, seed):
    """Dial face in the left 3/4 square, needle in the strip right of it (alpha cuts both out)."""
    s = 4
    big = n * s
    im = Image.new('RGBA', (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    r = big * 0.375
    cx = cy = r
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(214, 204, 178, 255))
    for k in range(51):
        a = -0.95 + 1.9 * k / 50
        long_ = k % 10 == 0
        mid = k % 5 == 0
        r0 = r * (0.70 if long_ else 0.76 if mid else 0.80)
        colour = (150, 30, 18, 255) if k >= 40 else (25, 20, 16, 255)
        w = int(big * (0.006 if long_ else 0.003))
        d.line([(cx + np.sin(a) * r0, cy - np.cos(a) * r0), (cx + np.sin(a) * r * 0.86, cy - np.cos(a) * r * 0.86)],
               fill=colour, width=w)
        if long_:
            f = pil_font('osw5', int(big * 0.05))
            txt = str(k)
            tx, ty = cx + np.sin(a) * r * 0.55, cy - np.cos(a) * r * 0.55
            d.text((tx, ty), txt, font=f, fill=(25, 20, 16, 255), anchor='mm')
    d.arc([cx - r * 0.86, cy - r * 0.86, cx + r * 0.86, cy + r * 0.86], -90 - 54.4, -90 + 54.4,
          fill=(25, 20, 16, 255), width=int(big * 0.003))
    d.arc([cx - r * 0.83, cy - r * 0.83, cx + r * 0.83, cy + r * 0.83], -90 + 30, -90 + 54.4,
          fill=(160, 35, 20, 255), width=int(big * 0.012))
    d.text((cx, cy + r * 0.38), 'МБ/с', font=pil_font('osw5', int(big * 0.045)), fill=(25, 20, 16, 255), anchor='mm')
    d.text((cx, cy + r * 0.58), 'ПРИЁМ', font=pil_font('bnd7', int(big * 0.03)), fill=(90, 70, 50, 255), anchor='mm')
    d.ellipse([cx - r * 0.08, cy - r * 0.08, cx + r * 0.08, cy + r * 0.08], fill=(30, 26, 22, 255))
    # needle: tip at the top, pivot boss near the bottom of the strip
    nx0, nx1 = big * 0.8, big * 0.95
    ncx = (nx0 + nx1) / 2
    d.polygon([(ncx, 0), (ncx + big * 0.02, big * 0.62), (ncx, big * 0.75), (ncx - big * 0.02, big * 0.62)],
              fill=(170, 40, 20, 255))
    d.ellipse([ncx - big * 0.05, big * 0.62, ncx + big * 0.05, big * 0.72], fill=(35, 30, 26, 255))
    im = im.resize((n, n), Image.LANCZOS)
    a = np.asarray(im, dtype=np.float64) / 255
    age = fbm(n, 8, 5, seed)
    rgb = a[..., :3] * (0.78 + 0.3 * age[..., None]) * (1 - 0.25 * spots(n, 20, seed + 1)[..., None])
    return m.Surface(rgb, age * 0.2, 0.12 + 0.1 * age, alpha=a[..., 3])


def crt(n, seed):
    """Monitor: the tube's glass on top (the screen shader's picture area), bezel plastic below."""
    bez = m.worn_paint(n, seed, (0.17, 0.16, 0.14), metal=(0.3, 0.29, 0.27), wear=0.3, rusty=0.0, dirt=0.8)
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64) / n
    gx, gy = (xx - 0.5) / 0.5, (yy - 0.33) / 0.33
    vign = np.clip(1 - 0.55 * (gx ** 2 + gy ** 2), 0, 1)
    smear = blur(m.strokes(n, 60, seed + 1, length=(0.05, 0.2), width=(6, 14)), n * 0.006)
    dust = fbm(n, 64, 3, seed + 2)
    refl = np.exp(-((xx - yy * 0.6 - 0.15) / 0.12) ** 2) * 0.5
    glass = m.col((0.09, 0.10, 0.09)) * (0.5 + 0.6 * vign[..., None]) + (0.05 * refl + 0.06 * smear + 0.03 * dust)[..., None]
    area = (yy < SCREEN_UV[3])[..., None]
    rgb = np.where(area, glass, bez.rgb)
    return m.Surface(rgb, np.where(area[..., 0], smear * 0.1, bez.height), np.where(area[..., 0], 0.6, bez.spec))


def front_panel(n, seed):
    """Worn console paint; its top band (rows up to 0.3) is the button panel's face: a sunk border,
    corner screws, a stencilled type plate and scuffs where hands reach for the knobs."""
    s = m.worn_paint(n, seed, (0.20, 0.24, 0.19), wear=0.5, rusty=0.3, dirt=0.5)
    x0, y0, x1, y1 = 0.02 * n, 0.02 * n, 0.98 * n, 0.30 * n
    relief = Image.new('L', (n, n), 128)
    d = ImageDraw.Draw(relief)
    d.rectangle([x0 + 10, y0 + 10, x1 - 10, y1 - 10], outline=40, width=5)
    for cx, cy in ((x0 + 28, y0 + 28), (x1 - 28, y0 + 28), (x0 + 28, y1 - 28), (x1 - 28, y1 - 28)):
        d.ellipse([cx - 11, cy - 11, cx + 11, cy + 11], fill=230)
        d.line([(cx - 9, cy - 3), (cx + 9, cy + 3)], fill=60, width=4)
    paint = Image.new('L', (n, n), 0)
    p = ImageDraw.Draw(paint)
    p.text((x0 + 50, y1 - 34), 'ПУЛЬТ  ДР-3   № 0417', font=pil_font('osw5', int(n * 0.022)), fill=255, anchor='ls')
    p.text((x1 - 50, y1 - 34), '24 В', font=pil_font('osw5', int(n * 0.022)), fill=255, anchor='rs')
    h = np.asarray(relief, dtype=np.float64) / 255 - 0.5
    letters = np.asarray(paint, dtype=np.float64) / 255 * (0.4 + 0.6 * fbm(n, 64, 3, seed + 7))
    yy, xx = np.mgrid[0:n, 0:n] / n
    hands = np.zeros((n, n))
    for fx in (0.13, 0.37, 0.63, 0.87):  # rubbed bare around each knob
        hands += np.exp(-(((xx - fx) / 0.07) ** 2 + ((yy - 0.16) / 0.06) ** 2))
    band = (yy < 0.31)
    scuff = np.clip(hands * fbm(n, 32, 4, seed + 8) * 1.6 - 0.5, 0, 1) * band
    rgb = m.lerp(s.rgb, m.col((0.45, 0.44, 0.41)), scuff)
    rgb = m.lerp(rgb, m.col((0.85, 0.82, 0.72)), letters)
    rgb = rgb * (1 + 0.6 * np.clip(h, -0.5, 0.5))[..., None]
    return m.Surface(rgb, s.height + h * 1.5, s.spec + scuff * 0.3 + np.clip(h, 0, 1) * 0.3)


def radio(n, seed):
    """Cream enamel: frosted glass for the lamp tube and lenses on top, a clean band for labels,
    worn paint below for the gauge box and lamp hood."""
    s = lamp_glass(n, seed, (0.52, 0.48, 0.40), (0.0, 0.25))
    v = np.arange(n)[:, None] / n * np.ones((1, n))
    band = (v >= 0.25) & (v < 0.45)
    grime = fbm(n, 16, 4, seed + 3)
    enamel = m.col((0.82, 0.78, 0.66)) * (0.9 + 0.12 * grime[..., None])
    return m.Surface(np.where(band[..., None], enamel, s.rgb), np.where(band, grime * 0.05, s.height),
                     np.where(band, 0.35, s.spec))


def lamp_glass(n, seed, housing, glass_rows):
    """Painted housing with a frosted glass band (rows glass_rows) that glowing parts map to."""
    base = m.worn_paint(n, seed, housing, wear=0.4, rusty=0.5, dirt=0.7)
    v = np.arange(n)[:, None] / n * np.ones((1, n))
    band = (v >= glass_rows[0]) & (v < glass_rows[1])
    frost = 0.85 + 0.15 * fbm(n, 32, 3, seed + 1)
    glass = m.col((0.95, 0.9, 0.8)) * frost[..., None] * (1 - 0.3 * fbm(n, 6, 3, seed + 2)[..., None])
    return m.Surface(np.where(band[..., None], glass, base.rgb), np.where(band, frost * 0.2, base.height),
                     np.where(band, 0.5, base.spec))


def signal(n, seed):
    """Signal head: black paint, with red, yellow and green lenses in the lower right quarter."""
    base = m.worn_paint(n, seed, (0.06, 0.06, 0.06), wear=0.3, rusty=0.6, dirt=0.5)
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64) / n
    rgb, h, spec = base.rgb, base.height, base.spec
    for (cx, cy), c in (((0.625, 0.625), (0.95, 0.12, 0.05)), ((0.875, 0.625), (0.95, 0.6, 0.1)),
                        ((0.625, 0.875), (0.1, 0.8, 0.45))):
        d = np.hypot(xx - cx, yy - cy) / 0.11
        lens = d < 1
        rings = 0.85 + 0.15 * np.cos(d * 30)
        rgb = np.where(lens[..., None], m.col(c) * (rings * (1.1 - 0.5 * d))[..., None], rgb)
        h = np.where(lens, (1 - d * d) * 0.5 + rings * 0.1, h)
        spec = np.where(lens, 0.6, spec)
    return m.Surface(rgb, h, spec)


def warning_box(n, seed):
    base = m.worn_paint(n, seed, (0.38, 0.40, 0.38), wear=0.5, rusty=0.5, dirt=0.7, seams=2)
    im = Image.new('RGBA', (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    x0, y0, w = n * 0.12, n * 0.12, n * 0.26
    d.polygon([(x0 + w / 2, y0), (x0 + w, y0 + w * 0.87), (x0, y0 + w * 0.87)], fill=(220, 175, 30, 255),
              outline=(20, 20, 20, 255), width=max(2, n // 100))
    d.text((x0 + w / 2, y0 + w * 0.55), '!', font=pil_font('osw7', int(w * 0.55)),
           fill=(20, 20, 20, 255), anchor='mm')
    d.text((x0 + w * 1.25, y0 + w * 0.3), 'ЩР-3', font=pil_font('osw7', int(n * 0.08)), fill=(215, 210, 200, 255))
    d.text((x0 + w * 1.25, y0 + w * 0.65), '380 В', font=pil_font('osw5', int(n * 0.06)), fill=(215, 210, 200, 255))
    a = np.asarray(im, dtype=np.float64) / 255
    wear = np.clip(a[..., 3] * (0.55 + 0.6 * fbm(n, 32, 3, seed + 3)), 0, 1)
    rgb = m.lerp(base.rgb, a[..., :3] * (0.6 + 0.4 * base.rgb.mean(-1, keepdims=True) / 0.4), wear)
    return m.Surface(rgb, base.height, base.spec)


def graffiti(n, seed):
    items = [('ОРСКА', (0.05, 0.05), 0.16, (190, 40, 30, 255), 8),
             ('KO-17', (0.52, 0.30), 0.10, (230, 220, 200, 255), -5),
             ('НЕ ВЛЕЗАЙ', (0.04, 0.55), 0.09, (230, 200, 40, 255), 0),
             ('ДЕПО 4 >>', (0.45, 0.75), 0.08, (220, 220, 215, 255), 3)]
    rgb, alpha = m.text_image(n, items, seed)
    return m.Surface(rgb, alpha * 0.05, 0.15 + 0.1 * alpha, alpha=alpha)


def trash(n, seed):
    f = spots(n, 90, seed, radius=(0.01, 0.04))
    film = fbm(n, 8, 4, seed + 1)
    alpha = np.clip(m.step(f + film * 0.3, 0.35, 0.5), 0, 1)
    rgb = m.col((0.22, 0.2, 0.15)) * (0.6 + 0.8 * fbm(n, 32, 3, seed + 2)[..., None])
    return m.Surface(rgb, f, 0.3 * np.ones((n, n)), alpha=alpha)


def leaves(n, seed, colours, count, horizontal=False, thickness=(2, 6), wave=0.05):
    s = m.alpha_strands(n, seed, count, colours, thickness=thickness, wave=wave, horizontal=horizontal, gap=0.02)
    # taper towards the top so the blades and roots end in points
    v = np.arange(n)[:, None] / n * np.ones((1, n))
    s.alpha = s.alpha * m.step(v + fbm(n, 16, 3, seed + 5) * 0.3, 0.05, 0.25)
    return s


RECIPES = {
    # console
    'props__props_setka_rza': (512, lambda n: m.mesh_grille(n, 11, holes=24)),
    'veh34__veh34_regina': (1024, lambda n: m.worn_paint(n, 12, (0.34, 0.10, 0.07), rust=(0.30, 0.15, 0.06),
                                                           wear=0.8, rusty=0.8, dirt=0.8, seams=2, rivets=6)),
    'ui__ui_menu_02_1': (1024, lambda n: m.worn_paint(n, 13, (0.40, 0.37, 0.30), wear=0.5, rusty=0.2, dirt=0.6)),
    'ui__ui_menu_04': (512, lambda n: m.worn_paint(n, 14, (0.09, 0.09, 0.085), wear=0.4, rusty=0.1, dirt=0.4)),
    'ui__ui_menu_03': (512, lambda n: radio(n, 15)),
    'ui__ui_menu_03_a': (1024, lambda n: gauge(n, 16)),
    'ui__ui_menu_monik': (1024, lambda n: crt(n, 17)),
    'ui__ui_menu_01': (1024, lambda n: front_panel(n, 18)),
    'ui__ui_menu_02': (1024, lambda n: m.worn_paint(n, 19, (0.16, 0.19, 0.15), wear=0.3, rusty=0.4, dirt=0.7,
                                                      seams=2)),
    'props__props_barrel_orange_new': (512, lambda n: m.bands(n, 20, (0.70, 0.27, 0.05), 3)),
    'props__props_t_gas_can': (512, lambda n: m.worn_paint(n, 21, (0.20, 0.25, 0.12), wear=0.5, rusty=0.3)),
    'props__props_engine': (512, lambda n: m.worn_paint(n, 22, (0.12, 0.12, 0.12), metal=(0.45, 0.44, 0.42),
                                                          wear=0.9, rusty=0.3, dirt=1.0)),
    'metal__metal_list1': (512, lambda n: m.checker_plate(n, 23)),
    'wm__wm_graffiti_dsc': (512, lambda n: graffiti(n, 24)),
    # tunnel
    'metal__metal_08_mokriy': (1024, lambda n: m.tubbing(n, 30)),
    'floor__floor_shpala_beton': (512, lambda n: m.concrete(n, 31, base=(0.36, 0.35, 0.33), wet=0.5)),
    'props__props_rail': (256, lambda n: m.rail(n, 32)),
    'wm__wm_kabel_tonnel': (512, lambda n: m.alpha_strands(n, 33, 9, [(0.08, 0.08, 0.08), (0.12, 0.1, 0.08),
                                                                       (0.25, 0.1, 0.06)], thickness=(8, 22),
                                                           wave=0.01, gap=0.08)),
    'props__props_fanar_01': (512, lambda n: lamp_glass(n, 35, (0.18, 0.2, 0.16), (0.5, 1.0))),
    'props34__props34_tunnel_svetofor': (512, lambda n: signal(n, 36)),
    'props__props_truba': (512, lambda n: m.worn_paint(n, 37, (0.28, 0.33, 0.36), wear=0.5, rusty=0.8, dirt=0.6)),
    'metal__metal_elektro_box': (512, lambda n: warning_box(n, 38)),
    'props__props_box_germozatvor': (1024, lambda n: m.worn_paint(n, 39, (0.22, 0.28, 0.22), wear=0.6, rusty=0.7,
                                                                    dirt=0.6, seams=2, rivets=10)),
    'metal__metal_truba8': (256, lambda n: m.worn_paint(n, 40, (0.3, 0.17, 0.09), wear=0.2, rusty=1.0, dirt=0.5)),
    'props__props_boiler-room01': (512, lambda n: m.worn_paint(n, 41, (0.25, 0.26, 0.27), wear=0.8, rusty=0.6,
                                                                 dirt=0.8, seams=2, rivets=5)),
    'garbage34__garbage34_zaval': (512, lambda n: m.rubble(n, 42)),
    'garbage34__garbage34_zaval_02': (512, lambda n: m.rubble(n, 43, cut=False)),
    'garbage34__garbage34_zaval_03': (512, lambda n: m.rubble(n, 51, base=(0.30, 0.27, 0.22))),
    'tile__tile_pautina34': (512, lambda n: m.cobweb(n, 44)),
    'trees34__trees34_reed2': (512, lambda n: leaves(n, 45, [(0.30, 0.30, 0.14), (0.42, 0.38, 0.2),
                                                            (0.22, 0.26, 0.12)], 40)),
    'wood34__wood34_korni': (512, lambda n: leaves(n, 46, [(0.23, 0.17, 0.11), (0.3, 0.22, 0.14)], 18,
                                                  thickness=(3, 12), wave=0.04)),
    'concrete34__concrete34_mp2_04': (512, lambda n: m.concrete(n, 47, base=(0.45, 0.44, 0.41), wet=0.2)),
    'garbage34__garbage34_water': (512, lambda n: m.water(n, 48)),
    'decal__decal_watertrash1': (512, lambda n: trash(n, 49)),
    'props__props_multiprovod_01': (256, lambda n: m.worn_paint(n, 50, (0.1, 0.1, 0.1), wear=0.1, rusty=0.1)),
}

# Normal maps that several colour textures share.
SHARED_NORMAL = {'ui__ui_menu_03_a': 'ui__ui_menu_03_n'}


def normal_map(surface, strength=3.0):
    h = surface.height
    n = h.shape[0]
    dx = (np.roll(h, -1, 1) - np.roll(h, 1, 1)) * 0.5 * strength * n / 256
    dy = (np.roll(h, -1, 0) - np.roll(h, 1, 0)) * 0.5 * strength * n / 256
    nz = np.ones_like(h)
    ln = np.sqrt(dx * dx + dy * dy + nz * nz)
    r = (-dx / ln) * 0.5 + 0.5
    g = (-dy / ln) * 0.5 + 0.5
    return np.stack([r, g, surface.spec], -1)


def webp(rgb, alpha=None, quality=80):
    a = np.clip(np.rint(np.asarray(rgb) * 255), 0, 255).astype(np.uint8)
    if alpha is not None:
        a = np.concatenate([a, np.clip(np.rint(alpha * 255), 0, 255).astype(np.uint8)[..., None]], -1)
        im = Image.fromarray(a, 'RGBA')
    else:
        im = Image.fromarray(a, 'RGB')
    buf = io.BytesIO()
    im.save(buf, 'WEBP', quality=quality, method=4, exact=alpha is not None)
    return buf.getvalue()


def make(name):
    """(name, colour bytes, normal bytes or None, preview images) for one recipe."""
    size, recipe = RECIPES[name]
    s = recipe(size)
    colour = webp(s.rgb, s.alpha)
    normal = None if name in SHARED_NORMAL else webp(normal_map(s), quality=85)
    return name, colour, normal, s

