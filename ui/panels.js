// The console's 2D panels: the monitor, the notebook page, the sign's word and the button plates.
// Everything is painted from the page state handed in; only the canvases and decoded pictures persist.
(() => {
  const { KL, KLE } = window;

  const MW = 1280, MH = 952, PW = 1024, PH = 1328, VW = 1664, VH = 256;

  const INK = '#1e1005', GOLD = '#f7cf7e', RED = '#8c1f12', PAPER_INK = '#1d1a15', READY = '#3c4a08';
  const ink = (alpha) => `rgba(30,16,5,${alpha})`;
  const FILL = {
    lit: ink(0.94), unlit: ink(0.2), barHot: ink(0.95), bar: ink(0.45), modBack: ink(0.18), modDone: ink(0.35),
    progressBack: ink(0.2), progressDone: ink(0.8), volumeBack: ink(0.2), volumeLevel: ink(0.9),
  };

  // Texts from the host run across the monitor's whole content width, between its left and right margins.
  const LINE_W = 1140;

  const FONTS = { osw5: ['Osw', 500], osw7: ['Osw', 700], bnd4: ['Bnd', 400], bnd7: ['Bnd', 700] };
  const O = (size, weight = 500) => `${weight} ${size}px Osw`;
  const B = (size, weight = 400) => `${weight} ${size}px Bnd`;

  const TABS = [['server', 'СЕРВЕР'], ['build', 'СБОРКА'], ['set', 'НАСТРОЙКИ']];
  const MOD_STATE = { ok: 'готов', wait: 'ждёт', check: 'смотрю', miss: 'нет' };
  const CHOICES = [
    ['chk', 'check', [['true', 'ДА'], ['false', 'НЕТ']]],
    ['cls', 'close', [['true', 'ДА'], ['false', 'НЕТ']]],
    ['gfx', 'gfx', [['high', 'КРАСИВО'], ['low', 'БЫСТРО']]],
  ];
  const SET_LABELS = [
    'Папка игры', 'Имя в игре', 'Проверять сборку перед игрой', 'Закрывать лаунчер после запуска',
    'Картинка в лаунчере', 'Звук',
  ];
  const PHOTO_FILTER = 'grayscale(.75) sepia(.35) contrast(1) brightness(1.5)';
  // The sign's three additive passes: wide and narrow halo in green, the sharp tubes in red.
  const SIGN_PASSES = [['#00ff00', 'blur(34px)'], ['#00ff00', 'blur(12px)'], ['#ff0000', 'blur(0.6px)']];

  const NEWS = [
    {
      d: '10 декабря', t: 'Новое меню и экран загрузки', pic: 'n_tunnel',
      x: [
        'Лаунчер встречает вас в кабине дрезины, которая идёт по тоннелю. Новости, сборка и настройки теперь на её пульте.',
        'Экран загрузки тоже новый: пока игра запускается, на нём видны правила сервера и подсказки для новичков.',
      ],
    },
    {
      d: '8 декабря', t: 'Дрезины вышли на линию', pic: 'n_bridge',
      x: [
        'На путях между станциями появились ручные дрезины. Ищите их в депо и у старых стрелок.',
        'Дрезина везёт двоих с грузом. Не бросайте её на главном пути: встречный состав ждать не будет.',
      ],
    },
    {
      d: '5 декабря', t: 'Спуск с Форпоста к Чёрной', pic: 'n_dead',
      x: [
        'С Форпоста к реке Чёрной теперь ведёт новый спуск: лестницы, мостки и старый подъёмник. Дорога стала короче, но внизу у воды бродят заражённые, так что идите группой.',
      ],
    },
  ];

  const mk = (w, h) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    return c;
  };
  const mon = mk(MW, MH);
  const sign = mk(VW, VH), signGlyphs = mk(VW, VH), signTint = mk(VW, VH);
  const pics = {};

  const p2 = (n) => (n < 10 ? '0' : '') + n;
  const hm = (s) => Math.floor(s / 3600) + ':' + p2(Math.floor(s / 60) % 60);
  const hms = (s) => hm(s) + ':' + p2(Math.floor(s) % 60);
  const percent = (p) => Math.floor(p * 100) + '%';

  function text(g, s, x, y, font, colour = INK, align = 'left') {
    g.font = font;
    g.fillStyle = colour;
    g.textAlign = align;
    g.textBaseline = 'alphabetic';
    g.fillText(String(s), x, y);
  }

  function measure(g, s, font) {
    g.font = font;
    return g.measureText(String(s)).width;
  }

  // The font O(size, weight), made smaller when the text would not fit the width at that size.
  function fitted(g, s, width, size, weight) {
    const w = measure(g, s, O(size, weight));
    return w <= width ? O(size, weight) : O((size * width) / w, weight);
  }

  function fill(g, colour, x, y, w, h) {
    g.fillStyle = colour;
    g.fillRect(x, y, w, h);
  }

  // The pointer is [x, y] in the panel's pixels, or null; edges count as inside.
  const inBox = (p, x, y, w, h) => !!p && x <= p[0] && p[0] <= x + w && y <= p[1] && p[1] <= y + h;

  function wrap(g, s, width, font) {
    g.font = font;
    const lines = [];
    let line = null;
    for (const word of String(s).split(' ')) {
      if (line === null) line = word;
      else if (g.measureText(line + ' ' + word).width <= width) line += ' ' + word;
      else {
        lines.push(line);
        line = word;
      }
    }
    lines.push(line);
    return lines;
  }

  // Too wide a folder keeps its first part and drops the following ones behind "..", one at a time.
  // The separator is whichever the path uses, so host paths of either platform shorten the same way.
  function fitPath(g, path, width, font) {
    if (measure(g, path, font) <= width) return path;
    const sep = path.includes('\\') ? '\\' : '/';
    const parts = path.split(sep);
    for (let i = 2; i < parts.length; i++) {
      const short = parts[0] + sep + '..' + sep + parts.slice(i).join(sep);
      if (measure(g, short, font) <= width) return short;
    }
    return parts[parts.length - 1];
  }

  // Records the zone and reports whether the pointer is on it.
  function zone(d, id, x, y, w, h) {
    d.zones.push([id, x, y, w, h]);
    return inBox(d.m, x, y, w, h);
  }

  function btn(d, id, x, y, w, h, label, size, on) {
    const lit = zone(d, id, x, y, w, h) || on;
    fill(d.g, lit ? FILL.lit : FILL.unlit, x, y, w, h);
    text(d.g, label, x + w / 2, y + h / 2 + 0.36 * size, O(size), lit ? GOLD : INK, 'center');
  }

  // up null: no status answer yet; false: the server did not answer; absent (demo): shown as up.
  const answered = (st) => st.up !== null && st.up !== false;

  function idle({ g }, st) {
    if (st.busy) {
      text(g, 'ОБНОВЛЯЮ СБОРКУ', 640, 190, O(112), INK, 'center');
      text(g, percent(st.progress), 640, 570, O(400, 700), INK, 'center');
      text(g, st.busyText, 640, 790, fitted(g, st.busyText, LINE_W, 84), INK, 'center');
      return;
    }
    text(g, 'СЕЙЧАС В ОРСКА', 110, 205, O(124));
    if (!answered(st)) {
      const waiting = st.up === null;
      text(g, waiting ? 'ЖДУ ОТВЕТА' : 'НЕТ СВЯЗИ', 100, 560, O(200, 700));
      text(g, waiting ? 'Спрашиваю сервер' : 'Сервер не отвечает', 110, 835, O(112));
      return;
    }
    text(g, st.online, 100, 640, O(440, 700));
    text(g, 'ИЗ ' + st.slots, 100 + measure(g, st.online, O(440, 700)) + 50, 640, O(170));
    if (st.restart != null) text(g, 'Рестарт через ' + hm(st.restart), 110, 835, O(112));
  }

  function serverPage(d, st) {
    const { g } = d;
    const up = answered(st);
    const big = up ? st.online : '--';
    text(g, big, 64, 480, O(330, 700));
    const x = 64 + measure(g, big, O(330, 700)) + 34;
    text(g, up ? 'из ' + st.slots : 'нет', x, 400, O(84));
    text(g, up ? 'в орска' : 'связи', x, 480, O(60));
    const rows = [
      ['Рестарт через', st.restart == null ? '--' : hms(st.restart)],
      ['Пинг', up && st.ping ? st.ping + ' мс' : '--'],
      ['Время в игре', st.clock],
      ['Сервер', st.up === false ? 'не отвечает' : st.up === null ? 'жду ответа' : 'работает'],
    ];
    rows.forEach(([label, value], row) => {
      const y = 262 + 76 * row;
      text(g, label, 700, y, B(42, 700));
      text(g, value, 1210, y, O(54), INK, 'right');
    });
    chart(d, st);
  }

  // The last 24 hours, oldest first; -1 marks an hour without data.
  function chart(d, st) {
    const { g } = d;
    const X = 70, Y = 602, W = 1140, H = 310, FLOOR = 872, TALL = 230;
    const day = st.day, bw = W / day.length;
    const top = Math.max(1, st.slots, ...day);
    let hot = -1;
    day.forEach((_, i) => {
      if (inBox(d.m, X + i * bw, Y, bw, H)) hot = i;
    });
    const lit = hot < 0 ? day.length - 1 : hot;
    day.forEach((v, i) => {
      const h = v < 0 ? 0 : TALL * Math.min(1, v / top);
      if (h > 0) fill(g, i === lit ? FILL.barHot : FILL.bar, X + i * bw + 5, FLOOR - h, bw - 10, h);
    });
    let caption = 'Онлайн за сутки';
    if (hot >= 0) {
      const hour = p2((st.hour - (day.length - 1) + hot + 24) % 24);
      caption = 'В ' + hour + (day[hot] < 0 ? ':00 нет данных' : ':00 было ' + day[hot]);
    }
    text(g, caption, 70, 592, B(42, 700));
    d.zones.push(['chart', X, Y, W, H, true]);
  }

  function buildPage(d, st) {
    const { g } = d;
    const status = st.busy ? st.busyText : st.built;
    text(g, status, 70, 250, fitted(g, status, LINE_W, 66));
    st.mods.slice(0, 14).forEach((mod, i) => {
      const x = 70 + 590 * (i < 7 ? 0 : 1), y = 330 + 66 * (i % 7);
      const p = mod.p || 0;
      if (mod.s === 'load') {
        fill(g, FILL.modBack, x - 12, y - 46, 574, 60);
        fill(g, FILL.modDone, x - 12, y - 46, 574 * p, 60);
      }
      text(g, mod.n, x, y, B(38, 700));
      const state = mod.s === 'load' ? percent(p) : MOD_STATE[mod.s] ?? '';
      text(g, state, x + 550, y, B(38, 700), mod.s === 'ok' ? READY : INK, 'right');
    });
    btn(d, 'check', 70, 806, 560, 92, st.busy ? 'ОСТАНОВИТЬ' : 'ПРОВЕРИТЬ ФАЙЛЫ', 52, false);
    if (st.busy) {
      fill(g, FILL.progressBack, 660, 806, 550, 92);
      fill(g, FILL.progressDone, 660, 806, 550 * st.progress, 92);
      text(g, percent(st.progress), 1190, 872, O(56), st.progress > 0.9 ? GOLD : INK, 'right');
    } else if (st.deny) {
      btn(d, 'copyid', 660, 806, 550, 92, 'СКОПИРОВАТЬ STEAM ID', 52, false);
    }
  }

  function settingsPage(d, st) {
    const { g } = d;
    const o = st.opt;
    const rowY = (row) => 262 + 110 * row;
    SET_LABELS.forEach((label, row) => text(g, label, 70, rowY(row), B(42, 700)));

    const folder = fitPath(g, o.dir || 'не найдена', 700, B(30, 700));
    text(g, folder, 70, rowY(0) + 40, B(30, 700));
    btn(d, 'dir', 810, rowY(0) - 60, 400, 82, 'ВЫБРАТЬ', 44, false);

    const name = st.edit ? o.name + (st.blink ? '_' : ' ') : o.name || 'Впишите имя';
    btn(d, 'name', 640, rowY(1) - 60, 570, 82, name, 44, st.edit);

    CHOICES.forEach(([key, option, values], k) => {
      values.forEach(([value, label], n) => {
        btn(d, key + ':' + value, 810 + 205 * n, rowY(2 + k) - 60, 195, 82, label, 44, String(o[option]) === value);
      });
    });

    const y = rowY(5), v = o.mute ? 0 : o.vol;
    fill(g, FILL.volumeBack, 640, y - 52, 570, 66);
    fill(g, FILL.volumeLevel, 640, y - 52, 570 * v, 66);
    text(g, Math.round(v * 100) + '%', 610, y, O(50), INK, 'right');
    d.zones.push(['vol', 640, y - 56, 570, 74]);
  }

  const MONITOR_PAGES = { server: serverPage, build: buildPage, set: settingsPage };

  function drawMonitor(st, m) {
    const g = mon.getContext('2d');
    g.clearRect(0, 0, MW, MH);
    const d = { g, m, zones: [] };
    const page = Object.hasOwn(MONITOR_PAGES, st.page) ? MONITOR_PAGES[st.page] : null;
    if (!page) {
      idle(d, st);
      return d.zones;
    }
    TABS.forEach(([id, label], i) => btn(d, 'tab:' + id, 70 + 385 * i, 56, 370, 104, label, 58, st.page === id));
    page(d, st);
    return d.zones;
  }

  // Scaled to cover the box, cut centred, and multiplied into the paper so it takes on its colour.
  function photo(g, img, x, y, w, h) {
    const s = Math.max(w / img.width, h / img.height);
    const sw = w / s, sh = h / s;
    g.save();
    g.globalCompositeOperation = 'multiply';
    g.filter = PHOTO_FILTER;
    g.drawImage(img, (img.width - sw) / 2, (img.height - sh) / 2, sw, sh, x, y, w, h);
    g.restore();
  }

  function newsList(d) {
    const { g } = d;
    text(g, 'НОВОСТИ', 70, 196, O(116, 700), PAPER_INK);
    const first = NEWS[0];
    const hot = zone(d, 'news:0', 60, 225, 904, 540);
    photo(g, pics[first.pic], 70, 240, 884, 350);
    text(g, first.d, 70, 662, B(50), RED);
    text(g, first.t, 70, 738, O(72), hot ? RED : PAPER_INK);
    for (let i = 1; i < NEWS.length; i++) {
      const y = 840 + 180 * (i - 1);
      const on = zone(d, 'news:' + i, 60, y - 50, 904, 160);
      text(g, NEWS[i].d, 70, y, B(50), RED);
      text(g, NEWS[i].t, 70, y + 76, O(72), on ? RED : PAPER_INK);
    }
    const all = zone(d, 'all', 60, 1178, 904, 100);
    text(g, 'Все новости в Discord', 70, 1244, O(54), all ? RED : PAPER_INK);
  }

  function article(d, i) {
    const { g } = d;
    const item = NEWS[i];
    const title = wrap(g, item.t, 884, O(84, 700));
    const ph = title.length > 1 ? 330 : 400;
    photo(g, pics[item.pic], 70, 110, 884, ph);
    text(g, item.d, 70, 180 + ph, B(50), RED);
    title.forEach((line, k) => text(g, line, 70, 268 + ph + 92 * k, O(84, 700), PAPER_INK));
    let y = 268 + ph + 92 * (title.length - 1) + 86;
    for (const paragraph of item.x) {
      for (const line of wrap(g, paragraph, 884, B(46))) {
        text(g, line, 70, y, B(46), PAPER_INK);
        y += 58;
      }
      y += 18;
    }
    const back = zone(d, 'list', 60, 1180, 420, 100);
    text(g, 'К новостям', 70, 1244, O(58), back ? RED : PAPER_INK);
    if (i < NEWS.length - 1) {
      const next = zone(d, 'news:' + (i + 1), 600, 1180, 360, 100);
      text(g, 'Дальше', 954, 1244, O(58), next ? RED : PAPER_INK, 'right');
    }
  }

  // `what` is "list" or a news index; anything that names no news item shows the list.
  function drawPage(canvas, what, m) {
    const g = canvas.getContext('2d');
    g.filter = 'none';
    g.globalCompositeOperation = 'source-over';
    g.globalAlpha = 1;
    g.drawImage(pics.page, 0, 0, PW, PH);
    const d = { g, m, zones: [] };
    if (typeof what === 'number' && NEWS[what]) article(d, what);
    else newsList(d);
    return d.zones;
  }

  // The sign texture: sharp tube shapes in red, a wide halo in green, both read by the sign's shader.
  function drawVfd(word) {
    const strip = KL.neon;
    const glyphs = [];
    let total = 0;
    for (const ch of String(word).toUpperCase()) {
      if (ch === ' ') {
        glyphs.push(null);
        total += 110;
      } else if (Object.hasOwn(strip.pos, ch)) {
        glyphs.push(strip.pos[ch]);
        total += strip.pos[ch][1] + 30;
      }
    }
    const k = Math.min(0.82, (VW - 260) / total);
    let x = (VW - (total - 30) * k) / 2;
    const top = VH / 2 - (strip.pad + 60 + 84) * k;

    const layer = signGlyphs.getContext('2d');
    fill(layer, '#000', 0, 0, VW, VH);
    for (const glyph of glyphs) {
      if (!glyph) {
        x += 110 * k;
        continue;
      }
      const [sx, sw] = glyph;
      layer.drawImage(pics.neon, sx, 0, sw, strip.h, x, top, sw * k, strip.h * k);
      x += (sw + 30) * k;
    }

    const out = sign.getContext('2d'), tint = signTint.getContext('2d');
    fill(out, '#000', 0, 0, VW, VH);
    for (const [colour, blur] of SIGN_PASSES) {
      tint.globalCompositeOperation = 'copy';
      tint.drawImage(signGlyphs, 0, 0);
      tint.globalCompositeOperation = 'multiply';
      fill(tint, colour, 0, 0, VW, VH);
      out.globalCompositeOperation = 'lighter';
      out.filter = blur;
      out.drawImage(signTint, 0, 0);
    }
    out.filter = 'none';
    out.globalCompositeOperation = 'source-over';
    return sign;
  }

  function plate(label) {
    const c = mk(640, 140);
    text(c.getContext('2d'), label, 320, 108, O(106), '#ffffff', 'center');
    return c;
  }

  async function load() {
    await Promise.all(Object.entries(FONTS).map(async ([key, [family, weight]]) => {
      const face = new FontFace(family, KLE.bytes(KL.fonts[key]), { weight: String(weight) });
      document.fonts.add(await face.load());
    }));
    await Promise.all(Object.keys(KL.pics).map(async (key) => {
      pics[key] = await createImageBitmap(new Blob([KLE.bytes(KL.pics[key])]));
    }));
  }

  window.KLP = { load, drawMonitor, drawPage, drawVfd, plate, mon, MW, MH, PW, PH, VW, VH, mk, NEWS, pics, hm };
})();
