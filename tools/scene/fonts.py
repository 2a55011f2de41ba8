"""The page's four font files: Oswald (Latin and Cyrillic subsets joined into one TrueType file per
weight) and PT Sans Narrow, an open condensed face with Cyrillic, for the second family."""
import functools
import io
from pathlib import Path

from fontTools.merge import Merger
from fontTools.ttLib import TTFont
from PIL import ImageFont

REPO = Path(__file__).resolve().parents[2]
OSWALD = REPO / 'node_modules/@fontsource/oswald/files'
PARATYPE = Path('/usr/share/fonts/truetype/paratype')

SOURCES = {
    'osw5': [OSWALD / f'oswald-{s}-500-normal.woff' for s in ('latin', 'cyrillic')],
    'osw7': [OSWALD / f'oswald-{s}-700-normal.woff' for s in ('latin', 'cyrillic')],
    'osw3': [OSWALD / f'oswald-{s}-300-normal.woff' for s in ('latin', 'cyrillic')],  # sign letters only
    'bnd4': [PARATYPE / 'PTN57F.ttf'],
    'bnd7': [PARATYPE / 'PTN77F.ttf'],
}


EMBEDDED = ('osw5', 'osw7', 'bnd4', 'bnd7')


@functools.lru_cache(maxsize=None)
def font_bytes(key):
    files = SOURCES[key]
    if len(files) == 1:
        return files[0].read_bytes()
    plain, stamps = [], None
    for f in files:
        font = TTFont(f, recalcTimestamp=False)
        font.flavor = None
        stamps = stamps or (font['head'].created, font['head'].modified)
        buf = io.BytesIO()
        font.save(buf)
        plain.append(io.BytesIO(buf.getvalue()))
    merged = Merger().merge(plain)
    merged.flavor = None
    merged.recalcTimestamp = False
    merged['head'].created, merged['head'].modified = stamps  # the merger stamps the clock otherwise
    out = io.BytesIO()
    merged.save(out)
    return out.getvalue()


def pil_font(key, size):
    return ImageFont.truetype(io.BytesIO(font_bytes(key)), size)

