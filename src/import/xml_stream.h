// A pull reader of XML parts as they come out of the zip archive, for the
// workbook readers: a sheet of any size is read in one pass through a small
// window, never held whole nor built into a tree. It knows the predefined
// entities and character references only: a DTD is skipped unread, so no
// part can pull in external or expanding entities (an unknown reference stays
// as written). Line ends become "\n" in text, and white space in attribute
// values becomes spaces, as XML prescribes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class XmlStream {
 public:
  // Fills `buf` with up to `n` bytes: the count, 0 at the end, nothing with
  // `error` set on failure.
  using Source = std::function<std::optional<size_t>(char* buf, size_t n, std::string& error)>;

  enum class Event : uint8_t { Start, End, Text, End_of_document, Error };

  struct Attribute {
    std::string_view name;  // local name (after any prefix)
    std::string_view qualified;
    std::string_view value;  // decoded
  };

  // `part` names the part in error texts.
  XmlStream(Source source, std::string part);

  // The next event. Views given by the accessors stay valid until then.
  Event next();

  // Start and End: the element's local name and its name as written.
  std::string_view name() const { return local_; }
  std::string_view qualified_name() const { return qname_; }
  // Start: its attributes; nullptr when absent.
  const std::vector<Attribute>& attributes() const { return attrs_; }
  const std::string_view* attribute(std::string_view local) const;
  // Text and CDATA, decoded; one element's text may come in several events.
  std::string_view text() const { return text_; }
  // Elements open around the current event (a Start counts itself).
  size_t depth() const { return open_.size(); }
  // Error: "{part}: malformed XML ({what} at offset {n})", or the source's
  // or a limit's text.
  const std::string& error() const { return error_; }

  // After a Start: passes over the element's content up to its End, which is
  // consumed too. False on an error.
  bool skip_element();

  // After a Start: passes over the element's content without reading it, up
  // to the first end tag of its name, which is consumed too. Much faster than
  // skip_element, for a large element whose content does not matter; an end
  // tag of the same name inside a comment or CDATA section ends it early.
  bool skip_element_unread();

  // The bytes held past the last event, for a reader that takes elements it
  // knows in their plainest form straight from them (a sheet's cells);
  // empty while a self-closing element owes its End or after an error.
  std::string_view buffered() const {
    return pending_end_ || !error_.empty() ? std::string_view() : std::string_view(buf_.data() + pos_, end_ - pos_);
  }
  // Passes over the first `n` bytes of buffered(), which must hold whole
  // elements only, each start tag with its end tag: the open elements stay
  // as they were.
  void consume_buffered(size_t n) { pos_ += n; }

  // The largest single tag or text the reader holds at once (a cell holds
  // at most 32,767 characters).
  static constexpr size_t kMaxTokenBytes = 8u << 20;

 private:
  bool fill(size_t at_least);
  Event fail(std::string_view what);
  Event start_tag();
  bool quick_start_tag(Event& event);
  Event end_tag();
  Event markup_other();
  Event text_run();
  void push(bool self_closing, size_t gt);
  void pop();

  Source source_;
  std::string part_;
  std::string buf_;
  size_t pos_ = 0, end_ = 0;
  uint64_t consumed_ = 0;  // bytes dropped from the front of buf_
  bool eof_ = false;
  bool pending_end_ = false;  // a self-closing element owes its End
  bool seen_root_ = false;

  std::string_view local_, qname_, text_;
  std::vector<Attribute> attrs_;
  std::string scratch_;  // decoded text and attribute values
  std::string error_;
  // The open elements' names, end to end, up to names_end_; the closed
  // element's name stays after it until the next Start, for its End event.
  std::string names_;
  size_t names_end_ = 0;
  std::vector<size_t> open_;  // where each open name starts in names_
  std::string_view open_name() const {
    return std::string_view(names_).substr(open_.back(), names_end_ - open_.back());
  }
};

// Decodes the predefined entities and character references of `raw` into
// `out` (appending); other references stay as written. `attribute` turns
// white space into spaces, otherwise line ends become "\n".
void append_xml_decoded(std::string_view raw, bool attribute, std::string& out);

}  // namespace corvane
