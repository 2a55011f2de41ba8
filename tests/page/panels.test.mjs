// The panel painter in node: zones, texts, fonts and coordinates through recording canvases.
import { test, describe, before } from 'node:test';
import assert from 'node:assert/strict';
import { loadPanels, standInScene, BROKEN } from './fixtures/panels/load-panels.mjs';
import { textWidth, fontSize } from './fixtures/panels/recording-canvas.mjs';

const INK = '#1e1005', GOLD = '#f7cf7e', RED = '#8c1f12', PAPER_INK = '#1d1a15', READY = '#3c4a08';
const LIT = 'rgba(30,16,5,0.94)', UNLIT = 'rgba(30,16,5,0.2)';

const TAB_ZONES = [['tab:server', 70, 56, 370, 104], ['tab:build', 455, 56, 370, 104], ['tab:set', 840, 56, 370, 104]];

function state(patch = {}, opt = {}) {
  return {
    page: 'server', online: 57, slots: 80, up: true, restart: 5995, ping: 18, clock: '03:20', hour: 12,
    busy: false, progress: 0, busyText: 'Проверяю файлы', built: 'Все 14 модов на месте', deny: null,
    edit: false, blink: false, day: Array(24).fill(-1), mods: [],
    ...patch,
    opt: { dir: 'E:\\Steam\\DayZ', name: '', check: true, close: true, gfx: 'high', vol: 0.7, mute: false, ...opt },
  };
}

let KLP, canvases, page;

before(async () => {
  ({ KLP, canvases } = loadPanels());
  await KLP.load();
  page = KLP.mk(KLP.PW, KLP.PH);
});

function monitor(st, m = null) {
  KLP.mon.clear();
  const zones = plain(KLP.drawMonitor(st, m));
  return { zones, texts: KLP.mon.texts, rects: KLP.mon.rects, text: (s) => KLP.mon.text(s), ops: KLP.mon.ops };
}

function notebook(what, m = null) {
  page.clear();
  const zones = plain(KLP.drawPage(page, what, m));
  return { zones, texts: page.texts, ops: page.ops, text: (s) => page.text(s) };
}

// Values made inside the painter's sandbox carry its own Array prototype; compare them as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v));
const pick = (o, ...keys) => Object.fromEntries(keys.map((k) => [k, o[k]]));
const rectAt = (rects, [, x, y, w, h]) => rects.find((r) => r.x === x && r.y === y && r.w === w && r.h === h);

describe('monitor zones', () => {
  const SET_ZONES = [
    ['dir', 810, 202, 400, 82], ['name', 640, 312, 570, 82],
    ['chk:true', 810, 422, 195, 82], ['chk:false', 1015, 422, 195, 82],
    ['cls:true', 810, 532, 195, 82], ['cls:false', 1015, 532, 195, 82],
    ['gfx:high', 810, 642, 195, 82], ['gfx:low', 1015, 642, 195, 82],
    ['vol', 640, 756, 570, 74],
  ];
  const cases = [
    ['idle', state({ page: 'idle' }), []],
    ['idle while busy', state({ page: 'idle', busy: true }), []],
    ['server', state(), [...TAB_ZONES, ['chart', 70, 602, 1140, 310, true]]],
    ['build', state({ page: 'build' }), [...TAB_ZONES, ['check', 70, 806, 560, 92]]],
    ['build, refused', state({ page: 'build', deny: '76561198000000001' }),
      [...TAB_ZONES, ['check', 70, 806, 560, 92], ['copyid', 660, 806, 550, 92]]],
    ['build, refused but busy', state({ page: 'build', deny: '76561198000000001', busy: true }),
      [...TAB_ZONES, ['check', 70, 806, 560, 92]]],
    ['set', state({ page: 'set' }), [...TAB_ZONES, ...SET_ZONES]],
  ];
  for (const [name, st, expected] of cases) {
    test(name, () => {
      const { zones, ops } = monitor(st);
      assert.deepEqual(zones, expected);
      assert.deepEqual(pick(ops[0], 'op', 'x', 'y', 'w', 'h'), { op: 'clear', x: 0, y: 0, w: 1280, h: 952 });
    });
  }

  test('each drawing returns a new list', () => {
    const a = KLP.drawMonitor(state(), null);
    const b = KLP.drawMonitor(state(), null);
    assert.notEqual(a, b);
    assert.deepEqual(plain(a), plain(b));
  });

  test('tabs: labels, size 58, the current page lit in gold', () => {
    for (const current of ['server', 'build', 'set']) {
      const { texts, rects } = monitor(state({ page: current }));
      TAB_ZONES.forEach((zone, i) => {
        const label = ['СЕРВЕР', 'СБОРКА', 'НАСТРОЙКИ'][i];
        const on = zone[0] === 'tab:' + current;
        const t = texts.find((o) => o.text === label);
        assert.deepEqual(pick(t, 'x', 'y', 'font', 'textAlign', 'fillStyle'),
          { x: zone[1] + 185, y: 56 + 52 + 0.36 * 58, font: '500 58px Osw', textAlign: 'center', fillStyle: on ? GOLD : INK });
        assert.equal(rectAt(rects, zone).fillStyle, on ? LIT : UNLIT);
      });
    }
  });

  test('the pointer lights the button under it, edges included', () => {
    for (const [m, lit] of [[[810, 202], true], [[1010, 243], true], [[1210, 284], true], [[809, 243], false], [null, false]]) {
      const { rects, text } = monitor(state({ page: 'set' }), m);
      assert.equal(rectAt(rects, ['dir', 810, 202, 400, 82]).fillStyle, lit ? LIT : UNLIT, String(m));
      assert.equal(text('ВЫБРАТЬ').fillStyle, lit ? GOLD : INK);
    }
  });
});

describe('notebook zones', () => {
  const cases = [
    ['list', 'list', [['news:0', 60, 225, 904, 540], ['news:1', 60, 790, 904, 160], ['news:2', 60, 970, 904, 160],
      ['all', 60, 1178, 904, 100]]],
    ['article 0', 0, [['list', 60, 1180, 420, 100], ['news:1', 600, 1180, 360, 100]]],
    ['article 1', 1, [['list', 60, 1180, 420, 100], ['news:2', 600, 1180, 360, 100]]],
    ['the last article', 2, [['list', 60, 1180, 420, 100]]],
  ];
  for (const [name, what, expected] of cases) {
    test(name, () => assert.deepEqual(notebook(what).zones, expected));
  }

  test('a value that names no news item shows the list', () => {
    for (const what of [3, -1, 0.5, NaN, 'length', undefined]) {
      assert.deepEqual(notebook(what).zones.map((z) => z[0]), ['news:0', 'news:1', 'news:2', 'all'], String(what));
    }
  });
});

test('hm and hms: hours neither padded nor wrapped', () => {
  const cases = [[0, '0:00', '0:00:00'], [59.9, '0:00', '0:00:59'], [60, '0:01', '0:01:00'],
    [3599.9, '0:59', '0:59:59'], [5995, '1:39', '1:39:55'], [86400, '24:00', '24:00:00'], [90061, '25:01', '25:01:01']];
  for (const [s, short, long] of cases) {
    assert.equal(KLP.hm(s), short);
    assert.equal(monitor(state({ restart: s })).text(long)?.x, 1210, long);
  }
});

describe('idle page', () => {
  test('texts for each server state', () => {
    const cases = [
      ['no answer yet', { up: null }, [['ЖДУ ОТВЕТА', 100, 560, '700 200px Osw'], ['Спрашиваю сервер', 110, 835, '500 112px Osw']]],
      ['no connection', { up: false }, [['НЕТ СВЯЗИ', 100, 560, '700 200px Osw'], ['Сервер не отвечает', 110, 835, '500 112px Osw']]],
      // the count's width: 2 characters of 440 px at half width each
      ['up', { up: true }, [['57', 100, 640, '700 440px Osw'], ['ИЗ 80', 100 + 440 + 50, 640, '500 170px Osw'],
        ['Рестарт через 1:39', 110, 835, '500 112px Osw']]],
      ['demo (no up at all)', { up: undefined }, [['57', 100, 640, '700 440px Osw'], ['ИЗ 80', 590, 640, '500 170px Osw'],
        ['Рестарт через 1:39', 110, 835, '500 112px Osw']]],
      ['up without restarts', { restart: null, online: 5 }, [['5', 100, 640, '700 440px Osw'], ['ИЗ 80', 100 + 220 + 50, 640, '500 170px Osw']]],
    ];
    for (const [name, patch, expected] of cases) {
      const { texts } = monitor(state({ page: 'idle', ...patch }));
      assert.deepEqual(texts.map((t) => [t.text, t.x, t.y, t.font]),
        [['СЕЙЧАС В ОРСКА', 110, 205, '500 124px Osw'], ...expected], name);
      assert.ok(texts.every((t) => t.textAlign === 'left' && t.fillStyle === INK && t.textBaseline === 'alphabetic'));
    }
  });

  test('while busy: headline, whole percent and the busy line, centred', () => {
    const { texts } = monitor(state({ page: 'idle', busy: true, progress: 0.429, busyText: 'Обновляю лаунчер' }));
    assert.deepEqual(texts.map((t) => [t.text, t.x, t.y, t.font, t.textAlign]), [
      ['ОБНОВЛЯЮ СБОРКУ', 640, 190, '500 112px Osw', 'center'],
      ['42%', 640, 570, '700 400px Osw', 'center'],
      ['Обновляю лаунчер', 640, 790, '500 84px Osw', 'center'],
    ]);
  });
});

describe('server page', () => {
  const ROW_Y = [262, 338, 414, 490];
  const cases = [
    ['up', {}, ['57', 'из 80', 'в орска'], ['1:39:55', '18 мс', '03:20', 'работает']],
    ['no answer yet', { up: null, ping: 0, clock: '--:--', restart: null }, ['--', 'нет', 'связи'], ['--', '--', '--:--', 'жду ответа']],
    ['not answering', { up: false, ping: 25 }, ['--', 'нет', 'связи'], ['1:39:55', '--', '03:20', 'не отвечает']],
    ['ping 0 with an answer', { ping: 0 }, ['57', 'из 80', 'в орска'], ['1:39:55', '--', '03:20', 'работает']],
    ['demo', { up: undefined }, ['57', 'из 80', 'в орска'], ['1:39:55', '18 мс', '03:20', 'работает']],
  ];
  for (const [name, patch, [big, upper, lower], values] of cases) {
    test(name, () => {
      const { text, texts } = monitor(state(patch));
      const x = 64 + textWidth(big, '700 330px Osw') + 34;
      assert.deepEqual(pick(text(big), 'x', 'y', 'font'), { x: 64, y: 480, font: '700 330px Osw' });
      assert.deepEqual(pick(text(upper), 'x', 'y', 'font'), { x, y: 400, font: '500 84px Osw' });
      assert.deepEqual(pick(text(lower), 'x', 'y', 'font'), { x, y: 480, font: '500 60px Osw' });
      ['Рестарт через', 'Пинг', 'Время в игре', 'Сервер'].forEach((label, row) => {
        assert.deepEqual(pick(text(label), 'x', 'y', 'font'), { x: 700, y: ROW_Y[row], font: '700 42px Bnd' });
        const value = texts.find((t) => t.y === ROW_Y[row] && t.x === 1210);
        assert.deepEqual(pick(value, 'text', 'font', 'textAlign'), { text: values[row], font: '500 54px Osw', textAlign: 'right' });
      });
    });
  }
});

describe('chart', () => {
  const bars = (rects) => rects.filter((r) => r.y + r.h === 872 && r.w === 37.5);
  const day = (values) => [...Array(24 - values.length).fill(-1), ...values];

  test('no data: no bars and the plain caption', () => {
    const { rects, text } = monitor(state());
    assert.equal(bars(rects).length, 0);
    assert.deepEqual(pick(text('Онлайн за сутки'), 'x', 'y', 'font'), { x: 70, y: 592, font: '700 42px Bnd' });
  });

  test('bar heights scale to the larger of 1, the slots and the day', () => {
    const cases = [
      ['by slots', 80, [40, 80], [115, 230]],
      ['by the busiest hour', 80, [40, 160], [57.5, 230]],
      ['never below 1', 0, [0, 1], [230]],
    ];
    for (const [name, slots, values, heights] of cases) {
      const drawn = bars(monitor(state({ slots, day: day(values) })).rects);
      assert.deepEqual(drawn.map((r) => r.h), heights, name);
    }
  });

  test('bar placement; the current hour is highlighted when nothing is hovered', () => {
    const values = Array.from({ length: 24 }, (_, i) => i + 1);
    const drawn = bars(monitor(state({ day: values })).rects);
    assert.equal(drawn.length, 24);
    drawn.forEach((r, i) => {
      assert.equal(r.x, 70 + i * 47.5 + 5);
      assert.equal(r.fillStyle, i === 23 ? 'rgba(30,16,5,0.95)' : 'rgba(30,16,5,0.45)');
    });
  });

  test('hover: the last column holding the pointer, its local hour and value', () => {
    const values = Array.from({ length: 24 }, (_, i) => (i === 2 ? -1 : 10 + i));
    const cases = [
      ['inside bar 5', [70 + 5 * 47.5 + 20, 700], 5, 'В 07:00 было 15'],
      ['on the edge between bars 3 and 4', [70 + 4 * 47.5, 700], 4, 'В 06:00 было 14'],
      ['a bar without data', [70 + 2 * 47.5 + 1, 602], 2, 'В 04:00 нет данных'],
      ['the hour wraps past midnight', [70, 912], 0, 'В 02:00 было 10'],
      ['the last bar', [1210, 800], 23, 'В 01:00 было 33'],
      ['above the chart', [300, 601], -1, 'Онлайн за сутки'],
      ['right of the chart', [1211, 800], -1, 'Онлайн за сутки'],
    ];
    for (const [name, m, hot, caption] of cases) {
      const { rects, text, zones } = monitor(state({ hour: 1, day: values }), m);
      assert.ok(text(caption), name);
      const lit = bars(rects).filter((r) => r.fillStyle === 'rgba(30,16,5,0.95)').map((r) => (r.x - 75) / 47.5);
      assert.deepEqual(lit, hot === 2 ? [] : [hot < 0 ? 23 : hot], name);
      assert.deepEqual(zones.at(-1), ['chart', 70, 602, 1140, 310, true]);
    }
  });
});

describe('build page', () => {
  const mods = (n) => Array.from({ length: n }, (_, i) => ({ n: 'mod' + i, s: 'ok', p: 1 }));

  test('at most 14 mods, 7 per column', () => {
    const { text, texts } = monitor(state({ page: 'build', mods: mods(15) }));
    assert.equal(texts.filter((t) => t.text.startsWith('mod')).length, 14);
    assert.equal(text('mod14'), undefined);
    for (const [i, x, y] of [[0, 70, 330], [6, 70, 726], [7, 660, 330], [13, 660, 726]]) {
      assert.deepEqual(pick(text('mod' + i), 'x', 'y', 'font'), { x, y, font: '700 38px Bnd' });
      const state = texts.find((t) => t.y === y && t.x === x + 550);
      assert.deepEqual(pick(state, 'text', 'textAlign', 'fillStyle'), { text: 'готов', textAlign: 'right', fillStyle: READY });
    }
  });

  test('mod states, with the download band for a mod being fetched', () => {
    const list = [
      { n: 'a', s: 'wait', p: 0 }, { n: 'b', s: 'check', p: 0 }, { n: 'c', s: 'miss', p: 0 },
      { n: 'd', s: 'load', p: 0.456 }, { n: 'e', s: 'load', p: null }, { n: 'f', s: 'ok', p: 1 },
    ];
    const { texts, rects } = monitor(state({ page: 'build', mods: list }));
    const stateOf = (i) => texts.find((t) => t.x === 620 && t.y === 330 + 66 * i);
    assert.deepEqual([0, 1, 2, 3, 4, 5].map((i) => [stateOf(i).text, stateOf(i).fillStyle]),
      [['ждёт', INK], ['смотрю', INK], ['нет', INK], ['45%', INK], ['0%', INK], ['готов', READY]]);
    const bands = rects.filter((r) => r.x === 58);
    assert.deepEqual(bands.map((r) => [r.y, r.w, r.h, r.fillStyle]), [
      [330 + 66 * 3 - 46, 574, 60, 'rgba(30,16,5,0.18)'], [330 + 66 * 3 - 46, 574 * 0.456, 60, 'rgba(30,16,5,0.35)'],
      [330 + 66 * 4 - 46, 574, 60, 'rgba(30,16,5,0.18)'], [330 + 66 * 4 - 46, 0, 60, 'rgba(30,16,5,0.35)'],
    ]);
  });

  test('status line, check button and the copy button when not busy', () => {
    const { text } = monitor(state({ page: 'build', deny: '76561198000000001' }));
    assert.deepEqual(pick(text('Все 14 модов на месте'), 'x', 'y', 'font'), { x: 70, y: 250, font: '500 66px Osw' });
    assert.deepEqual(pick(text('ПРОВЕРИТЬ ФАЙЛЫ'), 'x', 'font'), { x: 350, font: '500 52px Osw' });
    assert.deepEqual(pick(text('СКОПИРОВАТЬ STEAM ID'), 'x', 'y', 'font'), { x: 935, y: 852 + 0.36 * 52, font: '500 52px Osw' });
  });

  test('while busy: the stop button and the progress bar', () => {
    for (const [progress, label, colour] of [[0.5, '50%', INK], [0.9, '90%', INK], [0.95, '95%', GOLD]]) {
      const { text, rects } = monitor(state({ page: 'build', busy: true, progress, deny: '1' }));
      assert.ok(text('Проверяю файлы') && text('ОСТАНОВИТЬ') && !text('СКОПИРОВАТЬ STEAM ID'));
      assert.deepEqual(rects.filter((r) => r.x === 660).map((r) => [r.y, r.w, r.h, r.fillStyle]),
        [[806, 550, 92, 'rgba(30,16,5,0.2)'], [806, 550 * progress, 92, 'rgba(30,16,5,0.8)']]);
      assert.deepEqual(pick(text(label), 'x', 'y', 'font', 'textAlign', 'fillStyle'),
        { x: 1190, y: 872, font: '500 56px Osw', textAlign: 'right', fillStyle: colour });
    }
  });
});

// Host texts as the launcher sends them run past the monitor's edge at full size: a line that does not fit
// its 1140 px is drawn smaller so that it just fits; one that fits keeps its size.
test('long host texts shrink to fit their line', () => {
  const cases = [
    ['build status', { page: 'build', built: 'Хранилище сборки не отдаёт файл, попробуйте позже' }, 70, 66, true],
    ['build status', { page: 'build', built: 'Не нашёл DayZ, укажите папку игры в настройках' }, 70, 66, true],
    ['build status while busy', { page: 'build', busy: true, busyText: 'Связь оборвалась, докачаю при следующей проверке' }, 70, 66, true],
    ['idle busy line', { page: 'idle', busy: true, busyText: 'Беру Community-Online-Tools из мастерской' }, 640, 84, true],
    ['idle busy line', { page: 'idle', busy: true, busyText: 'Связь оборвалась, докачаю при следующей проверке' }, 640, 84, true],
    ['a status that fits', { page: 'build', built: 'Все 14 модов на месте' }, 70, 66, false],
    ['a busy line that fits', { page: 'idle', busy: true, busyText: 'Обновляю лаунчер' }, 640, 84, false],
  ];
  for (const [name, patch, x, size, shrinks] of cases) {
    const shown = patch.busy ? patch.busyText : patch.built;
    const t = monitor(state(patch)).text(shown);
    assert.equal(t.x, x, name);
    if (!shrinks) {
      assert.equal(t.font, `500 ${size}px Osw`, name);
    } else {
      assert.ok(fontSize(t.font) < size && /^500 [\d.]+px Osw$/.test(t.font), `${name}: ${t.font}`);
      assert.ok(Math.abs(textWidth(shown, t.font) - 1140) < 1e-6, `${name}: fits the line exactly`);
    }
  }
});

describe('settings page', () => {
  const settings = (patch, opt, m) => monitor(state({ page: 'set', ...patch }, opt), m);

  test('row labels', () => {
    const { text } = settings();
    ['Папка игры', 'Имя в игре', 'Проверять сборку перед игрой', 'Закрывать лаунчер после запуска',
      'Картинка в лаунчере', 'Звук'].forEach((label, row) => {
      assert.deepEqual(pick(text(label), 'x', 'y', 'font'), { x: 70, y: 262 + 110 * row, font: '700 42px Bnd' });
    });
  });

  test('the folder is fitted to 700 px', () => {
    // B(30, 700) measures 15 px a character here: 46 characters fit.
    const a = 'a'.repeat(20), b = 'b'.repeat(20), c = 'c'.repeat(20);
    const cases = [
      ['fits whole', 'E:\\Steam\\DayZ', 'E:\\Steam\\DayZ'],
      ['empty', '', 'не найдена'],
      ['drops parts from the front', `D:\\${a}\\${b}\\${c}\\DayZ`, `D:\\..\\${c}\\DayZ`],
      ['only the last part left', `D:\\${'x'.repeat(50)}\\${'y'.repeat(50)}`, 'y'.repeat(50)],
      ['a Linux path', `/home/${'p'.repeat(30)}/.steam/steam/steamapps/common/DayZ`, '/../.steam/steam/steamapps/common/DayZ'],
    ];
    for (const [name, dir, shown] of cases) {
      const t = settings({}, { dir }).texts.find((o) => o.y === 302);
      assert.deepEqual(pick(t, 'text', 'x', 'font'), { text: shown, x: 70, font: '700 30px Bnd' }, name);
    }
  });

  test('the name button', () => {
    const cases = [
      ['empty', { edit: false }, '', 'Впишите имя', false],
      ['a name', { edit: false }, 'Тимур', 'Тимур', false],
      ['editing, caret on', { edit: true, blink: true }, 'Тимур', 'Тимур_', true],
      ['editing, caret off', { edit: true, blink: false }, 'Тимур', 'Тимур ', true],
      ['editing an empty name', { edit: true, blink: true }, '', '_', true],
    ];
    for (const [name, patch, value, shown, lit] of cases) {
      const { rects, texts } = settings(patch, { name: value });
      const label = texts.find((o) => o.x === 925);
      assert.deepEqual(pick(label, 'text', 'fillStyle', 'font'), { text: shown, fillStyle: lit ? GOLD : INK, font: '500 44px Osw' }, name);
      assert.equal(rectAt(rects, ['name', 640, 312, 570, 82]).fillStyle, lit ? LIT : UNLIT, name);
    }
  });

  test('choice buttons are lit by the option', () => {
    const litIds = (opt) => {
      const { rects, zones } = settings({}, opt);
      return zones.filter((z) => /^(chk|cls|gfx):/.test(z[0]) && rectAt(rects, z).fillStyle === LIT).map((z) => z[0]);
    };
    assert.deepEqual(litIds({ check: true, close: true, gfx: 'high' }), ['chk:true', 'cls:true', 'gfx:high']);
    assert.deepEqual(litIds({ check: false, close: false, gfx: 'low' }), ['chk:false', 'cls:false', 'gfx:low']);
  });

  test('the volume bar', () => {
    const cases = [[{ vol: 0.7 }, 399, '70%'], [{ vol: 0.333 }, 570 * 0.333, '33%'], [{ vol: 0.7, mute: true }, 0, '0%'],
      [{ vol: 1 }, 570, '100%']];
    for (const [opt, level, shown] of cases) {
      const { rects, text } = settings({}, opt);
      assert.deepEqual(rects.filter((r) => r.x === 640 && r.y === 760).map((r) => [r.w, r.h, r.fillStyle]),
        [[570, 66, 'rgba(30,16,5,0.2)'], [level, 66, 'rgba(30,16,5,0.9)']]);
      assert.deepEqual(pick(text(shown), 'x', 'y', 'font', 'textAlign'), { x: 610, y: 812, font: '500 50px Osw', textAlign: 'right' });
    }
  });
});

describe('notebook page', () => {
  test('the paper is drawn first with filters and blending reset', () => {
    page.ctx.filter = 'blur(4px)';
    page.ctx.globalCompositeOperation = 'multiply';
    const { ops } = notebook('list');
    assert.deepEqual(pick(ops[0], 'op', 'args', 'filter', 'globalCompositeOperation', 'globalAlpha'),
      { op: 'image', args: [0, 0, 1024, 1328], filter: 'none', globalCompositeOperation: 'source-over', globalAlpha: 1 });
    assert.equal(ops[0].image, KLP.pics.page);
  });

  test('the list: heading, the first item with its photo, two more, the Discord line', () => {
    const { texts, ops } = notebook('list');
    assert.deepEqual(texts.map((t) => [t.text, t.x, t.y, t.font, t.fillStyle]), [
      ['НОВОСТИ', 70, 196, '700 116px Osw', PAPER_INK],
      ['10 декабря', 70, 662, '400 50px Bnd', RED], ['Новое меню и экран загрузки', 70, 738, '500 72px Osw', PAPER_INK],
      ['8 декабря', 70, 840, '400 50px Bnd', RED], ['Дрезины вышли на линию', 70, 916, '500 72px Osw', PAPER_INK],
      ['5 декабря', 70, 1020, '400 50px Bnd', RED], ['Спуск с Форпоста к Чёрной', 70, 1096, '500 72px Osw', PAPER_INK],
      ['Все новости в Discord', 70, 1244, '500 54px Osw', PAPER_INK],
    ]);
    // 900 x 457 covering 884 x 350: scale 884 / 900, cut centred vertically
    const photo = ops.filter((o) => o.op === 'image')[1];
    assert.equal(photo.image, KLP.pics.n_tunnel);
    const sh = 350 * 900 / 884;
    assert.deepEqual(photo.args.map((v) => Math.round(v * 1000) / 1000),
      [0, (457 - sh) / 2, 900, sh, 70, 240, 884, 350].map((v) => Math.round(v * 1000) / 1000));
    assert.deepEqual(pick(photo, 'globalCompositeOperation', 'filter'),
      { globalCompositeOperation: 'multiply', filter: 'grayscale(.75) sepia(.35) contrast(1) brightness(1.5)' });
    assert.ok(texts.every((t) => t.filter === 'none' && t.globalCompositeOperation === 'source-over'));
  });

  test('a hovered link turns red', () => {
    const cases = [
      ['list', [500, 300], 'Новое меню и экран загрузки'], ['list', [60, 790], 'Дрезины вышли на линию'],
      ['list', [964, 1130], 'Спуск с Форпоста к Чёрной'], ['list', [500, 1278], 'Все новости в Discord'],
      [0, [480, 1280], 'К новостям'], [0, [600, 1180], 'Дальше'],
    ];
    for (const [what, m, label] of cases) {
      const { texts } = notebook(what, m);
      assert.deepEqual(texts.filter((t) => t.fillStyle === RED && t.font.includes('Osw')).map((t) => t.text), [label], label);
    }
  });

  function withTitle(i, title, body) {
    const saved = KLP.NEWS[i].t;
    KLP.NEWS[i].t = title;
    try {
      return body();
    } finally {
      KLP.NEWS[i].t = saved;
    }
  }

  // O(84, 700) measures 42 px a character here: 21 characters fit in 884 px.
  test('a one-line title gets the taller photo', () => withTitle(1, 'Дрезины на линии', () => {
    const { ops, text } = notebook(1);
    assert.deepEqual(ops.filter((o) => o.op === 'image')[1].args.slice(4), [70, 110, 884, 400]);
    assert.deepEqual(pick(text('8 декабря'), 'x', 'y', 'fillStyle'), { x: 70, y: 580, fillStyle: RED });
    assert.deepEqual(pick(text('Дрезины на линии'), 'y', 'font'), { y: 668, font: '700 84px Osw' });
  }));

  test('a two-line title gets the shorter photo; a word wider than the line stands alone', () => withTitle(1, `А ${'Ж'.repeat(25)}`, () => {
    const { ops, texts } = notebook(1);
    assert.deepEqual(ops.filter((o) => o.op === 'image')[1].args.slice(4), [70, 110, 884, 330]);
    assert.deepEqual(texts.filter((t) => t.font === '700 84px Osw').map((t) => [t.text, t.y]),
      [['А', 598], ['Ж'.repeat(25), 690]]);
    assert.equal(texts.find((t) => t.font === '400 46px Bnd').y, 690 + 86);
  }));

  test('paragraph lines: 58 apart, 18 more between paragraphs, each within 884 px', () => {
    for (const i of [0, 1, 2]) {
      const { texts } = notebook(i);
      const lines = texts.filter((t) => t.font === '400 46px Bnd');
      const titleLines = texts.filter((t) => t.font === '700 84px Osw');
      assert.equal(lines[0].y, titleLines.at(-1).y + 86);
      const steps = lines.slice(1).map((t, k) => t.y - lines[k].y);
      assert.ok(steps.every((s) => s === 58 || s === 76));
      assert.equal(steps.filter((s) => s === 76).length, KLP.NEWS[i].x.length - 1);
      assert.ok(lines.every((t) => textWidth(t.text, t.font) <= 884 || !t.text.includes(' ')));
      assert.equal(lines.map((t) => t.text).join(' '), KLP.NEWS[i].x.join(' '));
    }
  });

  test('article links: "К новостям", and "Дальше" unless last', () => {
    for (const i of [0, 1, 2]) {
      const { text } = notebook(i);
      assert.deepEqual(pick(text('К новостям'), 'x', 'y', 'font'), { x: 70, y: 1244, font: '500 58px Osw' });
      const next = text('Дальше');
      if (i === 2) assert.equal(next, undefined);
      else assert.deepEqual(pick(next, 'x', 'y', 'font', 'textAlign'), { x: 954, y: 1244, font: '500 58px Osw', textAlign: 'right' });
    }
  });

  test('the news items', () => {
    assert.deepEqual(plain(KLP.NEWS.map((n) => [n.d, n.t, n.pic, n.x.length])), [
      ['10 декабря', 'Новое меню и экран загрузки', 'n_tunnel', 2],
      ['8 декабря', 'Дрезины вышли на линию', 'n_bridge', 2],
      ['5 декабря', 'Спуск с Форпоста к Чёрной', 'n_dead', 1],
    ]);
  });
});

describe('sign', () => {
  const strip = standInScene().neon;
  const layers = (sign) => {
    const tint = sign.ops.find((o) => o.op === 'image').image;
    const glyphs = tint.ops.find((o) => o.op === 'image').image;
    return { tint, glyphs };
  };
  const draw = (word) => {
    for (const c of canvases) c.clear();
    const sign = KLP.drawVfd(word);
    return { sign, ...layers(sign) };
  };

  test('glyph placement: skipped characters, blanks and the scale', () => {
    const cases = [
      ['ИГРАТЬ', 'ИГРАТЬ', 0, 0.82], ['В путь', 'ВПУТЬ', 110, 0.82], ['100%', '100%', 0, 0.82],
      ['НАСТРОЙКИ', 'НАСТРОЙКИ', 0, 1404 / 1759], ['зЁфъа!', 'А', 0, 0.82], ['Ёж', 'Ж', 0, 0.82],
    ];
    for (const [word, drawn, blanks, k] of cases) {
      const { glyphs } = draw(word);
      const images = glyphs.ops.filter((o) => o.op === 'image');
      assert.deepEqual(images.map((o) => o.args[0]), [...drawn].map((ch) => strip.pos[ch][0]), word);
      const total = [...drawn].reduce((s, ch) => s + strip.pos[ch][1] + 30, 0) + blanks;
      assert.ok(Math.abs(Math.min(0.82, 1404 / total) - k) < 1e-9, word);
      let x = (1664 - (total - 30) * k) / 2;
      [...drawn].forEach((ch, i) => {
        const [sx, sw] = strip.pos[ch];
        assert.deepEqual(images[i].args.map((v) => Math.round(v * 1e6) / 1e6),
          [sx, 0, sw, 316, x, 128 - 158 * k, sw * k, 316 * k].map((v) => Math.round(v * 1e6) / 1e6), word);
        x += (sw + 30) * k + (word === 'В путь' && i === 0 ? 110 * k : 0);
      });
      assert.ok(images.every((o) => o.image === KLP.pics.neon));
      assert.deepEqual(pick(glyphs.rects[0], 'x', 'y', 'w', 'h', 'fillStyle'), { x: 0, y: 0, w: 1664, h: 256, fillStyle: '#000' });
    }
    assert.ok(Math.abs(1404 / 1759 - 0.8) < 0.005);
  });

  test('three additive blurred passes: green halo twice, red tubes last; the filter is reset', () => {
    const { sign, tint } = draw('СБОРКА');
    assert.equal(sign.width, 1664);
    assert.equal(sign.height, 256);
    assert.deepEqual(pick(sign.rects[0], 'w', 'h', 'fillStyle', 'globalCompositeOperation'),
      { w: 1664, h: 256, fillStyle: '#000', globalCompositeOperation: 'source-over' });
    assert.deepEqual(sign.ops.filter((o) => o.op === 'image').map((o) => [o.globalCompositeOperation, o.filter]),
      [['lighter', 'blur(34px)'], ['lighter', 'blur(12px)'], ['lighter', 'blur(0.6px)']]);
    assert.deepEqual(tint.ops.map((o) => [o.op, o.globalCompositeOperation, o.op === 'rect' ? o.fillStyle : '']), [
      ['image', 'copy', ''], ['rect', 'multiply', '#00ff00'], ['image', 'copy', ''], ['rect', 'multiply', '#00ff00'],
      ['image', 'copy', ''], ['rect', 'multiply', '#ff0000'],
    ]);
    assert.equal(sign.ctx.filter, 'none');
    assert.equal(sign.ctx.globalCompositeOperation, 'source-over');
    assert.equal(KLP.drawVfd('ИГРАТЬ'), sign);
  });
});

test('plates: a new 640 x 140 canvas with the white label centred', () => {
  const a = KLP.plate('НОВОСТИ'), b = KLP.plate('ИГРАТЬ');
  assert.notEqual(a, b);
  assert.deepEqual([a.width, a.height], [640, 140]);
  assert.deepEqual(a.ops.map((o) => pick(o, 'op', 'text', 'x', 'y', 'font', 'fillStyle', 'textAlign')),
    [{ op: 'text', text: 'НОВОСТИ', x: 320, y: 108, font: '500 106px Osw', fillStyle: '#ffffff', textAlign: 'center' }]);
});

test('sizes and the monitor canvas', () => {
  assert.deepEqual([KLP.MW, KLP.MH, KLP.PW, KLP.PH, KLP.VW, KLP.VH], [1280, 952, 1024, 1328, 1664, 256]);
  assert.deepEqual([KLP.mon.width, KLP.mon.height], [1280, 952]);
  assert.deepEqual([KLP.mk(10, 20).width, KLP.mk(10, 20).height], [10, 20]);
});

describe('load', () => {
  test('registers the four fonts and decodes every picture', async () => {
    const { KLP: panels, fonts } = loadPanels();
    await panels.load();
    assert.deepEqual(fonts.map((f) => [f.family, f.weight, f.data]).sort(),
      [['Bnd', '400', 'bnd4'], ['Bnd', '700', 'bnd7'], ['Osw', '500', 'osw5'], ['Osw', '700', 'osw7']]);
    assert.deepEqual(Object.keys(panels.pics).sort(), Object.keys(standInScene().pics).sort());
    assert.deepEqual(panels.pics.neon, { width: 6495, height: 316 });
  });

  test('fails when a font or picture does not decode', async () => {
    const broken = standInScene();
    broken.fonts.bnd7 = Buffer.from(BROKEN).toString('base64');
    await assert.rejects(loadPanels(broken).KLP.load(), /font does not decode/);
    const missing = standInScene();
    delete missing.fonts.osw5;
    await assert.rejects(loadPanels(missing).KLP.load());
    const badPicture = standInScene();
    badPicture.pics.n_dead = Buffer.from('not a picture').toString('base64');
    await assert.rejects(loadPanels(badPicture).KLP.load());
  });
});
