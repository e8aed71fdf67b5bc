// Runs the web page's own module under node: the WebAssembly and the
// loader are read out of the page, as the browser gets them. Reads a JSON
// list of argument lists on standard input and writes a JSON list of
// {status, out, err}, one for each, run as passgen.run runs them.
//
//     node web_node.js PAGE.html [--without-global-crypto] < arguments.json
//
// --without-global-crypto takes the global `crypto` away first, as node
// 18 (Debian 12's) has none: the module then draws from require('crypto').

'use strict';
const fs = require('fs');

if (process.argv[3] === '--without-global-crypto') {
  delete globalThis.crypto;
}

const page = fs.readFileSync(process.argv[2], 'utf8');
const wasm = page.match(/<script id="passgen-wasm" type="application\/octet-stream">([^<]*)<\/script>/);
const loader = page.slice(wasm.index + wasm[0].length).match(/<script>([\s\S]*?)<\/script>/);
// eslint-disable-next-line no-new-func
const createPassgen = new Function('require', 'module', 'exports', '__dirname', '__filename',
  `${loader[1]}\nreturn createPassgen;`)(require, {}, {}, __dirname, __filename);

let streams = { 1: [], 2: [] };
createPassgen({
  wasmBinary: Buffer.from(wasm[1].trim(), 'base64'),
  passgenWrite: (stream, bytes) => { streams[stream].push(Buffer.from(bytes)); },
}).then((program) => {
  const run = (args) => {
    const all = ['passgen', ...args];
    const held = all.map((s) => {
      const size = program.lengthBytesUTF8(s) + 1;
      const at = program._malloc(size);
      program.stringToUTF8(s, at, size);
      return at;
    });
    const argv = program._malloc(4 * held.length);
    held.forEach((p, i) => { program.HEAPU32[(argv >> 2) + i] = p; });
    streams = { 1: [], 2: [] };
    const status = program._passgen_run(all.length, argv);
    held.forEach((p) => program._free(p));
    program._free(argv);
    return {
      status,
      out: Buffer.concat(streams[1]).toString('utf8'),
      err: Buffer.concat(streams[2]).toString('utf8'),
    };
  };
  const table = JSON.parse(fs.readFileSync(0, 'utf8'));
  process.stdout.write(JSON.stringify(table.map(run)));
});
