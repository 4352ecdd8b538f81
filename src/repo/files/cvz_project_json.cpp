// The streaming reader of project.json: one frame per open array or object,
// each knowing what its values are (a table, its columns, a row, a cell, or
// something read past), and a running estimate of the memory built so far.
#include "repo/files/cvz_project_json.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// What the estimate charges, in bytes: a row (its slot in the rows' vector,
// counted three times for the moment that vector grows), a cell, a value
// inside a cell's own array or object (the same, with room for growth), the
// heap block behind a container, and a text (its object and its characters).
constexpr size_t kRowCost = 96;
constexpr size_t kCellCost = sizeof(JsonIn);
constexpr size_t kNestedCost = 3 * sizeof(JsonIn);
constexpr size_t kBlockCost = 48;
constexpr size_t kTextCost = sizeof(std::string) + 32;

class ProjectJsonReader : public nlohmann::json_sax<JsonIn> {
 public:
  ProjectJsonReader(CvzSnapshot& snap, const CvzJsonLimits& limits) : snap_(snap), limits_(limits) {}

  CvzJsonFault result() const {
    if (fault_ != CvzJsonFault::None) return fault_;
    return done_ && seen_project_ && seen_tables_ ? CvzJsonFault::None : CvzJsonFault::NotProjectFile;
  }

  bool null() override { return scalar(next_role(), JsonIn(nullptr)); }
  bool boolean(bool v) override { return scalar(next_role(), JsonIn(v)); }
  bool number_integer(number_integer_t v) override { return scalar(next_role(), JsonIn(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(next_role(), JsonIn(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(next_role(), JsonIn(v)); }
  bool binary(binary_t&) override { return fail(); }  // JSON text holds none

  bool string(string_t& v) override {
    const Role r = next_role();
    if (r == Role::ColumnName) {
      if (!charge(2 * kBlockCost + v.size())) return false;
      table_->columns.push_back(std::move(v));
      return true;
    }
    if ((r == Role::Cell || r == Role::Dom) && !charge(kTextCost + v.size())) return false;
    return scalar(r, JsonIn(std::move(v)));
  }

  bool key(string_t& k) override {
    Frame& f = stack_.back();
    switch (f.kind) {
      case Kind::Top: next_ = k == "project" ? Role::Project : k == "tables" ? Role::Tables : Role::Skip; return true;
      case Kind::Tables:
        if (!charge(2 * kBlockCost + sizeof(TableData) + k.size())) return false;
        next_ = Role::Table;
        name_ = std::move(k);
        return true;
      case Kind::TableObject:
        if (k == "columns") {
          next_ = Role::Columns;
          f.has_columns = true;
        } else if (k == "rows") {
          next_ = Role::Rows;
          f.has_rows = true;
        } else {
          next_ = Role::Skip;
        }
        return true;
      case Kind::Dom: {
        if (!charge(2 * kBlockCost + k.size())) return false;
        // A repeated key keeps its last value, as a parsed document does.
        slot_ = &(*dom_.back())[k];
        return true;
      }
      default: return true;  // Skip
    }
  }

  bool start_object(std::size_t) override { return open(JsonIn::value_t::object); }
  bool start_array(std::size_t) override { return open(JsonIn::value_t::array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return fail(); }

 private:
  enum class Kind { Top, Tables, TableObject, TableArray, Columns, Rows, Row, Dom, Skip };
  // What the next value is to be.
  enum class Role { Root, Project, Tables, Table, Columns, Rows, ColumnName, Row, Cell, Dom, Skip, Invalid };

  struct Frame {
    Kind kind;
    size_t values = 0;  // of a table given as an array
    bool has_columns = false;
    bool has_rows = false;
  };

  bool fail() {
    if (fault_ == CvzJsonFault::None) fault_ = CvzJsonFault::NotProjectFile;
    return false;
  }
  bool charge(size_t bytes) {
    used_ += bytes;
    if (used_ <= limits_.max_memory) return true;
    fault_ = CvzJsonFault::TooLarge;
    return false;
  }

  // The role of the value that starts now; a table given as an array counts it.
  Role next_role() {
    if (stack_.empty()) return done_ ? Role::Invalid : Role::Root;
    Frame& f = stack_.back();
    switch (f.kind) {
      case Kind::Top:
      case Kind::Tables:
      case Kind::TableObject: return next_;
      case Kind::TableArray: {
        const size_t at = f.values++;
        return at == 0 ? Role::Columns : at == 1 ? Role::Rows : Role::Invalid;
      }
      case Kind::Columns: return Role::ColumnName;
      case Kind::Rows: return Role::Row;
      case Kind::Row: return Role::Cell;
      case Kind::Dom: return Role::Dom;
      case Kind::Skip: return Role::Skip;
    }
    return Role::Invalid;
  }

  // Where a value inside a cell goes: the end of the open array, or the
  // slot of the key read last.
  JsonIn* place(JsonIn&& v) {
    JsonIn& parent = *dom_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }

  // A row is given room for its columns' cells when it starts; a row longer
  // than that is charged for each room it grows to before it grows.
  bool add_cell(JsonIn&& v) {
    auto& row = table_->rows.back();
    if (row.size() == row.capacity() && !charge(std::max<size_t>(row.size(), 1) * kCellCost + kBlockCost)) return false;
    row.push_back(std::move(v));
    return true;
  }

  bool scalar(Role r, JsonIn&& v) {
    switch (r) {
      case Role::Cell: return add_cell(std::move(v));
      case Role::Dom:
        if (!charge(kNestedCost)) return false;
        place(std::move(v));
        return true;
      case Role::Skip: return true;
      default: return fail();
    }
  }

  void begin_table(bool project) {
    if (project) {
      seen_project_ = true;
      snap_.project = TableData{};
      table_ = &snap_.project;
    } else {
      reading_ = TableData{};
      table_ = &reading_;
    }
    into_map_ = !project;
  }

  bool push(Kind kind) {
    if (stack_.size() >= limits_.max_depth) return fail();
    stack_.push_back({kind});
    return true;
  }

  bool open(JsonIn::value_t type) {
    const bool object = type == JsonIn::value_t::object;
    const Role r = next_role();
    switch (r) {
      case Role::Root: return object ? push(Kind::Top) : fail();
      case Role::Skip: return push(Kind::Skip);
      case Role::Project:
      case Role::Table: begin_table(r == Role::Project); return push(object ? Kind::TableObject : Kind::TableArray);
      case Role::Tables:
        if (!object) return fail();
        seen_tables_ = true;
        snap_.tables.clear();
        return push(Kind::Tables);
      case Role::Columns:
        if (object) return fail();
        table_->columns.clear();
        return push(Kind::Columns);
      case Role::Rows:
        if (object) return fail();
        table_->rows.clear();
        return push(Kind::Rows);
      case Role::Row:
        if (object) return fail();
        if (!charge(kRowCost + kBlockCost + table_->columns.size() * kCellCost)) return false;
        table_->rows.emplace_back().reserve(table_->columns.size());
        return push(Kind::Row);
      case Role::Cell:
        if (!charge(kBlockCost) || !add_cell(JsonIn(type))) return false;
        dom_.push_back(&table_->rows.back().back());
        return push(Kind::Dom);
      case Role::Dom:
        if (!charge(kNestedCost + kBlockCost)) return false;
        dom_.push_back(place(JsonIn(type)));
        return push(Kind::Dom);
      default: return fail();
    }
  }

  bool close() {
    const Frame f = stack_.back();
    stack_.pop_back();
    switch (f.kind) {
      case Kind::Top: done_ = true; return true;
      case Kind::TableObject:
        if (!f.has_columns || !f.has_rows) return fail();
        return finish_table();
      case Kind::TableArray:
        if (f.values != 2) return fail();
        return finish_table();
      case Kind::Dom: dom_.pop_back(); return true;
      default: return true;
    }
  }

  bool finish_table() {
    if (into_map_) snap_.tables[std::move(name_)] = std::move(reading_);
    table_ = nullptr;
    return true;
  }

  CvzSnapshot& snap_;
  const CvzJsonLimits& limits_;
  std::vector<Frame> stack_;
  Role next_ = Role::Skip;  // of the value after the key read last
  std::string name_;        // of the table being read into the map
  TableData reading_;
  TableData* table_ = nullptr;
  bool into_map_ = false;
  std::vector<JsonIn*> dom_;
  JsonIn* slot_ = nullptr;
  size_t used_ = 0;
  CvzJsonFault fault_ = CvzJsonFault::None;
  bool done_ = false, seen_project_ = false, seen_tables_ = false;
};

}  // namespace

CvzJsonFault read_cvz_project_json(std::istream& in, CvzSnapshot& snap, const CvzJsonLimits& limits) {
  ProjectJsonReader reader(snap, limits);
  JsonIn::sax_parse(in, &reader);
  return reader.result();
}

}  // namespace corvane
