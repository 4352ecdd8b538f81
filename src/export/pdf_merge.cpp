// The merge works in memory with libqpdf. A counter page becomes a form
// XObject placed over its page, after that page's resources are copied: the
// engine shares one resources dictionary between pages, and the stamp's name
// must land on one page only. The document information is written anew
// (title, author, creator, no dates), so a report's bytes depend on its
// content alone.
//
// A font's ToUnicode entry that maps one glyph to lam + alef reads back
// reversed in a right-to-left run (poppler writes the pair in logical order,
// then reverses the run), so such entries are mapped to the single lam-alef
// ligature character instead, which NFKC turns back into the pair.
#include "export/pdf_merge.h"

// Smart pointers only: the library's own PointerHolder is not used here.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cctype>
#include <memory>
#include <set>

namespace corvane {

namespace {

// Lam followed by alef with madda, hamza above, hamza below, or plain alef.
constexpr std::pair<std::string_view, std::string_view> kLamAlef[] = {
    {"06440622", "FEF5"},
    {"06440623", "FEF7"},
    {"06440625", "FEF9"},
    {"06440627", "FEFB"},
};

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Rewrites every "<lam alef>" destination of the CMap text; false when none.
bool mend_cmap(std::string& cmap) {
  bool changed = false;
  std::size_t pos = 0;
  while ((pos = cmap.find('<', pos)) != std::string::npos) {
    const std::size_t end = cmap.find('>', pos);
    if (end == std::string::npos) break;
    const std::string hex = upper(std::string_view(cmap).substr(pos + 1, end - pos - 1));
    for (const auto& [pair, ligature] : kLamAlef) {
      if (hex == pair) {
        cmap.replace(pos + 1, end - pos - 1, ligature);
        changed = true;
        break;
      }
    }
    pos = cmap.find('>', pos) + 1;
  }
  return changed;
}

void mend_lam_alef(QPDF& pdf) {
  std::set<QPDFObjGen> seen;
  for (auto& obj : pdf.getAllObjects()) {
    if (!obj.isDictionary() && !obj.isStream()) continue;
    QPDFObjectHandle dict = obj.isStream() ? obj.getDict() : obj;
    QPDFObjectHandle map = dict.getKey("/ToUnicode");
    if (!map.isStream() || !seen.insert(map.getObjGen()).second) continue;
    auto data = map.getStreamData(qpdf_dl_generalized);
    std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    if (mend_cmap(text)) map.replaceStreamData(text, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  }
}

void stamp(QPDF& out, QPDFPageObjectHelper& page, QPDFObjectHandle form) {
  QPDFObjectHandle page_obj = page.getObjectHandle();
  QPDFObjectHandle resources = page.getAttribute("/Resources", false);
  resources = resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
  QPDFObjectHandle xobjects = resources.getKey("/XObject");
  xobjects = xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
  std::string name = "/CvzPageNo";
  while (xobjects.hasKey(name)) name += "x";
  xobjects.replaceKey(name, form);
  resources.replaceKey("/XObject", xobjects);
  page_obj.replaceKey("/Resources", resources);
  const std::string place = page.placeFormXObject(form, name, page.getTrimBox().getArrayAsRectangle(), false);
  page.addPageContents(QPDFObjectHandle::newStream(&out, "q\n"), true);
  page.addPageContents(QPDFObjectHandle::newStream(&out, "\nQ\n" + place + "\n"), false);
}

}  // namespace

Result<std::string> merge_report_pdfs(const std::vector<std::string>& pieces, const std::vector<std::string>& counters,
                                      const PdfInfo& info) {
  try {
    // The sources stay open until the whole is written: their objects are
    // copied as the writer reaches them.
    std::vector<std::unique_ptr<QPDF>> sources;
    auto open = [&](const std::string& bytes, const std::string& name) -> QPDF& {
      auto q = std::make_unique<QPDF>();
      q->processMemoryFile(name.c_str(), bytes.data(), bytes.size());
      sources.push_back(std::move(q));
      return *sources.back();
    };
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper whole(out);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      for (auto& page : QPDFPageDocumentHelper(open(pieces[i], "piece " + std::to_string(i))).getAllPages())
        whole.addPage(page, false);
    }
    whole.pushInheritedAttributesToPage();
    std::vector<QPDFPageObjectHelper> pages = whole.getAllPages();
    std::size_t k = 0;
    for (std::size_t i = 0; i < counters.size(); ++i) {
      for (auto& counter : QPDFPageDocumentHelper(open(counters[i], "counter " + std::to_string(i))).getAllPages()) {
        if (k == pages.size()) break;
        stamp(out, pages[k++], out.copyForeignObject(counter.getFormXObjectForPage()));
      }
    }
    if (k != pages.size()) return CommandError::invalid("The page numbers could not be laid out.");
    mend_lam_alef(out);

    QPDFObjectHandle doc_info = QPDFObjectHandle::newDictionary();
    doc_info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(info.title));
    doc_info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(info.author));
    doc_info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("Corvane"));
    out.getTrailer().replaceKey("/Info", out.makeIndirectObject(doc_info));

    QPDFWriter writer(out);
    writer.setOutputMemory();
    writer.setDeterministicID(true);
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    return CommandError::invalid(std::string("The pages could not be joined: ") + e.what());
  }
}

}  // namespace corvane
