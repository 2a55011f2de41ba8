// Input, picking, the launch timeline and sound start in headless Chromium: clicks land where the camera
// projects the monitor and notebook pixels, keys drive views and name typing, the launch fades and closes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { browserSuite, startSite, openPage, until, untilDrawn, callsOf, clickOn, hoverOn, drivenFrames } from './fixtures/app/harness.mjs';

const suite = browserSuite();

const opt = (page) => page.evaluate(() => ({ ...window.KLA.st.opt }));

// Clicks the screen point where the last frame's camera shows world point `at` ('mon' or 'page' pixels).
async function clickAt(page, kind, x, y) {
  const [sx, sy] = await page.evaluate(([k, px, py]) => window.KLA.project(k === 'mon' ? window.KLA.monAt(px, py) : window.KLA.pageAt(px, py)), [kind, x, y]);
  const box = await page.locator('#gl').boundingBox();
  await page.mouse.click(box.x + sx * box.width, box.y + sy * box.height);
}

// Frames advance only by KLA.step: the camera stands still while the test clicks.
const frames = (page, n, dt = 1 / 30) => page.evaluate(([k, d]) => window.KLA.step(k, d), [n, dt]);

test('monitor clicks hit the zone under the projected pixel; the folder choice and name typing follow', async () => {
  const { page, errors, close } = await openPage(suite.browser, suite.site, {
    query: 't=0&scale=0.4&view=mon&page=set',
    replies: { pick_dir: [{ ok: '/bad/dir' }, { ok: '/picked/dayz' }], game_ok: [{ ok: true }, { ok: false }, { ok: true }] },
  });
  try {
    await until(page, () => !window.KLA.st.busy && window.__host.calls.some(([c]) => c === 'sync'));
    await frames(page, 2);
    assert.equal(await page.evaluate(() => window.KLA.st.page), 'set');

    await clickAt(page, 'mon', 1015 + 97, 422 + 41);
    assert.equal((await opt(page)).check, false, 'chk:false');
    await clickAt(page, 'mon', 810 + 97, 642 + 41);
    assert.equal((await opt(page)).gfx, 'high', 'gfx:high stays high');
    await clickAt(page, 'mon', 1015 + 97, 642 + 41);
    assert.equal((await opt(page)).gfx, 'low', 'gfx:low');
    await clickAt(page, 'mon', 640 + 570 * 0.25, 756 + 37);
    const o = await opt(page);
    assert.ok(Math.abs(o.vol - 0.25) < 0.01, 'the volume bar sets the volume where it is pressed');
    assert.equal(o.mute, false);
    await clickAt(page, 'mon', 700, 500);
    assert.equal(await page.evaluate(() => window.KLA.view), 'mon', 'a press on the screen outside every zone does nothing');

    // The folder: a folder without the game is refused with a toast, a good one is saved and checked.
    await clickAt(page, 'mon', 810 + 200, 202 + 41);
    await until(page, () => document.getElementById('toast').textContent === 'В этой папке нет DayZ_x64.exe');
    assert.equal((await opt(page)).dir, '/games/dayz');
    await clickAt(page, 'mon', 810 + 200, 202 + 41);
    await until(page, () => window.KLA.st.opt.dir === '/picked/dayz');
    await until(page, () => window.__host.calls.filter(([c]) => c === 'sync').length === 2);
    assert.deepEqual((await callsOf(page, 'sync')).at(-1), { dir: '/picked/dayz', quick: true });
    assert.deepEqual((await callsOf(page, 'game_ok')).slice(1), [{ dir: '/bad/dir' }, { dir: '/picked/dayz' }]);

    // The name: typing stops at 16 characters; Backspace; Enter ends; keys while typing do nothing else.
    await clickAt(page, 'mon', 640 + 285, 312 + 41);
    assert.equal(await page.evaluate(() => window.KLA.st.edit), true);
    await page.keyboard.press('Backspace');
    // Letters off the US layout come as key events of their own, as a Russian layout sends them.
    for (const key of 'Лёша') await page.evaluate((k) => window.dispatchEvent(new KeyboardEvent('keydown', { key: k })), key);
    await page.keyboard.type(' 2026 abcdefghijk');
    await page.keyboard.press('Shift');
    assert.equal((await opt(page)).name, 'IvaЛёша 2026 abc');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => [window.KLA.st.edit, window.KLA.view].join()), 'false,mon', 'Escape only ends typing');
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('kovalt_opt')).name);
    assert.equal(saved, 'IvaЛёша 2026 abc');

    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => [window.KLA.view, window.KLA.st.page, document.body.dataset.view].join()), 'main,idle,main');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('notebook clicks turn pages; the wheel walks the list; Enter on the console starts the game', async () => {
  const { page, close } = await openPage(suite.browser, suite.site, { query: 't=0&scale=0.4&view=news', replies: { sync: { hold: true } } });
  try {
    await until(page, () => window.__host.held.sync?.length === 1);
    await page.evaluate(() => window.__host.settle('sync', { ok: { ok: true, missing: [], text: 'ok', mods: [] } }));
    await until(page, () => !window.KLA.st.busy);
    await frames(page, 2);
    await clickAt(page, 'page', 512, 870);
    assert.equal(await page.evaluate(() => window.KLA.page), 1, 'news:1 zone of the list');
    await frames(page, 25);
    const box = await page.locator('#gl').boundingBox();
    await page.mouse.move(box.x + 5, box.y + box.height - 5);
    await page.mouse.wheel(0, 100);
    assert.equal(await page.evaluate(() => window.KLA.page), 2);
    await page.mouse.wheel(0, 100);
    assert.equal(await page.evaluate(() => window.KLA.page), 2, 'ignored while the sheet falls');
    await frames(page, 25);
    await page.mouse.wheel(0, 100);
    assert.equal(await page.evaluate(() => window.KLA.page), 2, 'past the last item nothing happens');
    await page.mouse.wheel(0, -100);
    assert.equal(await page.evaluate(() => window.KLA.page), 1);

    await page.keyboard.press('Escape');
    await frames(page, 25);
    assert.deepEqual(await page.evaluate(() => [window.KLA.view, window.KLA.page]), ['main', 'list'], 'leaving turns back to the list');
    await page.keyboard.press('Enter');
    await until(page, () => window.__host.held.sync?.length === 1);
    assert.deepEqual((await callsOf(page, 'sync')).at(-1), { dir: '/games/dayz', quick: true }, 'play with the check option');
  } finally {
    await close();
  }
});

// Centre pixel of the canvas (its drawing buffer is kept between frames with the keep option).
const centre = (page) => page.evaluate(() => {
  const gl = document.getElementById('gl');
  const c = document.createElement('canvas');
  c.width = gl.width;
  c.height = gl.height;
  const g = c.getContext('2d');
  g.drawImage(gl, 0, 0);
  return [...g.getImageData(gl.width >> 1, gl.height >> 1, 1, 1).data.slice(0, 3)];
});
const near = (a, b, tol) => a.every((v, i) => Math.abs(v - b[i]) <= tol);

test('the launch: white, then black, the caption, win_close exactly once, and back to the console', async () => {
  const { page, errors, close } = await openPage(suite.browser, suite.site, {
    query: 't=0&scale=0.25&keep&boot=0',
    replies: { load_settings: { ok: { opt: { dir: '/games/dayz', name: 'Ivan', check: false, close: true } } } },
  });
  try {
    await until(page, () => window.__host.calls.some(([c]) => c === 'sync'));
    await until(page, () => !window.KLA.st.busy);
    await page.evaluate(() => window.KLA.act(2));
    await until(page, () => window.KLA.launch);
    assert.equal(await page.evaluate(() => document.body.dataset.view), 'play');
    const closes = () => page.evaluate(() => window.__host.calls.filter(([c]) => c === 'win_close').length);

    await frames(page, 108);
    assert.ok(near(await centre(page), [237, 245, 255], 3), 'fully white at 3.6 s');
    assert.equal(await page.evaluate(() => document.getElementById('start').classList.contains('on')), false);
    await frames(page, 27);
    assert.deepEqual(await centre(page), [0, 0, 0], 'black from 4.4 s');
    assert.equal(await page.evaluate(() => document.getElementById('start').classList.contains('on')), true, 'caption');
    await page.evaluate(() => window.KLA.go('mon'));
    assert.equal(await page.evaluate(() => window.KLA.view), 'main', 'no view change during the launch');
    await frames(page, 50);
    assert.equal(await closes(), 0, 'not before 6.2 s');
    await frames(page, 5);
    assert.equal(await closes(), 1);
    await frames(page, 45);
    assert.equal(await closes(), 1, 'exactly once');
    assert.ok(await page.evaluate(() => window.KLA.launch));
    await frames(page, 6);
    assert.equal(await page.evaluate(() => window.KLA.launch), null, 'over after 8 s');
    assert.equal(await page.evaluate(() => document.body.dataset.view), 'main');
    assert.equal(await page.evaluate(() => document.getElementById('start').classList.contains('on')), false);
    await frames(page, 1);
    assert.deepEqual(await centre(page), [0, 0, 0], 'the scene starts up again from black');
    assert.equal(await closes(), 1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// A page that draws four frames a second: its clock moves 250 ms per animation frame. It notes the clock
// at the first call of each host command (the launch begins as the fake host's launch reply arrives) and
// at the first frame after the launch has ended.
function slowFrames() {
  let now = 0;
  performance.now = () => now;
  window.requestAnimationFrame = (fn) => setTimeout(() => {
    now += 250;
    fn(now);
    if (window.__at.win_close !== undefined && !window.KLA.launch) window.__at.end ??= now;
  }, 0);
  window.__at = {};
  const invoke = window.__KOVALT__.invoke;
  window.__KOVALT__.invoke = (cmd, args) => { window.__at[cmd] ??= now; return invoke(cmd, args); };
}

test('at four frames a second the launch still closes the launcher at 6.2 s and ends at 8 s', async () => {
  const { page, errors, close } = await openPage(suite.browser, suite.site, {
    query: 'scale=0.1', init: slowFrames,
    replies: { load_settings: { ok: { opt: { dir: '/games/dayz', check: false, close: true } } } },
  });
  try {
    // Waits poll on a timer: polling on animation frames would move the clock between the page's frames.
    const wait = (fn) => untilDrawn(page, fn);
    await wait(() => !window.KLA.st.busy && window.__host.calls.some(([c]) => c === 'sync'));
    await page.evaluate(() => window.KLA.act(2));
    await wait(() => window.__at.win_close !== undefined);
    const at = await page.evaluate(() => window.__at);
    const closedAfter = at.win_close - at.launch;
    assert.ok(closedAfter >= 6200 && closedAfter <= 6200 + 250, `win_close ${closedAfter} ms after the launch began`);
    await wait(() => window.__at.end !== undefined);
    const endedAfter = await page.evaluate(() => window.__at.end - window.__at.launch);
    assert.ok(endedAfter <= 8000 + 250, `the launch ended ${endedAfter} ms after it began`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a fault in one frame leaves the frames after it running', async () => {
  const { page, errors, close } = await openPage(suite.browser, suite.site, { replies: null, query: 'scale=0.1', init: drivenFrames });
  try {
    await page.evaluate(() => {
      const draw = window.KLP.drawMonitor;
      window.KLP.drawMonitor = () => {
        window.KLP.drawMonitor = draw;
        window.__faultAt = window.KLA.st.restart;
        throw new Error('one bad frame');
      };
    });
    // Frames that come after the faulty one count the restart down further.
    await untilDrawn(page, () => window.__faultAt !== undefined && window.KLA.st.restart < window.__faultAt - 0.1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('keys act only through the page: a clicked button that kept the focus is not pressed again', async () => {
  const count = (cmd) => `window.__host.calls.filter(([c]) => c === '${cmd}').length`;
  // Each row: what is clicked, the key pressed after it, and what must hold then.
  const cases = [
    ['minimise, then Enter', '[data-act=min]', 'Enter', count('win_min'), 1],
    ['Discord, then Space', '[data-act=discord]', 'Space', count('open_link'), 1],
    ['close, then Enter', '[data-act=close]', 'Enter', count('win_close'), 1],
    ['the speaker, then Space', '#sndb', 'Space', 'window.KLA.st.opt.mute', true],
  ];
  for (const [name, selector, key, probe, want] of cases) {
    const { page, close } = await openPage(suite.browser, suite.site, { query: 't=0&scale=0.1' });
    try {
      await until(page, () => !window.KLA.st.busy && window.__host.calls.some(([c]) => c === 'sync'));
      await clickOn(page, selector);
      await page.keyboard.press(key);
      assert.equal(await page.evaluate(probe), want, name);
    } finally {
      await close();
    }
  }
});

test('during the launch the volume panel that the pointer opened takes no clicks', async () => {
  const { page, close } = await openPage(suite.browser, suite.site, {
    query: 't=0&scale=0.2', replies: { load_settings: { ok: { opt: { dir: '/games/dayz', check: false } } } },
  });
  try {
    await until(page, () => !window.KLA.st.busy && window.__host.calls.some(([c]) => c === 'sync'));
    await hoverOn(page, '#sndb');
    const slider = await page.locator('#snd_music').boundingBox();
    await page.mouse.move(slider.x + slider.width / 2, slider.y + slider.height / 2);
    await page.keyboard.press('Enter');
    await until(page, () => window.KLA.launch);
    await page.mouse.click(slider.x + 1, slider.y + slider.height / 2);
    assert.equal(await page.evaluate(() => window.KLA.st.opt.music), 1);
  } finally {
    await close();
  }
});

test('with the close option off the launch never closes the launcher', async () => {
  const { page, close } = await openPage(suite.browser, suite.site, {
    query: 't=0&scale=0.1',
    replies: { load_settings: { ok: { opt: { dir: '/games/dayz', check: false, close: false } } } },
  });
  try {
    await until(page, () => !window.KLA.st.busy && window.__host.calls.some(([c]) => c === 'sync'));
    await page.evaluate(() => window.KLA.act(2));
    await until(page, () => window.KLA.launch);
    await frames(page, 250);
    assert.equal(await page.evaluate(() => window.KLA.launch), null);
    assert.deepEqual(await callsOf(page, 'win_close'), []);
  } finally {
    await close();
  }
});

test('sound starts without a click; the right knob steps the volume and unmutes', async () => {
  const { page, errors, close } = await openPage(suite.browser, suite.site, { replies: null, query: 'scale=0.1', init: drivenFrames });
  try {
    await until(page, () => window.KLA.sound);
    await until(page, () => window.KLA.gain[0] > 0.69);
    assert.deepEqual(await page.evaluate(() => window.KLA.gain), [0.7, 1, 1]);
    // Steps of the knob: from 0.8, 0.95 is not above 0.95 and goes on to 1.0, then wraps to 0.1.
    await page.evaluate(() => { window.KLA.st.opt.vol = 0.8; window.KLA.st.opt.mute = true; });
    await page.evaluate(() => window.KLA.go('mon'));
    await untilDrawn(page, () => Math.abs(window.KLA.cam.par - 0.35) < 1e-3, null);
    const seen = [];
    for (let i = 0; i < 4; i++) {
      const [sx, sy] = await page.evaluate(() => window.KLA.project([-0.4745, 0.9810, 0.1920]));
      const box = await page.locator('#gl').boundingBox();
      await page.mouse.click(box.x + sx * box.width, box.y + sy * box.height);
      seen.push(await page.evaluate(() => [Math.round(window.KLA.st.opt.vol * 100), window.KLA.st.opt.mute,
        document.getElementById('toast').textContent]));
    }
    assert.deepEqual(seen, [[95, false, 'Звук 95%'], [100, false, 'Звук 100%'], [10, false, 'Звук 10%'], [25, false, 'Звук 25%']]);
    await until(page, () => window.KLA.gain[0] === 0.25);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a corrupt clip leaves the page silent and otherwise working', async () => {
  const broken = await startSite({ brokenClip: 'ui_tick3' });
  const { page, errors, close } = await openPage(suite.browser, broken, { replies: null, query: 'scale=0.1', init: drivenFrames });
  try {
    const r0 = await page.evaluate(() => window.KLA.st.restart);
    await untilDrawn(page, (r) => window.KLA.st.restart < r - 0.5, r0);
    await until(page, () => window.KLA.gain);
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => window.KLA.sound), false);
    await clickOn(page, '#sndb');
    assert.equal((await opt(page)).mute, true, 'the volume panel still works');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => window.KLA.st.busy), true, 'play starts the demo check');
    assert.deepEqual(errors, []);
  } finally {
    await close();
    await broken.close();
  }
});

test('title bar acts through the host; the volume panel opens, closes late, mutes and steps its sliders', async () => {
  const { page, errors, close } = await openPage(suite.browser, suite.site, {
    query: 't=0&scale=0.2', replies: { open_link: [{ ok: null }, { err: 'Ссылка не задана' }] }, clock: true,
  });
  try {
    await clickOn(page, '[data-act=min]');
    await clickOn(page, '[data-act=discord]');
    await clickOn(page, '[data-act=site]');
    await until(page, () => document.getElementById('toast').textContent === 'Ссылка не задана');
    assert.deepEqual(await callsOf(page, 'open_link'), [{ what: 'discord' }, { what: 'site' }]);
    assert.equal((await callsOf(page, 'win_min')).length, 1);

    // The panel's closing delay runs on the page's clock, which stands still but when the test moves it.
    const isOpen = () => page.evaluate(() => document.getElementById('snd').classList.contains('on'));
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await hoverOn(page, '#sndb');
    assert.equal(await isOpen(), true);
    await page.mouse.move(5, 400);
    await page.clock.runFor(300);
    assert.equal(await isOpen(), true, 'stays open for a moment');
    await hoverOn(page, '#sndb');
    await page.mouse.move(5, 400);
    await page.clock.runFor(300);
    await hoverOn(page, '#sndb');
    await page.clock.runFor(400);
    assert.equal(await isOpen(), true, 'coming back cancels the pending close');
    await page.mouse.move(5, 400);
    await page.clock.runFor(400);
    assert.equal(await isOpen(), false);

    await hoverOn(page, '#sndb');
    await clickOn(page, '#sndoff');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('snd').classList.contains('mute'),
      document.getElementById('sndoff').textContent, document.getElementById('sndb').title, window.KLA.st.opt.vol]),
    [true, 'Включить звук', 'Включить звук', 0.7], 'muting keeps the volume');
    await hoverOn(page, '#snd_music');
    for (let i = 0; i < 3; i++) await page.mouse.wheel(0, 100);
    const panel = () => page.evaluate(() => {
      const s = document.getElementById('snd_music');
      return [window.KLA.st.opt.music, window.KLA.st.opt.mute, s.value, s.style.getPropertyValue('--v'),
        document.getElementById('sndv_music').textContent];
    });
    const [music, mute, ...shown] = await panel();
    assert.ok(Math.abs(music - 0.85) < 1e-9);
    assert.equal(mute, false, 'a slider unmutes');
    assert.deepEqual(shown, ['85', '85%', '85']);
    for (let i = 0; i < 5; i++) await page.mouse.wheel(0, -100);
    assert.deepEqual((await panel()).slice(2), ['100', '100%', '100'], 'stops at 100');
    assert.equal((await callsOf(page, 'save_settings')).at(-1).v.opt.music, 1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a drag from empty monitor space onto the volume bar sets the volume; the right button goes back', async () => {
  const { page, close } = await openPage(suite.browser, suite.site, { query: 't=0&scale=0.4&view=mon&page=set', replies: {} });
  try {
    await frames(page, 2);
    const screenAt = async (x, y) => {
      const [sx, sy] = await page.evaluate(([px, py]) => window.KLA.project(window.KLA.monAt(px, py)), [x, y]);
      const box = await page.locator('#gl').boundingBox();
      return [box.x + sx * box.width, box.y + sy * box.height];
    };
    await page.mouse.move(...(await screenAt(700, 500)));
    await page.mouse.down();
    await page.mouse.move(...(await screenAt(640 + 570 * 0.3, 793)));
    await page.mouse.move(...(await screenAt(640 + 570 * 0.6, 793)));
    await page.mouse.up();
    const vol = await page.evaluate(() => window.KLA.st.opt.vol);
    assert.ok(Math.abs(vol - 0.6) < 0.01, `dragged to 0.6, got ${vol}`);
    await page.mouse.move(...(await screenAt(640 + 570 * 0.9, 793)));
    assert.equal(await page.evaluate(() => window.KLA.st.opt.vol), vol, 'released: moving changes nothing');
    await page.mouse.click(...(await screenAt(700, 500)), { button: 'right' });
    assert.equal(await page.evaluate(() => window.KLA.view), 'main');
  } finally {
    await close();
  }
});
