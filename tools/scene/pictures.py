"""Pictures of the panels and overlays: notebook paper, the sign's glass, cells and letter strip,
the two logos and the news photos."""
import io

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

from fonts import pil_font
from noise import fbm, blur, spots, strokes, rng
from textures import webp

# The sign's letters: everything the sign can show (digits, "%", the button words and "В ПУТЬ").
NEON_CHARS = 'ЙЦДЖЮОМШСЭХЛИУАЫТНЕЧ54ПЯГКВ8Б027963ЬР1%Щ'
NEON_H = 316
# The painter puts a glyph's top at 128 - (pad + 144) * k on a 256-high sign, so the strip's middle
# lands on the sign's middle when pad = h / 2 - 144.
NEON_PAD = NEON_H // 2 - 144


def png(im):
    buf = io.BytesIO()
    im.save(buf, 'PNG', optimize=True)
    return buf.getvalue()


def fit_noise(w, h, freq, octaves, seed):
    """Non-square field: a square tile cropped (pictures need no tiling)."""
    n = 1 << int(np.ceil(np.log2(max(w, h))))
    return fbm(n, freq, octaves, seed)[:h, :w]


def page():
    """Squared notebook paper, yellowed, with a torn perforation along the top edge."""
    w, h = 1024, 1328
    base = np.array([0.86, 0.82, 0.70])
    age = fit_noise(w, h, 6, 6, 101)
    rgb = base[None, None, :] * (0.9 + 0.14 * age[..., None])
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    gridline = (np.abs((xx - 12) % 42 - 21) > 20.2) | (np.abs((yy - 100) % 42 - 21) > 20.2)
    rgb = np.where(gridline[..., None] & (yy[..., None] > 88), rgb * np.array([0.80, 0.86, 0.95]), rgb)
    margin = np.abs(xx - 60) < 1.5
    rgb = np.where(margin[..., None], rgb * np.array([1.0, 0.72, 0.70]), rgb)
    stain = spots(1024, 8, 102, radius=(0.04, 0.12))
    stain = np.concatenate([stain, stain[: h - 1024]], 0)[:h, :w]
    ring = np.abs(stain - 0.25) < 0.03
    rgb = rgb * (1 - 0.12 * stain[..., None]) * (1 - 0.12 * ring[..., None] * np.array([0.3, 0.6, 1.0]))
    edge = np.minimum(np.minimum(xx, w - 1 - xx), np.minimum(yy, h - 1 - yy))
    rgb = rgb * (0.78 + 0.22 * np.clip(edge / 40, 0, 1))[..., None]
    for x in range(40, w, 64):
        hole = (xx - x) ** 2 + (yy - 30) ** 2 < 11 ** 2
        rgb = np.where(hole[..., None], np.array([0.12, 0.11, 0.1]), rgb)
    return webp(rgb, quality=82)


def sota():
    """Honeycomb cells: bright centres, dark walls; repeats on both axes."""
    n = 512
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64)
    cols, rows = 8, 10
    sx, sy = n / cols, n / rows
    best = np.full((n, n), 1e9)
    for r_ in range(-1, rows + 1):
        for c in range(-1, cols + 1):
            cx = (c + 0.5 * (r_ % 2)) * sx
            cy = r_ * sy
            best = np.minimum(best, np.hypot((xx - cx) * 1.0, (yy - cy) * 1.15))
    d = best / (sx * 0.55)
    v = np.clip(1 - d ** 3, 0, 1) * 0.85 + 0.1 * fbm(n, 32, 3, 110)
    return webp(np.repeat(v[..., None], 3, -1), quality=88)


def red():
    """The sign's red glass: deep red, with pale scratches and dust that catch the glow."""
    w, h = 1296, 196
    n = 2048
    cloud = fbm(n, 8, 5, 120)[:h, :w]
    sc = strokes(n, 500, 121, length=(0.005, 0.04), width=(1, 2))[:h, :w]
    dust = fbm(n, 128, 2, 122)[:h, :w]
    rgb = np.stack([0.42 + 0.2 * cloud, 0.05 + 0.04 * cloud, 0.03 + 0.02 * cloud], -1)
    rgb = rgb + (sc * 0.35 + np.clip(dust - 0.55, 0, 1) * 0.5)[..., None] * np.array([0.7, 0.6, 0.5])
    return webp(rgb, quality=85)


def logo():
    """The wordmark: stencilled letters worn by grain."""
    w, h = 1004, 138
    s = 2
    im = Image.new('L', (w * s, h * s), 0)
    d = ImageDraw.Draw(im)
    f = pil_font('osw7', 118 * s)
    d.text((4 * s, 66 * s), 'KOVALT ORSKA', font=f, fill=255, anchor='lm')
    box = d.textbbox((4 * s, 66 * s), 'KOVALT ORSKA', font=f, anchor='lm')
    # stencil bridges across every letter
    for y in (56 * s, 82 * s):
        d.rectangle([0, y, box[2], y + 3 * s], fill=0)
    im = im.resize((w, h), Image.LANCZOS)
    a = np.asarray(im, dtype=np.float64) / 255
    grain = fit_noise(w, h, 64, 3, 130)
    wear = np.clip((grain - 0.72) * 6, 0, 1)
    alpha = a * (1 - 0.8 * wear)
    rgb = np.stack([np.full_like(a, 0.93), np.full_like(a, 0.89), np.full_like(a, 0.80)], -1)
    out = np.concatenate([rgb, alpha[..., None]], -1)
    return png(Image.fromarray((out * 255).astype(np.uint8), 'RGBA'))


def ravo():
    """Partner mark: a gear ring around a rail cross-section and the name underneath."""
    w, h = 300, 186
    s = 3
    im = Image.new('RGBA', (w * s, h * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    cx, cy, r = 150 * s, 72 * s, 58 * s
    teeth = 14
    pts = []
    for k in range(teeth * 2):
        a = np.pi * k / teeth
        rr = r if k % 2 == 0 else r * 0.86
        pts += [(cx + np.cos(a - 0.11) * rr, cy + np.sin(a - 0.11) * rr), (cx + np.cos(a + 0.11) * rr, cy + np.sin(a + 0.11) * rr)]
    d.polygon(pts, fill=(232, 224, 208, 255))
    d.ellipse([cx - r * 0.66, cy - r * 0.66, cx + r * 0.66, cy + r * 0.66], fill=(0, 0, 0, 0))
    rail = [(-22, -30), (22, -30), (22, -16), (7, -10), (7, 16), (28, 24), (28, 32), (-28, 32), (-28, 24), (-7, 16),
            (-7, -10), (-22, -16)]
    d.polygon([(cx + x * s * 0.9, cy + y * s * 0.9) for x, y in rail], fill=(232, 166, 10, 255))
    d.text((cx, 160 * s), 'RAVO', font=pil_font('osw7', 40 * s), fill=(232, 224, 208, 255), anchor='mm')
    return png(im.resize((w, h), Image.LANCZOS))


def neon():
    """Letter strip of the sign: tube-like strokes, left to right without gaps."""
    f = pil_font('osw3', 250)
    pieces, pos, x = [], {}, 0
    for ch in NEON_CHARS:
        box = f.getbbox(ch, anchor='ls')
        gw = box[2] - box[0] + 24
        im = Image.new('L', (gw, NEON_H), 0)
        d = ImageDraw.Draw(im)
        # cap height of Oswald at 250 px is about 203 px: centre the caps vertically
        d.text((12 - box[0], NEON_H / 2 + 101), ch, font=f, fill=255, anchor='ls')
        core = im.filter(ImageFilter.GaussianBlur(1.2))
        glow = im.filter(ImageFilter.GaussianBlur(5))
        tube = Image.blend(glow, core, 0.75)
        pieces.append(tube)
        pos[ch] = [x, gw]
        x += gw
    strip = Image.new('L', (x, NEON_H), 0)
    off = 0
    for p in pieces:
        strip.paste(p, (off, 0))
        off += p.width
    v = np.asarray(strip, dtype=np.float64) / 255
    v = np.clip(v * 1.25, 0, 1)
    return webp(np.repeat(v[..., None], 3, -1), quality=90), {'h': NEON_H, 'pad': NEON_PAD, 'pos': pos}, x


def photo(kind, seed):
    """A grainy, faded photograph (the panel prints it in sepia over the paper)."""
    w, h = 900, 457
    r = rng(seed)
    im = Image.new('RGB', (w, h), (0, 0, 0))
    d = ImageDraw.Draw(im)
    if kind == 'tunnel':
        for k in range(40, 0, -1):
            t = k / 40
            c = int(20 + 200 * (1 - t) ** 3)
            d.ellipse([450 - 470 * t, 200 - 300 * t, 450 + 470 * t, 200 + 330 * t], fill=(c, c, c))
        d.polygon([(390, 457), (445, 215), (455, 215), (510, 457)], fill=(30, 30, 30))
        for x0 in (405, 495):
            d.line([(x0, 457), (448 + (x0 - 450) * 0.05, 215)], fill=(170, 170, 170), width=4)
        for k in range(8):
            y = 457 - k * 30
            d.line([(380 + k * 8, y), (520 - k * 8, y)], fill=(60, 60, 60), width=3)
        for k in range(6):
            x = 120 + k * 55
            d.ellipse([x - 6, 170 + k * 5, x + 6, 182 + k * 5], fill=(250, 240, 200))
    elif kind == 'bridge':
        d.rectangle([0, 0, w, 260], fill=(170, 170, 165))
        d.rectangle([0, 260, w, h], fill=(90, 92, 90))
        for k in range(0, w, 3):
            d.line([(k, 330 + 20 * np.sin(k / 40)), (k, h)], fill=(70 + int(10 * np.sin(k)), 72, 70))
        d.rectangle([0, 180, w, 200], fill=(40, 40, 40))
        for x in range(0, w, 90):
            d.line([(x, 200), (x + 45, 120), (x + 90, 200)], fill=(35, 35, 35), width=6)
            d.rectangle([x + 40, 200, x + 52, 330], fill=(45, 45, 45))
        d.line([(0, 120), (w, 120)], fill=(35, 35, 35), width=7)
        d.rectangle([520, 150, 640, 182], fill=(25, 25, 25))
        d.ellipse([530, 170, 555, 195], fill=(20, 20, 20))
        d.ellipse([605, 170, 630, 195], fill=(20, 20, 20))
        d.rectangle([560, 128, 580, 152], fill=(25, 25, 25))
    elif kind == 'dead':
        d.rectangle([0, 0, w, h], fill=(185, 185, 180))
        ground = [(0, 180)] + [(x, 180 + x * 0.28 + 18 * np.sin(x / 70)) for x in range(0, w + 1, 30)] + [(w, h), (0, h)]
        d.polygon(ground, fill=(95, 92, 85))
        for k in range(26):
            x = r.random() * w
            base = 180 + x * 0.28
            top = base - 80 - r.random() * 190
            d.line([(x, base), (x + (r.random() - 0.5) * 10, top)], fill=(30, 30, 28), width=int(3 + r.random() * 5))
            for b in range(4):
                y = top + (base - top) * r.random() * 0.6
                side = 1 if r.random() > 0.5 else -1
                d.line([(x, y), (x + side * (20 + r.random() * 40), y - 15 - r.random() * 30)], fill=(35, 35, 32), width=2)
        d.rectangle([0, 400, w, h], fill=(60, 62, 60))
    else:
        d.rectangle([0, 0, w, h], fill=(110, 108, 104))
        for k in range(14):
            x0 = r.random() * w
            y0 = 120 + r.random() * 250
            bw, bh = 60 + r.random() * 200, 60 + r.random() * 180
            c = int(30 + r.random() * 150)
            if kind == 'circus':
                d.pieslice([x0, y0 - bh, x0 + bw, y0 + bh], 180, 360, fill=(c, c, c))
            elif kind == 'theatre':
                d.rectangle([x0, y0 - bh, x0 + bw * 0.4, y0 + bh], fill=(c, c, c))
            else:
                d.polygon([(x0, y0 + bh), (x0 + bw / 2, y0 - bh / 2), (x0 + bw, y0 + bh)], fill=(c, c, c))
    a = np.asarray(im, dtype=np.float64) / 255
    a = blur(np.pad(a, ((0, 1024 - h), (0, 1024 - w), (0, 0)), mode='reflect'), 1.2)[:h, :w]
    grain = fit_noise(w, h, 256, 2, seed + 1)
    yy, xx = np.mgrid[0:h, 0:w] / np.array([h, w])[:, None, None]
    vign = 1 - 0.5 * ((xx - 0.5) ** 2 + (yy - 0.5) ** 2) * 2
    a = np.clip(a * vign[..., None] + (grain[..., None] - 0.5) * 0.18, 0, 1)
    return webp(a, quality=78)


NEWS = ('theatre', 'rev', 'bridge', 'dead', 'circus', 'tunnel')


def all_pictures():
    """(pics in file order, glyph strip record)."""
    strip, record, _ = neon()
    pics = {'page': page(), 'sota': sota(), 'red': red(), 'logo': logo(), 'ravo': ravo(), 'neon': strip}
    for i, kind in enumerate(NEWS):
        pics['n_' + kind] = photo(kind, 140 + i)
    return pics, record
