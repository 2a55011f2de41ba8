// The page's host flows in headless Chromium, against a scripted fake of the launcher host: the start
// sequence, the update offer, the build check, the game start and the demo mode.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './support/browser.mjs';
import { browserSuite, openPage, until, commands, callsOf, clickOn, CONFIG } from './fixtures/app/harness.mjs';

const T_DENY = 'Вас нет в списке игроков. В разделе Сборка скопируйте Steam ID и отправьте администратору в Discord';
// No frame loop: the flows run on host replies alone.
const STILL = 't=0&scale=0.2';

const suite = browserSuite();

const st = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.KLA.st)));
const toastText = (page) => page.evaluate(() => {
  const t = document.getElementById('toast');
  return t.classList.contains('on') ? t.textContent : null;
});
const calledTimes = (page, cmd) => page.evaluate((c) => window.__host.calls.filter(([n]) => n === c).length, cmd);

test('start sequence: settings, config, folder test, poll, update check, then a quick check', async () => {
  const H = Math.floor(Date.now() / 3600000);
  const { page, errors, close } = await openPage(suite.browser, suite.site, {
    query: STILL,
    replies: {
      load_settings: { ok: { opt: { dir: '/games/dayz', name: 'Ivan', vol: 0.4, gfx: 'low' }, day: { [H - 30]: 50, [H - 1]: 9 } } },
      get_config: { ok: { ...CONFIG, discord: false } },
    },
  });
  try {
    await until(page, () => window.__host.calls.some(([c]) => c === 'sync'));
    const order = (await commands(page)).filter((c) => c !== 'save_settings');
    assert.deepEqual(order, ['load_settings', 'get_config', 'game_ok', 'query_server', 'upd_check', 'sync']);
    assert.deepEqual(await callsOf(page, 'game_ok'), [{ dir: '/games/dayz' }]);
    assert.deepEqual(await callsOf(page, 'sync'), [{ dir: '/games/dayz', quick: true }]);
    assert.equal(await page.evaluate(() => window.__host.listening('sync')), 1, 'progress events are subscribed');

    await until(page, () => !window.KLA.st.busy);
    const s = await st(page);
    assert.equal(s.opt.vol, 0.4, 'stored options override the defaults');
    assert.equal(s.opt.name, 'Ivan');
    // 960 px wide at scale 0.2, by 0.66 for the stored low picture quality, without waiting for a resize
    assert.equal(await page.evaluate(() => document.getElementById('gl').width), 127);
    assert.equal(s.built, 'Все 3 мода на месте');
    assert.deepEqual(s.mods.map((m) => m.n), ['CF', 'Orska', 'Tunnels']);
    assert.equal(s.up, true);
    assert.equal(s.online, 12);
    assert.equal(s.slots, 60);
    assert.ok(s.restart > 0 && s.restart <= 43200);
    assert.equal(s.day[22], 9);
    assert.equal(s.day[23], 12);
    const saves = await callsOf(page, 'save_settings');
    assert.deepEqual(saves.at(-1).v.day, { [H - 1]: 9, [H]: 12 }, 'the record keeps its hours and drops H - 30');
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#top [data-act]')].map((b) => b.offsetWidth > 0)),
      [false, true, true, true], 'no discord link: its button is hidden');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('no folder remembered and none found: saved empty, status line asks for it, no check', async () => {
  const { page, close } = await openPage(suite.browser, suite.site, { query: STILL, replies: { load_settings: { ok: null } } });
  try {
    await until(page, () => window.KLA.st.built !== 'Смотрю сборку');
    assert.equal((await st(page)).built, 'Укажите папку DayZ в настройках');
    const order = await commands(page);
    assert.ok(!order.includes('sync') && !order.includes('game_ok'));
    assert.deepEqual(order.slice(0, 3), ['load_settings', 'get_config', 'find_dayz']);
    const [first] = await callsOf(page, 'save_settings');
    assert.equal(first.v.opt.dir, '');
    assert.deepEqual(first.v.day, {});
  } finally {
    await close();
  }
});

test('a stale folder is replaced by the found one before the first check, keeping the stored record', async () => {
  const H = Math.floor(Date.now() / 3600000);
  const { page, close } = await openPage(suite.browser, suite.site, {
    query: STILL,
    replies: {
      load_settings: { ok: { opt: { dir: '/old/dayz' }, day: { [H - 2]: 7 } } },
      game_ok: { ok: false },
      find_dayz: { ok: '/new/dayz' },
      query_server: { ok: { ok: false, players: 0, max: 0, ping: 0, time: '', err: 'timeout' } },
    },
  });
  try {
    await until(page, () => window.__host.calls.some(([c]) => c === 'sync'));
    assert.deepEqual(await callsOf(page, 'sync'), [{ dir: '/new/dayz', quick: true }]);
    const saves = await callsOf(page, 'save_settings');
    assert.equal(saves.length, 1, 'a status answer that is not ok saves nothing');
    assert.equal(saves[0].v.opt.dir, '/new/dayz');
    assert.deepEqual(saves[0].v.day, { [H - 2]: 7 });
    const s = await st(page);
    assert.equal(s.up, false);
    assert.equal(s.slots, 0, 'max 0 leaves the slots');
    assert.equal(s.clock, '--:--');
    assert.equal(s.day[21], 7, 'the chart still shows the stored hours');
  } finally {
    await close();
  }
});

test('stored options of the wrong type fall back one by one: the start sequence runs through to its check', async () => {
  const H = Math.floor(Date.now() / 3600000);
  const cases = [
    { name: 'folder a number', stored: { opt: { dir: 5, name: 'Ivan' } }, dir: '/found/dayz', opt: { name: 'Ivan' } },
    {
      name: 'folder an object, a good one in local storage',
      local: { dir: '/games/local', vol: 0.2 }, stored: { opt: { dir: { path: '/games/x' }, vol: 0.5 } },
      dir: '/games/local', opt: { vol: 0.5 },
    },
    {
      name: 'every option and the record ill-typed',
      local: { name: ['Ivan'], gfx: 'low', vol: 'loud', check: 'yes' },
      stored: {
        opt: { dir: ['/games/dayz'], name: 12, check: 'no', close: 1, gfx: 'ultra', vol: '0.4', mute: 'yes', music: 3, sfx: null },
        day: { x: 'y', [H - 1]: '9', [H - 2]: 4, [H - 3]: { n: 1 } },
      },
      dir: '/found/dayz', opt: { gfx: 'low' }, day: { [H - 2]: 4, [H]: 12 },
    },
  ];
  for (const c of cases) {
    const { page, errors, close } = await openPage(suite.browser, suite.site, {
      query: STILL,
      init: c.local && `localStorage.setItem('kovalt_opt', ${JSON.stringify(JSON.stringify(c.local))})`,
      replies: { load_settings: { ok: c.stored }, find_dayz: { ok: '/found/dayz' } },
    });
    try {
      // Until the check is over, or a toast tells that a step failed.
      await until(page, () => (window.__host.calls.some(([cmd]) => cmd === 'sync') && !window.KLA.st.busy)
        || document.getElementById('toast').classList.contains('on'));
      assert.equal(await toastText(page), null, `${c.name}: no step failed`);
      assert.deepEqual(await callsOf(page, 'sync'), [{ dir: c.dir, quick: true }], c.name);
      const order = (await commands(page)).filter((cmd) => cmd !== 'save_settings');
      assert.deepEqual(order.slice(3), ['query_server', 'upd_check', 'sync'], c.name);
      const s = await st(page);
      assert.deepEqual(s.opt, { dir: c.dir, name: '', check: true, close: true, gfx: 'high', vol: 0.7, mute: false,
        music: 1, sfx: 1, ...c.opt }, c.name);
      assert.equal(s.built, 'Все 3 мода на месте', c.name);
      if (c.day) assert.deepEqual((await callsOf(page, 'save_settings')).at(-1).v.day, c.day, c.name);
      assert.deepEqual(errors, [], c.name);
    } finally {
      await close();
    }
  }
});

test('a save before load_settings answered does not overwrite the stored online record', async () => {
  const H = Math.floor(Date.now() / 3600000);
  const { page, close } = await openPage(suite.browser, suite.site, { query: STILL, replies: { load_settings: { hold: true } } });
  try {
    await clickOn(page, '#sndb');
    assert.equal(await calledTimes(page, 'save_settings'), 0);
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('kovalt_opt')).mute), true, 'kept locally');
    await page.evaluate((day) => window.__host.settle('load_settings', { ok: { opt: { dir: '/games/dayz' }, day } }), { [H - 3]: 21 });
    await until(page, () => window.__host.calls.some(([c]) => c === 'save_settings'));
    const [first] = await callsOf(page, 'save_settings');
    assert.equal(first.v.day[H - 3], 21);
  } finally {
    await close();
  }
});

test('an offered update makes the page busy; a failed install toasts its text as text and goes on with the check', async () => {
  const failure = 'Не удалось установить обновление: <b>ошибка</b>';
  const { page, close } = await openPage(suite.browser, suite.site, {
    query: STILL, replies: { upd_check: { ok: '0.3.0' }, upd_install: { hold: true } },
  });
  try {
    await until(page, () => window.__host.calls.some(([c]) => c === 'upd_install'));
    let s = await st(page);
    assert.equal(s.busy, true);
    assert.equal(s.upd, true);
    assert.equal(s.busyText, 'Обновляю лаунчер');
    await page.evaluate(() => window.__host.emit('upd', 0.5));
    assert.equal((await st(page)).progress, 0.5);
    await page.evaluate(() => window.KLA.act(2));
    assert.equal(await toastText(page), 'Дождитесь, лаунчер обновляется');
    assert.equal(await calledTimes(page, 'launch'), 0);
    assert.equal(await calledTimes(page, 'sync'), 0, 'no check while an update is offered');

    await page.evaluate((f) => window.__host.settle('upd_install', { err: f }), failure);
    await until(page, () => window.__host.calls.some(([c]) => c === 'sync'));
    assert.equal(await toastText(page), failure);
    assert.equal(await page.evaluate(() => document.getElementById('toast').children.length), 0, 'no markup from host text');
    assert.equal(await page.evaluate(() => window.__host.listening('upd')), 0, 'the upd subscription ended');
    s = await st(page);
    assert.equal(s.upd, false);
    assert.equal(s.progress, 0);
    assert.deepEqual(await callsOf(page, 'sync'), [{ dir: '/games/dayz', quick: true }]);
  } finally {
    await close();
  }
});

test('an update that did not go in is told once as a toast, and the start goes on with its check', async () => {
  const { page, close } = await openPage(suite.browser, suite.site, {
    query: STILL, replies: { upd_check: { err: 'Не вышло обновить лаунчер' } },
  });
  try {
    await until(page, () => window.__host.calls.some(([c]) => c === 'sync'));
    assert.equal(await toastText(page), 'Не вышло обновить лаунчер');
    assert.equal(await calledTimes(page, 'upd_install'), 0);
    assert.deepEqual(await callsOf(page, 'sync'), [{ dir: '/games/dayz', quick: true }]);
  } finally {
    await close();
  }
});

test('play: refused while busy, after a quick check when asked, at once without it; failures toast', async () => {
  const { page, close } = await openPage(suite.browser, suite.site, { query: STILL, replies: { sync: { hold: true } } });
  try {
    await until(page, () => window.__host.held.sync?.length === 1);
    await page.evaluate(() => window.KLA.act(2));
    assert.equal(await toastText(page), 'Дождитесь, сборка обновляется');
    await page.evaluate(() => window.__host.emit('sync', {
      mods: [{ dir: '@CF', p: 0.5, s: 'load' }], progress: 0.4, speed: 100, text: 'Качаю CF',
    }));
    let s = await st(page);
    assert.deepEqual(s.mods, [{ n: 'CF', p: 0.5, s: 'load' }]);
    assert.equal(s.progress, 0.4);
    assert.equal(s.busyText, 'Качаю CF');
    await page.evaluate(() => window.__host.settle('sync', { ok: { ok: false, missing: ['@X'], text: 'Не хватает модов: X', mods: [] } }));
    await until(page, () => !window.KLA.st.busy);
    assert.equal(await toastText(page), 'Не хватает модов: X');

    // With the check option on, play runs a quick check first; a failed one ends the attempt.
    await page.evaluate(() => window.KLA.act(2));
    await until(page, () => window.__host.held.sync?.length === 1);
    assert.deepEqual((await callsOf(page, 'sync')).at(-1), { dir: '/games/dayz', quick: true });
    await page.evaluate(() => window.__host.settle('sync', { ok: { ok: false, missing: ['@Y'], text: 'Не хватает модов: Y', mods: [] } }));
    await until(page, () => !window.KLA.st.busy);
    assert.equal(await calledTimes(page, 'launch'), 0);
    assert.equal(await toastText(page), 'Не хватает модов: Y');

    await page.evaluate(() => window.KLA.act(2));
    await until(page, () => window.__host.held.sync?.length === 1);
    await page.evaluate(() => window.__host.settle('sync', { ok: { ok: true, missing: [], text: 'Все моды на месте', mods: [] } }));
    await until(page, () => window.KLA.launch);
    assert.deepEqual(await callsOf(page, 'launch'), [{ dir: '/games/dayz', name: 'Ivan' }]);
    assert.equal(await page.evaluate(() => document.body.dataset.view), 'play');
    assert.equal(await page.evaluate(() => window.KLA.view), 'main');
  } finally {
    await close();
  }
});

test('with the check option off play sends launch at once; its error is toasted', async () => {
  const { page, close } = await openPage(suite.browser, suite.site, {
    query: STILL,
    replies: {
      load_settings: { ok: { opt: { dir: '/games/dayz', name: ' Ivan ', check: false } } },
      launch: { err: 'Steam не запущен' },
    },
  });
  try {
    await until(page, () => !window.KLA.st.busy && window.__host.calls.some(([c]) => c === 'sync'));
    const syncs = await calledTimes(page, 'sync');
    await page.evaluate(() => window.KLA.act(2));
    await until(page, () => window.__host.calls.some(([c]) => c === 'launch'));
    assert.deepEqual(await callsOf(page, 'launch'), [{ dir: '/games/dayz', name: ' Ivan ' }], 'the name goes untrimmed');
    assert.equal(await calledTimes(page, 'sync'), syncs);
    await until(page, () => document.getElementById('toast').textContent === 'Steam не запущен');
    assert.equal(await page.evaluate(() => window.KLA.launch), null);
  } finally {
    await close();
  }
});

test('a refused check offers the Steam id; a check error shows as status and toast', async () => {
  const { page, close } = await openPage(suite.browser, suite.site, {
    query: STILL,
    replies: {
      sync: [{ ok: { deny: '76561198000', ok: false, text: 'Вас нет в списке игроков' } }, { err: 'Сервер сборки недоступен' }],
    },
  });
  try {
    await until(page, () => window.KLA.st.deny);
    let s = await st(page);
    assert.equal(s.deny, '76561198000');
    assert.equal(s.built, 'Вас нет в списке игроков');
    assert.equal(await toastText(page), T_DENY);
    await page.evaluate(() => window.KLA.check(null, false));
    await until(page, () => window.KLA.st.built === 'Сервер сборки недоступен');
    s = await st(page);
    assert.equal(s.deny, '76561198000', 'an error keeps the refused id');
    assert.equal(await toastText(page), 'Сервер сборки недоступен');
    assert.deepEqual((await callsOf(page, 'sync')).at(-1), { dir: '/games/dayz', quick: false });
    // A second check while one runs stops it instead.
    await page.evaluate(() => { window.KLA.st.busy = true; window.KLA.check(null, false); });
    assert.equal(await calledTimes(page, 'sync_stop'), 1);
  } finally {
    await close();
  }
});

test('a failed start step ends the sequence with its toast: no poll, no check', async () => {
  const { page, close } = await openPage(suite.browser, suite.site, { query: STILL, replies: { get_config: { err: 'нет конфигурации' } } });
  try {
    await until(page, () => document.getElementById('toast').textContent);
    assert.equal(await toastText(page), 'нет конфигурации');
    await page.waitForTimeout(200);
    assert.deepEqual(await commands(page), ['load_settings', 'get_config']);
  } finally {
    await close();
  }
});

test('demo mode: fixed values, the offline render option, a demo check and toasting title buttons', async () => {
  const { page, errors, close } = await openPage(suite.browser, suite.site, { replies: null, query: 't=2&scale=0.2' });
  try {
    assert.equal(await page.title(), 'ready');
    const s = await st(page);
    assert.ok(!('up' in s));
    assert.deepEqual([s.online, s.slots, s.ping, s.clock, s.built], [57, 80, 18, '03:20', 'Все 14 модов на месте']);
    assert.equal(s.mods.length, 14);
    assert.ok(s.mods.every((m) => m.s === 'ok' && m.p === 1));
    assert.equal(s.day.at(-1), 57);
    assert.equal(s.opt.dir, 'E:\\Steam\\DayZ');
    assert.ok(Math.abs(s.restart - 5993) < 1e-6, 'two seconds of frames ran');
    await page.waitForTimeout(300);
    assert.ok(Math.abs((await st(page)).restart - 5993) < 1e-6, 'and no frame loop after them');
    assert.deepEqual(await page.evaluate(() => [window.KLA.sound, window.KLA.gain]), [false, null]);

    await page.evaluate(() => { window.KLA.check(null, true); window.KLA.step(54, 1 / 30); });
    assert.equal((await st(page)).busy, true);
    await page.evaluate(() => window.KLA.step(2, 1 / 30));
    assert.equal((await st(page)).busy, false, 'a quick demo check lasts 1.85 s');
    await page.evaluate(() => { window.KLA.check(null, false); window.KLA.step(30, 1 / 30); window.KLA.check(); });
    assert.equal((await st(page)).built, 'Проверка остановлена');
    await page.evaluate(() => { window.KLA.st.restart = 0.5; window.KLA.step(20, 0.05); });
    assert.equal((await st(page)).restart, 0, 'the demo countdown stops at 0');

    await clickOn(page, '[data-act=close]');
    assert.equal(await toastText(page), 'В готовом лаунчере окно закроется');
    await clickOn(page, '[data-act=discord]');
    assert.equal(await toastText(page), 'Откроется Discord сервера');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('without WebGL2 the cover shows the failure and no host flow starts', async () => {
  const noGl = await launchBrowser(['--disable-3d-apis']);
  try {
    const { page, close } = await openPage(noGl, suite.site, { query: STILL, replies: {} });
    assert.equal(await page.evaluate(() => document.getElementById('load').textContent),
      'Не получилось запустить картинку. нет WebGL2');
    assert.equal(await page.evaluate(() => document.querySelector('#load i')), null, 'the bar is replaced too');
    assert.deepEqual(await commands(page), []);
    assert.equal(await page.evaluate(() => typeof window.KLA), 'undefined');
    await close();
  } finally {
    await noGl.close();
  }
});

// The brightest colour channel of the pixels that the player sees in the element's box.
async function brightest(page, selector) {
  const shot = await page.screenshot({ clip: await page.locator(selector).boundingBox() });
  return page.evaluate(async (png) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const data = g.getImageData(0, 0, c.width, c.height).data;
    let max = 0;
    for (let i = 0; i < data.length; i += 4) max = Math.max(max, data[i], data[i + 1], data[i + 2]);
    return max;
  }, shot.toString('base64'));
}

test('minimise and close show over the cover and work while the page loads and after it failed', async () => {
  const noGl = await launchBrowser(['--disable-3d-apis']);
  const cases = [
    ['no WebGL2', noGl, {}],
    // Pictures that never decode keep the page loading.
    ['still loading', suite.browser, { started: false, init: () => { window.createImageBitmap = () => new Promise(() => {}); } }],
  ];
  try {
    for (const [name, browser, extra] of cases) {
      const { page, close } = await openPage(browser, suite.site, { query: STILL, replies: {}, ...extra });
      try {
        assert.equal(await page.evaluate(() => document.getElementById('load').classList.contains('off')), false, name);
        assert.ok(await brightest(page, '[data-act=close]') > 128, `${name}: the close button is drawn over the cover`);
        assert.ok(await brightest(page, '[data-act=min]') > 128, `${name}: the minimise button is drawn over the cover`);
        await clickOn(page, '[data-act=min]');
        await clickOn(page, '[data-act=close]');
        assert.deepEqual(await commands(page), ['win_min', 'win_close'], name);
      } finally {
        await close();
      }
    }
  } finally {
    await noGl.close();
  }
});
