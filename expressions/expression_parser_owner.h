#pragma once
// What the expression grammar asks of the object that owns its parser. The SQL
// statement implements it (it collects "?" parameters and parses sub-selects); an
// engine cursor, whose filters allow neither, can use the defaults.
namespace vellum {

class TDataQuery;
class TExpressionParser;
class TExpToken;

class TExpressionParserOwner {
 public:
  virtual ~TExpressionParserOwner() = default;

  // A "?" node was built; statements append it to their parameter list, in the order
  // of the text. When the parse raises afterwards, every node it built is given back
  // to the pool, the parameter nodes included: the owner then discards the list.
  virtual void AddParameterNode(TExpToken* node) {}

  // IN (SELECT ...): creates a nested query, adds it to the owner's query list and
  // parses the SELECT from the parser's current token (the word SELECT), leaving the
  // first token after it current. The query stays owned by the owner, also when the
  // parse raises. nullptr when the owner has no sub-selects.
  virtual TDataQuery* ParseSubSelect(TExpressionParser& parser) { return nullptr; }
};

}  // namespace vellum
