"""The page's sound clips, synthesised and encoded as OGG Vorbis at 44.1 kHz.

Loops are built periodic (noise shaped in the frequency domain, tones and modulations with whole
cycles per loop, events placed on a ring), so their end runs into their start without a seam.
"""
import hashlib
import subprocess
import tempfile
import wave
from pathlib import Path

import numpy as np

RATE = 44100


def secs(n):
    return int(round(n * RATE))


def shaped_noise(n, seed, lo, hi, tilt=0.0):
    """Periodic noise with energy between lo and hi Hz (soft edges), spectrum tilted by f^tilt."""
    r = np.random.default_rng(seed)
    spec = np.fft.rfft(r.standard_normal(n))
    f = np.fft.rfftfreq(n, 1 / RATE)
    band = 1 / (1 + (lo / np.maximum(f, 1e-3)) ** 4) / (1 + (f / hi) ** 4)
    spec *= band * np.maximum(f, 1.0) ** tilt
    out = np.fft.irfft(spec, n)
    return out / (np.abs(out).max() + 1e-9)


def tone(n, freq, phase=0.0):
    """Sine with a whole number of cycles in n samples (so a loop of n samples repeats cleanly)."""
    cycles = max(1, round(freq * n / RATE))
    return np.sin(2 * np.pi * cycles * np.arange(n) / n + phase)


def ring_add(buf, event, at):
    """Adds event into buf at sample `at`, wrapping its tail around the end."""
    idx = (at + np.arange(len(event))) % len(buf)
    np.add.at(buf, idx, event)


def env(n, attack, decay):
    t = np.arange(n) / RATE
    return np.minimum(1, t / max(attack, 1e-4)) * np.exp(-t / decay)


def burst(seed, length, lo, hi, attack=0.001, decay=0.02):
    n = secs(length)
    return shaped_noise(n, seed, lo, hi) * env(n, attack, decay)


def ping(freq, length, decay, seed=0):
    n = secs(length)
    t = np.arange(n) / RATE
    r = np.random.default_rng(seed)
    return np.sin(2 * np.pi * freq * t + r.random()) * env(n, 0.002, decay)


# ---- loops ----------------------------------------------------------------------------------------

def music(seconds=32.0):
    """Dark drone in D minor: slow beating partials, wind, and a sparse bell figure."""
    n = secs(seconds)
    out = np.zeros((n, 2))
    for ch in range(2):
        d = 0.7 * tone(n, 73.4) + 0.35 * tone(n, 110.0 + ch * 0.25) + 0.25 * tone(n, 146.8 - ch * 0.19)
        d += 0.12 * tone(n, 174.6 + ch * 0.3) + 0.08 * tone(n, 220.0)
        swell = 0.6 + 0.4 * tone(n, 1 / 8.0, ch * 1.3)
        wind = shaped_noise(n, 200 + ch, 200, 900) * (0.5 + 0.5 * tone(n, 1 / 16.0, ch))
        out[:, ch] = d * swell * 0.22 + wind * 0.07
        bells = np.zeros(n)
        notes = [293.7, 349.2, 440.0, 392.0, 293.7, 261.6, 220.0, 293.7]
        for k, f in enumerate(notes):
            ev = ping(f, 5.0, 1.6, k) * 0.5 + ping(f * 2.01, 5.0, 0.8, k + 9) * 0.2
            ring_add(bells, ev, secs(k * 4.0 + 0.8 + ch * 0.02))
        out[:, ch] += bells * 0.09
    return out / np.abs(out).max() * 0.8


def engine(seconds=2.0, rate=24.0, seed=300):
    """Two-stroke thump train with a rattle on top."""
    n = secs(seconds)
    buf = np.zeros(n)
    fires = int(round(rate * seconds))
    r = np.random.default_rng(seed)
    for k in range(fires):
        ev = burst(seed + k, 0.08, 40, 400, 0.002, 0.018) * (0.8 + 0.3 * r.random())
        ring_add(buf, ev, int(k * n / fires))
    hum = tone(n, rate * 2) * 0.15 + tone(n, rate) * 0.25
    rattle = shaped_noise(n, seed + 99, 1500, 5000) * 0.08 * (0.6 + 0.4 * tone(n, rate))
    out = buf + hum + rattle
    return out / np.abs(out).max() * 0.85


def rumble(seconds, seed, lo, hi, mod_hz=0.5, clatter=0.0, stereo=False):
    """Filtered travel noise with a slow swell and optional regular clatter."""
    n = secs(seconds)
    chans = []
    for ch in range(2 if stereo else 1):
        x = shaped_noise(n, seed + ch, lo, hi) * (0.75 + 0.25 * tone(n, mod_hz, ch * 2.0))
        if clatter:
            hits = np.zeros(n)
            r = np.random.default_rng(seed + 10 + ch)
            for k in range(int(seconds * 6)):
                ring_add(hits, burst(seed + 20 + k, 0.05, 800, 4000, 0.0005, 0.01) * r.random(), int(r.random() * n))
            x += hits * clatter
        chans.append(x / np.abs(x).max() * 0.8)
    return np.stack(chans, -1) if stereo else chans[0]


def squeal(seconds, seed):
    n = secs(seconds)
    x = shaped_noise(n, seed, 60, 500) * 0.7
    sq = tone(n, 2350 + seed % 7 * 40) * np.clip(tone(n, 1 / 3.0, seed), 0, 1) ** 4 * 0.25
    x = x + sq + shaped_noise(n, seed + 1, 3000, 7000) * 0.1
    return x / np.abs(x).max() * 0.8


# ---- one-shots -----------------------------------------------------------------------------------

def click(seed, hi=False):
    x = burst(seed, 0.06, 1500 if hi else 800, 9000, 0.0003, 0.004) + ping(2500 + (seed % 10) * 170, 0.06, 0.01) * 0.4
    return x / np.abs(x).max() * (0.6 if hi else 0.9)


def switch(seed):
    out = np.zeros(secs(0.3))
    for k, at in enumerate((0.0, 0.035 + seed * 0.008)):
        ev = burst(seed * 10 + k, 0.12, 300, 6000, 0.0005, 0.012 + 0.01 * k)
        out[secs(at):secs(at) + len(ev)] += ev[: len(out) - secs(at)] * (1.0 - 0.3 * k)
    return out / np.abs(out).max() * 0.9


def toggle(seed):
    out = np.zeros(secs(0.35))
    out[:secs(0.1)] += burst(seed, 0.1, 500, 8000, 0.0003, 0.008)
    relay = burst(seed + 1, 0.2, 200, 3000, 0.001, 0.02) * 0.6
    out[secs(0.08):secs(0.08) + len(relay)] += relay[: len(out) - secs(0.08)]
    return out / np.abs(out).max() * 0.85


def knock(seed):
    """A wheel pair over a rail joint: two heavy thumps and ringing steel."""
    n = secs(0.9)
    out = np.zeros(n)
    r = np.random.default_rng(seed)
    for k, at in enumerate((0.0, 0.16 + r.random() * 0.04)):
        ev = burst(seed + k, 0.5, 30, 300, 0.002, 0.06) * 0.9 + ping(180 + r.random() * 60, 0.5, 0.12, seed) * 0.2
        ev += ping(1100 + r.random() * 400, 0.5, 0.08, seed + 1) * 0.06
        i = secs(at)
        out[i:i + len(ev)] += ev[: n - i]
    return out / np.abs(out).max() * 0.9


def rustle(seed, seconds=0.45, thud=0.0):
    n = secs(seconds)
    t = np.arange(n) / n
    x = shaped_noise(n, seed, 1200, 9000) * np.sin(np.pi * t) ** 2 * (0.6 + 0.4 * shaped_noise(n, seed + 1, 5, 40))
    if thud:
        ev = burst(seed + 2, 0.2, 60, 500, 0.002, 0.04) * thud
        at = int(n * 0.75)
        x[at:at + len(ev)] += ev[: n - at]
    return x / np.abs(x).max() * 0.8


def tv_on():
    n = secs(1.4)
    t = np.arange(n) / RATE
    thump = burst(400, 0.3, 30, 200, 0.002, 0.05)
    whine = np.sin(2 * np.pi * 15625 * t) * 0.05 * np.minimum(1, t / 0.3)
    crackle = shaped_noise(n, 401, 2000, 10000) * np.exp(-t / 0.35) * 0.5
    swell = shaped_noise(n, 402, 80, 600) * np.exp(-((t - 0.3) / 0.25) ** 2) * 0.4
    x = whine + crackle + swell
    x[:len(thump)] += thump
    return x / np.abs(x).max() * 0.8


def tube(seed):
    n = secs(0.5)
    t = np.arange(n) / RATE
    zap = shaped_noise(n, seed, 400, 6000) * np.exp(-t / 0.08)
    hum = np.sin(2 * np.pi * 100 * t) * 0.3 * np.exp(-t / 0.2) * (1 + np.sign(np.sin(2 * np.pi * 50 * t))) * 0.5
    x = zap + hum
    return x / np.abs(x).max() * 0.7


def fluorescent():
    n = secs(1.6)
    t = np.arange(n) / RATE
    buzz = (np.abs(np.sin(2 * np.pi * 50 * t)) - 0.63) * 0.4 + shaped_noise(n, 500, 3000, 9000) * 0.05
    x = buzz * np.minimum(1, t / 0.3)
    for k, at in enumerate((0.0, 0.25, 0.4)):
        ev = click(510 + k, hi=True) * 0.7
        i = secs(at)
        x[i:i + len(ev)] += ev
    return x / np.abs(x).max() * 0.7


def engine_ramp(seconds, r0, r1, seed, start_cough=False):
    """Engine changing firing rate from r0 to r1 over the clip."""
    n = secs(seconds)
    t = np.arange(n) / RATE
    rate = r0 + (r1 - r0) * np.clip(t / (seconds * 0.8), 0, 1) ** 0.7
    phase = np.cumsum(rate) / RATE
    fires = np.nonzero(np.diff(np.floor(phase)) > 0)[0]
    out = np.zeros(n)
    r = np.random.default_rng(seed)
    for k, i in enumerate(fires):
        if start_cough and t[i] < 0.6 and r.random() < 0.5:
            continue
        ev = burst(seed + k, 0.08, 40, 400, 0.002, 0.018)
        out[i:i + len(ev)] += ev[: n - i] * (0.8 + 0.3 * r.random())
    fade = np.minimum(1, (seconds - t) / 0.3)
    out = (out + shaped_noise(n, seed + 1, 1500, 5000) * 0.06) * fade
    return out / np.abs(out).max() * 0.85


def all_clips():
    """Clip name -> (samples, seconds of loop or None) in the file's order."""
    c = {
        'menu_main_loop': music(),
        'regina_engine_run': engine(),
        'regina_engine_idle': engine(2.0, 12.0, 310),
        'regina_engine_start': engine_ramp(2.5, 4.0, 12.0, 320, start_cough=True),
        'regina_engine_idle_to_run': engine_ramp(3.0, 12.0, 34.0, 330),
        'menu_carnoise1': rumble(12.0, 340, 40, 700, 0.25, clatter=0.5, stereo=True),
        'menu_railnoise2': rumble(8.0, 350, 300, 3500, 0.5),
        'menu_weelnoise_3d_left': squeal(6.0, 360),
        'menu_weelnoise_3d_right': squeal(6.0, 367),
        'noise_of_tonnel': rumble(10.0, 370, 60, 400, 0.1),
        'tv_start': tv_on(),
        'page_fall': rustle(380, 0.7, thud=0.5),
        'ui_page_next1': rustle(381),
        'ui_page_next2': rustle(382),
        'ui_page_prev1': rustle(383),
        'ui_book_open': rustle(384, 0.6, thud=0.8),
        'ui_book_close': rustle(385, 0.5, thud=1.2),
        'switch3_turn1': switch(1), 'switch3_turn2': switch(2), 'switch3_turn3': switch(3),
        'switch2_light1': toggle(21), 'switch2_light2': toggle(22), 'switch2_light3': toggle(23),
        'lamp_fluorescent_1': fluorescent(),
    }
    for k in (1, 3, 5, 7, 9, 11):
        c[f'menu_wheel_knock_noise{k}'] = knock(600 + k)
    for k in range(1, 5):
        c[f'ui_click{k}'] = click(700 + k)
    for k in range(1, 5):
        c[f'ui_tick{k}'] = click(710 + k, hi=True) * 0.6
    for k in range(1, 4):
        c[f'ui_tube{k}'] = tube(720 + k)
    return c


LOOPS = ('menu_main_loop', 'regina_engine_run', 'menu_carnoise1', 'menu_railnoise2',
         'menu_weelnoise_3d_left', 'menu_weelnoise_3d_right')


def encode(name, samples):
    """OGG Vorbis bytes; the stream serial comes from the name so the output is reproducible."""
    pcm = np.clip(np.rint(np.asarray(samples) * 32767), -32768, 32767).astype('<i2')
    channels = 1 if pcm.ndim == 1 else pcm.shape[1]
    serial = int.from_bytes(hashlib.sha256(name.encode()).digest()[:4], 'little') & 0x7fffffff
    # the music needs the finer coding: at low quality its coding error shows as a tick at the loop point
    quality = '3' if name == 'menu_main_loop' else '1' if name in LOOPS else '2'
    with tempfile.TemporaryDirectory() as tmp:
        wav = Path(tmp) / 'in.wav'
        with wave.open(str(wav), 'wb') as w:
            w.setnchannels(channels)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm.tobytes())
        ogg = Path(tmp) / 'out.ogg'
        subprocess.run(['oggenc', '--quiet', '-q', quality, '-s', str(serial), '-o', str(ogg), str(wav)], check=True)
        return ogg.read_bytes()
