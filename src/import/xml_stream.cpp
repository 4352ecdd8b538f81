/*
 * Reads XML as a stream of events, holding only the current token and what was read ahead. next()
 * looks at the first bytes of a token and passes it to text_run, start_tag, end_tag or
 * markup_other, which call fill() until the token is whole and only then take views of it. Names,
 * values and texts are views into the buffer, the scratch text or the stack of open names, so they
 * are good only until the stream moves on. push() and pop() keep that stack, against which end
 * tags are checked. The first error is kept, and next() answers Error from then on.
 */
#include "import/xml_stream.h"

#include <algorithm>
#include <cstring>

#include "util/text.h"

namespace corvane {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether a raw text or attribute value needs decoding: a reference, or a
// line end or white space that XML rewrites. (find_first_of would look each
// byte up in the set with its own call.)
bool needs_decoding(std::string_view raw, bool attribute) {
  for (char c : raw) {
    if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t'))) return true;
  }
  return false;
}

// Cuts off the prefix: "a:row" gives "row".
std::string_view local_of(std::string_view qname) {
  size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// A character reference's code point, or nothing when it is not one.
std::optional<char32_t> char_ref(std::string_view ent) {
  if (ent.size() < 2 || ent[0] != '#') return std::nullopt;
  const bool hex = ent[1] == 'x';
  std::string_view digits = ent.substr(hex ? 2 : 1);
  // Eight digits cannot overflow 32 bits in either base: the largest values are 0xFFFFFFFF and
  // 99,999,999.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t cp = 0;
  for (char c : digits) {
    int d = (c >= '0' && c <= '9')          ? c - '0'
            : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                            : -1;
    if (d < 0) return std::nullopt;
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  // Zero, surrogates and numbers above the Unicode range are refused, and the caller then keeps
  // the reference as written.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(cp);
}

}  // namespace

void append_xml_decoded(std::string_view raw, bool attribute, std::string& out) {
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '&') {
      size_t semi = raw.find(';', i + 1);
      // Allows up to 11 characters between '&' and ';', enough for "#x" and eight digits, so that
      // a stray '&' is not paired with a semicolon far away.
      if (semi != std::string_view::npos && semi - i <= 12) {
        std::string_view ent = raw.substr(i + 1, semi - i - 1);
        char one = 0;
        if (ent == "amp")
          one = '&';
        else if (ent == "lt")
          one = '<';
        else if (ent == "gt")
          one = '>';
        else if (ent == "quot")
          one = '"';
        else if (ent == "apos")
          one = '\'';
        if (one) {
          out.push_back(one);
          // Goes on after the semicolon, so decoded output is never decoded again: "&amp;lt;"
          // gives "&lt;".
          i = semi;
          continue;
        }
        if (auto cp = char_ref(ent)) {
          append_utf8(out, *cp);
          i = semi;
          continue;
        }
      }
      out.push_back('&');  // not a reference this reader knows: kept as written
    } else if (c == '\r') {
      out.push_back(attribute ? ' ' : '\n');
      // CR LF counts as one line end: "a\r\nb" becomes "a\nb" in text and "a b" in an attribute.
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (attribute && (c == '\n' || c == '\t')) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
}

XmlStream::XmlStream(Source source, std::string part) : source_(std::move(source)), part_(std::move(part)) {}

// Answers the first match in the order written, or null when there is none. The pointer leads into
// attrs_, which later events refill, so copy the value before calling next() again.
const std::string_view* XmlStream::attribute(std::string_view local) const {
  for (const Attribute& a : attrs_) {
    if (a.name == local) return &a.value;
  }
  return nullptr;
}

// Answers false both at the end of the input and on an error; callers tell the two apart by
// error_. Every call may move or reallocate the buffer, so views into it and absolute offsets are
// stale afterwards, and callers keep their offsets relative to pos_.
bool XmlStream::fill(size_t at_least) {
  if (eof_ || !error_.empty()) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    // Counts the bytes dropped from the front, so that fail() can give an offset in the whole
    // input.
    consumed_ += pos_;
    end_ -= pos_;
    pos_ = 0;
  }
  // Growing by what is held keeps a long token's rescans linear in its size.
  const size_t chunk = std::max({size_t{64} << 10, end_, at_least});
  if (buf_.size() < end_ + chunk) buf_.resize(end_ + chunk);
  std::string why;
  auto n = source_(buf_.data() + end_, chunk, why);
  if (!n) {
    error_ = part_ + ": " + why;
    return false;
  }
  if (*n == 0) {
    eof_ = true;
    return false;
  }
  end_ += *n;
  return true;
}

XmlStream::Event XmlStream::fail(std::string_view what) {
  // Keeps an earlier error, such as a failed read, from being covered by the malformed XML that
  // follows from it.
  if (error_.empty()) {
    error_ = part_ + ": malformed XML (" + std::string(what) + " at offset " + std::to_string(consumed_ + pos_) + ")";
  }
  return Event::Error;
}

// The start tag just read (qname_, ending at `gt`) becomes the innermost
// open element.
void XmlStream::push(bool self_closing, size_t gt) {
  seen_root_ = true;
  // Names of closed elements are cut off here and not in pop(), because qname_ still points at
  // them after an End event.
  names_.resize(names_end_);
  open_.push_back(names_end_);
  names_.append(qname_);
  names_end_ = names_.size();
  // A self-closing tag gives a Start now, and the next call of next() gives its End without
  // reading anything.
  pending_end_ = self_closing;
  pos_ = gt + 1;
}

void XmlStream::pop() {
  // Must come before names_end_ and open_ change, as both mark where the name lies.
  qname_ = open_name();
  names_end_ = open_.back();
  open_.pop_back();
  local_ = local_of(qname_);
}

XmlStream::Event XmlStream::next() {
  if (!error_.empty()) return Event::Error;
  // Comes before the check for a closed root, so that a self-closing document element still gets
  // its End.
  if (pending_end_) {
    pending_end_ = false;
    pop();
    return Event::End;
  }
  attrs_.clear();
  // Whatever follows the document element (padding, a stray byte) is not
  // part of the document.
  if (seen_root_ && open_.empty()) return Event::End_of_document;
  for (;;) {
    if (pos_ == end_ && !fill(1)) {
      if (!error_.empty()) return Event::Error;
      if (!open_.empty()) return fail("the document ends inside an element");
      if (!seen_root_) return fail("no document element");
      return Event::End_of_document;
    }
    if (buf_[pos_] != '<') {
      Event e = text_run();
      if (e == Event::Text && open_.empty()) continue;  // white space around the root
      return e;
    }
    // The second byte tells the kinds of markup apart. The handlers count on both bytes being
    // held: end_tag starts its search 2 bytes in.
    if (end_ - pos_ < 2 && !fill(1)) return fail("a tag cut off");
    const char c = buf_[pos_ + 1];
    if (c == '/') return end_tag();
    if (c == '!' || c == '?') {
      Event e = markup_other();
      if (e == Event::Error) return e;
      if (e == Event::Text && !open_.empty()) return e;
      // Comments, instructions and declarations come back as End_of_document, which here only
      // means that there is nothing to report.
      continue;
    }
    return start_tag();
  }
}

XmlStream::Event XmlStream::text_run() {
  size_t scanned = 0;  // relative to pos_
  size_t lt;
  // A cell's text is mostly a few characters: looked through here before a
  // call is worth it.
  for (const size_t near = std::min(end_, pos_ + 32); pos_ + scanned < near; ++scanned) {
    if (buf_[pos_ + scanned] == '<') break;
  }
  for (;;) {
    // If the short look above stopped at a '<', this finds it at once; otherwise it goes on from
    // where that look ended.
    const void* hit = std::memchr(buf_.data() + pos_ + scanned, '<', end_ - pos_ - scanned);
    if (hit) {
      lt = static_cast<size_t>(static_cast<const char*>(hit) - buf_.data());
      break;
    }
    // What was searched is not searched again. The count is relative to pos_, so it still holds
    // after fill() has moved the bytes.
    scanned = end_ - pos_;
    if (scanned > kMaxTokenBytes) return fail("a text longer than 8 MiB");
    if (!fill(1)) {
      if (!error_.empty()) return Event::Error;
      // The input ended without another tag, so the text runs to its end. If an element is still
      // open, the following call of next() reports it.
      lt = end_;
      break;
    }
  }
  // Taken only now that no more fill() is needed for this token, as fill() could move the bytes
  // under the view.
  std::string_view raw(buf_.data() + pos_, lt - pos_);
  pos_ = lt;
  if (!needs_decoding(raw, false)) {
    text_ = raw;
  } else {
    scratch_.clear();
    append_xml_decoded(raw, false, scratch_);
    text_ = scratch_;
  }
  // Tests the text as written, so even a reference to a space counts as text outside the root.
  if (open_.empty() && raw.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    return fail("text outside the document element");
  }
  return Event::Text;
}

// A start tag held whole in the buffer and written as nearly every file
// writes one, read in a single pass; false, with nothing changed, for any
// other (cut off, oddly written or malformed), which start_tag reads again
// the long way and judges.
namespace {

// Where an attribute's name and value lie: offsets in the buffer, or, for a
// value with references to decode, in the decoded scratch text (offsets, as
// the scratch text may move as it grows).
struct AttrSpan {
  size_t name, name_len, local, value, value_len;
  bool decoded;
};

// Appends to `scratch` without clearing it, since all decoded values of a tag share it. The caller
// clears it once per tag.
AttrSpan attribute_span(size_t name, size_t name_len, size_t local, size_t value, std::string_view raw,
                        std::string& scratch) {
  AttrSpan s{name, name_len, local, value, raw.size(), false};
  if (needs_decoding(raw, true)) {
    s.value = scratch.size();
    append_xml_decoded(raw, true, scratch);
    s.value_len = scratch.size() - s.value;
    s.decoded = true;
  }
  return s;
}

}  // namespace

// Never calls fill(), so its pointers and offsets stay good throughout. True means that `event` is
// set, which may also be an error.
bool XmlStream::quick_start_tag(Event& event) {
  const char* p = buf_.data();
  const size_t end = end_;
  size_t k = pos_ + 1;
  const size_t name_start = k;
  auto odd_in_name = [](char c) { return c == '"' || c == '\'' || c == '<' || c == '=' || c == '>' || c == '/'; };
  while (k < end && !is_space(p[k]) && p[k] != '/' && p[k] != '>') {
    if (odd_in_name(p[k])) return false;
    ++k;
  }
  if (k == name_start || k >= end) return false;
  const std::string_view qname(p + name_start, k - name_start);

  // A fixed array on the stack spares an allocation per tag; a tag with more than 64 attributes
  // goes the long way.
  AttrSpan spans[64];
  size_t count = 0;
  size_t gt = 0;
  bool self_closing = false;
  scratch_.clear();
  for (;;) {
    while (k < end && is_space(p[k])) ++k;
    if (k >= end) return false;
    if (p[k] == '>') {
      gt = k;
      break;
    }
    if (p[k] == '/') {
      if (k + 1 >= end || p[k + 1] != '>') return false;
      self_closing = true;
      gt = k + 1;
      break;
    }
    if (count == 64) return false;
    const size_t an = k;
    size_t local = k;
    while (k < end && !is_space(p[k]) && p[k] != '=') {
      if (odd_in_name(p[k])) return false;
      // Moves past each colon, so the last one counts. For `r:id` at offset 10 the local name
      // starts at 12, and its length is 10 + 4 - 12 = 2.
      if (p[k] == ':') local = k + 1;
      ++k;
    }
    const size_t an_len = k - an;
    while (k < end && is_space(p[k])) ++k;
    if (k >= end || p[k] != '=') return false;
    ++k;
    while (k < end && is_space(p[k])) ++k;
    if (k >= end || (p[k] != '"' && p[k] != '\'')) return false;
    const char q = p[k++];
    const size_t vs = k;
    // Values are mostly a few characters: looked through before a search.
    for (const size_t near = std::min(end, k + 16); k < near && p[k] != q;) ++k;
    if (k == end) return false;
    if (p[k] != q) {
      const void* close = std::memchr(p + k, q, end - k);
      if (!close) return false;
      k = static_cast<size_t>(static_cast<const char*>(close) - p);
    }
    std::string_view raw(p + vs, k - vs);
    ++k;
    const AttrSpan s = attribute_span(an, an_len, local, vs, raw, scratch_);
    spans[count++] = s;
  }
  if (open_.empty() && seen_root_) {
    event = fail("a second document element");
    // True, although it failed: the verdict is final, and start_tag need not read the tag again.
    return true;
  }
  // All checks are done by now, so from here on the members may change.
  qname_ = qname;
  local_ = local_of(qname_);
  attrs_.resize(count);
  for (size_t a = 0; a < count; ++a) {
    const AttrSpan& s = spans[a];
    // Views of the scratch text are made only after the last value was decoded, when it no longer
    // grows.
    std::string_view v = s.decoded ? std::string_view(scratch_).substr(s.value, s.value_len)
                                   : std::string_view(p + s.value, s.value_len);
    attrs_[a] = {std::string_view(p + s.local, s.name + s.name_len - s.local), std::string_view(p + s.name, s.name_len),
                 v};
  }
  // Comes last, as it moves pos_ past the tag; the views stay good because the buffer itself is
  // not touched.
  push(self_closing, gt);
  event = Event::Start;
  return true;
}

XmlStream::Event XmlStream::start_tag() {
  if (Event e; quick_start_tag(e)) return e;
  // The tag's end: the first '>' outside quoted attribute values.
  size_t i = pos_ + 1;
  char quote = 0;
  for (;;) {
    const char* p = buf_.data();
    for (; i < end_; ++i) {
      const char c = p[i];
      // Inside quotes only the same quote matters, so a '>' in a value does not end the tag, nor
      // does the other kind of quote end the value.
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      } else if (c == '<') {
        return fail("a '<' inside a tag");
      }
    }
    if (i < end_) break;
    // Saved relative to pos_ because fill() moves the tag to the front of the buffer; the open
    // quote carries over in `quote`.
    const size_t rel = i - pos_;
    if (rel > kMaxTokenBytes) return fail("a tag longer than 8 MiB");
    if (!fill(1)) return error_.empty() ? fail("a tag cut off") : Event::Error;
    i = pos_ + rel;
  }
  const size_t gt = i;
  // Taken afresh after the last fill(), since the buffer may have been reallocated. From here on
  // the whole tag up to `gt` is held.
  const char* p = buf_.data();
  size_t k = pos_ + 1;
  const size_t name_start = k;
  while (k < gt && !is_space(p[k]) && p[k] != '/') ++k;
  if (k == name_start) return fail("an element without a name");
  qname_ = std::string_view(p + name_start, k - name_start);
  local_ = local_of(qname_);

  // Offsets first: decoded values go into scratch_, which may move as it grows.
  AttrSpan spans[64];
  std::vector<AttrSpan> more;
  size_t count = 0;
  scratch_.clear();
  bool self_closing = false;
  for (;;) {
    while (k < gt && is_space(p[k])) ++k;
    if (k == gt) break;
    if (p[k] == '/') {
      // A '/' is accepted only directly before the closing '>'.
      if (k + 1 != gt) return fail("a '/' inside a tag");
      self_closing = true;
      break;
    }
    const size_t an = k;
    size_t local = k;
    while (k < gt && !is_space(p[k]) && p[k] != '=') {
      if (p[k] == ':') local = k + 1;
      ++k;
    }
    const size_t an_len = k - an;
    while (k < gt && is_space(p[k])) ++k;
    // The length is 0 when a '=' stands where a name should begin.
    if (an_len == 0 || k == gt || p[k] != '=') return fail("an attribute without a value");
    ++k;
    while (k < gt && is_space(p[k])) ++k;
    if (k == gt || (p[k] != '"' && p[k] != '\'')) return fail("an attribute value without quotes");
    const char q = p[k++];
    const size_t vs = k;
    while (k < gt && p[k] != q) ++k;
    if (k == gt) return fail("an attribute value without its closing quote");
    std::string_view raw(p + vs, k - vs);
    ++k;
    const AttrSpan s = attribute_span(an, an_len, local, vs, raw, scratch_);
    if (count < 64)
      spans[count++] = s;
    else
      more.push_back(s);
  }
  auto add = [&](const AttrSpan& s) {
    std::string_view qn(p + s.name, s.name_len);
    std::string_view v = s.decoded ? std::string_view(scratch_).substr(s.value, s.value_len)
                                   : std::string_view(p + s.value, s.value_len);
    attrs_.push_back({std::string_view(p + s.local, s.name + s.name_len - s.local), qn, v});
  };
  for (size_t a = 0; a < count; ++a) add(spans[a]);
  for (const AttrSpan& s : more) add(s);

  if (open_.empty() && seen_root_) return fail("a second document element");
  push(self_closing, gt);
  return Event::Start;
}

XmlStream::Event XmlStream::end_tag() {
  // Mostly the open element's name and '>' straight after it.
  if (!open_.empty()) {
    const std::string_view open = open_name();
    // Where the '>' should stand: for "row" with the tag at offset 100 that is 100 + 2 + 3 = 105.
    // A tag not yet fully held fails the test and is read on below.
    const size_t after = pos_ + 2 + open.size();
    // Compared a byte at a time: names are a few letters, shorter than a call.
    bool same = after < end_ && buf_[after] == '>';
    for (size_t i = 0; same && i < open.size(); ++i) same = buf_[pos_ + 2 + i] == open[i];
    if (same) {
      pos_ = after + 1;
      pop();
      return Event::End;
    }
  }
  size_t gt;
  size_t scanned = 2;
  for (;;) {
    const void* hit = std::memchr(buf_.data() + pos_ + scanned, '>', end_ - pos_ - scanned);
    if (hit) {
      gt = static_cast<size_t>(static_cast<const char*>(hit) - buf_.data());
      break;
    }
    scanned = end_ - pos_;
    // Bounds how much is read in search of a '>' that may never come.
    if (scanned > 4096) return fail("an end tag too long");
    if (!fill(1)) return error_.empty() ? fail("an end tag cut off") : Event::Error;
  }
  std::string_view name(buf_.data() + pos_ + 2, gt - pos_ - 2);
  while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
  // Compares the names as written, prefix included, once white space before the '>' has been cut
  // off, so "</row >" closes "row".
  if (open_.empty() || open_name() != name) {
    return fail("a mismatched end tag");
  }
  pos_ = gt + 1;
  pop();
  return Event::End;
}

XmlStream::Event XmlStream::markup_other() {
  // Nine bytes are the length of "<![CDATA[", the longest opening to be told apart. Near the end
  // of the input fewer may be held, and the comparisons below then work on what there is.
  while (end_ - pos_ < 9 && fill(1)) {
  }
  if (!error_.empty()) return Event::Error;
  std::string_view head(buf_.data() + pos_, std::min<size_t>(9, end_ - pos_));
  // Finds `needle` after the opening `skip` bytes, reading on as needed.
  auto find_end = [&](std::string_view needle, size_t skip) -> std::optional<size_t> {
    size_t scanned = skip;
    for (;;) {
      std::string_view held(buf_.data() + pos_, end_ - pos_);
      size_t at = held.find(needle, scanned);
      if (at != std::string_view::npos) return at;
      // Steps back by one byte less than the needle, so that an end split between two reads is
      // found. With 100 bytes held and "]]>" sought, the search resumes at 98.
      scanned = held.size() >= needle.size() ? held.size() - needle.size() + 1 : 0;
      // Never goes back into the opening itself, so the dashes of "<!-->" do not also close the
      // comment.
      scanned = std::max(scanned, skip);
      if (held.size() > kMaxTokenBytes) {
        fail("a comment or section longer than 8 MiB");
        return std::nullopt;
      }
      if (!fill(1)) {
        if (error_.empty()) fail("a comment or section cut off");
        return std::nullopt;
      }
    }
  };
  if (head.substr(0, 2) == "<?") {
    auto at = find_end("?>", 2);
    if (!at) return Event::Error;
    pos_ += *at + 2;
    return Event::End_of_document;  // nothing to report
  }
  if (head.substr(0, 4) == "<!--") {
    auto at = find_end("-->", 4);
    if (!at) return Event::Error;
    pos_ += *at + 3;
    return Event::End_of_document;
  }
  if (head == "<![CDATA[") {
    auto at = find_end("]]>", 9);
    if (!at) return Event::Error;
    std::string_view raw(buf_.data() + pos_ + 9, *at - 9);
    pos_ += *at + 3;
    // References are not decoded in a CDATA section; only its line ends are rewritten.
    if (raw.find('\r') == std::string_view::npos) {
      text_ = raw;
    } else {
      scratch_.clear();
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
          scratch_.push_back('\n');
          if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
          scratch_.push_back(raw[i]);
        }
      }
      text_ = scratch_;
    }
    return Event::Text;
  }
  // A document type declaration: passed over with its internal subset,
  // whose entities are never defined here.
  size_t i = pos_ + 2;
  int depth = 0;
  char quote = 0;
  for (;;) {
    for (; i < end_; ++i) {
      const char c = buf_[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        --depth;
      } else if (c == '>' && depth <= 0) {
        break;
      }
    }
    if (i < end_) break;
    const size_t rel = i - pos_;
    if (rel > kMaxTokenBytes) return fail("a declaration longer than 8 MiB");
    if (!fill(1)) return error_.empty() ? fail("a declaration cut off") : Event::Error;
    i = pos_ + rel;
  }
  pos_ = i + 1;
  return Event::End_of_document;
}

// Call it right after the element's Start event. It reads every event inside, so malformed content
// is still noticed, and it stops at the End that takes the stack below the starting depth. That
// also covers a self-closing element, whose End is still pending.
bool XmlStream::skip_element() {
  const size_t depth = open_.size();
  for (;;) {
    Event e = next();
    if (e == Event::Error || e == Event::End_of_document) return false;
    if (e == Event::End && open_.size() < depth) return true;
  }
}

// Searches the raw bytes for the end tag instead of parsing what lies between, so errors in there
// go unnoticed. The first end tag of the same name ends the skip; nesting is not counted.
bool XmlStream::skip_element_unread() {
  if (!error_.empty() || open_.empty()) return false;
  if (pending_end_) {
    pending_end_ = false;
    pop();
    return true;
  }
  const std::string needle = "</" + std::string(open_name());
  for (;;) {
    std::string_view held(buf_.data() + pos_, end_ - pos_);
    size_t at = held.find(needle);
    while (at != std::string_view::npos) {
      // The needle "</row" also matches the start of "</rows>", so only white space may stand
      // between it and the '>'.
      size_t k = at + needle.size();
      while (k < held.size() && is_space(held[k])) ++k;
      if (k < held.size() && held[k] == '>') {
        pos_ += k + 1;
        pop();
        return true;
      }
      if (k == held.size()) break;  // cut off: read on and look again
      at = held.find(needle, at + 1);
    }
    // Only a possible beginning of the end tag needs keeping.
    const size_t keep = needle.size() + 64;
    if (at == std::string_view::npos && held.size() > keep) pos_ = end_ - keep;
    // Keeps the end tag that was cut off from its first byte, so the next pass sees it whole.
    if (at != std::string_view::npos) pos_ += at;
    if (!fill(1)) {
      if (error_.empty()) fail("the document ends inside an element");
      return false;
    }
  }
}

}  // namespace corvane
