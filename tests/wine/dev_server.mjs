// A small development server for the tests, in the manner of a bundler's:
// serves ROOT on 127.0.0.1:PORT and tells its pages to reload when a file
// under ROOT changes (Server-Sent Events at /__reload; the page's client
// script is /__client.js). No packages needed.
//
// Usage: node dev_server.mjs ROOT PORT   (prints "listening" when ready)
import { createReadStream, existsSync, statSync, watch } from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const [root, port] = [path.resolve(process.argv[2]), Number(process.argv[3])];
const clients = new Set();
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };

const CLIENT = `const source = new EventSource('/__reload');
source.onmessage = () => location.reload();
source.onerror = () => { window.__devServerLost = true; };`;

watch(root, { recursive: true }, () => {
  for (const client of clients) client.write('data: reload\n\n');
});

http.createServer((request, response) => {
  const address = new URL(request.url, 'http://localhost');
  if (address.pathname === '/__reload') {
    response.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store' });
    response.write(': connected\n\n');
    clients.add(response);
    request.on('close', () => clients.delete(response));
    return;
  }
  if (address.pathname === '/__client.js') {
    response.writeHead(200, { 'Content-Type': 'text/javascript', 'Cache-Control': 'no-store' });
    response.end(CLIENT);
    return;
  }
  let file = path.join(root, decodeURIComponent(address.pathname));
  if (!file.startsWith(root)) file = root;
  if (existsSync(file) && statSync(file).isDirectory()) file = path.join(file, 'index.html');
  if (!existsSync(file)) {
    response.writeHead(404).end('not found');
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-store' });
  createReadStream(file).pipe(response);
}).listen(port, '127.0.0.1', () => console.log('listening'));
