// SELECT against SQLite's in-memory database: a seeded generator of queries (up to
// three tables joined, WHERE with AND, OR and NOT over comparisons and LIKE, GROUP BY
// with aggregates, DISTINCT, ORDER BY) over random small tables, run on both with the
// same rows, and IN (SELECT ...) in the conditions; the multisets of result rows must be
// equal.
//
// Where the dialects differ by design the generator avoids the construct or maps it
// for SQLite:
// - a NULL compared with <, >, <=, >=, BETWEEN reads as its type's zero value here:
//   SQLite compares COALESCE(column, 0) (or '' for strings);
// - = and <> know NULL here and NULL = NULL is true (also in joins): SQLite gets IS and
//   IS NOT;
// - IN (SELECT ...) finds a NULL among the sub-select's NULLs here: SQLite tests that
//   case with EXISTS;
// - AND, OR and NOT ignore null flags here: with the mappings above no SQLite condition
//   is ever NULL, so both are two-valued;
// - LIKE is case-sensitive here: SQLite runs with case_sensitive_like; a NULL string
//   matches no pattern on either side (every pattern holds a letter);
// - COUNT(x) of no non-NULL values is NULL here and AVG 0: SQLite gets
//   NULLIF(COUNT(x), 0) and COALESCE(AVG(x), 0);
// - "/" of integers is a float division here: not generated;
// - an empty string is stored as NULL and trailing blanks are cut here: the strings
//   are never empty and end in a letter;
// - strings order by the collation of the table's language (the Czech one, or that of
//   language 0, which puts lower case before upper case), not bytewise: the tables are
//   of language 0 and their texts are in lower case, where both orders agree;
// - integer wrap-around: the values are small;
// - conditions on the target of a left join only narrow the target here, and tables
//   joined below a left join's NULL row read as a left join of the pair: the WHERE
//   clause names no left-join target and no join hangs below one; a LEFT JOIN's ON
//   holds only comparisons of its two tables.
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "result_rows.h"
#include "sql_test_support.h"

namespace vellum {
namespace {

using testing::kNull;
using testing::SqlTest;
using testing::TRowValues;
using testing::V;

// One piece of text in both dialects.
struct TBoth {
  std::string Engine;
  std::string Lite;
};

TBoth operator+(const TBoth& a, const TBoth& b) { return {a.Engine + b.Engine, a.Lite + b.Lite}; }
TBoth Same(const std::string& text) { return {text, text}; }

class SelectDifferentialTest : public SqlTest {
 protected:
  void SetUp() override {
    SqlTest::SetUp();
    session_->SetPrivateDir(dir_.Path().string());
    ASSERT_EQ(sqlite3_open(":memory:", &lite_), SQLITE_OK);
    LiteExec("PRAGMA case_sensitive_like = ON");
  }
  void TearDown() override {
    sqlite3_close(lite_);
    SqlTest::TearDown();
  }

  void LiteExec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(lite_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
  }

  // The same random rows in both: k a small join key, v a small number, s a text.
  void MakeRandomTable(const std::string& name) {
    std::uniform_int_distribution<int> rowCount(0, 7);
    std::uniform_int_distribution<int> key(-1, 3);
    std::uniform_int_distribution<int> number(-6, 5);
    static const char* const kTexts[] = {"a", "b", "ab", "ba", "abc", "bb", "bab"};
    std::uniform_int_distribution<int> text(-1, 6);
    std::vector<TRowValues> rows;
    LiteExec("CREATE TABLE " + name + " (k INTEGER, v INTEGER, s TEXT)");
    const int n = rowCount(random_);
    for (int i = 0; i < n; ++i) {
      const int k = key(random_);
      const int v = number(random_);
      const int t = text(random_);
      rows.push_back({k < 0 ? kNull : V(k), v == -6 ? kNull : V(v), t < 0 ? kNull : V(kTexts[t])});
      LiteExec("INSERT INTO " + name + " VALUES (" + (k < 0 ? "NULL" : std::to_string(k)) + ", " +
               (v == -6 ? "NULL" : std::to_string(v)) + ", " + (t < 0 ? "NULL" : "'" + std::string(kTexts[t]) + "'") +
               ")");
    }
    MakeTable(name, {{"k", fldInteger}, {"v", fldInteger}, {"s", fldString, 4}}, rows);
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  // ON conditions hold no sub-select.
  TBoth Atom(const std::string& t, bool subSelects = true) {
    static const char* const kOps[] = {"=", "<>", "<", ">", "<=", ">="};
    static const char* const kPatterns[] = {"a%", "%b", "_b%", "%a%", "b_"};
    static const char* const kTexts[] = {"a", "b", "ab", "ba", "bb"};
    const std::string column = t + (Chance(50) ? ".v" : ".k");
    switch (Pick(0, 6)) {
      case 0:
      case 1: {
        const std::string op = kOps[Pick(0, 5)];
        const std::string c = std::to_string(Pick(-3, 4));
        if (op == "=") return {column + " = " + c, column + " IS " + c};
        if (op == "<>") return {column + " <> " + c, column + " IS NOT " + c};
        if (Chance(30)) return {c + " " + op + " " + column, c + " " + op + " COALESCE(" + column + ", 0)"};
        return {column + " " + op + " " + c, "COALESCE(" + column + ", 0) " + op + " " + c};
      }
      case 2: {
        const int low = Pick(-4, 3);
        const std::string range = " BETWEEN " + std::to_string(low) + " AND " + std::to_string(low + Pick(0, 4));
        return {column + range, "COALESCE(" + column + ", 0)" + range};
      }
      case 3: {
        const std::string text = std::string("'") + kTexts[Pick(0, 4)] + "'";
        if (Chance(50)) return {t + ".s = " + text, t + ".s IS " + text};
        if (Chance(50)) return {t + ".s <> " + text, t + ".s IS NOT " + text};
        return {t + ".s < " + text, "COALESCE(" + t + ".s, '') < " + text};
      }
      case 4: {
        const std::string pattern = std::string(" LIKE '") + kPatterns[Pick(0, 4)] + "'";
        return {t + ".s" + pattern, "COALESCE(" + t + ".s, '')" + pattern};
      }
      case 5:
        if (subSelects && Chance(50)) {
          // Membership: a NULL is among the sub-select's rows when they hold a NULL.
          const std::string c = std::to_string(Pick(-3, 3));
          const std::string from = " FROM " + subTable_ + " WHERE ";
          TBoth in = {column + " IN (SELECT k" + from + "v > " + c + ")",
                      "(COALESCE(" + column + " IN (SELECT k" + from + "COALESCE(v, 0) > " + c + "), 0) OR (" + column +
                          " IS NULL AND EXISTS (SELECT 1" + from + "k IS NULL AND COALESCE(v, 0) > " + c + ")))"};
          return Chance(50) ? in : Same("NOT ") + in;
        }
        return Same(column + (Chance(50) ? " IS NULL" : " IS NOT NULL"));
      default: return Same(t + ".s IS NULL");
    }
  }

  TBoth Condition(const std::vector<std::string>& tables, int depth) {
    const int kind = depth >= 2 ? 0 : Pick(0, 4);
    if (kind <= 1) return Atom(tables[static_cast<std::size_t>(Pick(0, static_cast<int>(tables.size()) - 1))]);
    if (kind == 2) return Same("NOT (") + Condition(tables, depth + 1) + Same(")");
    const std::string op = kind == 3 ? " AND " : " OR ";
    return Same("(") + Condition(tables, depth + 1) + Same(op) + Condition(tables, depth + 1) + Same(")");
  }

  // An equality of two tables' columns: NULL joins NULL here.
  TBoth JoinEquality(const std::string& a, const std::string& b) {
    const std::string column = Chance(75) ? "k" : "v";
    return {a + "." + column + " = " + b + "." + column, a + "." + column + " IS " + b + "." + column};
  }

  // A random query in both dialects.
  TBoth Query(const std::string& a, const std::string& b, const std::string& c) {
    TBoth from;
    std::vector<std::string> all;        // every correlation name
    std::vector<std::string> filterable;  // the ones WHERE may name
    std::vector<TBoth> wheres;
    switch (Pick(0, 7)) {
      case 0:
        from = Same(a + " x");
        all = filterable = {"x"};
        break;
      case 1:
        from = Same(a + " x, " + b + " y");
        all = filterable = {"x", "y"};
        if (Chance(70)) wheres.push_back(JoinEquality("x", "y"));
        break;
      case 2: {
        TBoth on = JoinEquality("x", "y");
        if (Chance(30)) on = on + Same(" AND ") + JoinEquality("y", "x");
        if (Chance(30)) on = on + Same(" AND ") + Atom("y", false);
        from = Same(a + " x JOIN " + b + " y ON ") + on;
        all = filterable = {"x", "y"};
        break;
      }
      case 3: {
        TBoth on = JoinEquality("x", "y");
        if (Chance(30)) on = Same("(") + on + Same(" OR ") + JoinEquality("x", "y") + Same(")");
        from = Same(a + " x LEFT JOIN " + b + " y ON ") + on;
        all = {"x", "y"};
        filterable = {"x"};
        break;
      }
      case 4:
        from = Same(a + " x, " + b + " y, " + c + " z");
        all = filterable = {"x", "y", "z"};
        wheres.push_back(JoinEquality("x", "y"));
        wheres.push_back(Chance(50) ? JoinEquality("y", "z") : JoinEquality("z", "x"));
        if (Chance(20)) wheres.push_back(JoinEquality("x", "z"));
        break;
      case 5:
        from = Same(a + " x JOIN " + b + " y ON ") + JoinEquality("x", "y") + Same(" LEFT JOIN " + c + " z ON ") +
               JoinEquality("x", "z");
        all = {"x", "y", "z"};
        filterable = {"x", "y"};
        break;
      case 6:
        from = Same(a + " x, " + b + " y, " + c + " z");
        all = filterable = {"x", "y", "z"};
        break;
      default:
        from = Same(a + " x JOIN " + b + " y ON ") + JoinEquality("x", "y") + Same(" JOIN " + c + " z ON ") +
               JoinEquality("y", "z");
        all = filterable = {"x", "y", "z"};
        break;
    }
    const int conditions = Pick(0, 2);
    for (int i = 0; i < conditions; ++i) wheres.push_back(Condition(filterable, 0));

    auto column = [&]() {
      static const char* const kColumns[] = {".k", ".v", ".s"};
      return all[static_cast<std::size_t>(Pick(0, static_cast<int>(all.size()) - 1))] + kColumns[Pick(0, 2)];
    };
    TBoth list;
    std::string tail;
    TBoth havingClause;
    auto add = [&](const TBoth& item) {
      if (!list.Engine.empty()) list = list + Same(", ");
      list = list + item;
    };
    int items = 0;
    const int shape = Pick(0, 9);
    if (shape <= 3) {
      // Grouped (or, without group columns, one aggregate row).
      std::vector<std::string> groups;
      const int groupCount = shape == 0 ? 0 : Pick(1, 2);
      for (int i = 0; i < groupCount; ++i) {
        std::string g = column();
        if (std::find(groups.begin(), groups.end(), g) != groups.end()) continue;
        groups.push_back(g);
        add(Same(g));
        ++items;
      }
      const int aggregates = Pick(1, 3);
      bool countStar = false;
      std::string having;  // an aggregate of the list that HAVING may test
      for (int i = 0; i < aggregates; ++i) {
        const std::string v = all[static_cast<std::size_t>(Pick(0, static_cast<int>(all.size()) - 1))] + ".v";
        switch (Pick(0, 5)) {
          case 0: having = "SUM(" + v + ")"; add(Same(having)); break;
          case 1: having = "MIN(" + v + ")"; add(Same(having)); break;
          case 2: having = "MAX(" + v + ")"; add(Same(having)); break;
          case 3: add({"AVG(" + v + ")", "COALESCE(AVG(" + v + "), 0.0)"}); break;
          case 4: add({"COUNT(" + v + ")", "NULLIF(COUNT(" + v + "), 0)"}); break;
          default:
            if (countStar) continue;
            countStar = true;
            add(Same("COUNT(*)"));
            break;
        }
        ++items;
      }
      if (!groups.empty()) {
        tail = " GROUP BY ";
        for (std::size_t i = 0; i < groups.size(); ++i) tail += (i ? ", " : "") + groups[i];
      }
      if (!groups.empty() && !having.empty() && Chance(50)) {
        const std::string c = std::to_string(Pick(-2, 2));
        havingClause = {" HAVING " + having + " > " + c, " HAVING COALESCE(" + having + ", 0) > " + c};
      }
    } else {
      const int count = Pick(1, 3);
      for (int i = 0; i < count; ++i) {
        add(Same(column()));
        ++items;
      }
      if (Chance(30)) list = Same("DISTINCT ") + list;
    }
    std::string order;
    if (Chance(40) && !(shape == 0)) {
      order = " ORDER BY " + std::to_string(Pick(1, items)) + (Chance(50) ? " DESC" : "");
    }
    TBoth where;
    for (std::size_t i = 0; i < wheres.size(); ++i) where = where + Same(i ? " AND " : " WHERE ") + wheres[i];
    return Same("SELECT ") + list + Same(" FROM ") + from + where + Same(tail) + havingClause + Same(order);
  }

  std::vector<std::string> LiteRows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(lite_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "SQLite: " << sqlite3_errmsg(lite_) << "\n" << sql;
      return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i) row += ',';
        switch (sqlite3_column_type(statement, i)) {
          case SQLITE_NULL: row += "NULL"; break;
          case SQLITE_INTEGER: row += std::to_string(sqlite3_column_int64(statement, i)); break;
          case SQLITE_FLOAT: {
            char buffer[64];
            auto end = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_double(statement, i),
                                     std::chars_format::fixed, 6)
                           .ptr;
            row.append(buffer, end);
            break;
          }
          default: row += reinterpret_cast<const char*>(sqlite3_column_text(statement, i)); break;
        }
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  std::vector<std::string> EngineRows(const std::string& text) {
    TQueryStatement& s = NewStatement();
    std::int32_t end = 0;
    s.Prepare(text, end);
    TDataCursor* cursor = nullptr;
    s.Execute(cursor);
    std::vector<std::string> rows = testing::ResultRows(*cursor, 6);
    std::sort(rows.begin(), rows.end());
    statement_.reset();
    return rows;
  }

  sqlite3* lite_ = nullptr;
  std::mt19937 random_;
  // The table of the round that sub-selects read.
  std::string subTable_;
};

TEST_F(SelectDifferentialTest, RandomSelectsGiveSQLitesRows) {
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    random_.seed(seed);
    const std::string suffix = std::to_string(seed);
    MakeRandomTable("a" + suffix);
    MakeRandomTable("b" + suffix);
    MakeRandomTable("c" + suffix);
    subTable_ = "c" + suffix;
    for (int i = 0; i < 30; ++i) {
      const TBoth query = Query("a" + suffix, "b" + suffix, "c" + suffix);
      std::vector<std::string> engine;
      try {
        engine = EngineRows(query.Engine);
      } catch (const EVellumEngineError& e) {
        ADD_FAILURE() << e.Message() << "\n" << query.Engine;
        statement_.reset();
        continue;
      }
      EXPECT_EQ(testing::Joined(engine), testing::Joined(LiteRows(query.Lite)))
          << "seed " << seed << "\n" << query.Engine << "\n" << query.Lite << "\nrows: "
          << testing::Joined(LiteRows("SELECT 'a', * FROM a" + suffix)) << "\n"
          << testing::Joined(LiteRows("SELECT 'b', * FROM b" + suffix)) << "\n"
          << testing::Joined(LiteRows("SELECT 'c', * FROM c" + suffix));
    }
  }
}

}  // namespace
}  // namespace vellum
