// Keeps a picture of every open page when a test fails, named after the file
// and the test, so a failure in a run without step pictures still shows the
// screen it failed on.
import { basename } from "node:path";
import { beforeEach } from "vitest";
import { openPages, picture } from "./harness";

beforeEach((context) => {
  context.onTestFailed(async () => {
    const file = basename(context.task.file.name).replace(/\.e2e\.ts$/, "");
    const test = context.task.name.replace(/[^A-Za-z0-9]+/g, "-").slice(0, 60);
    let n = 0;
    for (const page of openPages) {
      n += 1;
      await picture(page, `failed-${file}-${test}${openPages.size > 1 ? `-${n}` : ""}`).catch(() => undefined);
    }
  });
});
