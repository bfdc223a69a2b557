/*
 * Takes expression nodes from the pool, dirties them, copies or compares them, and gives them
 * back, checking what a caller sees at each stage. One helper overwrites a node with non-default
 * values and another expects a blank node with a zeroed 255-byte buffer, so a field that survives
 * recycling is noticed. PutExpToken returns a single node and leaves its children alone, so a test
 * must put back linked nodes itself. A node kept past the end of a test fails the fixture's
 * TearDown, which expects an in-use count of zero.
 */
#include "expressions/exp_token.h"

#include <cstring>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_tree.h"
#include "support/engine_errors.h"

namespace vellum {
namespace {

class ExpTokenTest : public EngineTest {};

// Scans up to ValueCapacity instead of Size, so bytes left behind the current value by an earlier,
// longer one are found too.
bool AllZero(const TExpToken* node, std::int32_t from = 0) {
  for (std::int32_t i = from; i < node->ValueCapacity; ++i)
    if (node->Value[i] != 0) return false;
  return true;
}

// Describes the state a caller may rely on after GetExpToken, whether the node is new or reused.
void ExpectCleared(const TExpToken* node) {
  EXPECT_TRUE(node->Text.empty());
  EXPECT_EQ(node->Kind, etNone);
  EXPECT_EQ(node->Operator, opNone);
  EXPECT_EQ(node->OptimizeLevel, 0);
  EXPECT_EQ(node->JoinMark, 0);
  EXPECT_EQ(node->Planned, 0);
  EXPECT_TRUE(node->ColumnName.Empty());
  EXPECT_TRUE(node->TableName.Empty());
  EXPECT_EQ(node->FieldNo, 0);
  EXPECT_EQ(node->SourceTable, nullptr);
  EXPECT_EQ(node->SubQuery, nullptr);
  EXPECT_FALSE(node->IsNull);
  EXPECT_FALSE(node->IsParameter);
  EXPECT_EQ(node->PartialLength, 0);
  EXPECT_FALSE(node->CaseInsensitive);
  EXPECT_EQ(node->DataType, 0);
  EXPECT_EQ(node->SubType, 0);
  EXPECT_EQ(node->Size, 0);
  EXPECT_EQ(node->Scale, 0);
  EXPECT_FALSE(node->FromStringConstant);
  EXPECT_EQ(node->SavedDataType, 0);
  EXPECT_EQ(node->SavedSubType, 0);
  EXPECT_EQ(node->SavedSize, 0);
  EXPECT_EQ(node->SavedScale, 0);
  EXPECT_EQ(node->Parent, nullptr);
  EXPECT_EQ(node->Left, nullptr);
  EXPECT_EQ(node->Right, nullptr);
  EXPECT_EQ(node->Third, nullptr);
  // These two are assertions because AllZero reads ValueCapacity bytes through Value. A failed one
  // leaves only this helper, and the calling test goes on.
  ASSERT_EQ(node->ValueCapacity, 255);
  ASSERT_NE(node->Value, nullptr);
  EXPECT_TRUE(AllZero(node));
}

// Fills every field so that a clear or a copy that misses one shows.
void Dirty(TExpToken* node, TExpToken* link) {
  node->Text = "text";
  node->Kind = etColumn;
  node->Operator = opAdd;
  node->OptimizeLevel = 2;
  node->JoinMark = 3;
  node->Planned = 1;
  node->ColumnName = "Name";
  node->FieldNo = 7;
  node->TableName = "customer";
  // Only the address matters here: the tests compare these pointers and never read a table or a
  // query through them.
  node->SourceTable = reinterpret_cast<TSourceTable*>(link);
  node->SubQuery = reinterpret_cast<TDataQuery*>(link);
  // This also sets Size to 601, the 600 characters and the terminator, and makes the buffer
  // outgrow its first 255-byte block.
  node->SetStringValue(std::string(600, 'x'));
  node->IsNull = true;
  node->IsParameter = true;
  node->PartialLength = 4;
  node->CaseInsensitive = true;
  node->DataType = fldString;
  node->SubType = fldstMemo;
  node->Scale = 2;
  node->FromStringConstant = true;
  node->SavedDataType = 6;
  node->SavedSubType = 21;
  node->SavedSize = 9;
  node->SavedScale = 1;
  node->Parent = link;
  node->Left = link;
  node->Right = link;
  node->Third = link;
}

// A recycled node must not carry anything over from its previous user, including the enlarged
// buffer: the capacity goes from 765 back to 255.
TEST_F(ExpTokenTest, NewAndRecycledNodesLookTheSame) {
  TExpToken* fresh = GetExpToken();
  ExpectCleared(fresh);
  TExpToken* other = GetExpToken();
  Dirty(fresh, other);
  EXPECT_EQ(fresh->ValueCapacity, 765);  // 601 bytes rounded up to 3 blocks
  // PutExpToken sets the caller's pointer to null, so the address is kept aside for the comparison
  // below.
  TExpToken* keep = fresh;
  PutExpToken(fresh);
  EXPECT_EQ(fresh, nullptr);
  TExpToken* recycled = GetExpToken();
  EXPECT_EQ(recycled, keep);  // last in, first out
  ExpectCleared(recycled);
  PutExpToken(recycled);
  PutExpToken(other);
}

TEST_F(ExpTokenTest, PutOfNilDoesNothing) {
  TExpToken* node = nullptr;
  // The pooled count shows that a null pointer is not stored as if it were a free node.
  std::int32_t pooled = ExpTokenPool()->PooledCount();
  PutExpToken(node);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(ExpTokenPool()->PooledCount(), pooled);
}

TEST_F(ExpTokenTest, SetSizeKeepsTheBufferForTheSameOrASmallerSize) {
  TExpToken* node = GetExpToken();
  // 600 bytes need three blocks of 255, hence 765.
  node->SetSize(600);
  EXPECT_EQ(node->ValueCapacity, 765);
  std::uint8_t* buffer = node->Value;
  // Marks the last byte within the size, to show later whether the buffer was replaced or cleared.
  node->Value[599] = 42;
  node->SetSize(600);
  EXPECT_EQ(node->Value, buffer);
  EXPECT_EQ(node->Value[599], 42);
  // Shrinking changes Size alone, so byte 599 keeps its mark although it now lies outside the
  // value.
  node->SetSize(10);
  EXPECT_EQ(node->Size, 10);
  EXPECT_EQ(node->ValueCapacity, 765);
  EXPECT_EQ(node->Value[599], 42);
  node->ResizeValue(0);
  EXPECT_EQ(node->Value, nullptr);
  EXPECT_EQ(node->ValueCapacity, 0);
  // A node whose buffer was freed behind its size can still be written.
  node->SetValue<std::int32_t>(5);
  EXPECT_EQ(node->GetValue<std::int32_t>(), 5);
  PutExpToken(node);
}

TEST_F(ExpTokenTest, AShorterStringNeverShowsTheEndOfALongerOne) {
  TExpToken* node = GetExpToken();
  node->SetStringValue("abcdef");
  EXPECT_EQ(node->Size, 7);
  node->SetStringValue("xy");
  EXPECT_EQ(node->Size, 3);
  EXPECT_EQ(node->StringValue(), "xy");
  // This byte held 'c' of the longer string, and the terminator has to overwrite it.
  EXPECT_EQ(node->Value[2], 0);
  // A size written without its terminator is still read only within the size.
  node->SetSize(2);
  node->Value[0] = 'p';
  node->Value[1] = 'q';
  EXPECT_EQ(node->StringValue(), "pq");
  // An empty string still takes one byte, for its terminator.
  node->SetStringValue("");
  EXPECT_EQ(node->Size, 1);
  EXPECT_EQ(node->StringValue(), "");
  PutExpToken(node);
}

TEST_F(ExpTokenTest, AssignCopiesEveryFieldAndSharesTheChildren) {
  TExpToken* source = GetExpToken();
  TExpToken* link = GetExpToken();
  Dirty(source, link);
  TExpToken* copy = GetExpToken();
  // The copy starts with a 255-byte buffer and has to grow to the 765 of its source.
  copy->Assign(*source);
  EXPECT_EQ(copy->Text, "text");
  EXPECT_EQ(copy->ColumnName, "Name");
  EXPECT_EQ(copy->TableName, "customer");
  EXPECT_EQ(copy->FieldNo, 7);
  EXPECT_EQ(copy->ValueCapacity, 765);
  // The bytes are copied into a buffer of the copy's own. With a shared one, writing to one node
  // would change the other.
  EXPECT_NE(copy->Value, source->Value);
  EXPECT_EQ(copy->StringValue(), std::string(600, 'x'));
  EXPECT_EQ(copy->SavedSize, 9);
  // The child pointers are copied as they are, so both nodes lead to the same link and it is put
  // back only once.
  EXPECT_EQ(copy->Left, link);
  EXPECT_EQ(copy->Third, link);
  EXPECT_TRUE(SameExpToken(*copy, *source));
  PutExpToken(copy);
  PutExpToken(source);
  PutExpToken(link);
}

// The light copy of evaluation leaves out the text and the names, and nothing else:
// a node dirtied by an earlier value shows no trace of it either way.
TEST_F(ExpTokenTest, RenewValueIsRenewWithoutTheTextAndTheNames) {
  TExpToken* source = GetExpToken();
  TExpToken* link = GetExpToken();
  Dirty(source, link);
  // The source value is now 6 bytes, while both targets still hold 601 bytes of 'x' that could
  // show through behind it.
  source->SetStringValue("short");
  for (bool keepLarger : {false, true}) {
    TExpToken* full = GetExpToken();
    TExpToken* light = GetExpToken();
    Dirty(full, link);
    Dirty(light, link);
    full->Renew(*source, keepLarger);
    light->RenewValue(*source, keepLarger);
    EXPECT_TRUE(light->Text.empty());
    EXPECT_TRUE(light->ColumnName.Empty());
    EXPECT_TRUE(light->TableName.Empty());
    // Fills in what the light copy left out, because SameExpToken compares the names and would
    // otherwise report a difference.
    light->Text = full->Text;
    light->ColumnName = full->ColumnName.View();
    light->TableName = full->TableName.View();
    EXPECT_TRUE(SameExpToken(*light, *full));
    // SameExpToken ignores the field number, so it needs a check of its own.
    EXPECT_EQ(light->FieldNo, full->FieldNo);
    EXPECT_EQ(light->SourceTable, full->SourceTable);
    EXPECT_EQ(light->SavedSize, full->SavedSize);
    EXPECT_EQ(light->Left, full->Left);
    ASSERT_EQ(light->ValueCapacity, full->ValueCapacity);
    // Compares the whole capacity and not just Size, so the tails behind the short string must
    // match as well.
    EXPECT_EQ(std::memcmp(light->Value, full->Value, static_cast<std::size_t>(full->ValueCapacity)), 0);
    EXPECT_EQ(light->StringValue(), "short");
    PutExpToken(full);
    PutExpToken(light);
  }
  PutExpToken(source);
  PutExpToken(link);
}

TEST_F(ExpTokenTest, NamesLongerThan255CharactersAreCut) {
  TExpToken* node = GetExpToken();
  node->ColumnName = std::string(300, 'c');
  EXPECT_EQ(node->ColumnName.Length(), 255u);
  PutExpToken(node);
}

// One change made to the second of two equal nodes, and whether the pair should still count as the
// same.
struct SameCase {
  const char* what;
  void (*change)(TExpToken&);
  bool same;
};

TEST_F(ExpTokenTest, SameExpTokenComparesTheFieldsThatCount) {
  const SameCase cases[] = {
      {"identical", [](TExpToken&) {}, true},
      {"text", [](TExpToken& n) { n.Text = "other"; }, true},
      {"field number", [](TExpToken& n) { n.FieldNo = 9; }, true},
      {"column name case", [](TExpToken& n) { n.ColumnName = "NAME"; }, true},
      {"table name case", [](TExpToken& n) { n.TableName = "T"; }, true},
      {"column name", [](TExpToken& n) { n.ColumnName = "Other"; }, false},
      {"kind", [](TExpToken& n) { n.Kind = etColumn; }, false},
      {"operator", [](TExpToken& n) { n.Operator = opAdd; }, false},
      {"parameter", [](TExpToken& n) { n.IsParameter = true; }, false},
      {"partial length", [](TExpToken& n) { n.PartialLength = 2; }, false},
      {"case flag", [](TExpToken& n) { n.CaseInsensitive = true; }, false},
      {"type", [](TExpToken& n) { n.DataType = fldBlob; }, false},
      {"subtype", [](TExpToken& n) { n.SubType = fldstMemo; }, false},
      {"scale", [](TExpToken& n) { n.Scale = 1; }, false},
      {"null flag", [](TExpToken& n) { n.IsNull = true; }, false},
      {"value case", [](TExpToken& n) { n.SetStringValue("ABC"); }, false},
      {"value", [](TExpToken& n) { n.SetStringValue("abd"); }, false},
      {"size", [](TExpToken& n) { n.SetStringValue("abcd"); }, false},
  };
  for (const SameCase& c : cases) {
    TExpToken* a = GetExpToken();
    TExpToken* b = GetExpToken();
    for (TExpToken* n : {a, b}) {
      // The base node is a constant because the value and the null flag of a column are not
      // compared. Names match without regard to case, but the value does not: "ABC" differs from
      // "abc".
      n->Kind = etConstant;
      n->DataType = fldString;
      n->ColumnName = "name";
      n->TableName = "t";
      n->SetStringValue("abc");
    }
    c.change(*b);
    EXPECT_EQ(SameExpToken(*a, *b), c.same) << c.what;
    PutExpToken(a);
    PutExpToken(b);
  }
}

TEST_F(ExpTokenTest, ValuesOfColumnsTakeNoPartInTheComparison) {
  TExpToken* a = GetExpToken();
  TExpToken* b = GetExpToken();
  a->Kind = b->Kind = etColumn;
  a->ColumnName = "Name";
  b->ColumnName = "NAME";
  a->SetValue<std::int32_t>(1);
  b->SetValue<std::int32_t>(2);
  // Both the value and the null flag differ here, yet the nodes name the same column and so count
  // as equal.
  b->IsNull = true;
  EXPECT_TRUE(SameExpToken(*a, *b));
  PutExpToken(a);
  PutExpToken(b);
}

TEST_F(ExpTokenTest, WithoutTheEngineNoNodeIsHandedOut) {
  StopSupportLibrary();
  EXPECT_THROW(GetExpToken(), EVellumEngineError);
  // The library has to run again before the test ends, since TearDown asks the pool for its count
  // and then stops the library itself.
  StartSupportLibrary();
}

}  // namespace
}  // namespace vellum
