// The web console's page: the live node list, a node's 80 x 25 screen drawn cell by cell, the
// sysop's keys sent as a terminal would send them, and a ring for every page.
'use strict';

(function () {
  const COLUMNS = 80;
  const ROWS = 25;
  const PALETTE = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500',
                   '#aaaaaa', '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff',
                   '#ffff55', '#ffffff'];
  // What an xterm sends for each key; the server decodes it as --attach decodes a terminal.
  const KEYS = {
    Escape: '\x1b', Enter: '\r', Backspace: '\x7f', Tab: '\t',
    ArrowUp: '\x1b[A', ArrowDown: '\x1b[B', ArrowRight: '\x1b[C', ArrowLeft: '\x1b[D',
    Home: '\x1b[H', End: '\x1b[F', Insert: '\x1b[2~', Delete: '\x1b[3~',
    PageUp: '\x1b[5~', PageDown: '\x1b[6~',
    F1: '\x1bOP', F2: '\x1bOQ', F3: '\x1bOR', F4: '\x1bOS', F5: '\x1b[15~', F6: '\x1b[17~',
    F7: '\x1b[18~', F8: '\x1b[19~', F9: '\x1b[20~', F10: '\x1b[21~',
  };
  // The glyphs of code page 437's bytes 0x80-0xFF. With ASCII's printable characters they are
  // all that text may carry to the caller: the glyphs of the control bytes (a typed arrow is
  // ESC's glyph) would reach the door as those very controls.
  const CP437_HIGH = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
                     '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  const PRINTABLE_HIGH = new Set(CP437_HIGH);
  // The door's legend offers Alt+D, which the console never passes on.
  const DROP_TO_DOS = '[ALT]+[D] Drop To DOS';
  const PING_MS = 15000;
  const PONG_LATE_MS = 5000;
  const SILENT_MS = 30000;
  const CONNECT_MS = 10000;
  const HANG_UP_ARMED_MS = 3000;
  const HANG_UP_HOLD_MS = 800;
  const CURSOR_ROWS = 9;   // the fewest rows a zoom shows around the cursor
  const CHAT_ROWS = 21;    // a split-screen chat's two panes and the line between them
  const DOOR_ROWS = 23;    // the door's own rows, above the status line

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const view = $('view');
  const ctx = canvas.getContext('2d');
  const glyphs = [];
  const attrs = [];
  for (let y = 0; y < ROWS; y++) {
    glyphs.push(new Array(COLUMNS).fill(' '));
    attrs.push(new Array(COLUMNS).fill(7));
  }
  let cursor = [1, 1, 0];
  let blinkOn = true;
  let cellW = 0;
  let cellH = 0;
  let zoomed = false;
  let firstRow = 0;      // the rows drawn: all 25, or the zoom's band
  let rowCount = ROWS;

  let socket = null;
  let retryMs = 1000;
  let retryTimer = 0;
  let connectTimer = 0;
  let pingTimer = 0;
  let pongTimer = 0;
  let silenceTimer = 0;
  let speaksPing = false;  // a server that never pings is never thought dead for its silence
  let viewer = false;
  let keysMode = false;  // the field sends each character as a key
  let composing = false;
  let nodes = [];
  let nodesKnown = false;
  let openNode = null;
  let openNodeSeen = false;
  const wanted = new URLSearchParams(location.search).get('node');
  if (wanted !== null && /^\d+$/.test(wanted)) openNode = Number(wanted);
  const rungPages = new Map();  // node -> the page's start (ms) it has rung for
  let lastPageRingMs = 0;
  let audio = null;

  // ---- text for the caller ----

  function printableText(text) {
    let out = '';
    for (const ch of text.normalize('NFC')) {
      out += (ch >= ' ' && ch <= '~') || PRINTABLE_HIGH.has(ch) ? ch : '?';
    }
    return out;
  }

  // ---- the screen ----

  function chatting() {
    const n = nodes.find((x) => x.node === openNode);
    return n !== undefined && n.state === 'chatting';
  }

  function room() {
    return [Math.max(view.clientWidth, 160), Math.max(view.clientHeight, 80)];
  }

  // A zoomed column's width in CSS pixels: its rows as tall as the room allows, but no wider than
  // the window or, where the window is narrow, legible (the view then scrolls sideways).
  function zoomedCell(rows) {
    const [roomW, roomH] = room();
    return Math.min(roomH / (rows * 2), Math.max(roomW / COLUMNS, 10));
  }

  // The rows a zoom shows: a chat's panes, or a band that follows the cursor and moves only
  // when the cursor leaves it; on a tall phone the band grows to the rows that fit.
  function zoomBand() {
    if (!zoomed) return [0, ROWS];
    if (chatting()) return [0, CHAT_ROWS];
    const count = Math.min(DOOR_ROWS, Math.max(CURSOR_ROWS,
        Math.floor(room()[1] / (2 * zoomedCell(CURSOR_ROWS)))));
    const row = Math.min(Math.max(cursor[1] - 1, 0), DOOR_ROWS - 1);
    if (rowCount === count && row >= firstRow && row < firstRow + count) return [firstRow, count];
    return [Math.min(Math.max(row - (count >> 1), 0), DOOR_ROWS - count), count];
  }

  // The screen fits the room left between the bar and the keys, in width and in height; zoomed,
  // its rows grow to the height and the view scrolls sideways if they are wider than the window.
  function sizeCanvas() {
    [firstRow, rowCount] = zoomBand();
    const ratio = window.devicePixelRatio || 1;
    const [roomW, roomH] = room();
    const css = zoomed ? zoomedCell(rowCount) : Math.min(roomW / COLUMNS, roomH / (rowCount * 2));
    cellW = Math.max(2, Math.floor(css * ratio));
    cellH = cellW * 2;
    canvas.width = cellW * COLUMNS;
    canvas.height = cellH * rowCount;
    canvas.style.width = canvas.width / ratio + 'px';
    canvas.style.height = canvas.height / ratio + 'px';
    drawAll();
    followCursor();
  }

  function followCursor() {
    if (!zoomed || view.scrollWidth <= view.clientWidth) return;
    const ratio = window.devicePixelRatio || 1;
    const x = (cursor[0] - 1) * cellW / ratio + canvas.offsetLeft;
    const margin = view.clientWidth / 4;
    if (x < view.scrollLeft + margin || x > view.scrollLeft + view.clientWidth - margin) {
      view.scrollLeft = Math.max(0, x - view.clientWidth / 2);
    }
  }

  // Block elements and shades are drawn as shapes, so they join up at any size.
  function drawShape(ch, x, y, fg) {
    const w = cellW;
    const h = cellH;
    ctx.fillStyle = fg;
    switch (ch) {
      case '\u2588': ctx.fillRect(x, y, w, h); return true;
      case '\u2580': ctx.fillRect(x, y, w, Math.ceil(h / 2)); return true;
      case '\u2584': ctx.fillRect(x, y + Math.floor(h / 2), w, Math.ceil(h / 2)); return true;
      case '\u258c': ctx.fillRect(x, y, Math.ceil(w / 2), h); return true;
      case '\u2590': ctx.fillRect(x + Math.floor(w / 2), y, Math.ceil(w / 2), h); return true;
      case '\u2591': case '\u2592': case '\u2593':
        ctx.globalAlpha = { '\u2591': 0.25, '\u2592': 0.5, '\u2593': 0.75 }[ch];
        ctx.fillRect(x, y, w, h);
        ctx.globalAlpha = 1;
        return true;
      default: return false;
    }
  }

  function drawCell(col, row) {
    if (row < firstRow || row >= firstRow + rowCount) return;
    const ch = glyphs[row][col];
    const attr = attrs[row][col];
    const x = col * cellW;
    const y = (row - firstRow) * cellH;
    ctx.fillStyle = PALETTE[(attr >> 4) & 7];
    ctx.fillRect(x, y, cellW, cellH);
    const fg = PALETTE[attr & 15];
    const hidden = (attr & 0x80) && !blinkOn;
    if (!hidden && ch !== ' ' && !drawShape(ch, x, y, fg)) {
      ctx.fillStyle = fg;
      ctx.fillText(ch, x + cellW / 2, y + cellH / 2, cellW);
    }
    if (cursor[2] && blinkOn && col === cursor[0] - 1 && row === cursor[1] - 1) {
      ctx.fillStyle = fg;
      ctx.fillRect(x, y + cellH - Math.max(2, cellH / 8), cellW, Math.max(2, cellH / 8));
    }
  }

  function drawAll() {
    if (!cellW) return;
    ctx.font = Math.round(cellH * 0.8) + 'px "DejaVu Sans Mono", "Noto Sans Mono", monospace';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    for (let row = 0; row < ROWS; row++) {
      for (let col = 0; col < COLUMNS; col++) drawCell(col, row);
    }
  }

  function drawRow(row) {
    for (let col = 0; col < COLUMNS; col++) drawCell(col, row);
  }

  function takeScreen(screen) {
    if (screen.node !== openNode) return;
    const oldRow = cursor[1] - 1;
    for (const [y, text, hex] of screen.rows) {
      const row = y - 1;
      if (row < 0 || row >= ROWS) continue;
      const shown = row >= DOOR_ROWS ? text.replace(DROP_TO_DOS, ' '.repeat(DROP_TO_DOS.length))
                                     : text;
      const chars = Array.from(shown);
      for (let col = 0; col < COLUMNS; col++) {
        glyphs[row][col] = chars[col] || ' ';
        attrs[row][col] = parseInt(hex.substr(col * 2, 2), 16) || 0;
      }
      drawRow(row);
    }
    cursor = screen.cursor;
    const [first, count] = zoomBand();
    if (first !== firstRow || count !== rowCount) {
      sizeCanvas();
    } else {
      if (oldRow >= 0 && oldRow < ROWS) drawRow(oldRow);
      if (cursor[1] >= 1 && cursor[1] <= ROWS) drawRow(cursor[1] - 1);
      followCursor();
    }
    $('screen-text').textContent = glyphs.map((r) => r.join('')).join('\n');
  }

  // Blinking cells and the cursor: the timer runs only while a node's screen is open.
  setInterval(() => {
    if (openNode === null) return;
    blinkOn = !blinkOn;
    for (let row = 0; row < ROWS; row++) {
      if (attrs[row].some((a) => a & 0x80) || row === cursor[1] - 1) drawRow(row);
    }
  }, 500);

  $('zoom').addEventListener('click', () => {
    zoomed = !zoomed;
    $('zoom').setAttribute('aria-pressed', String(zoomed));
    sizeCanvas();
  });

  // ---- sound and notifications ----

  function audioContext() {
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return null;
      audio = new Context();
    }
    if (audio.state === 'suspended') audio.resume();
    return audio;
  }

  function tone(freq, start, length) {
    const a = audioContext();
    if (!a) return;
    const osc = a.createOscillator();
    const gain = a.createGain();
    osc.type = 'square';
    osc.frequency.value = freq;
    gain.gain.setValueAtTime(0.08, a.currentTime + start);
    gain.gain.setValueAtTime(0, a.currentTime + start + length);
    osc.connect(gain).connect(a.destination);
    osc.start(a.currentTime + start);
    osc.stop(a.currentTime + start + length + 0.05);
  }

  function ringForPage() {
    for (let i = 0; i < 4; i++) {
      tone(880, i * 0.4, 0.15);
      tone(660, i * 0.4 + 0.18, 0.15);
    }
    // Where the browser allows it (a phone, after a tap on the page).
    try {
      if (navigator.vibrate) navigator.vibrate([300, 150, 300, 150, 300]);
    } catch (e) { /* the ring and the banner are enough */ }
  }

  // Phones show notifications only through a service worker (new Notification() throws there);
  // its registration is null where there is none.
  const worker = 'serviceWorker' in navigator
      ? navigator.serviceWorker.register('console-worker.js')
          .then(() => navigator.serviceWorker.ready).catch(() => null)
      : Promise.resolve(null);
  if ('serviceWorker' in navigator) {
    // A tapped notification, shown by the worker, opens its node here.
    navigator.serviceWorker.addEventListener('message', (e) => {
      if (e.data && typeof e.data.open === 'number') show(e.data.open);
    });
  }

  function notify(node) {
    if (!('Notification' in window) || Notification.permission !== 'granted') return;
    const title = 'Page on node ' + node.node;
    const options = {
      body: node.caller + (node.reason ? ': ' + node.reason : ''),
      tag: 'parleybox-node-' + node.node,
      data: { node: node.node },
    };
    // Whatever fails here, the banner and the sound have told of the page already.
    worker.then((registration) => {
      if (registration) return registration.showNotification(title, options);
      const n = new Notification(title, options);
      n.onclick = () => { window.focus(); show(node.node); n.close(); };
      return null;
    }).catch(() => {});
  }

  $('sound').addEventListener('click', () => {
    audioContext();
    tone(660, 0, 0.1);
    if ('Notification' in window && Notification.permission === 'default') {
      Notification.requestPermission();
    }
    $('sound').textContent = 'Sound is on';
  });

  // ---- the node list ----

  function minutesText(s) {
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }

  function stateText(node) {
    if (node.state === 'paging') {
      const since = node.pagingSeconds === null ? '' : ' ' + minutesText(node.pagingSeconds);
      return 'PAGING' + since + (node.reason ? ': ' + node.reason : '');
    }
    return node.state;
  }

  function drawNodes() {
    const body = $('nodes').tBodies[0];
    body.textContent = '';
    for (const node of nodes) {
      const tr = body.insertRow();
      tr.className = node.state;
      tr.dataset.node = node.node;
      for (const text of [String(node.node), node.caller, node.minutes + ' min', stateText(node)]) {
        tr.insertCell().textContent = text;
      }
      tr.addEventListener('click', () => show(node.node));
    }
    $('empty').hidden = nodes.length > 0;
    // The open node's page is in its title; the banner is for the others.
    const paging = nodes.filter((n) => n.state === 'paging' && n.node !== openNode);
    $('ring').hidden = paging.length === 0;
    if (paging.length) {
      const n = paging[0];
      $('ring-text').textContent = 'Node ' + n.node + ': ' + n.caller + ' is paging' +
          (n.reason ? ': ' + n.reason : '');
      $('ring-answer').onclick = () => show(n.node);
    }
    if (openNode !== null) {
      const n = nodes.find((x) => x.node === openNode);
      $('title').textContent = 'Node ' + openNode + (n ? ' \u00b7 ' + n.caller + ' \u00b7 ' +
          stateText(n) : ' \u00b7 not running');
      showCallState(n);
    }
  }

  // A node that is gone (hung up, or never there) keeps its last screen, dimmed, with keys
  // that do nothing; a new call on it brings them back.
  function showCallState(n) {
    const ended = nodesKnown && n === undefined;
    if (n !== undefined) {
      // A new call on the node: its screen is asked for afresh.
      if ($('console').classList.contains('ended-call')) send('o' + openNode);
      openNodeSeen = true;
    }
    $('console').classList.toggle('ended-call', ended);
    $('ended').hidden = !ended;
    if (ended) {
      $('ended').textContent = openNodeSeen ? 'The call on node ' + openNode + ' has ended.'
                                            : 'No door is running on node ' + openNode + '.';
      disarmHangUp();
    }
    for (const control of document.querySelectorAll('.controls button, .controls input')) {
      control.disabled = ended;
    }
    if (!ended) $('send').disabled = keysMode;
    const [first, count] = zoomBand();
    if (first !== firstRow || count !== rowCount) sizeCanvas();
  }

  // A page rings once: when its node is first seen paging.
  function ringNewPages(now) {
    for (const node of nodes) {
      if (node.state !== 'paging') {
        rungPages.delete(node.node);
        continue;
      }
      const start = now - (node.pagingSeconds || 0) * 1000;
      const rung = rungPages.get(node.node);
      if (rung !== undefined && Math.abs(rung - start) < 5000) continue;
      rungPages.set(node.node, start);
      lastPageRingMs = now;
      ringForPage();
      notify(node);
    }
  }

  // The list's page times move on by themselves between messages.
  setInterval(() => {
    if (!nodes.some((n) => n.state === 'paging')) return;
    for (const n of nodes) if (n.pagingSeconds !== null) n.pagingSeconds++;
    drawNodes();
  }, 1000);

  // ---- the connection ----

  function send(text) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(text);
  }

  function sendKeys(bytes) {
    if (!viewer) send('k' + bytes);
  }

  function showLink(text, state) {
    $('link').textContent = text;
    $('link').classList.toggle('up', state === 'up');
    $('link').classList.toggle('down', state === 'down');
  }

  function take(message) {
    const now = Date.now();
    if (message.role) {
      viewer = message.role === 'viewer';
      document.body.classList.toggle('viewer', viewer);
      showLink(viewer ? 'connected \u00b7 view only' : 'connected', 'up');
    }
    if (message.error === 'read-only') {
      $('note').textContent = 'This login can watch, not press keys.';
      $('note').hidden = false;
    }
    if (message.nodes) {
      nodes = message.nodes;
      nodesKnown = true;
      drawNodes();
      ringNewPages(now);
    }
    if (message.rings) {
      // A bell that is not a page's: a short beep, for the open node only.
      for (const node of message.rings) {
        if (node === openNode && now - lastPageRingMs > 3000) tone(880, 0, 0.12);
      }
    }
    if (message.notes) {
      // What the door tells its sysop, as --attach shows it on its hint line.
      const last = message.notes[message.notes.length - 1];
      $('note').textContent = 'Node ' + last.node + ': ' + last.text;
      $('note').hidden = false;
      tone(660, 0, 0.12);
    }
    if (message.screen) takeScreen(message.screen);
  }

  // The link is thought alive while the server speaks: a server that pings is given 30 s of
  // silence, and a few seconds for each pong. A server that never pings is trusted as before.
  function heard(message) {
    if (message.ping || message.pong || message.role) speaksPing = true;
    // Answered at once: a hidden page's own timer may be held back for a minute, its messages
    // are not.
    if (message.ping) send('p');
    if (message.pong) {
      clearTimeout(pongTimer);
      pongTimer = 0;
    }
    clearTimeout(silenceTimer);
    if (speaksPing) silenceTimer = setTimeout(linkLost, SILENT_MS);
  }

  function ping() {
    send('p');
    if (speaksPing && !pongTimer) pongTimer = setTimeout(linkLost, PONG_LATE_MS);
  }

  function stopTimers() {
    for (const t of [connectTimer, pongTimer, silenceTimer, retryTimer]) clearTimeout(t);
    clearInterval(pingTimer);
    connectTimer = pongTimer = silenceTimer = retryTimer = pingTimer = 0;
  }

  // The old socket is left to die by itself: on a link that is gone, closing it can take
  // minutes, and the new one need not wait.
  function dropSocket() {
    if (!socket) return;
    const old = socket;
    socket = null;
    old.onopen = old.onmessage = old.onclose = old.onerror = null;
    try { old.close(); } catch (e) { /* already closed */ }
  }

  function linkLost() {
    showLink('reconnecting', 'down');
    dropSocket();
    stopTimers();
    connect();
  }

  function connect() {
    stopTimers();
    dropSocket();
    speaksPing = false;
    const url = new URL('ws', location.href);
    url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const ws = new WebSocket(url);
    socket = ws;
    connectTimer = setTimeout(() => { if (ws.readyState !== WebSocket.OPEN) linkLost(); },
                              CONNECT_MS);
    ws.onopen = () => {
      clearTimeout(connectTimer);
      retryMs = 1000;
      showLink(viewer ? 'connected \u00b7 view only' : 'connected', 'up');
      if (openNode !== null) send('o' + openNode);
      pingTimer = setInterval(ping, PING_MS);
    };
    ws.onmessage = (event) => {
      let message;
      try {
        message = JSON.parse(event.data);
      } catch (e) {
        return;
      }
      heard(message);
      take(message);
    };
    ws.onclose = () => {
      stopTimers();
      socket = null;
      showLink('reconnecting', 'down');
      // A session that is over sends the browser back to the login page.
      fetch('api/nodes', { credentials: 'same-origin' }).then((r) => {
        if (r.status === 401) location.href = 'login';
      }).catch(() => {});
      retryTimer = setTimeout(connect, retryMs);
      retryMs = Math.min(retryMs * 2, 5000);
    };
  }

  // Back on a network, or back in front of the sysop: no waiting for the next retry.
  window.addEventListener('online', () => {
    retryMs = 1000;
    linkLost();
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible') return;
    retryMs = 1000;
    if (socket && socket.readyState === WebSocket.OPEN) {
      ping();
    } else if (!socket || socket.readyState !== WebSocket.CONNECTING) {
      linkLost();
    }
  });

  function show(node) {
    openNode = node;
    openNodeSeen = false;
    history.replaceState(null, '', node === null ? './' : './?node=' + node);
    $('list').hidden = node !== null;
    $('console').hidden = node === null;
    disarmHangUp();
    if (node === null) {
      send('c');
    } else {
      for (let y = 0; y < ROWS; y++) {
        glyphs[y].fill(' ');
        attrs[y].fill(7);
      }
      sizeCanvas();
      send('o' + node);
      canvas.focus();
    }
    drawNodes();
  }

  // ---- keys ----

  // F9 hangs the caller up: the first press only asks "Hang up?", a second press (or a press
  // held down) does it. A thumb that bounces does not count as a second press.
  let armedAt = 0;
  let disarmTimer = 0;
  let holdTimer = 0;
  let held = false;  // a hold has hung up: the click that ends it is not a first press

  function disarmHangUp() {
    clearTimeout(disarmTimer);
    armedAt = 0;
    $('hang-up').classList.remove('armed');
    $('hang-up').textContent = 'F9 Hang up';
  }

  function hangUp() {
    disarmHangUp();
    sendKeys(KEYS.F9);
  }

  function pressHangUp() {
    const now = Date.now();
    if (held) {
      held = false;
    } else if (!armedAt) {
      armedAt = now;
      $('hang-up').classList.add('armed');
      $('hang-up').textContent = 'Hang up?';
      disarmTimer = setTimeout(disarmHangUp, HANG_UP_ARMED_MS);
    } else if (now - armedAt >= 300) {
      hangUp();
    }
  }

  $('hang-up').addEventListener('click', pressHangUp);
  $('hang-up').addEventListener('contextmenu', (e) => e.preventDefault());
  $('hang-up').addEventListener('pointerdown', () => {
    held = false;
    clearTimeout(holdTimer);
    holdTimer = setTimeout(() => {
      held = true;
      hangUp();
    }, HANG_UP_HOLD_MS);
  });
  for (const end of ['pointerup', 'pointercancel', 'pointerleave']) {
    $('hang-up').addEventListener(end, () => clearTimeout(holdTimer));
  }

  function keyBytes(e) {
    if (KEYS[e.key] !== undefined) return KEYS[e.key];
    if (e.key.length !== 1 && Array.from(e.key).length !== 1) return null;
    if (e.ctrlKey && !e.altKey) {
      const code = e.key.toUpperCase().charCodeAt(0);
      return code >= 64 && code < 96 ? String.fromCharCode(code - 64) : null;
    }
    if (e.altKey && !e.ctrlKey) return '\x1b' + printableText(e.key.toLowerCase());
    return printableText(e.key);
  }

  canvas.addEventListener('keydown', (e) => {
    if (e.metaKey || viewer) return;
    const bytes = keyBytes(e);
    if (bytes === null) return;
    e.preventDefault();
    if (bytes === KEYS.F9) {
      pressHangUp();
    } else {
      sendKeys(bytes);
    }
  });

  for (const button of document.querySelectorAll('.keys button')) {
    if (button.dataset.key === 'F9') continue;
    button.addEventListener('click', () => {
      sendKeys(KEYS[button.dataset.key]);
      audioContext();
    });
  }
  $('enter').addEventListener('click', () => {
    sendKeys(KEYS.Enter);
    audioContext();
  });

  // The field sends its line with Send, or, in keys mode, each character as it is typed.
  const field = $('chat-text');

  $('keys-mode').addEventListener('click', () => {
    keysMode = !keysMode;
    $('keys-mode').setAttribute('aria-pressed', String(keysMode));
    $('send').disabled = keysMode;
    field.placeholder = keysMode ? 'Each key goes to the node' : 'Type to the caller';
    field.enterKeyHint = keysMode ? 'enter' : 'send';
    typedSoFar = '';
    if (keysMode) sendTyped();
    field.focus();
  });

  // A phone's keyboard composes whole words in the field, and may correct them: what changed is
  // sent as it changes, a correction as the Backspaces and keys that make it.
  let typedSoFar = '';
  function sendTyped() {
    if (!keysMode) return;
    const now = field.value;
    let same = 0;
    while (same < now.length && same < typedSoFar.length && now[same] === typedSoFar[same]) same++;
    const bytes = KEYS.Backspace.repeat(Array.from(typedSoFar.slice(same)).length) +
                  printableText(now.slice(same));
    if (bytes !== '') sendKeys(bytes);
    typedSoFar = now;
    if (!composing) {
      field.value = '';
      typedSoFar = '';
    }
  }
  field.addEventListener('compositionstart', () => { composing = true; });
  field.addEventListener('compositionend', () => {
    composing = false;
    sendTyped();
  });
  field.addEventListener('input', sendTyped);
  field.addEventListener('keydown', (e) => {
    if (!keysMode || composing || e.metaKey) return;
    const named = e.key === 'Enter' || (e.key.length > 1 && KEYS[e.key] !== undefined);
    const control = e.ctrlKey && !e.altKey && e.key.length === 1;
    if (!named && !control) return;
    e.preventDefault();
    const bytes = keyBytes(e);
    if (bytes === KEYS.F9) {
      pressHangUp();
    } else if (bytes !== null) {
      sendKeys(bytes);
    }
  });

  $('chat').addEventListener('submit', (e) => {
    e.preventDefault();
    if (keysMode) return;
    if (field.value !== '') sendKeys(printableText(field.value) + '\r');
    field.value = '';
    audioContext();
  });

  $('note').addEventListener('click', () => { $('note').hidden = true; });
  $('back').addEventListener('click', () => show(null));
  if (window.ResizeObserver) {
    new ResizeObserver(() => { if (openNode !== null) sizeCanvas(); }).observe(view);
  } else {
    window.addEventListener('resize', () => { if (openNode !== null) sizeCanvas(); });
  }

  show(openNode);
  connect();
})();
