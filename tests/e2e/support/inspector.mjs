// A client of WebKit's remote inspector (the launcher opens it with KOVALT_CDP=<port>): evaluates
// expressions in the launcher's page and returns their JSON value.
import { createRequire } from 'node:module';
import http from 'node:http';

// WebSocket client that playwright-core bundles (node 20 has none of its own).
const { ws: WebSocket } = createRequire(import.meta.url)('playwright-core/lib/utilsBundle');

// A pause that does not keep the process alive by itself.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms).unref());

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve(body));
    }).on('error', reject);
  });
}

// The socket path of the first inspectable page whose address is `pageUrl`, once the inspector lists it.
async function pageSocket(port, pageUrl, deadline) {
  for (;;) {
    const listing = await get(`http://127.0.0.1:${port}/`).catch(() => '');
    const at = listing.indexOf(pageUrl);
    const socket = at >= 0 && /\/socket\/\d+\/\d+\/WebPage/.exec(listing.slice(at));
    if (socket) return socket[0];
    if (Date.now() > deadline) throw new Error(`the inspector on port ${port} lists no ${pageUrl}`);
    await sleep(50);
  }
}

// A failure of the connection rather than of the expression.
function unanswered(message) {
  return Object.assign(new Error(message), { unanswered: true });
}

// Connects to the page; resolves to { evaluate(expression) → value, close() }.
export async function connectInspector(port, { pageUrl = 'kovalt://localhost/index.html', timeoutMs = 30000 } = {}) {
  const deadline = Date.now() + timeoutMs;
  const socket = new WebSocket(`ws://127.0.0.1:${port}${await pageSocket(port, pageUrl, deadline)}`);
  const pending = new Map();
  let nextId = 1;
  let resolveTarget;
  const target = new Promise((resolve) => { resolveTarget = resolve; });
  socket.on('message', (data) => {
    const message = JSON.parse(String(data));
    // The page-level connection multiplexes the page's own target; its replies come wrapped.
    if (message.method === 'Target.targetCreated') resolveTarget(message.params.targetInfo.targetId);
    if (message.method !== 'Target.dispatchMessageFromTarget') return;
    const reply = JSON.parse(message.params.message);
    const waiter = pending.get(reply.id);
    if (!waiter) return;
    pending.delete(reply.id);
    if (reply.error) waiter.reject(new Error(reply.error.message));
    else if (reply.result.wasThrown) waiter.reject(new Error(reply.result.result.description));
    else waiter.resolve(reply.result.result.value === undefined ? undefined : JSON.parse(reply.result.result.value));
  });
  const closed = new Promise((resolve) => socket.once('close', resolve));
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  const targetId = await Promise.race([target, sleep(Math.max(0, deadline - Date.now())).then(() => { throw new Error('the inspector named no page target'); })]);
  closed.then(() => { for (const waiter of pending.values()) waiter.reject(unanswered('the inspector connection closed')); pending.clear(); });

  return {
    // The expression's value, passed through JSON (undefined stays undefined). A page whose thread is
    // held longer than `timeoutMs` makes it fail.
    evaluate(expression, { timeoutMs = 60000 } = {}) {
      const id = nextId++;
      const inner = { id, method: 'Runtime.evaluate', params: { expression: `JSON.stringify((() => (${expression}))())`, returnByValue: true } };
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          pending.delete(id);
          reject(unanswered(`the page gave no answer within ${timeoutMs} ms`));
        }, timeoutMs);
        const settle = (done) => (value) => { clearTimeout(timer); done(value); };
        pending.set(id, { resolve: settle(resolve), reject: settle(reject) });
        socket.send(JSON.stringify({ id, method: 'Target.sendMessageToTarget', params: { targetId, message: JSON.stringify(inner) } }));
      });
    },
    close() { socket.close(); return closed; },
  };
}

// Like connectInspector, but connects afresh after a try that the page did not answer: a page whose process
// stalled and was replaced by the launcher is listed again as a new page.
export async function connectFollowingInspector(port, options) {
  let current = await connectInspector(port, options);
  return {
    async evaluate(expression, evaluateOptions) {
      current ??= await connectInspector(port, options);
      try {
        return await current.evaluate(expression, evaluateOptions);
      } catch (error) {
        if (error.unanswered) {
          current.close();
          current = null;
        }
        throw error;
      }
    },
    close() { return current ? current.close() : Promise.resolve(); },
  };
}

// Evaluates `expression` until its value is truthy; returns that value. Each try is bounded, so that the
// page's replacement is reached when the page process stalls meanwhile.
export async function waitFor(inspector, expression, { timeoutMs = 60000, what = expression } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    let value;
    let failure;
    try {
      value = await inspector.evaluate(expression, { timeoutMs: Math.max(1000, Math.min(20000, deadline - Date.now())) });
      if (value) return value;
    } catch (error) {
      failure = error;
    }
    if (Date.now() > deadline) {
      const last = failure ? `error ${failure.message}` : `value ${JSON.stringify(value)}`;
      throw new Error(`timed out waiting for ${what}; last ${last}`);
    }
    await sleep(100);
  }
}
