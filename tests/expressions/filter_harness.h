#pragma once
// Runs expression texts against a TFakeTable the way the table engine runs filters:
// parsed and checked under the language's format settings with code 10051 and the
// context "filter expression", prepared with the filter options, evaluated per row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expressions/exp_token_stack.h"
#include "expressions/expression_checker.h"
#include "expressions/expression_evaluator.h"
#include "expressions/expression_parser.h"
#include "expressions/expression_tree.h"
#include "expressions/filter_preparation.h"
#include "fake_record.h"
#include "support/format_settings_lock.h"

namespace vellum {

struct TFilterOptions {
  bool CaseInsensitive = false;
  bool NoPartialCompare = false;
};

class TFilterHarness {
 public:
  explicit TFilterHarness(TFakeTable& table, std::uint16_t languageId = 0) : table_(table), languageId_(languageId) {}

  std::uint16_t LanguageId() const { return languageId_; }
  void SetLanguage(std::uint16_t languageId) { languageId_ = languageId; }

  // The parsed tree of the text; the caller frees it.
  TExpToken* Parse(std::string_view text, TParseFlags flags = pfExtendedPredicates) {
    TFormatSettingsScope scope(languageId_, 0);
    TExpressionParser parser;
    parser.ErrorCode = kErrFilter;
    parser.ErrorName = table_.Name;
    parser.Context = "filter expression";
    parser.SetText(text);
    parser.NextToken();
    TExpTreeHolder tree(parser.ParseExpression(flags));
    if (!parser.IsTokenKind(ltEnd)) parser.RaiseError("text after the expression: " + parser.TokenText());
    return tree.Release();
  }

  // Parsed and checked as a filter; the caller frees it.
  TExpToken* Check(std::string_view text, bool rewrite = true, TParseFlags flags = pfExtendedPredicates) {
    TExpTreeHolder tree(Parse(text, flags));
    TFormatSettingsScope scope(languageId_, 0);
    CheckExpression(kErrFilter, table_.Name, "filter expression", tree.Get(), nullptr, &table_, TFakeTable::Resolve,
                    rewrite);
    return tree.Release();
  }

  // Checked and prepared; the caller frees it.
  TExpToken* Prepare(std::string_view text, TFilterOptions options = {}) {
    TExpTreeHolder checked(Check(text));
    TFormatSettingsScope scope(languageId_, 0);
    return PrepareFilterTree(checked.Get(), &table_, TFakeTable::ColumnValue, languageId_, 0, options.CaseInsensitive,
                             options.NoPartialCompare);
  }

  // The value node of the tree for the row (nil: no record); the caller puts it back.
  TExpToken* Evaluate(const TExpToken* tree, const TFakeRow* row) {
    TFormatSettingsScope scope(languageId_, 0);
    return EvaluateExpression(tree, const_cast<TFakeRow*>(row), &table_, languageId_, 0, TFakeTable::ColumnValue);
  }

  bool Passes(const TExpToken* tree, const TFakeRow& row) {
    TExpToken* value = Evaluate(tree, &row);
    bool passes = value->GetValue<std::uint16_t>() != 0;
    PutExpToken(value);
    return passes;
  }

  // The rows (0-based) that the prepared filter lets through.
  std::vector<int> Select(std::string_view text, TFilterOptions options = {}) {
    TExpTreeHolder prepared(Prepare(text, options));
    std::vector<int> rows;
    for (std::size_t i = 0; i < table_.Rows.size(); ++i)
      if (Passes(prepared.Get(), table_.Rows[i])) rows.push_back(static_cast<int>(i));
    return rows;
  }

  // The same with the checked tree as it stands, without preparation.
  std::vector<int> SelectUnprepared(std::string_view text) {
    TExpTreeHolder checked(Check(text));
    std::vector<int> rows;
    for (std::size_t i = 0; i < table_.Rows.size(); ++i)
      if (Passes(checked.Get(), table_.Rows[i])) rows.push_back(static_cast<int>(i));
    return rows;
  }

  // The message of the text's check error (without "Filter error for table '...' - "),
  // or a note that it checked.
  std::string CheckError(std::string_view text, bool rewrite = true) {
    try {
      TExpTreeHolder tree(Check(text, rewrite));
    } catch (const EVellumEngineError& e) {
      std::string message = e.GetErrorEntry(0).Message;
      std::string prefix = "Filter error for table '" + table_.Name + "' - ";
      if (message.compare(0, prefix.size(), prefix) == 0) return message.substr(prefix.size());
      return message;
    }
    return "(checked)";
  }

 private:
  TFakeTable& table_;
  std::uint16_t languageId_;
};

}  // namespace vellum
