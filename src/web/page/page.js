'use strict';
// The page's controls, turned into passgen's arguments and run by the
// program itself (the WebAssembly above): every password, strength and
// message shown is the program's own. This script draws nothing at random
// and checks no rule.
(function () {
  const $ = (id) => document.getElementById(id);
  const decoder = new TextDecoder();

  // ---- the program --------------------------------------------------

  function decodeBase64(text) {
    const binary = atob(text.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  let program = null;
  // What the program writes during a call, by stream (1 out, 2 errors).
  let streams = { 1: [], 2: [] };

  const ready = (typeof WebAssembly === 'object'
    ? createPassgen({
      wasmBinary: decodeBase64($('passgen-wasm').textContent),
      passgenWrite: (stream, bytes) => { streams[stream].push(bytes); },
      print: () => {},
      printErr: () => {},
    })
    : Promise.reject(new Error('WebAssembly is off'))
  ).then((instance) => {
    program = instance;
    program.FS.mkdir('/files');
    program.FS.chdir('/files');
  });

  // The chunks as text, and the chunks wiped.
  function text(chunks) {
    const size = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
    const all = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      all.set(chunk, at);
      at += chunk.length;
      chunk.fill(0);
    }
    const result = decoder.decode(all);
    all.fill(0);
    return result;
  }

  // Calls `entry` with C strings of `strings` in the program's memory,
  // wiped and freed afterwards.
  function withStrings(strings, entry) {
    if (!program) {
      throw new Error('passgen is not ready yet: wait for passgen.ready');
    }
    const held = strings.map((s) => {
      const size = program.lengthBytesUTF8(s) + 1;
      const at = program._malloc(size);
      program.stringToUTF8(s, at, size);
      return { at, size };
    });
    streams = { 1: [], 2: [] };
    try {
      return entry(held.map((h) => h.at));
    } finally {
      for (const h of held) {
        program.HEAPU8.fill(0, h.at, h.at + h.size);
        program._free(h.at);
      }
    }
  }

  function withArguments(args, entry) {
    const all = ['passgen', ...args];
    return withStrings(all, (pointers) => {
      const argv = program._malloc(4 * pointers.length);
      try {
        pointers.forEach((p, i) => { program.HEAPU32[(argv >> 2) + i] = p; });
        return entry(all.length, argv);
      } finally {
        program._free(argv);
      }
    });
  }

  // passgen ARGS: its exit status, standard output and standard error.
  function run(args) {
    const status = withArguments(args, (argc, argv) => program._passgen_run(argc, argv));
    return { status, out: text(streams[1]), err: text(streams[2]) };
  }

  // The lengths the settings allow, the length and bits a run makes (and
  // the bits as -v writes them), or null for settings that are wrong.
  function facts(args) {
    const found = program._malloc(32);
    try {
      const ok = withArguments(args, (argc, argv) =>
        program._passgen_setting_facts(argc, argv, found));
      const bitsText = text(streams[1]);
      if (!ok) {
        return null;
      }
      const values = new Float64Array(program.HEAPU8.buffer, found, 4);
      return {
        shortest: values[0], longest: values[1], length: values[2], bits: values[3], bitsText,
      };
    } finally {
      program._free(found);
    }
  }

  function wifiText(network, password, hidden) {
    withStrings([network, password], ([n, p]) => program._passgen_wifi_text(n, p, hidden ? 1 : 0));
    return text(streams[1]);
  }

  window.passgen = Object.freeze({
    ready,
    run: (args) => run(Array.from(args, String)),
    get memoryBytes() { return program ? program.HEAPU8.length : 0; },
  });

  // ---- the command the controls make --------------------------------

  // POSIX shell quoting: bare where nothing would be read differently.
  function quote(word) {
    return /^[A-Za-z0-9_\-+=.,/:@%]+$/.test(word) ? word : `'${word.replace(/'/g, "'\\''")}'`;
  }

  // The words of a command line quoted as quote() quotes them (and as a
  // person might type it: '...', "...", backslashes).
  function shellWords(line) {
    const words = [];
    let word = null;
    for (let i = 0; i < line.length; i += 1) {
      const c = line[i];
      if (c === ' ' || c === '\t' || c === '\n') {
        if (word !== null) { words.push(word); word = null; }
      } else if (c === "'") {
        const end = line.indexOf("'", i + 1);
        if (end < 0) { return null; }
        word = (word || '') + line.slice(i + 1, end);
        i = end;
      } else if (c === '"') {
        let part = '';
        for (i += 1; i < line.length && line[i] !== '"'; i += 1) {
          if (line[i] === '\\' && '"\\$`'.includes(line[i + 1])) { i += 1; }
          part += line[i];
        }
        if (i >= line.length) { return null; }
        word = (word || '') + part;
      } else if (c === '\\') {
        i += 1;
        word = (word || '') + (line[i] || '');
      } else {
        word = (word || '') + c;
      }
    }
    if (word !== null) { words.push(word); }
    return words;
  }

  const form = $('settings');
  let wordFile = null; // the name of the user's word list in the program's files

  function kind() { return form.elements.kind.value; }
  function value(id) { return $(id).value; }

  // The options the controls set, without length and count.
  function optionArguments() {
    const args = [];
    if (kind() === 'words') { args.push('-w'); }
    if (kind() === 'pronounceable') { args.push('-p'); }
    const symbols = $('symbols').value;
    if (symbols === 'all') { args.push('-y'); }
    if (symbols === 'set') { args.push(`--symbols=${$('symbol-set').value}`); }
    if ($('no-ambiguous').checked) { args.push('-B'); }
    if (value('exclude') !== '') { args.push(`--exclude=${value('exclude')}`); }
    if (value('rules').trim() !== '') { args.push(`--rules=${value('rules')}`); }
    if (value('site').trim() !== '') { args.push(`--site=${value('site').trim()}`); }
    if (kind() === 'words') {
      const list = $('word-list').value;
      if (list === 'short') { args.push('--word-list=short'); }
      if (list === 'file') {
        if (!wordFile) { throw new Error('choose the file of words first'); }
        args.push(`--word-list=${wordFile}`);
      }
      if (value('separator') !== '') {
        const option = $('separator-kind').value === 'set' ? '--separator-set' : '--separator';
        args.push(`${option}=${value('separator')}`);
      }
    }
    if (kind() !== 'characters' && $('case').value !== '') { args.push(`--case=${$('case').value}`); }
    if (value('wifi') !== '') {
      args.push(`--wifi=${value('wifi')}`);
      if ($('wifi-hidden').checked) { args.push('--wifi-hidden'); }
    }
    return args;
  }

  // All the arguments: the length given, else the shortest that reaches
  // 128 bits (as --site and --wifi choose by themselves), and the count.
  function settingArguments() {
    const args = optionArguments();
    const length = $('length').value.trim();
    // The page shows 1 to 100; scripts wanting more have passgen.run.
    const count = Math.min(100, Math.max(1, Math.floor(Number($('count').value)) || 1));
    $('count').value = String(count);
    const chooses = args.some((a) => a.startsWith('--site=') || a.startsWith('--wifi='));
    if (length !== '') {
      args.push(length);
    } else if (!chooses) {
      args.push('--bits=128');
    } else if (count > 1) {
      // COUNT needs a LENGTH before it: the one the settings choose.
      const found = facts(args);
      if (found && found.length > 0) { args.push(String(found.length)); }
    }
    if (count > 1) {
      if (args[args.length - 1] === '--bits=128' || /^\d+$/.test(args[args.length - 1])) {
        args.push(String(count));
      }
    }
    return args;
  }

  function commandLine(args) { return ['passgen', ...args.map(quote)].join(' '); }

  // The settings, never a password, kept in the address's fragment, which
  // the browser never sends anywhere.
  function keepInAddress(args) {
    const fragment = `#${encodeURIComponent(args.map(quote).join(' '))}`;
    if (window.location.hash !== fragment) {
      window.history.replaceState(null, '', fragment);
    }
  }

  // Sets the controls from a fragment's arguments; returns what it could
  // not take, and the name of a word list of one's own, which must be
  // chosen again (a page cannot open a file by itself).
  function takeArguments(args) {
    const unknown = [];
    let chooseAgain = '';
    const operands = [];
    const options = {
      '-w': () => { form.elements.kind.value = 'words'; },
      '-p': () => { form.elements.kind.value = 'pronounceable'; },
      '-y': () => { $('symbols').value = 'all'; },
      '-B': () => { $('no-ambiguous').checked = true; },
      '--wifi-hidden': () => { $('wifi-hidden').checked = true; },
      '--bits=128': () => {},
    };
    const valued = {
      '--symbols=': (v) => { $('symbols').value = 'set'; $('symbol-set').value = v; },
      '--exclude=': (v) => { $('exclude').value = v; },
      '--rules=': (v) => { $('rules').value = v; },
      '--site=': (v) => { $('site').value = v; },
      '--word-list=': (v) => {
        if (v === 'short' || v === 'large') {
          $('word-list').value = v;
        } else {
          $('word-list').value = 'file';
          chooseAgain = v;
        }
      },
      '--case=': (v) => { $('case').value = v; },
      '--separator=': (v) => { $('separator-kind').value = 'one'; $('separator').value = v; },
      '--separator-set=': (v) => { $('separator-kind').value = 'set'; $('separator').value = v; },
      '--wifi=': (v) => { $('wifi').value = v; },
    };
    for (const arg of args) {
      const prefix = Object.keys(valued).find((p) => arg.startsWith(p));
      if (options[arg]) {
        options[arg]();
      } else if (prefix) {
        valued[prefix](arg.slice(prefix.length));
      } else if (/^\d+$/.test(arg)) {
        operands.push(arg);
      } else {
        unknown.push(arg);
      }
    }
    const hasBits = args.includes('--bits=128');
    $('length').value = hasBits ? '' : (operands[0] || '');
    $('count').value = (hasBits ? operands[0] : operands[1]) || '1';
    return { unknown, chooseAgain };
  }

  // ---- showing --------------------------------------------------------

  let shownPasswords = '';
  let qrOpen = false;

  function showProblem(message) {
    $('problem').textContent = message;
    $('problem').hidden = message === '';
  }

  function showStrength(found) {
    const bits = found ? found.bits : 0;
    $('strength-bar').value = Math.min(bits, 128);
    $('strength-word').textContent = !found ? '' : bits < 64 ? 'weak' : bits < 128 ? 'good' : 'strong';
    $('strength-bits').textContent = found ? found.bitsText : '';
  }

  function syncLengthControls(found) {
    const words = kind() === 'words';
    $('length-label').textContent = words ? 'Words' : 'Length';
    $('length').placeholder = '128 bits';
    const slider = $('length-slider');
    if (!found) { return; }
    const ceiling = Math.min(found.longest, words ? 24 : 128);
    slider.min = String(found.shortest);
    slider.max = String(Math.max(ceiling, found.length, found.shortest));
    slider.value = String(found.length || found.shortest);
    $('length').min = String(found.shortest);
    $('length').max = String(found.longest);
  }

  function drawQr() {
    const box = $('qr');
    box.replaceChildren();
    if (!qrOpen || shownPasswords === '') {
      box.hidden = true;
      return;
    }
    const first = shownPasswords.split('\n')[0];
    const network = $('wifi').value;
    const payload = network !== '' ? wifiText(network, first, $('wifi-hidden').checked) : first;
    qrcode.stringToBytes = qrcode.stringToBytesFuncs['UTF-8'];
    const code = qrcode(0, 'M');
    code.addData(payload, 'Byte');
    code.make();
    const size = code.getModuleCount();
    const margin = 4;
    let path = '';
    for (let row = 0; row < size; row += 1) {
      for (let column = 0; column < size; column += 1) {
        if (code.isDark(row, column)) { path += `M${column + margin} ${row + margin}h1v1h-1z`; }
      }
    }
    const svgNs = 'http://www.w3.org/2000/svg';
    const svg = document.createElementNS(svgNs, 'svg');
    const side = size + 2 * margin;
    svg.setAttribute('viewBox', `0 0 ${side} ${side}`);
    svg.setAttribute('role', 'img');
    svg.setAttribute('shape-rendering', 'crispEdges');
    svg.setAttribute('aria-label', network !== '' ? `QR code that joins ${network}` : 'QR code of the password');
    const background = document.createElementNS(svgNs, 'rect');
    background.setAttribute('width', String(side));
    background.setAttribute('height', String(side));
    background.setAttribute('fill', '#fff');
    const dark = document.createElementNS(svgNs, 'path');
    dark.setAttribute('d', path);
    dark.setAttribute('fill', '#000');
    svg.append(background, dark);
    box.append(svg);
    box.hidden = false;
  }

  function clearPage() {
    shownPasswords = '';
    $('passwords').textContent = '';
    $('messages').textContent = '';
    showStrength(null);
    showProblem('');
    qrOpen = false;
    $('show-qr').setAttribute('aria-expanded', 'false');
    drawQr();
    $('copy').disabled = true;
    $('show-qr').disabled = true;
    $('copy-note').hidden = true;
    $('empty-offer').hidden = true;
  }

  function generate() {
    clearPage();
    let args;
    try {
      args = settingArguments();
    } catch (e) {
      showProblem(e.message);
      return;
    }
    $('command').value = commandLine(args);
    keepInAddress(args);
    const found = facts(args);
    syncLengthControls(found);
    const result = run(['-v', ...args]);
    if (result.status !== 0) {
      showProblem(result.err.trimEnd());
      return;
    }
    shownPasswords = result.out.replace(/\n$/, '');
    $('passwords').textContent = shownPasswords;
    $('messages').textContent = result.err.trimEnd();
    showStrength(found);
    $('copy').disabled = false;
    $('show-qr').disabled = false;
    drawQr();
    if (!performance.getEntriesByName('passgen-first-password').length) {
      performance.mark('passgen-first-password');
    }
  }

  // ---- the clipboard ----------------------------------------------------

  const emptyAfter = 45 * 1000;
  let copiedAt = 0;
  let emptyTimer = 0;

  function offerToEmpty() {
    if (copiedAt !== 0 && Date.now() - copiedAt >= emptyAfter && document.hasFocus()) {
      $('empty-offer').hidden = false;
    }
  }

  async function copy() {
    if (shownPasswords === '') { return; }
    try {
      await navigator.clipboard.writeText(shownPasswords);
    } catch (e) {
      showProblem(`the browser did not let the page copy: ${e.message}`);
      return;
    }
    copiedAt = Date.now();
    clearTimeout(emptyTimer);
    emptyTimer = setTimeout(offerToEmpty, emptyAfter);
    $('copy-note').textContent = 'Copied. A page cannot mark the copy secret, so clipboard '
      + 'histories may keep it, nor check that the clipboard still holds it before emptying it: '
      + 'in 45 s it offers to empty it. passgen --clip in a terminal does both.';
    $('copy-note').hidden = false;
  }

  async function emptyClipboard() {
    try {
      await navigator.clipboard.writeText('');
      $('empty-offer').hidden = true;
      $('copy-note').textContent = 'The clipboard is empty.';
      copiedAt = 0;
    } catch (e) {
      showProblem(`the browser did not let the page empty the clipboard: ${e.message}`);
    }
  }

  // ---- wiring -----------------------------------------------------------

  function knownSites() {
    const list = $('sites');
    for (const line of run(['--list-sites']).out.split('\n')) {
      if (line === '') { continue; }
      const [host, note] = line.split('\t');
      const option = document.createElement('option');
      option.value = host;
      if (note) { option.label = note; }
      list.append(option);
    }
  }

  // The first known host that starts with what was typed, else one that
  // holds it.
  function firstMatch(typed) {
    const hosts = Array.from($('sites').options, (o) => o.value);
    const t = typed.trim().toLowerCase();
    if (t === '' || hosts.includes(t)) { return t; }
    return hosts.find((h) => h.startsWith(t)) || hosts.find((h) => h.includes(t)) || typed.trim();
  }

  function wire() {
    form.addEventListener('submit', (e) => { e.preventDefault(); generate(); });
    // Enter makes passwords from a list too, which does not submit a form.
    form.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && e.target.tagName === 'SELECT') { e.preventDefault(); generate(); }
    });
    form.addEventListener('change', (e) => {
      if (e.target.id === 'word-file' || e.target.id === 'length-slider') { return; }
      if (e.target.id === 'symbols') { $('symbol-set').disabled = $('symbols').value !== 'set'; }
      if (e.target.id === 'word-list') {
        $('word-file').hidden = $('word-list').value !== 'file';
        if ($('word-list').value === 'file' && !wordFile) { $('word-file').click(); return; }
      }
      generate();
    });
    $('length-slider').addEventListener('input', () => {
      $('length').value = $('length-slider').value;
      generate();
    });
    $('site').addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { $('site').value = firstMatch($('site').value); }
    });
    $('word-file').addEventListener('change', async () => {
      const file = $('word-file').files[0];
      if (!file) { return; }
      // Read here and kept in the page's memory alone; never sent.
      const bytes = new Uint8Array(await file.arrayBuffer());
      let name = file.name.replace(/[/\\]/g, '_');
      if (name === 'large' || name === 'short' || name === '') { name = `./${name || 'words'}`; }
      program.FS.writeFile(name, bytes);
      wordFile = name;
      generate();
    });
    $('copy').addEventListener('click', copy);
    $('empty-clipboard').addEventListener('click', emptyClipboard);
    $('show-qr').addEventListener('click', () => {
      qrOpen = !qrOpen;
      $('show-qr').setAttribute('aria-expanded', String(qrOpen));
      drawQr();
    });
    $('clear').addEventListener('click', clearPage);
    window.addEventListener('focus', offerToEmpty);
  }

  function start() {
    wire();
    knownSites();
    let fragment = window.location.hash.slice(1);
    try {
      fragment = decodeURIComponent(fragment);
    } catch (e) {
      // Not URL-encoded as the page writes it: taken as it stands, and
      // most likely refused below.
    }
    if (fragment !== '') {
      const args = shellWords(fragment);
      const { unknown, chooseAgain } = args ? takeArguments(args) : { unknown: [fragment] };
      $('symbol-set').disabled = $('symbols').value !== 'set';
      $('word-file').hidden = $('word-list').value !== 'file';
      if (unknown.length > 0) {
        showProblem(`the address holds settings this page has no control for: ${unknown.join(', ')}`);
        return;
      }
      if (chooseAgain) {
        $('words-settings').open = true;
        showProblem(`Choose the word list ${chooseAgain} again (Word list, under Words): `
          + 'the address names it, and a page cannot open a file by itself.');
        return;
      }
      let found = null;
      try { found = facts(settingArguments()); } catch (e) { found = null; }
      if (found && found.length > 0 && found.bits < 64) {
        $('command').value = commandLine(settingArguments());
        showStrength(found);
        showProblem(`These settings make passwords of ${found.bitsText}: weak, under 64 bits. `
          + 'Press Generate to make them anyway.');
        return;
      }
    }
    generate();
  }

  ready.then(start, () => {
    showProblem('passgen makes passwords with WebAssembly, which this browser has turned off '
      + 'or lacks.');
  });
}());
