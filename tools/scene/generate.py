#!/usr/bin/env python3
"""Builds the page's scene script and the application icons.

    generate.py OUT_DIR [--preview DIR]

Writes OUT_DIR/scene.js and OUT_DIR/icons/*. The same inputs always give the same bytes.
With --preview, also writes every texture and picture as PNG for looking at.
"""
import argparse
import io
import os
import sys
import time
from multiprocessing import Pool
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import console  # noqa: E402
from geometry import unit  # noqa: E402
import fonts  # noqa: E402
import icons  # noqa: E402
import pictures  # noqa: E402
import scene_file  # noqa: E402
import sounds  # noqa: E402
import textures  # noqa: E402
import tunnel  # noqa: E402


def quantise(c):
    return [round(x * 255) / 255 for x in c]


def scene_lights(tunnel_lights):
    """Tunnel lights (mode 1) mixed with the surroundings' lights (mode 0), a mode-1 light first."""
    def mode1(l):
        return {'mode': 1, 'seg': l['seg'], 'pos': list(l['pos']), 'color': quantise(l['color']),
                'bright': l['bright'], 'range': l['range'], 'angle': 2.0944, 'dir': [0, -1, 0], 'focus': -1}

    def mode0(pos, colour, bright, rng, angle=2.0944, d=(0, -1, 0), focus=-1):
        return {'mode': 0, 'seg': -1, 'pos': list(pos), 'color': quantise(colour), 'bright': bright, 'range': rng,
                'angle': angle, 'dir': list(unit(d)), 'focus': focus}

    around = [mode0((0.0, 2.2, -48.0), (0.5, 0.7, 1.0), 2, 15), mode0((0.0, 2.2, -63.0), (0.5, 0.7, 1.0), 1, 15),
              mode0((-2.0, 2.5, -40.0), (1.0, 0.8, 0.6), 1.5, 10), mode0((2.0, 2.5, -55.0), (1.0, 0.8, 0.6), 1.5, 10),
              mode0((-0.35, 2.05, -0.75), (1.0, 0.8, 0.56), 2.6, 5, 1.9, (0.22, -0.82, 0.55)),
              mode0((0.0, 2.09, 1.35), (0.3, 0.62, 1.0), 2.4, 5), mode0((0.55, 1.3, -0.4), (1.0, 0.85, 0.65), 0.13, 2),
              mode0((-0.5, 1.15, 0.25), (1.0, 0.7, 0.3), 0.1, 2), mode0((0.0, 1.09, 0.18), (1.0, 0.34, 0.05), 0.2, 3),
              mode0((0.0, 1.55, 2.6), (1.0, 0.86, 0.66), 4, 10, 1.25, (0, -0.05, 1)),
              mode0((1.2, 0.6, -1.5), (0.6, 0.7, 0.9), 0.3, 4)]
    for i, (x, y, z) in enumerate(console.LEDS):
        around.append(mode0((x, y, z - 0.05), (1.0, 0.4, 0.08), 0.2, 0.6, 1.5708, (0, 0, -1), i))
    tun = [mode1(l) for l in tunnel_lights]
    return tun[:1] + around[:4] + tun[1:] + around[4:]


def encode_sound(item):
    return item[0], sounds.encode(*item)


def preview(out, tex, pics):
    from PIL import Image
    out.mkdir(parents=True, exist_ok=True)
    for name, data in list(tex.items()) + list(pics.items()):
        Image.open(io.BytesIO(data)).save(out / f'{name}.png')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('out', type=Path)
    ap.add_argument('--preview', type=Path)
    args = ap.parse_args()
    t0 = time.time()
    workers = min(os.cpu_count() or 1, 8)

    con_nodes, knobs = console.nodes()
    tun_nodes, tun_lights = tunnel.nodes()
    nodes = con_nodes + tun_nodes

    used = []
    for node in nodes:
        for colour, normal, mode, _ in node.parts:
            for name in (colour, normal):
                if name not in used:
                    used.append(name)
    colours = [n for n in textures.RECIPES if n in used]
    missing = [n for n in used if n not in textures.RECIPES and n[:-2] not in textures.RECIPES]
    if missing:
        raise SystemExit(f'no recipe for {missing}')

    with Pool(workers) as pool:
        tex_jobs = pool.map_async(textures.make, colours)
        snd_jobs = pool.map_async(encode_sound, list(sounds.all_clips().items()))
        pics, neon = pictures.all_pictures()
        made = {name: (colour, normal) for name, colour, normal, _ in tex_jobs.get()}
        snd = dict(snd_jobs.get())

    tex = {}
    for name in colours:
        tex[name] = made[name][0]
        if made[name][1] is not None and name + '_n' in used:
            tex[name + '_n'] = made[name][1]
    font_files = {k: fonts.font_bytes(k) for k in fonts.EMBEDDED}

    args.out.mkdir(parents=True, exist_ok=True)
    size, nv, ni = scene_file.write(args.out / 'scene.js', nodes, tex, pics, snd, font_files, neon,
                                    scene_lights(tun_lights), knobs, tunnel.LAYOUT)
    (args.out / 'icons').mkdir(exist_ok=True)
    for name, data in icons.all_icons().items():
        (args.out / 'icons' / name).write_bytes(data)
    if args.preview:
        preview(args.preview, tex, pics)
    print(f'scene.js: {size} bytes, {nv} vertices, {ni} indices, {len(tex)} textures, {len(snd)} sounds, '
          f'{time.time() - t0:.1f} s')


if __name__ == '__main__':
    main()
