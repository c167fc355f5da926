// Uses the package and the global as a page would: must type-check.
import "@vantrel/api/global";
import { app, appWindow, dialogs, events, files, hello, inVantrel, store, updater, type FileStat } from "@vantrel/api";

export async function run(input: HTMLInputElement): Promise<void> {
  if (!inVantrel()) return;
  const version: string = await hello();
  const one: string = await dialogs.openFile({ title: "One" });
  const many: string[] = await dialogs.openFile({ multiple: true });
  const text: string = await files.readTextFile({ filePath: one });
  const paths: (string | null)[] = await files.getPaths(input.files ?? undefined);
  const stat: FileStat = await files.stat({ filePath: many[0] ?? text });
  if (stat.exists) console.log(stat.size.toFixed(0), stat.kind);
  await store.set({ key: "seen", value: { version, paths } });
  const bounds = await appWindow.getBounds();
  await appWindow.setBounds({ width: bounds.width + 10 });
  events.setOnSecondInstance((info) => console.log(info.args.join(" "), info.cwd));
  const args: string[] = await window.vtl.app.getArgs();
  window.vtl.events.onCloseQuery = () => void app.close();
  console.log(args);
  const check = await updater.check();
  if (check.available && !check.cannotInstall) {
    events.setOnUpdateProgress((p) => console.log(`${p.received} of ${p.total}`));
    console.log(check.version, check.size, (await updater.install()).version);
  }
  const last = await updater.lastResult();
  if (last.status === "rolledBack") console.log(last.reason);
}
