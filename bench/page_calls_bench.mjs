// Page side: the time of 10,000 simultaneous vtl.hello() against 5,000 (the
// anchor), answered in reverse order. Linear is a ratio of about 2; the goal
// is at most 3. Usage: node bench/page_calls_bench.mjs [ROUNDS]
import { loadPage } from "../tests/js/page_fixture.mjs";

const rounds = Number(process.argv[2] || 5);

async function run(n) {
  const { vtl, posted, reply } = loadPage();
  const started = process.hrtime.bigint();
  const calls = [];
  for (let i = 0; i < n; i++) calls.push(vtl.hello());
  for (let i = n - 1; i >= 0; i--) reply(posted[i].uuid, true, i);
  await Promise.all(calls);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

await run(2000);  // warm the engine up
// Sizes in turns, the best of each, so a pause of the machine does not fall on one size only.
let five = Infinity, ten = Infinity;
for (let round = 0; round < rounds; round++) {
  five = Math.min(five, await run(5000));
  ten = Math.min(ten, await run(10000));
}
console.log(`5,000 calls: ${five.toFixed(1)} ms (anchor); 10,000 calls: ${ten.toFixed(1)} ms; ` +
  `ratio ${(ten / five).toFixed(2)} (goal: at most 3)`);
