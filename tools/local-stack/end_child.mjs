// Ends a child process with `signal`; resolves once it is gone, at once when it already is (a Ctrl+C in
// the terminal reaches the whole process group, so the stack's children may have ended by themselves).
export function endChild(child, signal = 'SIGTERM') {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once('exit', resolve);
    child.kill(signal);
  });
}
