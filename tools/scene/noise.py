"""Tileable procedural fields on square pixel grids (all periodic, so textures repeat without seams)."""
import numpy as np
from PIL import Image, ImageDraw


def rng(seed):
    return np.random.default_rng(seed)


def value(size, freq, r):
    """Smooth periodic value noise with `freq` cells across, values 0..1."""
    g = r.random((freq, freq))
    x = np.arange(size) * freq / size
    i0 = np.floor(x).astype(int) % freq
    i1 = (i0 + 1) % freq
    f = x - np.floor(x)
    f = f * f * (3 - 2 * f)
    rows = g[i0][:, None, :] * (1 - f)[:, None, None] + g[i1][:, None, :] * f[:, None, None]
    rows = rows[:, 0, :]
    return rows[:, i0] * (1 - f)[None, :] + rows[:, i1] * f[None, :]


def fbm(size, freq, octaves, seed, gain=0.5):
    r = rng(seed)
    out, amp, total = np.zeros((size, size)), 1.0, 0.0
    for _ in range(octaves):
        if freq > size:
            break
        out += value(size, freq, r) * amp
        total += amp
        amp *= gain
        freq *= 2
    return out / total


def blur(a, sigma):
    """Periodic Gaussian blur through the FFT."""
    if sigma <= 0:
        return a
    h, w = a.shape[:2]
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.rfftfreq(w)[None, :]
    k = np.exp(-2 * (np.pi * sigma) ** 2 * (fx * fx + fy * fy))
    if a.ndim == 2:
        return np.fft.irfft2(np.fft.rfft2(a) * k, s=(h, w))
    return np.stack([np.fft.irfft2(np.fft.rfft2(a[..., c]) * k, s=(h, w)) for c in range(a.shape[2])], -1)


def strokes(size, count, seed, length=(0.02, 0.1), width=(1, 2), angle=None, spread=np.pi):
    """Random thin lines (scratches, cracks) on a periodic canvas, 0..1."""
    r = rng(seed)
    im = Image.new('L', (size, size), 0)
    d = ImageDraw.Draw(im)
    for _ in range(count):
        x, y = r.random(2) * size
        a = (r.random() * 2 * np.pi) if angle is None else angle + (r.random() - 0.5) * spread
        ln = size * (length[0] + r.random() * (length[1] - length[0]))
        x2, y2 = x + np.cos(a) * ln, y + np.sin(a) * ln
        w = int(r.integers(width[0], width[1] + 1))
        val = int(120 + r.random() * 135)
        for ox in (-size, 0, size):
            for oy in (-size, 0, size):
                d.line([(x + ox, y + oy), (x2 + ox, y2 + oy)], fill=val, width=w)
    return np.asarray(im, dtype=np.float64) / 255


def cracks(size, seed, count=40, steps=30):
    """Wandering crack lines."""
    r = rng(seed)
    im = Image.new('L', (size, size), 0)
    d = ImageDraw.Draw(im)
    for _ in range(count):
        x, y = r.random(2) * size
        a = r.random() * 2 * np.pi
        pts = [(x, y)]
        for _ in range(steps):
            a += (r.random() - 0.5) * 1.2
            x += np.cos(a) * size * 0.01
            y += np.sin(a) * size * 0.01
            pts.append((x, y))
        for ox in (-size, 0, size):
            for oy in (-size, 0, size):
                d.line([(px + ox, py + oy) for px, py in pts], fill=255, width=1)
    return np.asarray(im, dtype=np.float64) / 255


def cells(size, count, seed):
    """Distance to the nearest of `count` random points (periodic), scaled to 0..1 per cell size."""
    r = rng(seed)
    pts = r.random((count, 2)) * size
    yy, xx = np.mgrid[0:size, 0:size].astype(np.float64)
    best = np.full((size, size), 1e9)
    second = np.full((size, size), 1e9)
    for px, py in pts:
        dx = np.abs(xx - px)
        dx = np.minimum(dx, size - dx)
        dy = np.abs(yy - py)
        dy = np.minimum(dy, size - dy)
        dist = np.hypot(dx, dy)
        second = np.where(dist < best, best, np.minimum(second, dist))
        best = np.minimum(best, dist)
    scale = size / np.sqrt(count)
    return best / scale, (second - best) / scale


def spots(size, count, seed, radius=(0.01, 0.05)):
    """Soft round blotches (stains, drops), 0..1."""
    r = rng(seed)
    im = Image.new('L', (size, size), 0)
    d = ImageDraw.Draw(im)
    for _ in range(count):
        x, y = r.random(2) * size
        rad = size * (radius[0] + r.random() * (radius[1] - radius[0]))
        v = int(80 + r.random() * 175)
        for ox in (-size, 0, size):
            for oy in (-size, 0, size):
                d.ellipse([x + ox - rad, y + oy - rad, x + ox + rad, y + oy + rad], fill=v)
    return blur(np.asarray(im, dtype=np.float64) / 255, size * 0.004)


def streaks(size, seed, count=60, length=(0.1, 0.5), width=(2, 10)):
    """Vertical run-down streaks (rust, water) fading downward, 0..1."""
    r = rng(seed)
    out = np.zeros((size, size))
    yy = np.arange(size)[:, None]
    for _ in range(count):
        x = r.random() * size
        y0 = r.random() * size
        ln = size * (length[0] + r.random() * (length[1] - length[0]))
        w = width[0] + r.random() * (width[1] - width[0])
        dy = (yy - y0) % size
        fall = np.clip(1 - dy / ln, 0, 1) ** 1.5
        xs = np.arange(size)[None, :]
        dx = np.abs(xs - x)
        dx = np.minimum(dx, size - dx)
        prof = np.exp(-(dx / w) ** 2)
        out = np.maximum(out, fall * prof * (0.4 + 0.6 * r.random()))
    return out
