// The game server's query port on loopback: answers the Steam server query A2S_INFO the way a DayZ server
// does, with a challenge first, then the information reply whose keywords carry the in-game time.
import dgram from 'node:dgram';
import crypto from 'node:crypto';

const HEADER = Buffer.from([0xff, 0xff, 0xff, 0xff]);
const QUERY = Buffer.concat([HEADER, Buffer.from('TSource Engine Query\0', 'latin1')]);

const cString = (text) => Buffer.from(text + '\0', 'utf8');

// An information reply with the extra data a DayZ server sends: game port, Steam id, keywords, game id.
export function infoReply({ name, map, players, max, time, gamePort = 2302 }) {
  const fixed = Buffer.from([0x00, 0x00, players, max, 0, 0x64 /* d */, 0x6c /* l */, 0, 1]);
  const port = Buffer.alloc(2);
  port.writeUInt16LE(gamePort);
  const steamId = Buffer.from('0100700000000000', 'hex');
  const gameId = Buffer.alloc(8);
  gameId.writeUInt32LE(221100);
  return Buffer.concat([
    HEADER, Buffer.from([0x49, 0x11]),
    cString(name), cString(map), cString('dayz'), cString('DayZ'),
    fixed, cString('1.26.159040'),
    Buffer.from([0x80 | 0x10 | 0x20 | 0x01]), port, steamId,
    cString(`battleye,external,privHive,shard000,lqs0,etm3.000000,entm9.000000,${time}`), gameId,
  ]);
}

// Resolves to { port, requests, close }; `requests` counts the information requests answered, each after
// `delayMs` (the round trip of a server that is not on this machine). The answer to the information request
// numbered `heldRequest` (from 1) waits for the next information request and goes just before that one's.
export function startA2sResponder(server, { delayMs = 0, heldRequest = 0 } = {}) {
  const socket = dgram.createSocket('udp4');
  const challenge = crypto.randomBytes(4);
  const state = { requests: 0, closed: false, held: null };
  socket.on('message', (msg, from) => {
    if (msg.length < QUERY.length || !msg.subarray(0, QUERY.length).equals(QUERY)) return;
    // A request without the current challenge gets the challenge.
    if (!msg.subarray(QUERY.length).equals(challenge)) {
      socket.send(Buffer.concat([HEADER, Buffer.from([0x41]), challenge]), from.port, from.address);
      return;
    }
    state.requests += 1;
    const reply = infoReply(server);
    const answer = () => { if (!state.closed) socket.send(reply, from.port, from.address); };
    if (state.requests === heldRequest) {
      state.held = answer;
      return;
    }
    const held = state.held;
    state.held = null;
    setTimeout(() => { held?.(); answer(); }, delayMs);
  });
  return new Promise((resolve, reject) => {
    socket.once('error', reject);
    socket.bind(0, '127.0.0.1', () => {
      resolve({
        port: socket.address().port,
        get requests() { return state.requests; },
        close: () => new Promise((done) => { state.closed = true; socket.close(done); }),
      });
    });
  });
}
