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

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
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

  let socket = null;
  let retryMs = 1000;
  let nodes = [];
  let openNode = null;
  const wanted = new URLSearchParams(location.search).get('node');
  if (wanted !== null && /^\d+$/.test(wanted)) openNode = Number(wanted);
  const rungPages = new Map();  // node -> the page's start (ms) it has rung for
  let lastPageRingMs = 0;
  let audio = null;

  // ---- the screen ----

  function sizeCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const cssWidth = Math.max(canvas.clientWidth, 320);
    cellW = Math.max(4, Math.floor(cssWidth * ratio / COLUMNS));
    cellH = Math.round(cellW * 2);
    canvas.width = cellW * COLUMNS;
    canvas.height = cellH * ROWS;
    drawAll();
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
    const ch = glyphs[row][col];
    const attr = attrs[row][col];
    const x = col * cellW;
    const y = row * cellH;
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
      const chars = Array.from(text);
      for (let col = 0; col < COLUMNS; col++) {
        glyphs[row][col] = chars[col] || ' ';
        attrs[row][col] = parseInt(hex.substr(col * 2, 2), 16);
      }
      drawRow(row);
    }
    cursor = screen.cursor;
    if (oldRow >= 0 && oldRow < ROWS) drawRow(oldRow);
    if (cursor[1] >= 1 && cursor[1] <= ROWS) drawRow(cursor[1] - 1);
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
  }

  function notify(node) {
    if (!('Notification' in window) || Notification.permission !== 'granted') return;
    const n = new Notification('Page on node ' + node.node, {
      body: node.caller + (node.reason ? ': ' + node.reason : ''),
      tag: 'parleybox-node-' + node.node,
    });
    n.onclick = () => { window.focus(); show(node.node); n.close(); };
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
    // The open node's page is in its title; a banner for it would move the buttons under the
    // sysop's thumb.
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
    }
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

  function take(message) {
    const now = Date.now();
    if (message.nodes) {
      nodes = message.nodes;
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

  function connect() {
    const url = new URL('ws', location.href);
    url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    socket = new WebSocket(url);
    socket.onopen = () => {
      retryMs = 1000;
      $('link').textContent = 'connected';
      $('link').classList.add('up');
      if (openNode !== null) send('o' + openNode);
    };
    socket.onmessage = (event) => take(JSON.parse(event.data));
    socket.onclose = () => {
      $('link').textContent = 'disconnected; trying again';
      $('link').classList.remove('up');
      // A session that is over sends the browser back to the login page.
      fetch('api/nodes', { credentials: 'same-origin' }).then((r) => {
        if (r.status === 401) location.href = 'login';
      }).catch(() => {});
      setTimeout(connect, retryMs);
      retryMs = Math.min(retryMs * 2, 30000);
    };
  }

  function show(node) {
    openNode = node;
    history.replaceState(null, '', node === null ? './' : './?node=' + node);
    $('list').hidden = node !== null;
    $('console').hidden = node === null;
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

  function keyBytes(e) {
    if (KEYS[e.key] !== undefined) return KEYS[e.key];
    if (e.key.length !== 1) return null;
    if (e.ctrlKey && !e.altKey) {
      const code = e.key.toUpperCase().charCodeAt(0);
      return code >= 64 && code < 96 ? String.fromCharCode(code - 64) : null;
    }
    if (e.altKey && !e.ctrlKey) return '\x1b' + e.key.toLowerCase();
    return e.key;
  }

  canvas.addEventListener('keydown', (e) => {
    if (e.metaKey) return;
    const bytes = keyBytes(e);
    if (bytes === null) return;
    e.preventDefault();
    send('k' + bytes);
  });

  for (const button of document.querySelectorAll('.keys button')) {
    button.addEventListener('click', () => {
      send('k' + KEYS[button.dataset.key]);
      audioContext();
    });
  }

  $('chat').addEventListener('submit', (e) => {
    e.preventDefault();
    const field = $('chat-text');
    if (field.value !== '') send('k' + field.value + '\r');
    field.value = '';
    audioContext();
  });

  $('back').addEventListener('click', () => show(null));
  window.addEventListener('resize', () => { if (openNode !== null) sizeCanvas(); });

  show(openNode);
  connect();
})();
