/*
 * Manages the value buffer of an expression node and the ways a node is emptied, copied and
 * compared. ValueCapacity is what the buffer holds and Size is how much of it the value uses; the
 * two change separately, so readers limit themselves by both. Clear and the Renew family make a
 * recycled node equal to a fresh one or to a copy, differing in how much they zero and copy. The
 * links are copied as plain pointers throughout.
 */
#include "expressions/exp_token.h"

#include "classlib/core/string_utils.h"

namespace vellum {

// 251 is rounded up to one block, so a new node has the 255 bytes that Clear tests for.
TExpToken::TExpToken() { ResizeValue(251); }

TExpToken::~TExpToken() { ResizeValue(0); }

void TExpToken::ResizeValue(std::int32_t n) { ResizeBuffer(n, kValueBlock, Value, ValueCapacity); }

// SetSize(0) on a node whose Size is already 0 returns early and keeps the buffer, while going
// from another size to 0 frees it.
void TExpToken::SetSize(std::int32_t n) {
  // The capacity test keeps a node whose buffer was freed behind its size writable.
  if (n == Size && (n <= 0 || ValueCapacity >= n)) return;
  ResizeValue(n);
  Size = n;
}

void TExpToken::Clear() {
  Text.clear();
  Kind = etNone;
  Operator = opNone;
  OptimizeLevel = 0;
  JoinMark = 0;
  Planned = 0;
  ColumnName.Clear();
  FieldNo = 0;
  TableName.Clear();
  SourceTable = nullptr;
  SubQuery = nullptr;
  // A buffer of the standard size is zeroed in place; any other is replaced, so a
  // grown buffer is cut back to 255 bytes.
  if (ValueCapacity != kValueBlock) {
    // ResizeValue never shrinks, so a buffer of 510 bytes has to be freed before one of 255 can
    // take its place.
    ResizeValue(0);
    ResizeValue(kValueBlock);
  } else {
    std::memset(Value, 0, kValueBlock);
  }
  IsNull = false;
  IsParameter = false;
  PartialLength = 0;
  CaseInsensitive = false;
  DataType = 0;
  SubType = 0;
  Size = 0;
  Scale = 0;
  FromStringConstant = false;
  SavedDataType = 0;
  SavedSubType = 0;
  SavedSize = 0;
  SavedScale = 0;
  Parent = nullptr;
  Left = nullptr;
  Right = nullptr;
  Third = nullptr;
}

void TExpToken::CopyFieldsFrom(const TExpToken& source) {
  Text = source.Text;
  ColumnName = source.ColumnName.View();
  TableName = source.TableName.View();
  CopyValueFieldsFrom(source);
}

void TExpToken::CopyValueFieldsFrom(const TExpToken& source) {
  Kind = source.Kind;
  Operator = source.Operator;
  OptimizeLevel = source.OptimizeLevel;
  JoinMark = source.JoinMark;
  Planned = source.Planned;
  FieldNo = source.FieldNo;
  SourceTable = source.SourceTable;
  SubQuery = source.SubQuery;
  IsNull = source.IsNull;
  IsParameter = source.IsParameter;
  PartialLength = source.PartialLength;
  CaseInsensitive = source.CaseInsensitive;
  DataType = source.DataType;
  SubType = source.SubType;
  Size = source.Size;
  Scale = source.Scale;
  FromStringConstant = source.FromStringConstant;
  SavedDataType = source.SavedDataType;
  SavedSubType = source.SavedSubType;
  SavedSize = source.SavedSize;
  SavedScale = source.SavedScale;
  Parent = source.Parent;
  Left = source.Left;
  Right = source.Right;
  Third = source.Third;
}

void TExpToken::Assign(const TExpToken& source) {
  if (&source == this) return;
  CopyFieldsFrom(source);
  // A larger buffer of this node stays as it is, and its bytes beyond the source's capacity keep
  // their old contents; Renew is the form that leaves none.
  ResizeValue(source.ValueCapacity);
  if (source.ValueCapacity > 0) std::memcpy(Value, source.Value, static_cast<std::size_t>(source.ValueCapacity));
}

void TExpToken::Renew(const TExpToken& source, bool keepLarger) {
  // Renewing a node from itself amounts to Clear, since clearing would already have emptied the
  // source.
  if (&source == this) {
    Clear();
    return;
  }
  // RenewValue empties the text and both names, so they are copied after it.
  RenewValue(source, keepLarger);
  Text = source.Text;
  ColumnName = source.ColumnName.View();
  TableName = source.TableName.View();
}

void TExpToken::RenewValue(const TExpToken& source, bool keepLarger) {
  if (&source == this) return;
  // The buffer as Clear leaves it: exactly 255 bytes, zero where the copy does not
  // reach; the copy then grows it as Assign does.
  if (keepLarger && ValueCapacity > kValueBlock && source.ValueCapacity > 0) {
    // With 510 bytes here and 255 in the source, bytes 255 to 509 are zeroed and the copy below
    // fills the first 255.
    std::int32_t from = source.ValueCapacity < ValueCapacity ? source.ValueCapacity : ValueCapacity;
    std::memset(Value + from, 0, static_cast<std::size_t>(ValueCapacity - from));
  } else if (ValueCapacity != kValueBlock) {
    ResizeValue(0);
    ResizeValue(kValueBlock);
  } else if (source.ValueCapacity < kValueBlock) {
    std::int32_t from = source.ValueCapacity > 0 ? source.ValueCapacity : 0;
    std::memset(Value + from, 0, static_cast<std::size_t>(kValueBlock - from));
  }
  Text.clear();
  ColumnName.Clear();
  TableName.Clear();
  CopyValueFieldsFrom(source);
  // A source without a buffer leaves this node without one too, because a size of 0 or less frees
  // it.
  if (source.ValueCapacity <= 0 || source.ValueCapacity > ValueCapacity) ResizeValue(source.ValueCapacity);
  if (source.ValueCapacity > 0) std::memcpy(Value, source.Value, static_cast<std::size_t>(source.ValueCapacity));
}

void TExpToken::RenewHead(const TExpToken& source, std::int32_t bytes) {
  if (&source == this) return;
  Text.clear();
  ColumnName.Clear();
  TableName.Clear();
  CopyValueFieldsFrom(source);
  // Size is still the source's full size, so it can exceed the bytes copied here; a reader must
  // stay within the bytes it asked for.
  if (bytes > source.ValueCapacity) bytes = source.ValueCapacity;
  if (ValueCapacity < bytes) ResizeValue(bytes);
  if (bytes > 0) std::memcpy(Value, source.Value, static_cast<std::size_t>(bytes));
}

void TExpToken::SetStringValue(std::string_view text) {
  // The text is cut at an embedded zero, as a zero-terminated value would be read.
  std::size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  std::int32_t length = static_cast<std::int32_t>(text.size());
  // Size counts the terminator: "abc" gives 4 and an empty text gives 1, so the buffer exists when
  // the zero is written.
  SetSize(length + 1);
  if (length > 0) std::memcpy(Value, text.data(), text.size());
  Value[length] = 0;
}

std::string_view TExpToken::StringValue() const {
  if (!Value || Size <= 0) return {};
  // Size may exceed the capacity, for example after CopyValueFieldsFrom, which copies Size without
  // the buffer, so the smaller of the two bounds the search.
  std::size_t limit = static_cast<std::size_t>(Size < ValueCapacity ? Size : ValueCapacity);
  const char* chars = reinterpret_cast<const char*>(Value);
  const void* zero = std::memchr(chars, 0, limit);
  return {chars, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - chars) : limit};
}

bool SameExpToken(const TExpToken& a, const TExpToken& b) {
  if (a.Kind != b.Kind || a.Operator != b.Operator) return false;
  if (!classlib::SameText(a.ColumnName, b.ColumnName) || !classlib::SameText(a.TableName, b.TableName)) return false;
  if (a.IsParameter != b.IsParameter || a.PartialLength != b.PartialLength ||
      a.CaseInsensitive != b.CaseInsensitive || a.DataType != b.DataType || a.SubType != b.SubType ||
      a.Size != b.Size || a.Scale != b.Scale)
    return false;
  if (a.Kind != etConstant) return true;
  if (a.IsNull != b.IsNull) return false;
  if (a.Size <= 0) return true;
  // Sizes are equal; a size beyond either buffer never reads past it, and the bytes
  // that one buffer lacks make the values different.
  std::int32_t room = a.ValueCapacity < b.ValueCapacity ? a.ValueCapacity : b.ValueCapacity;
  if (a.Size > room) return false;
  return std::memcmp(a.Value, b.Value, static_cast<std::size_t>(a.Size)) == 0;
}

}  // namespace vellum
