// One report chunk typeset to PDF. Reads one JSON request on standard input
// (the template, the data text, the fonts and the logo in base64, an empty
// folder as the engine's root) and writes one JSON line back: the page count
// and the PDF in base64, or the engine's error messages joined by "; ".
// Nothing is read from disk but the engine itself: the data and the logo are
// shadows in memory, and the fonts are blobs.
import { createRequire } from "node:module";
import { join } from "node:path";

const require = createRequire(join(process.env.CORVANE_PDF_DIR ?? process.cwd(), "package.json"));
const { NodeCompiler } = require("@myriaddreamin/typst-ts-node-compiler");

function answer(value) {
  process.stdout.write(JSON.stringify(value) + "\n");
}

// Errors only (severity 1 or "error"): warnings and the "while calling"
// traces stay out.
function messages(err) {
  const list = err ? err.shortDiagnostics : [];
  const isError = (d) => d.severity === 1 || String(d.severity).toLowerCase() === "error";
  const texts = list.filter(isError).map((d) => String(d.message));
  return texts.length ? texts.join("; ") : "The report could not be laid out.";
}

async function main() {
  const parts = [];
  for await (const part of process.stdin) parts.push(part);
  const req = JSON.parse(Buffer.concat(parts).toString("utf8"));
  const compiler = NodeCompiler.create({
    workspace: req.root,
    fontArgs: [{ fontBlobs: req.fonts.map((f) => Buffer.from(f, "base64")) }],
  });
  compiler.mapShadow(join(req.root, "data.json"), Buffer.from(req.data, "utf8"));
  if (req.logo) compiler.mapShadow(join(req.root, req.logo.path), Buffer.from(req.logo.base64, "base64"));
  compiler.addSource(join(req.root, "report.typ"), req.template);
  const result = compiler.compile({ mainFilePath: join(req.root, "report.typ") });
  const doc = result.result;
  if (!doc || result.hasError()) {
    answer({ error: messages(result.takeError() ?? result.takeDiagnostics()) });
    return;
  }
  const pdf = compiler.pdf(doc, { pdfTags: false });
  answer({ pages: doc.numOfPages, pdf: pdf.toString("base64") });
}

main().catch((e) => answer({ error: String(e && e.message ? e.message : e) }));
