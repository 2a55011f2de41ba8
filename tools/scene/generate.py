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
    def record(mode, seg, pos, colour, bright, rng, angle=2.0944, d=(0, -1, 0), focus=-1):
        return {'mode': mode, 'seg': seg, 'pos': list(pos), 'color': quantise(colour), 'bright': bright,
                'range': rng, 'angle': angle, 'dir': list(unit(d)), 'focus': focus}

    tun = [record(1, l['seg'], l['pos'], l['color'], l['bright'], l['range']) for l in tunnel_lights]
    around = [record(0, -1, *light) for light in console.surrounding_lights()]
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
