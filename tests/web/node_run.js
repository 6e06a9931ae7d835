// Runs the browser build's program under Node in scripted play, the way the native
// program runs: `node node_run.js ZOK_JS FOLDER ARGS...` copies the files of FOLDER
// into the program's in-memory files, runs it there with ARGS and writes its
// standard output and error through; the exit status is the program's. The
// program's environment variables (ZOK_DELAY, ZOK_CODING, ...) are passed on.
'use strict';
const fs = require('fs');
const path = require('path');

async function main() {
  const [zokJs, folder, ...args] = process.argv.slice(2);
  const out = [];
  const err = [];
  const createZok = require(path.resolve(zokJs));
  const zok = await createZok({
    wasmBinary: fs.readFileSync(path.resolve(path.dirname(zokJs), 'zok.wasm')),
    print: (line) => out.push(line),
    printErr: (line) => err.push(line),
    preRun: [(module) => {
      for (const [name, value] of Object.entries(process.env)) {
        if (name.startsWith('ZOK_') || name === 'NO_COLOR') module.ENV[name] = value;
      }
    }],
  });
  zok.FS.mkdir('/work');
  for (const name of fs.readdirSync(folder)) {
    const full = path.join(folder, name);
    if (fs.statSync(full).isFile()) zok.FS.writeFile('/work/' + name, fs.readFileSync(full));
  }
  zok.FS.chdir('/work');
  const status = await zok.ccall('zok_web_run', 'number', ['string'], [args.join('\n')],
                                 {async: true});
  // Each line the program wrote ended with a line feed.
  process.stdout.write(out.map((l) => l + '\n').join(''));
  process.stderr.write(err.map((l) => l + '\n').join(''));
  process.exitCode = status;
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 99;
});
