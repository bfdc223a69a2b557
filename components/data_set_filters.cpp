// The data set's filters and record searches: the Filter text and OnFilterRecord as
// two engine filters on the cursor, switched together by Filtered; find first / next
// / prior / last through them while Filtered is off; Locate and Lookup through an
// index that matches the key fields, else through a temporary filter built as a tree
// of field = value comparisons.
#include <cstring>

#include "classlib/core/application_exception.h"
#include "classlib/core/date_time.h"
#include "classlib/data/field.h"
#include "components/field_type_map.h"
#include "components/vellum_data_set.h"
#include "engine/data_cursor.h"
#include "expressions/exp_token_stack.h"
#include "expressions/expression_tree.h"
#include "support/bcd_storage.h"
#include "support/engine_errors.h"

namespace vellum {

using namespace classlib;

namespace {

// The value of element i of the key values: the variant itself for one field.
const TVariant& KeyValue(const TVariant& values, int i, int count) { return count == 1 ? values : values[i]; }

// A comparison of one key field with its value: (field = value).
TExpToken* NewComparison(TDataCursor& cursor, TField& field, const TVariant& value, TLocateOptions options) {
  const TEngineTypePair type = FieldTypeToEngineType(field.DataType());
  // For a BCD field DataSize gives the scale, while the value itself takes 8 bytes: a DataSize of
  // 4 means size 8 and scale 4. For the other types DataSize is the size in bytes and the scale is
  // 0.
  const bool bcd = field.DataType() == ftBCD;
  const std::int32_t size = bcd ? 8 : field.DataSize();
  const auto scale = static_cast<std::uint8_t>(bcd ? field.DataSize() : 0);

  TExpToken* compare = GetExpToken();
  compare->Text = "=";
  compare->Kind = etCompare;
  compare->Operator = opEqual;
  compare->DataType = kFieldTypeBoolean;
  compare->SetSize(2);
  compare->CaseInsensitive = options.Contains(loCaseInsensitive);
  try {
    TExpToken* column = GetExpToken();
    // Each operand is hung on the comparison as soon as it exists, so that the catch at the end
    // frees it together with the tree when a later step raises.
    compare->Left = column;
    const std::string name = field.FieldName().substr(0, 255);
    column->Text = name;
    column->ColumnName = name;
    column->Kind = etColumn;
    TEngineFieldDesc desc;
    cursor.FieldNumberByName(name, desc);
    column->FieldNo = static_cast<std::int16_t>(desc.Number);
    column->DataType = type.Type;
    column->SubType = type.SubType;
    column->SetSize(size);
    column->Scale = scale;

    TExpToken* constant = GetExpToken();
    compare->Right = constant;
    constant->Kind = etConstant;
    constant->DataType = type.Type;
    constant->SubType = type.SubType;
    constant->Scale = scale;
    // A clear variant gives a constant that is marked null and has no size or value of its own.
    if (value.IsClear()) {
      constant->Text = "NULL";
      constant->IsNull = true;
      return compare;
    }
    const std::string text = value.AsString();
    constant->Text = text;
    switch (field.DataType()) {
      case ftString:
      // Text counts its closing zero, so "Smith" gets size 6; the binary kinds below count their
      // bytes alone.
      case ftMemo: constant->SetSize(static_cast<std::int32_t>(text.size()) + 1); break;
      case ftBCD: constant->SetSize(8); break;
      case ftBlob:
      case ftGraphic:
      case ftFmtMemo:
      case ftTypedBinary: constant->SetSize(static_cast<std::int32_t>(text.size())); break;
      default: constant->SetSize(field.DataSize()); break;
    }
    switch (type.Type) {
      // DateTimeToTimeStamp splits the value in two: a date column compares with the day part, a
      // time column with the time part, and a timestamp with both joined into one count of
      // milliseconds.
      case kFieldTypeDate: constant->SetValue<std::int32_t>(DateTimeToTimeStamp(value.AsDateTime()).Date); break;
      case kFieldTypeBoolean: constant->SetValue<std::int16_t>(value.AsBoolean() ? 1 : 0); break;
      case kFieldTypeSmallInt:
      case kFieldTypeWord: constant->SetValue<std::int16_t>(static_cast<std::int16_t>(value.AsInteger())); break;
      case kFieldTypeInteger: constant->SetValue<std::int32_t>(value.AsInteger()); break;
      case kFieldTypeFloat: constant->SetValue<double>(value.AsFloat()); break;
      case kFieldTypeBCD: constant->SetValue(CurrToBCDStorage(scale, value.AsCurrency())); break;
      case kFieldTypeTime: constant->SetValue<std::int32_t>(DateTimeToTimeStamp(value.AsDateTime()).Time); break;
      case kFieldTypeTimeStamp:
        constant->SetValue<double>(TimeStampToMSecs(DateTimeToTimeStamp(value.AsDateTime())));
        break;
      case kFieldTypeString:
      case kFieldTypeBlob:
      case kFieldTypeBytes: {
        // An empty text is compared as NULL, not as a string of length zero.
        if (text.empty()) {
          constant->IsNull = true;
          break;
        }
        // Room for the text and a zero byte behind it, whatever size the type gives.
        const std::int32_t length = static_cast<std::int32_t>(text.size());
        const std::int32_t stated = constant->Size;
        constant->SetSize(length + 1);
        std::memcpy(constant->Value, text.data(), text.size());
        constant->Value[length] = 0;
        // The size was widened just for the copy. The token again states what the field type gave,
        // such as 5 for a blob value of five bytes.
        constant->SetSize(stated);
        if (!options.Contains(loPartialKey)) break;
        // A closing star is cut off and the text before it becomes the prefix: both "Smi*" and
        // "Smi" give PartialLength 3. A lone "*" is too short for this and is itself the prefix,
        // with PartialLength 1.
        if (length >= 2 && text.back() == '*') {
          constant->Value[length - 1] = 0;
          constant->SetSize(length - 1);
          compare->PartialLength = length - 1;
        } else {
          compare->PartialLength = length;
        }
        break;
      }
      default: break;  // no value for type 0 and the types above 12
    }
  } catch (...) {
    FreeExpressionTree(compare);
    throw;
  }
  return compare;
}

}  // namespace

// ---- Adding and switching the filters -----------------------------------------------

TFilter* TVellumDataSet::AddExpressionFilter(const std::string& text, TFilterOptions options) {
  return cursor_->AddFilter(nullptr, text, nullptr, true, nullptr, false, true, options.Contains(foCaseInsensitive),
                            options.Contains(foNoPartialCompare));
}

// The data set goes along as the user data, which FilterRecordCallback casts back to reach the
// handler and its buffers.
TFilter* TVellumDataSet::AddCallbackFilter() {
  return cursor_->AddFilter(this, {}, nullptr, false, &TVellumDataSet::FilterRecordCallback, true, true, false, false);
}

// Switches on whichever of the two filters exist; with both slots empty nothing happens.
void TVellumDataSet::ActivateFilters() {
  if (expressionFilter_) cursor_->ActivateFilter(expressionFilter_);
  if (callbackFilter_) cursor_->ActivateFilter(callbackFilter_);
}

// Runs in the reverse order of ActivateFilters. The filters stay in their slots, so they can be
// switched on again without being rebuilt.
void TVellumDataSet::DeactivateFilters() {
  if (callbackFilter_) cursor_->DeactivateFilter(callbackFilter_);
  if (expressionFilter_) cursor_->DeactivateFilter(expressionFilter_);
}

// Callers build the new filter before this call, so a failure there leaves the old one in place. A
// null filter just empties the slot.
void TVellumDataSet::ReplaceFilter(TFilter*& slot, TFilter* filter) {
  if (Filtered()) {
    // While Filtered is on, the swap changes which records pass, so the known cursor position and
    // the lookup cursor are given up. While it is off, both can stay.
    CursorPosChanged();
    DropLookupCursor();
  }
  TFilter* old = slot;
  // Cleared before the drop, so that the slot does not point at a dropped filter if DropFilter
  // raises.
  slot = nullptr;
  if (old) cursor_->DropFilter(old);
  slot = filter;
  if (filter && Filtered()) cursor_->ActivateFilter(filter);
}

void TVellumDataSet::OpenFilters() {
  // Sized before either filter can run, because FilterRecordCallback copies recordSize_ bytes into
  // it without a check; bufferSize_ must not be smaller than that.
  filterCopy_.assign(static_cast<std::size_t>(bufferSize_), 0);
  if (!Filter().empty()) expressionFilter_ = AddExpressionFilter(Filter(), FilterOptions());
  if (OnFilterRecord()) callbackFilter_ = AddCallbackFilter();
  if (Filtered()) ActivateFilters();
}

// ---- The setters ------------------------------------------------------------------

void TVellumDataSet::SetFilterData(const std::string& text, TFilterOptions options) {
  // On a closed data set the text and options are just stored, and OpenFilters builds the filter
  // from them later.
  if (Active()) {
    CheckBrowseMode();
    if (text != Filter() || options != FilterOptions()) {
      // A text the filter language refuses raises here, before anything is replaced.
      TFilter* filter = text.empty() ? nullptr : AddExpressionFilter(text, options);
      ReplaceFilter(expressionFilter_, filter);
    }
  }
  TDataSet::SetFilterText(text);
  TDataSet::SetFilterOptions(options);
  // Also reached when text and options are unchanged: the filter is then kept, but the data set
  // still moves to its first record.
  if (Active() && Filtered()) First();
}

void TVellumDataSet::SetFilterText(const std::string& text) { SetFilterData(text, FilterOptions()); }

void TVellumDataSet::SetFilterOptions(TFilterOptions options) { SetFilterData(Filter(), options); }

void TVellumDataSet::SetFiltered(bool filtered) {
  if (!Active()) {
    TDataSet::SetFiltered(filtered);
    return;
  }
  CheckBrowseMode();
  if (filtered != Filtered()) {
    DropLookupCursor();
    if (filtered)
      ActivateFilters();
    else
      DeactivateFilters();
    // Stored after the engine filters are switched, so Filtered keeps its old value if switching
    // them raises.
    TDataSet::SetFiltered(filtered);
  }
  // Outside the comparison above, so assigning the value that Filtered already has still moves to
  // the first record.
  First();
}

void TVellumDataSet::SetOnFilterRecord(TFilterRecordEvent event) {
  if (!Active()) {
    TDataSet::SetOnFilterRecord(event);
    return;
  }
  CheckBrowseMode();
  // Stored before the filter is added, since the callback reads OnFilterRecord at each call. An
  // empty event drops the filter, so the callback does not run without a handler.
  TDataSet::SetOnFilterRecord(event);
  ReplaceFilter(callbackFilter_, OnFilterRecord() ? AddCallbackFilter() : nullptr);
  if (Filtered()) First();
}

bool TVellumDataSet::FilterRecordCallback(void* userData, const std::uint8_t* image, std::int32_t) {
  auto* self = static_cast<TVellumDataSet*>(userData);
  // The handler reads (and may write) a copy: the image is the engine's cached record.
  std::memcpy(self->filterCopy_.data(), image, static_cast<std::size_t>(self->recordSize_));
  // LocateRecord also sets filterRecord_ and the dsFilter state during a search, so the earlier
  // values are saved and put back instead of being cleared.
  const TRecordBuffer previousRecord = self->filterRecord_;
  self->filterRecord_ = self->filterCopy_.data();
  const TDataSetState previous = self->SetTempState(dsFilter);
  bool accept = true;
  try {
    self->OnFilterRecord()(self, accept);
  } catch (...) {
    // The exception is reported here and does not pass through the engine that made the call. The
    // record counts as accepted unless the handler had already set accept to false.
    HandleApplicationException(self);
  }
  self->RestoreState(previous);
  self->filterRecord_ = previousRecord;
  return accept;
}

// ---- Find first / next / prior / last ----------------------------------------------

bool TVellumDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  // The engine cursor is brought to the current record first, because next and prior start from
  // there. CursorPosChanged follows because the search then moves the cursor away from it.
  UpdateCursorPos();
  CursorPosChanged();
  // Filters that are off are switched on for this one search, and off again on the normal and the
  // exception path alike.
  const bool switchFilters = !Filtered();
  auto* image = reinterpret_cast<std::uint8_t*>(TempBuffer());
  TEngineErrorCode code;
  if (switchFilters) ActivateFilters();
  try {
    if (goForward) {
      if (restart) cursor_->First();
      code = cursor_->GetNextRecord(image);
    } else {
      if (restart) cursor_->Last();
      code = cursor_->GetPriorRecord(image);
    }
  } catch (...) {
    if (switchFilters) DeactivateFilters();
    throw;
  }
  if (switchFilters) DeactivateFilters();
  // A non-zero code is not raised: Found stays false, and neither the resync nor the after-scroll
  // event takes place.
  if (code == 0) {
    Resync({rmExact, rmCenter});
    SetFound(true);
    DoAfterScroll();
  }
  return Found();
}

// ---- Locate and lookup ------------------------------------------------------------

TFilter* TVellumDataSet::BuildLookupFilter(const TList<TField*>& fields, const TVariant& values,
                                           TLocateOptions options) {
  TExpToken* tree = nullptr;
  try {
    const int count = fields.Count();
    for (int i = 0; i < count; ++i) {
      TExpToken* compare = NewComparison(*cursor_, *fields.Items(i), KeyValue(values, i, count), options);
      // The first comparison stands alone, and each further one is joined to the tree so far.
      // Three fields give ((a = 1 AND b = 2) AND c = 3).
      if (!tree) {
        tree = compare;
        continue;
      }
      TExpToken* both = GetExpToken();
      both->Text = "AND";
      both->Kind = etBinary;
      both->Operator = opAnd;
      both->DataType = kFieldTypeBoolean;
      both->SetSize(2);
      both->Left = tree;
      both->Right = compare;
      tree = both;
    }
    return cursor_->AddFilter(nullptr, {}, tree, true, nullptr, false, true, false, false);
  } catch (...) {
    FreeExpressionTree(tree);
    throw;
  }
}

bool TVellumDataSet::LocateRecord(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options,
                                  bool move) {
  CheckBrowseMode();
  // Needed for Lookup too: a search on cursor_ can move it even when the data set is not meant to
  // change its record.
  CursorPosChanged();
  TRecordBuffer buffer = TempBuffer();
  auto* image = reinterpret_cast<std::uint8_t*>(buffer);
  TList<TField*> fields;
  GetFieldList(fields, keyFields);
  const bool caseInsensitive = options.Contains(loCaseInsensitive);
  // The data set's own cursor is used when its index matches the fields, otherwise a lookup
  // cursor. If there is none, search is null and the filter further down does the work.
  TDataCursor* search = IndexMatchesFields(fields, caseInsensitive) ? cursor_ : GetLookupCursor(keyFields, caseInsensitive);
  bool found = false;
  if (search) {
    const TDataSetState previous = SetTempState(dsFilter);
    const TRecordBuffer previousRecord = filterRecord_;
    // Together with the dsFilter state this sends the field assignments below into the temporary
    // buffer, so the key is built there and not in the current record.
    filterRecord_ = buffer;
    std::int32_t keyCount = fields.Count();
    std::int32_t partialLength = 0;
    try {
      cursor_->BlankRecord(image);
      for (int i = 0; i < fields.Count(); ++i) fields.Items(i)->SetAsVariant(KeyValue(keyValues, i, fields.Count()));
      TField* last = fields.Count() > 0 ? fields.Items(fields.Count() - 1) : nullptr;
      // A partial string key is left out of the whole-field count and matched by its length: for
      // two fields with "Smi" as the last value, keyCount is 1 and partialLength 3. A last field
      // of another type is matched in full.
      if (options.Contains(loPartialKey) && last && last->DataType() == ftString) {
        --keyCount;
        partialLength = static_cast<std::int32_t>(last->AsString().size());
      }
      // The buffer that holds the key also receives the found record, and Lookup reads its results
      // from there.
      found = search->FindKey(image, false, keyCount, partialLength, false, image);
    } catch (...) {
      filterRecord_ = previousRecord;
      RestoreState(previous);
      throw;
    }
    filterRecord_ = previousRecord;
    RestoreState(previous);
    // A hit on the lookup cursor leaves cursor_ where it was. Locate asks for the move; Lookup
    // passes false and needs just the buffer.
    if (move && found && search != cursor_) CheckCursorCode(cursor_->SyncToCursor(search));
    return found;
  }
  TFilter* filter = BuildLookupFilter(fields, keyValues, options);
  try {
    cursor_->ActivateFilter(filter);
    // First followed by GetNextRecord reads the first record that passes the filter. Any non-zero
    // code counts as not found.
    cursor_->First();
    found = cursor_->GetNextRecord(image) == 0;
  } catch (...) {
    cursor_->DropFilter(filter);
    throw;
  }
  cursor_->DropFilter(filter);
  return found;
}

bool TVellumDataSet::Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) {
  DoBeforeScroll();
  const bool found = LocateRecord(keyFields, keyValues, options, true);
  // On a miss the before-scroll event has already fired, but the after-scroll event does not.
  if (found) {
    Resync({rmExact, rmCenter});
    DoAfterScroll();
  }
  return found;
}

TVariant TVellumDataSet::Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields) {
  // The empty options make the match whole and case-sensitive. No match gives Null.
  if (!LocateRecord(keyFields, keyValues, {}, false)) return TVariant::Null();
  TRecordBuffer buffer = TempBuffer();
  GetCalcFields(buffer);
  const TDataSetState previous = SetTempState(dsCalcFields);
  // Calculated fields were filled into the found record above. With this pointer and the
  // dsCalcFields state, FieldValues reads that record and not the current one.
  lookupRecord_ = buffer;
  TVariant result;
  try {
    result = FieldValues(resultFields);
  } catch (...) {
    // Reset on both paths, or later field reads would still be pointed at the temporary buffer.
    lookupRecord_ = nullptr;
    RestoreState(previous);
    throw;
  }
  lookupRecord_ = nullptr;
  RestoreState(previous);
  return result;
}

}  // namespace vellum
