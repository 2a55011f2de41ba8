// The tests that look at the process list own theirs: processes of another test run on this machine, named
// like the game and Steam, change none of their results. This runs those tests as CTest runs them (its
// own commands, folders and environment), with such processes running beside them all along.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const BUILD = process.env.KOVALT_BUILD_DIR;
const CTEST = process.env.KOVALT_CTEST || 'ctest';
const LOOKING = '^(LaunchTest|ProcessCheck)\\.';

// The tests CTest would run for the pattern, each with its command line, folder and environment.
function ctestTests(pattern) {
  const listed = JSON.parse(execFileSync(CTEST, ['--show-only=json-v1', '-R', pattern], { cwd: BUILD, encoding: 'utf8' }));
  return listed.tests.map((t) => {
    const props = Object.fromEntries((t.properties || []).map((p) => [p.name, p.value]));
    const env = { ...process.env };
    for (const entry of props.ENVIRONMENT || []) env[entry.slice(0, entry.indexOf('='))] = entry.slice(entry.indexOf('=') + 1);
    return { name: t.name, command: t.command, cwd: props.WORKING_DIRECTORY || BUILD, env };
  });
}

// Why the tests' process lists are the machine's own, where the system gives them none of their own.
function sharedProcessList() {
  const run = spawnSync(path.join(BUILD, 'tests', 'kovalt_test_own_processes'),
    ['/bin/sh', '-c', 'printf %s "$KOVALT_SHARED_PROCESS_LIST"'], { encoding: 'utf8' });
  return run.stdout;
}

const SKIP = !BUILD ? 'KOVALT_BUILD_DIR is not set' : sharedProcessList();

test('tests that look for the game and Steam pass while another run has both running', { skip: SKIP }, async () => {
  const tests = ctestTests(LOOKING);
  const names = tests.map((t) => t.name);
  for (const expected of ['LaunchTest.RefusesWhileTheGameRunsEvenWithoutSteam', 'LaunchTest.StartsSteamWhenItIsNotRunning',
    'LaunchTest.StartsTheGameWithEachArgumentWholeAndKeepsTheCommandLine', 'ProcessCheck.FindsARunningProgramByNameIgnoringCase']) {
    assert.ok(names.includes(expected), `${expected} is among CTest's tests`);
  }

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-foreign-'));
  const foreign = [];
  try {
    for (const name of ['DayZ_x64.exe', 'DayZ_BE.exe', 'steam.exe']) {
      fs.copyFileSync('/bin/sleep', path.join(dir, name));
      fs.chmodSync(path.join(dir, name), 0o755);
      const child = spawn(path.join(dir, name), ['600'], { stdio: 'ignore' });
      await once(child, 'spawn');
      foreign.push(child);
    }
    const failed = [];
    for (const t of tests) {
      const run = spawnSync(t.command[0], t.command.slice(1), { cwd: t.cwd, env: t.env, encoding: 'utf8', timeout: 120000 });
      if (run.status !== 0) failed.push(`${t.name} (exit ${run.status ?? run.signal}):\n${run.stdout}${run.stderr}`);
    }
    assert.deepEqual(failed, []);
    assert.ok(foreign.every((p) => p.exitCode === null && p.signalCode === null), 'the foreign processes ran all along');
  } finally {
    for (const p of foreign) p.kill('SIGKILL');
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
