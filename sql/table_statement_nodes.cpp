/*
 * Copies names, types and sizes out of parsed column and key nodes, and frees those nodes with
 * their owner. The parser first fills Definition and Columns. TakeDefinition and
 * CollectColumnNames then read them and leave the trees in place for the destructors.
 */
#include "sql/table_statement_nodes.h"

#include "expressions/expression_tree.h"

namespace vellum {

TCreateField::~TCreateField() { FreeExpressionTree(Definition); }

void TCreateField::TakeDefinition(std::uint16_t fieldNo) {
  if (!Definition) return;
  Name = Definition->ColumnName.View();
  FieldNo = fieldNo;
  DataType = Definition->DataType;
  SubType = Definition->SubType;
  // A string gets one less than the node's size: 21 gives 20, and 0 stays 0 instead of wrapping to
  // 255.
  if (DataType == fldString)
    Size = static_cast<std::uint8_t>(Definition->Size > 0 ? Definition->Size - 1 : 0);
  else if (DataType == fldBytes || DataType == fldVarBytes)
    Size = static_cast<std::uint8_t>(Definition->Size);
  if (DataType == fldBCD) Scale = Definition->Scale;
  if (IsRedefine && Definition->Left) {
    NewName = Definition->ColumnName.View();
    Name = Definition->Left->ColumnName.View();
  }
}

TCreateIndex::~TCreateIndex() {
  // The chain goes through the left operands; each node is freed without its chain.
  while (Columns) {
    TExpToken* next = Columns->Left;
    Columns->Left = nullptr;
    FreeExpressionTree(Columns);
    Columns = next;
  }
}

void TCreateIndex::AppendColumn(TExpToken* node) {
  // Walking the links instead of the nodes lets an empty chain need no case of its own.
  TExpToken** end = &Columns;
  while (*end) end = &(*end)->Left;
  *end = node;
}

void TCreateIndex::CollectColumnNames() {
  ColumnNames.clear();
  for (const TExpToken* node = Columns; node; node = node->Left)
    ColumnNames.push_back(node->Kind == etColumn ? node->ColumnName.Str() : node->Text);
}

}  // namespace vellum
