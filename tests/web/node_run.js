// Runs the browser build's program under Node in scripted play, the way the native
// program runs: `node node_run.js ZOK_JS FOLDER ARGS...` copies the files of FOLDER
// into the program's in-memory files, runs it there with ARGS and writes its
// standard output and error through; the exit status is the program's. The
// program's environment variables (ZOK_DELAY, ZOK_CODING, ...) are passed on. With
// ZOK_RUN_TIME_FILE=FILE it also appends to FILE the line "run_s=W run_cpu_s=C": the
// wall time and the processor (user) time of the run alone, from the call to the
// program to its return (Node's start and the compilation of the WebAssembly left
// out).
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
  // The arguments as the list zok_web_run takes: count, then an array of texts.
  const argv = zok._malloc(4 * Math.max(1, args.length));
  args.forEach((arg, i) => {
    const size = zok.lengthBytesUTF8(arg) + 1;
    const p = zok._malloc(size);
    zok.stringToUTF8(arg, p, size);
    zok.setValue(argv + 4 * i, p, 'i32');
  });
  const startWall = process.hrtime.bigint();
  const startCpu = process.cpuUsage();
  const status = await zok.ccall('zok_web_run', 'number', ['number', 'number'], [args.length, argv],
                                 {async: true});
  if (process.env.ZOK_RUN_TIME_FILE) {
    const wall = Number(process.hrtime.bigint() - startWall) / 1e9;
    const cpu = process.cpuUsage(startCpu);
    fs.appendFileSync(process.env.ZOK_RUN_TIME_FILE,
                      `run_s=${wall.toFixed(3)} run_cpu_s=${(cpu.user / 1e6).toFixed(3)}\n`);
  }
  // Each line the program wrote ended with a line feed.
  process.stdout.write(out.map((l) => l + '\n').join(''));
  process.stderr.write(err.map((l) => l + '\n').join(''));
  process.exitCode = status;
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 99;
});
