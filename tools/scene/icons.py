"""Application icons: one drawing (a lit tunnel portal over converging rails) at every size."""
import io

from PIL import Image, ImageDraw

ICO_SIZES = (16, 20, 24, 32, 40, 48, 64, 128, 256)
MASTER = 1024


def drawing():
    s = MASTER
    im = Image.new('RGBA', (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle([24, 24, s - 24, s - 24], radius=180, fill=(26, 22, 19, 255), outline=(232, 166, 10, 255),
                        width=44)
    # portal: an arch with a warm glow inside
    x0, x1, top, bottom = 250, s - 250, 230, 760
    glow = Image.new('RGBA', (s, s), (14, 12, 10, 255))
    g = ImageDraw.Draw(glow)
    for k in range(24, 0, -1):
        t = k / 24
        c = (int(232 * (1 - t) + 70 * t), int(166 * (1 - t) + 40 * t), int(10 + 20 * t), 255)
        g.ellipse([s / 2 - 170 * t - 40, 470 - 170 * t - 40, s / 2 + 170 * t + 40, 470 + 170 * t + 40], fill=c)
    mask = Image.new('L', (s, s), 0)
    md = ImageDraw.Draw(mask)
    md.pieslice([x0, top, x1, top + (x1 - x0)], 180, 360, fill=255)
    md.rectangle([x0, top + (x1 - x0) / 2, x1, bottom], fill=255)
    im.paste(glow, (0, 0), mask)
    d.arc([x0 - 30, top - 30, x1 + 30, top + (x1 - x0) + 30], 180, 360, fill=(232, 224, 208, 255), width=56)
    d.line([(x0 - 2, top + (x1 - x0) / 2), (x0 - 2, bottom)], fill=(232, 224, 208, 255), width=56)
    d.line([(x1 + 2, top + (x1 - x0) / 2), (x1 + 2, bottom)], fill=(232, 224, 208, 255), width=56)
    # rails converging into the portal
    d.polygon([(300, s - 90), (372, s - 90), (490, bottom - 60), (470, bottom - 60)], fill=(232, 224, 208, 255))
    d.polygon([(s - 300, s - 90), (s - 372, s - 90), (s - 490, bottom - 60), (s - 470, bottom - 60)],
              fill=(232, 224, 208, 255))
    for y, half in ((s - 150, 250), (s - 215, 190), (bottom + 10, 130)):
        d.rectangle([s / 2 - half, y - 14, s / 2 + half, y + 14], fill=(150, 110, 40, 255))
    return im


def png(im):
    buf = io.BytesIO()
    im.save(buf, 'PNG', optimize=True)
    return buf.getvalue()


def all_icons():
    """File name under icons/ -> bytes."""
    master = drawing()
    sized = {n: master.resize((n, n), Image.LANCZOS) for n in ICO_SIZES}
    ico = io.BytesIO()
    sized[256].save(ico, 'ICO', sizes=[(n, n) for n in ICO_SIZES], append_images=[sized[n] for n in ICO_SIZES[:-1]])
    return {
        '32x32.png': png(sized[32]),
        '128x128.png': png(sized[128]),
        '128x128@2x.png': png(sized[256]),
        'icon.ico': ico.getvalue(),
        'window.png': png(sized[256]),
    }
