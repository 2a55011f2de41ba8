"""Surface recipes: each returns a Surface (sRGB colour, optional alpha, height, specular level)."""
import numpy as np
from PIL import Image, ImageDraw

from fonts import pil_font
from noise import fbm, blur, strokes, cracks, cells, streaks, rng


class Surface:
    def __init__(self, rgb, height, spec, alpha=None):
        self.rgb = np.clip(rgb, 0, 1)
        self.height = height
        self.spec = np.clip(spec, 0, 0.72)
        self.alpha = None if alpha is None else np.clip(alpha, 0, 1)


def col(c):
    return np.asarray(c, dtype=np.float64)[None, None, :]


def lerp(a, b, t):
    t = t[..., None] if np.ndim(t) == 2 else t
    return a + (b - a) * t


def step(x, lo, hi):
    t = np.clip((x - lo) / (hi - lo), 0, 1)
    return t * t * (3 - 2 * t)


def over(field, coverage, soft):
    """Mask of the top `coverage` share of a field, with a soft edge `soft` wide (in field units)."""
    if coverage <= 0:
        return np.zeros_like(field)
    t = np.quantile(field, 1 - coverage)
    return step(field, t - soft / 2, t + soft / 2)


def worn_paint(n, seed, paint, metal=(0.42, 0.41, 0.39), rust=(0.30, 0.15, 0.07), wear=0.5, rusty=0.4,
               dirt=0.5, seams=0, rivets=0, grain=1.0):
    """Painted steel with chipped paint, rust blooms, grime and optional panel seams and rivets."""
    big = fbm(n, 4, 6, seed)
    mid = fbm(n, 16, 5, seed + 1)
    fine = fbm(n, 64, 3, seed + 2)
    scratch = strokes(n, int(260 * wear), seed + 3, length=(0.01, 0.08), width=(1, 2))
    chip_field = mid * 0.5 + fine * 0.5 + big * 0.3
    chips = over(chip_field, 0.03 + 0.12 * wear, 0.015)
    bare = np.clip(chips + scratch * 0.8, 0, 1)
    rust_m = over(fbm(n, 8, 5, seed + 4) * 0.7 + big * 0.4, 0.02 + 0.16 * rusty, 0.03)
    run = streaks(n, seed + 5, count=int(30 * rusty) + 1, width=(n * 0.003, n * 0.012)) * rusty
    grime = fbm(n, 6, 5, seed + 6) * dirt
    p = col(paint) * (0.82 + 0.3 * mid[..., None] + 0.06 * (fine[..., None] - 0.5) * grain)
    m = col(metal) * (0.8 + 0.4 * fine[..., None])
    r = col(rust) * (0.7 + 0.6 * fbm(n, 32, 4, seed + 7)[..., None])
    rgb = lerp(p, m, bare)
    rgb = lerp(rgb, r, np.clip(rust_m + run * 0.8, 0, 1) * (1 - bare * 0.5))
    rgb = rgb * (1 - 0.45 * grime[..., None])
    height = mid * 0.3 + fine * 0.12 - bare * 0.15 + rust_m * 0.3 * fine
    spec = 0.12 + 0.05 * mid + bare * 0.42 - rust_m * 0.1 - grime * 0.08
    if seams:
        s = n // seams
        yy, xx = np.mgrid[0:n, 0:n]
        d = np.minimum(np.minimum(xx % s, s - xx % s), np.minimum(yy % s, s - yy % s)).astype(np.float64)
        groove = np.exp(-(d / (n * 0.002)) ** 2)
        rgb = rgb * (1 - 0.55 * groove[..., None]) * (1 - 0.25 * np.exp(-(d / (n * 0.02)) ** 2)[..., None])
        height = height - groove * 0.8
        if rivets:  # a row of rivets just inside each seam
            pts = np.linspace(0, s, rivets + 1)[:-1] + s / rivets / 2
            for across, along in ((xx % s, yy % s), (yy % s, xx % s)):
                near = np.min(np.abs(along[..., None] - pts[None, None, :]), axis=-1)
                dome = np.clip(1 - (np.hypot(across - n * 0.018, near) / (n * 0.007)) ** 2, 0, 1)
                height = height + np.sqrt(dome) * 0.9
                rgb = rgb * (1 + 0.25 * dome[..., None])
                spec = spec + dome * 0.2
    return Surface(rgb, height, spec)


def concrete(n, seed, base=(0.42, 0.41, 0.38), wet=0.3, stains=0.6, pores=1.0):
    big = fbm(n, 4, 6, seed)
    mid = fbm(n, 24, 5, seed + 1)
    pore = step(fbm(n, 128, 2, seed + 2), 0.72, 0.8) * pores
    crk = blur(cracks(n, seed + 3, count=12, steps=40), 0.7)
    st = streaks(n, seed + 4, count=40, width=(n * 0.004, n * 0.03)) * stains
    wetm = step(fbm(n, 6, 4, seed + 5), 0.55 - 0.3 * wet, 0.7 - 0.3 * wet)
    rgb = col(base) * (0.75 + 0.35 * big[..., None] + 0.2 * (mid[..., None] - 0.5))
    rgb = rgb * (1 - 0.4 * pore[..., None]) * (1 - 0.6 * np.clip(crk, 0, 1)[..., None])
    rgb = rgb * (1 - 0.35 * st[..., None]) * (1 - 0.35 * wetm[..., None])
    height = big * 0.3 + mid * 0.5 - pore * 0.6 - crk * 1.2
    spec = 0.05 + 0.35 * wetm + 0.05 * mid
    return Surface(rgb, height, spec)


def tubbing(n, seed):
    """Cast-iron tunnel lining: ribbed panels, bolts, wet and rust-streaked."""
    base = worn_paint(n, seed, (0.16, 0.15, 0.14), metal=(0.30, 0.29, 0.28), rust=(0.27, 0.13, 0.06),
                      wear=0.2, rusty=0.9, dirt=0.8)
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64)
    cu, cv = n, n / 2  # one panel across a tile, two rings along it
    du = np.minimum(xx % cu, cu - xx % cu)
    dv = np.minimum(yy % cv, cv - yy % cv)
    rib = np.maximum(step(-du, -n * 0.02, -n * 0.012), step(-dv, -n * 0.03, -n * 0.02))
    mid_rib = step(-np.abs((xx % cu) - cu / 2), -n * 0.008, -n * 0.004)
    bolt_c = np.hypot(np.minimum(xx % (cu / 4), cu / 4 - xx % (cu / 4)) - 0, dv - n * 0.012)
    bolt = np.clip(1 - (bolt_c / (n * 0.009)) ** 2, 0, 1)
    height = base.height * 0.4 + rib * 1.6 + mid_rib * 0.7 + np.sqrt(bolt) * 1.2
    wet = step(fbm(n, 4, 5, seed + 9) + streaks(n, seed + 10, 50, (0.2, 0.8), (n * 0.005, n * 0.02)) * 0.6,
               0.45, 0.75)
    rgb = base.rgb * (1 - 0.45 * wet[..., None]) * (1 + 0.25 * rib[..., None])
    rgb = rgb * (1 - 0.35 * step(rib, 0.0, 0.3) * (1 - rib))[..., None]
    spec = base.spec * 0.5 + wet * 0.3 + rib * 0.05
    return Surface(rgb, height, spec)


def rail(n, seed):
    """Rail steel along u: the rolled top band is polished, the web rusty."""
    base = worn_paint(n, seed, (0.25, 0.16, 0.10), metal=(0.55, 0.54, 0.52), rust=(0.32, 0.16, 0.07),
                      wear=0.1, rusty=1.0, dirt=0.4)
    v = np.arange(n)[:, None] / n * np.ones((1, n))
    top = step(v, 0.0, 0.02) * (1 - step(v, 0.2, 0.24))
    rgb = lerp(base.rgb, col((0.62, 0.61, 0.6)) * (0.9 + 0.1 * fbm(n, 32, 3, seed)[..., None]), top)
    return Surface(rgb, base.height * (1 - top) + top * 0.2 * fbm(n, 64, 2, seed + 1),
                   base.spec * (1 - top) + 0.65 * top)


def checker_plate(n, seed):
    base = worn_paint(n, seed, (0.33, 0.33, 0.31), metal=(0.5, 0.5, 0.48), wear=0.9, rusty=0.5, dirt=0.7)
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64)
    s = n / 16
    cx = (xx % s) - s / 2
    cy = (yy % s) - s / 2
    flip = ((xx // s + yy // s) % 2) * 2 - 1
    a, b = (cx + cy * flip) / 1.41, (cx - cy * flip) / 1.41
    bead = np.clip(1 - (a / (s * 0.32)) ** 2 - (b / (s * 0.08)) ** 2, 0, 1)
    rgb = base.rgb * (1 + 0.35 * bead[..., None])
    return Surface(rgb, base.height * 0.5 + np.sqrt(bead) * 1.2, base.spec + bead * 0.2)


def bands(n, seed, paint, count, rust=0.5):
    """Painted drum: raised rolling hoops across v."""
    base = worn_paint(n, seed, paint, wear=0.6, rusty=rust, dirt=0.6)
    v = np.arange(n)[:, None] / n * np.ones((1, n))
    hoop = np.exp(-((((v * count) % 1) - 0.5) / 0.06) ** 2)
    return Surface(base.rgb * (1 + 0.2 * hoop[..., None]), base.height + hoop * 1.5, base.spec + hoop * 0.05)


def alpha_strands(n, seed, count, colours, thickness=(3, 10), wave=0.02, horizontal=True, gap=0.0):
    """Cables, reeds and roots: bundles of strands whose alpha is the strand mask."""
    r = rng(seed)
    mask = np.zeros((n, n))
    rgb = np.zeros((n, n, 3))
    height = np.zeros((n, n))
    x = np.arange(n)
    for k in range(count):
        c = np.asarray(colours[k % len(colours)], dtype=np.float64) * (0.8 + 0.4 * r.random())
        th = thickness[0] + r.random() * (thickness[1] - thickness[0])
        y0 = (gap + (1 - 2 * gap) * r.random()) * n
        ph, fr = r.random() * 6.28, 1 + int(r.random() * 3)
        centre = y0 + np.sin(x / n * 2 * np.pi * fr + ph) * n * wave
        yy = np.arange(n)[:, None]
        d = np.abs(yy - centre[None, :])
        m = np.clip(1 - (d / th) ** 2, 0, 1)
        hit = m > mask
        shade = np.sqrt(m)
        rgb = np.where(hit[..., None], c[None, None, :] * (0.35 + 0.65 * shade[..., None]), rgb)
        height = np.where(hit, shade * th / 6, height)
        mask = np.maximum(mask, step(m, 0.0, 0.15))
    if not horizontal:
        mask, rgb, height = mask.T, rgb.transpose(1, 0, 2), height.T
    dirt = fbm(n, 16, 4, seed + 1)
    rgb = rgb * (0.7 + 0.4 * dirt[..., None])
    return Surface(rgb, height, 0.1 + 0.25 * mask * dirt, alpha=mask)


def mesh_grille(n, seed, holes=32):
    """Rusty perforated sheet: round holes cut by alpha."""
    base = worn_paint(n, seed, (0.22, 0.20, 0.17), rust=(0.33, 0.17, 0.08), wear=0.3, rusty=0.9, dirt=0.5)
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64)
    s = n / holes
    cx = (xx % s) - s / 2
    cy = (yy % s) - s / 2
    d = np.hypot(cx, cy) / (s / 2)
    alpha = step(d, 0.62, 0.72)
    return Surface(base.rgb * (0.6 + 0.4 * step(d, 0.7, 1.0)[..., None]), base.height + step(d, 0.6, 0.9),
                   base.spec, alpha=alpha)


def rubble(n, seed, base=(0.36, 0.34, 0.31), cut=True):
    f, edge = cells(n, 90, seed)
    tint = fbm(n, 8, 4, seed + 1)
    chunk = 1 - step(edge, 0.0, 0.12)
    rgb = col(base) * (0.55 + 0.6 * (1 - np.clip(f, 0, 1))[..., None]) * (0.8 + 0.4 * tint[..., None])
    brick = step(fbm(n, 6, 3, seed + 2), 0.6, 0.65)
    rgb = lerp(rgb, col((0.42, 0.2, 0.12)) * (0.7 + 0.5 * (1 - np.clip(f, 0, 1)))[..., None], brick * 0.8)
    rgb = rgb * (1 - 0.5 * chunk[..., None])
    height = (1 - np.clip(f, 0, 1)) * 1.5 + fbm(n, 64, 3, seed + 3) * 0.4
    alpha = None
    if cut:
        yy = np.arange(n)[:, None] / n
        alpha = step(fbm(n, 4, 4, seed + 4) * 0.5 + (1 - yy) * 0.7 - chunk * 0.2, 0.35, 0.45)
    return Surface(rgb, height, 0.06 + 0.05 * tint, alpha=alpha)


def cobweb(n, seed):
    r = rng(seed)
    im = Image.new('L', (n, n), 0)
    d = ImageDraw.Draw(im)
    cx, cy = n * 0.08, n * 0.06
    rays = [0.1 + 1.4 * k / 11 + (r.random() - 0.5) * 0.08 for k in range(12)]
    for a in rays:
        d.line([(cx, cy), (cx + np.cos(a) * n * 1.3, cy + np.sin(a) * n * 1.3)], fill=200, width=2)
    for k in range(1, 22):
        rad = n * 0.045 * k * (1 + 0.05 * k)
        pts = [(cx + np.cos(a) * rad * (0.95 + 0.1 * r.random()), cy + np.sin(a) * rad * (0.95 + 0.1 * r.random()))
               for a in rays]
        d.line(pts, fill=int(150 + 60 * r.random()), width=1)
    a = np.asarray(im, dtype=np.float64) / 255
    fog = fbm(n, 8, 4, seed + 1) * np.exp(-np.hypot(*np.mgrid[0:n, 0:n]) / (n * 0.5))
    alpha = np.clip(a * 0.85 + fog * 0.25, 0, 1)
    rgb = np.ones((n, n, 3)) * col((0.8, 0.8, 0.78))
    return Surface(rgb, a * 0.2, np.full((n, n), 0.1), alpha=alpha)


def water(n, seed):
    ripple = fbm(n, 8, 5, seed)
    rgb = col((0.05, 0.06, 0.05)) * (0.7 + 0.6 * fbm(n, 4, 4, seed + 1)[..., None])
    return Surface(rgb, ripple * 0.6, np.full((n, n), 0.7))


def text_image(n, items, seed):
    """Spray-painted tags and stencil words on transparent ground (RGBA floats)."""
    im = Image.new('RGBA', (n, n), (0, 0, 0, 0))
    for text, (x, y), size, colour, angle in items:
        f = pil_font('osw7', int(size * n))
        layer = Image.new('RGBA', (n, n), (0, 0, 0, 0))
        ImageDraw.Draw(layer).text((x * n, y * n), text, font=f, fill=colour)
        im = Image.alpha_composite(im, layer.rotate(angle, center=(x * n, y * n)))
    a = np.asarray(im, dtype=np.float64) / 255
    spray = blur(a[..., 3], n * 0.002)
    grain = fbm(n, 128, 2, seed)
    alpha = np.clip(spray * (0.75 + 0.5 * grain) - 0.1 * fbm(n, 8, 3, seed + 1), 0, 1)
    return a[..., :3], alpha
