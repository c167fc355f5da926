// Wrong arguments: each line marked BAD must be an error.
import { appWindow, files, store, updater } from "@vantrel/api";

export async function run(): Promise<void> {
  await files.readTextFile({ path: "x.txt" }); // BAD: the argument is filePath
  await appWindow.setTitle({ title: 42 }); // BAD: a title is text
  await store.set({ key: "k", value: () => 1 }); // BAD: a function is no JSON value
  const count: number = await files.fileExists({ filePath: "x" }); // BAD: the answer is a Boolean
  await window.vtl.files.copyFile({ from: "a" }); // BAD: to is required
  const check = await updater.check();
  if (!check.available) console.log(check.version); // BAD: nothing available has no version
  console.log(count);
}
