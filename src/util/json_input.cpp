#include "util/json_input.h"

#include <utility>

namespace corvane {

namespace {

// Builds the document as the library's own DOM builder does (the library's
// parser is iterative, so nothing here recurses), counting the depth and
// remembering the keys of each open object.
class InputBuilder : public nlohmann::json_sax<JsonIn> {
 public:
  InputBuilder(JsonIn& root, size_t max_depth) : root_(root), max_depth_(max_depth) {}

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t v, const string_t&) override { return put(v); }
  bool string(string_t& v) override { return put(std::move(v)); }
  bool binary(binary_t& v) override { return put(JsonIn::binary(std::move(v))); }

  bool start_object(std::size_t) override { return open(JsonIn::value_t::object); }
  bool key(string_t& k) override {
    JsonIn& object = *open_.back().value;
    if (!repeated && object.contains(k)) repeated = RepeatedKey{path(), k};
    // A repeated key keeps its last value, as the plain parser does.
    slot_ = &object[k];
    open_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonIn::value_t::array); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool too_deep = false;
  std::optional<RepeatedKey> repeated;

 private:
  struct Open {
    JsonIn* value;
    std::string key;  // the key read last, for an object
  };

  // Where the next value goes: the root, the end of the open array or the
  // slot of the key read last.
  template <class V>
  JsonIn* place(V&& v) {
    if (open_.empty()) {
      root_ = JsonIn(std::forward<V>(v));
      return &root_;
    }
    JsonIn& parent = *open_.back().value;
    if (parent.is_array()) {
      parent.emplace_back(std::forward<V>(v));
      return &parent.back();
    }
    *slot_ = JsonIn(std::forward<V>(v));
    return slot_;
  }
  template <class V>
  bool put(V&& v) {
    place(std::forward<V>(v));
    return true;
  }
  bool open(JsonIn::value_t type) {
    if (open_.size() >= max_depth_) {
      too_deep = true;
      return false;
    }
    JsonIn* value = place(type);
    open_.push_back({value, {}});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
  // The keys and positions leading to the innermost open object.
  std::vector<std::string> path() const {
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < open_.size(); ++i) {
      const JsonIn& parent = *open_[i].value;
      out.push_back(parent.is_array() ? std::to_string(parent.size() - 1) : open_[i].key);
    }
    return out;
  }

  JsonIn& root_;
  size_t max_depth_;
  std::vector<Open> open_;
  JsonIn* slot_ = nullptr;
};

}  // namespace

std::optional<RepeatedKey> JsonInput::repeated_under(std::string_view key) const {
  if (!repeated || repeated->path.empty() || repeated->path.front() != key) return std::nullopt;
  RepeatedKey inner = *repeated;
  inner.path.erase(inner.path.begin());
  return inner;
}

JsonInput parse_json_input(std::string_view text, size_t max_depth) {
  JsonInput out;
  InputBuilder builder(out.value, max_depth);
  const bool parsed = JsonIn::sax_parse(text.begin(), text.end(), &builder);
  if (!parsed) {
    out.fault = builder.too_deep ? JsonInput::Fault::TooDeep : JsonInput::Fault::Syntax;
    // A plain value is placed only once read whole; a container may be cut short.
    if (out.value.is_object()) {
      const auto id = out.value.find("id");
      if (id != out.value.end() && id->is_primitive()) out.id_before_fault = std::move(*id);
    }
    out.value = JsonIn(JsonIn::value_t::discarded);
    return out;
  }
  out.repeated = std::move(builder.repeated);
  return out;
}

std::string too_deep_text() {
  return "The JSON is nested too deeply (more than " + std::to_string(kMaxJsonDepth) +
         " levels of arrays and objects).";
}

}  // namespace corvane
