// The grouping callbacks that the record sorter calls while it forms the groups of a
// built result (accumulate a row into its group's record, finish the averages, test
// HAVING), and the aggregation step on a group value. A group's record is its first
// row; aggregate columns hold the running values, the hidden count field of an AVG
// counts its argument's non-NULL values.
#include <cstdint>
#include <cstring>

#include "classlib/core/number_text.h"
#include "sql/data_query.h"
#include "support/bcd_storage.h"
#include "support/unaligned_value.h"

namespace vellum {
namespace {

// The row value as the float an AVG sums.
double AsFloat(TEngineFieldType type, const std::uint8_t* value) {
  // Integer, date and time values share one signed 32-bit layout, hence one load. A type not
  // listed adds 0, which leaves the sum unchanged.
  switch (type) {
    case fldDate:
    case fldInteger:
    case fldTime: return LoadUnaligned<std::int32_t>(value);
    case fldSmallInt: return LoadUnaligned<std::int16_t>(value);
    case fldWord: return LoadUnaligned<std::uint16_t>(value);
    case fldBCD: return BCDStorageToFloat(LoadUnaligned<TBCDStorage>(value));
    case fldFloat:
    case fldTimeStamp: return LoadUnaligned<double>(value);
    default: return 0;
  }
}

// Only the less-than operator is used and a tie returns the first argument. Callers pass the group
// value first, so a NaN on either side of a float comparison also leaves the group value in place.
template <class T>
T Smaller(T a, T b) {
  return b < a ? b : a;
}

template <class T>
T Larger(T a, T b) {
  return b > a ? b : a;
}

// MIN and MAX of one type: the row value when the group has none yet.
template <class T>
void Extreme(TAggregateKind kind, bool groupNull, std::uint8_t* group, const std::uint8_t* row) {
  const T v = LoadUnaligned<T>(row);
  // The buffer of a NULL group is no value to compare with: its cleared bytes would make the MIN
  // of 7 and 12 come out as 0.
  if (groupNull) {
    StoreUnaligned<T>(group, v);
    return;
  }
  const T g = LoadUnaligned<T>(group);
  StoreUnaligned<T>(group, kind == akMin ? Smaller(g, v) : Larger(g, v));
}

}  // namespace

void TDataQuery::Accumulate(TAggregateKind kind, TEngineFieldType type, bool groupNull, std::uint8_t* group,
                            const std::uint8_t* row, std::uint8_t scale) {
  // AVG comes before the type switch because its running value is a double whatever the argument's
  // type: integers 3 and 4 leave 7.0 here. GroupAverageCallback divides later.
  if (kind == akAvg) {
    StoreUnaligned<double>(group, (groupNull ? 0.0 : LoadUnaligned<double>(group)) + AsFloat(type, row));
    return;
  }
  switch (type) {
    case fldDate:
    case fldInteger:
    case fldTime: {
      // Sums and counts wrap modulo 2^32, as the stored 32 bits do.
      const auto g = groupNull ? 0u : LoadUnaligned<std::uint32_t>(group);
      // Unsigned addition yields the same bits as signed, so -1 plus 5 gives 4 without signed
      // overflow. MIN and MAX must compare as signed, which is why they go through the int32 form.
      if (kind == akSum) StoreUnaligned<std::uint32_t>(group, g + LoadUnaligned<std::uint32_t>(row));
      else if (kind == akCount) StoreUnaligned<std::uint32_t>(group, g + 1u);
      else Extreme<std::int32_t>(kind, groupNull, group, row);
      break;
    }
    case fldSmallInt:
      if (kind == akSum) {
        // A smallint sums into 32 bits.
        const auto g = groupNull ? 0u : LoadUnaligned<std::uint32_t>(group);
        // The cast through int32 extends the sign before the unsigned addition: -2 becomes
        // 0xFFFFFFFE, and added to 10 it gives 8.
        StoreUnaligned<std::uint32_t>(group, g + static_cast<std::uint32_t>(static_cast<std::int32_t>(LoadUnaligned<std::int16_t>(row))));
      } else if (kind == akCount) {
        StoreUnaligned<std::uint16_t>(group, static_cast<std::uint16_t>((groupNull ? 0 : LoadUnaligned<std::uint16_t>(group)) + 1));
      } else {
        Extreme<std::int16_t>(kind, groupNull, group, row);
      }
      break;
    case fldWord:
      if (kind == akSum)
        StoreUnaligned<std::uint16_t>(group, static_cast<std::uint16_t>((groupNull ? 0 : LoadUnaligned<std::uint16_t>(group)) +
                                                              LoadUnaligned<std::uint16_t>(row)));
      else if (kind == akCount)
        StoreUnaligned<std::uint16_t>(group, static_cast<std::uint16_t>((groupNull ? 0 : LoadUnaligned<std::uint16_t>(group)) + 1));
      else
        Extreme<std::uint16_t>(kind, groupNull, group, row);
      break;
    case fldFloat:
    case fldTimeStamp:
      if (kind == akSum) StoreUnaligned<double>(group, (groupNull ? 0.0 : LoadUnaligned<double>(group)) + LoadUnaligned<double>(row));
      else if (kind == akCount) StoreUnaligned<double>(group, (groupNull ? 0.0 : LoadUnaligned<double>(group)) + 1.0);
      else Extreme<double>(kind, groupNull, group, row);
      break;
    case fldBCD: {
      // In the currency form; the 64-bit sum wraps like the integers' sums.
      const classlib::Currency g = groupNull ? 0 : BCDStorageToCurr(LoadUnaligned<TBCDStorage>(group));
      // Currency is a 64-bit integer in units of 1/10000, so integer comparison orders values
      // correctly and the count step below adds 10000 for one row.
      const classlib::Currency v = BCDStorageToCurr(LoadUnaligned<TBCDStorage>(row));
      classlib::Currency result = g;
      if (kind == akSum)
        result = static_cast<classlib::Currency>(static_cast<std::uint64_t>(g) + static_cast<std::uint64_t>(v));
      else if (kind == akCount)
        result = static_cast<classlib::Currency>(static_cast<std::uint64_t>(g) + 10000u);
      else if (groupNull)
        result = v;
      else
        result = kind == akMin ? Smaller(g, v) : Larger(g, v);
      // The scale parameter matters only here, where the result goes back into the column's BCD
      // form.
      StoreUnaligned<TBCDStorage>(group, CurrToBCDStorage(scale, result));
      break;
    }
    default:
      break;
  }
}

// Folds one row into the group's record, both in the result table's record layout. The first call
// sets the starting values, later calls go through Accumulate. A NULL argument leaves the
// aggregate untouched.
bool TDataQuery::GroupAccumulateCallback(void* context, bool first, std::uint8_t* row, std::uint8_t* group) {
  auto* query = static_cast<TDataQuery*>(context);
  TDataCursor* result = query->ResultCursor;
  std::uint8_t rowValue[kFieldValueSize + 1];
  std::uint8_t groupValue[kFieldValueSize + 1];
  for (std::int32_t i = 0; i < query->ResultFields.Count; ++i) {
    const TResultField* item = query->ResultFieldAt(i);
    const std::uint16_t field = item->ResultFieldNo;
    if (item->Aggregate == akNone) {
      // When the row itself is the group's record, its plain columns are already in place.
      // Otherwise a non-NULL value replaces the group's and a NULL is passed over: after a, NULL,
      // c the group holds c.
      if (row == group) continue;
      bool isNull = false;
      result->GetTableField(field, row, isNull, rowValue);
      if (isNull) continue;
      result->PutTableField(field, group, rowValue);
      if (item->DataType == fldBlob) result->SetBlobId(field, group, true, result->GetBlobId(field, row, true));
      continue;
    }
    // Aggregate columns are numbers of at most 8 bytes; a narrower argument's value is
    // read from the front of the buffer.
    std::memset(rowValue, 0, 8);
    std::memset(groupValue, 0, 8);
    bool rowNull = false;
    bool groupNull = false;
    result->GetField(field, row, rowNull, rowValue);
    // Row and group may be the same record, so both values are read before anything is written.
    result->GetField(field, group, groupNull, groupValue);
    if (item->CountStar) rowNull = false;  // COUNT(*) counts every row
    if (first) {
      if (item->Aggregate == akCount) {
        StoreUnaligned<std::int32_t>(rowValue, 1);
      } else if (item->Aggregate == akAvg) {
        // The argument is read in full before the double overwrites the same buffer: integer 5
        // becomes 5.0.
        StoreUnaligned<double>(rowValue, AsFloat(item->DataType, rowValue));
      } else if (item->Aggregate == akSum && item->DataType == fldSmallInt) {
        // Widened to match the 32-bit sum of later rows. With the upper bytes merely cleared, -3
        // would read as 65533 on a little-endian machine.
        StoreUnaligned<std::int32_t>(rowValue, LoadUnaligned<std::int16_t>(rowValue));
      }
      if (!rowNull) result->PutField(field, group, false, rowValue);
    } else if (!rowNull) {
      // groupNull is still true here when every earlier argument was NULL, and this row then
      // supplies the starting value.
      Accumulate(item->Aggregate, item->DataType, groupNull, groupValue, rowValue, item->Scale);
      result->PutField(field, group, false, groupValue);
    }
    // Runs for the first row too, so sum and count cover the same rows. The hidden field is not
    // reset here: it must be NULL or 0 when a group opens, or the average is divided by too much.
    if (item->Aggregate == akAvg && !rowNull) {
      bool countNull = false;
      std::uint8_t count[8] = {};
      result->GetField(item->AverageCountFieldNo, group, countNull, count);
      // The count buffer also stands in for the row value, which a count step never reads.
      Accumulate(akCount, fldInteger, countNull, count, count, 0);
      result->PutField(item->AverageCountFieldNo, group, false, count);
    }
  }
  return true;
}

// Turns each AVG column from sum to average, so it must run once, after the group's last row. A
// second pass over its own output would divide again: 12.0 over 3 rows gives 4.0, then 1.33.
bool TDataQuery::GroupAverageCallback(void* context, bool first, std::uint8_t* record, std::uint8_t* output) {
  auto* query = static_cast<TDataQuery*>(context);
  TDataCursor* result = query->ResultCursor;
  for (std::int32_t i = 0; i < query->ResultFields.Count; ++i) {
    const TResultField* item = query->ResultFieldAt(i);
    if (item->Aggregate != akAvg) continue;
    std::uint8_t sum[8] = {};
    std::uint8_t count[8] = {};
    bool sumNull = false;
    bool countNull = false;
    result->GetField(item->ResultFieldNo, record, sumNull, sum);
    result->GetField(item->AverageCountFieldNo, record, countNull, count);
    const std::int32_t n = countNull ? 0 : LoadUnaligned<std::int32_t>(count);
    // The zero test prevents a division by zero. A group with only NULL arguments gets 0.0, stored
    // as non-NULL. The double operand keeps fractions: 7.0 over 2 gives 3.5.
    const double average = n == 0 || sumNull ? 0.0 : LoadUnaligned<double>(sum) / n;
    result->PutField(item->ResultFieldNo, output, false, reinterpret_cast<const std::uint8_t*>(&average));
  }
  return true;
}

// The record must already hold finished averages: for 10 and 20, HAVING AVG(x) > 25 would
// otherwise meet the sum 30 instead of 15. The answer of TestHaving is passed on unchanged.
bool TDataQuery::GroupHavingCallback(void* context, bool first, std::uint8_t* record, std::uint8_t* output) {
  return static_cast<TDataQuery*>(context)->TestHaving(record);
}

}  // namespace vellum
