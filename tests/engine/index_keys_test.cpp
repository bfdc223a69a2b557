// The index-key format: the bytes a key holds for each field type, descending fields and
// indexes, nulls, case-insensitive indexes, and the order of keys bytewise and under a
// locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_field_desc.h"
#include "engine/file_integers.h"
#include "engine/index_key.h"
#include "engine/record_image.h"
#include "support/support_library.h"

namespace vellum::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Passed as a layout's language to get locale comparison. The tests pass 0 in the same place when
// keys should compare by their bytes.
constexpr std::uint16_t kCzech = 1029;

// A table's fields laid out as the definitions lay them out, and record images of it.
class TKeyTable {
 public:
  // Fields must be added in record order, because each takes the next free offset. The returned
  // number is 1-based and is what Layout, Field and the Put methods expect.
  std::uint16_t Add(std::uint8_t type, std::uint8_t size = 0, std::uint8_t subType = 0) {
    TEngineFieldDesc desc;
    desc.Number = static_cast<std::uint16_t>(fields_.size() + 1);
    desc.DataType = type;
    desc.SubType = subType;
    desc.Size = size;
    SetStoredFieldSize(desc);
    if (desc.IsAutoIncrement()) {
      // An auto-increment field has no bytes of its own: it is read from the row id in the record
      // header, so next_ stays where it is.
      desc.Offset = TRecordHeader::kRowIdOffset;
    } else {
      desc.Offset = next_;
      // The extra byte is the flag in front of the data: 1 when the field holds a value, 0 when it
      // is null. An integer therefore takes 1 + 4 bytes.
      next_ = static_cast<std::uint16_t>(next_ + desc.StoredSize + 1);
    }
    fields_.push_back(desc);
    return desc.Number;
  }
  std::uint16_t RecordSize() const { return next_; }
  // Unlike Lookup, this makes no range check, so number must be one that Add returned.
  const TEngineFieldDesc& Field(std::uint16_t number) const { return fields_[number - 1]; }

  // Callback through which LoadKeyLayout finds a field description; context is the table itself.
  // The result points into fields_, so a later Add can leave it dangling. Numbers outside 1 to the
  // field count give nullptr.
  static const TEngineFieldDesc* Lookup(const void* context, std::uint16_t number) {
    const auto* table = static_cast<const TKeyTable*>(context);
    return number >= 1 && number <= table->fields_.size() ? &table->fields_[number - 1] : nullptr;
  }

  // A layout of the fields given (with their own descending flags) under a language.
  TKeyLayout Layout(std::vector<std::uint16_t> numbers, bool unique, std::uint16_t language = 0,
                    bool descending = false, bool caseInsensitive = false,
                    std::vector<std::uint8_t> fieldDescending = {}) const {
    TEngineIndexDesc desc;
    std::int32_t size = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      desc.FieldNumbers[i] = numbers[i];
      // fieldDescending may be shorter than numbers; the fields past its end keep the descriptor's
      // default flag.
      if (i < fieldDescending.size()) desc.FieldDescending[i] = fieldDescending[i];
      size += Field(numbers[i]).StoredSize + 1;
    }
    desc.FieldCount = static_cast<std::uint8_t>(numbers.size());
    // A non-unique index adds four bytes for the row id, which keeps keys of equal values
    // distinct. One integer field gives 5 bytes when unique and 9 when not.
    desc.KeySize = static_cast<std::uint16_t>(size + (unique ? 0 : 4));
    desc.Unique = unique;
    desc.Descending = descending;
    desc.CaseInsensitive = caseInsensitive;
    TKeyLayout layout;
    LoadKeyLayout(1, desc, language, 0, &Lookup, this, layout);
    return layout;
  }

  // Every flag byte starts at zero, so each field with its own place in the record is null until a
  // Put method or the test sets its flag. RecordSize must be final by now, so all Add calls come
  // first.
  Bytes Blank(std::int32_t rowId = 1) const {
    Bytes image(RecordSize(), 0);
    record_image::SetRowId(image.data(), rowId);
    return image;
  }
  void PutInteger(Bytes& image, std::uint16_t field, std::int32_t value) const {
    image[Field(field).Offset] = 1;
    file_integers::PutI32(image.data() + Field(field).Offset + 1, value);
  }
  void PutDouble(Bytes& image, std::uint16_t field, double value) const {
    image[Field(field).Offset] = 1;
    file_integers::PutDouble(image.data() + Field(field).Offset + 1, value);
  }
  // The text must fit in StoredSize, as nothing here checks its length; longer text would run into
  // the next field or past the image.
  void PutString(Bytes& image, std::uint16_t field, const std::string& text) const {
    const TEngineFieldDesc& f = Field(field);
    image[f.Offset] = 1;
    // Clears what an earlier PutString left, so that a shorter text is not followed by the tail of
    // a longer one.
    std::memset(image.data() + f.Offset + 1, 0, f.StoredSize);
    std::memcpy(image.data() + f.Offset + 1, text.data(), text.size());
  }

 private:
  std::vector<TEngineFieldDesc> fields_;
  std::uint16_t next_ = TRecordHeader::kStoredSize;
};

Bytes Key(const TKeyLayout& layout, const Bytes& image) {
  // The 0xCC filler makes a byte that BuildIndexKey failed to write show up in the expected key,
  // where a zero-filled buffer would hide it. The buffer has the maximum size and is cut to the
  // layout's length afterwards.
  Bytes key(kMaxKeySize, 0xCC);
  BuildIndexKey(layout, image.data(), key.data());
  key.resize(layout.KeyLength);
  return key;
}

std::int32_t Compare(const TKeyLayout& layout, const Bytes& a, const Bytes& b) {
  return CompareIndexKeys(layout, a.data(), b.data(), layout.KeyLength);
}

// Each test runs between a start and a stop of the support library, so none depends on what
// another left behind in it.
class IndexKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { StartSupportLibrary(); }
  void TearDown() override { StopSupportLibrary(); }
};

TEST_F(IndexKeysTest, IntegerKeyOfANonUniqueIndexEndsWithTheRowId) {
  TKeyTable table;
  std::uint16_t a = table.Add(kFieldTypeInteger);
  TKeyLayout layout = table.Layout({a}, false);
  EXPECT_EQ(layout.KeyLength, 9);
  Bytes image = table.Blank(7);
  table.PutInteger(image, a, 5);
  // Integers are stored high byte first with the sign bit flipped, so that unsigned byte order
  // equals numeric order: 5 becomes 80 00 00 05 and -1 becomes 7F FF FF FF, which sorts below it.
  // The row id 7 is written the same way.
  EXPECT_EQ(Key(layout, image), (Bytes{0x01, 0x80, 0x00, 0x00, 0x05, 0x80, 0x00, 0x00, 0x07}));
  table.PutInteger(image, a, -1);
  EXPECT_EQ(Key(layout, image), (Bytes{0x01, 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x07}));

  // Equal values sort by row id.
  Bytes other = table.Blank(3);
  table.PutInteger(other, a, -1);
  EXPECT_GT(Compare(layout, Key(layout, image), Key(layout, other)), 0);
}

TEST_F(IndexKeysTest, EachTypeHasItsSortableForm) {
  TKeyTable table;
  std::uint16_t d = table.Add(kFieldTypeDate);
  std::uint16_t b = table.Add(kFieldTypeBoolean);
  std::uint16_t s = table.Add(kFieldTypeSmallInt);
  std::uint16_t w = table.Add(kFieldTypeWord);
  std::uint16_t f = table.Add(kFieldTypeFloat);
  std::uint16_t c = table.Add(kFieldTypeBCD);
  std::uint16_t y = table.Add(kFieldTypeBytes, 3);
  std::uint16_t auto_ = table.Add(kFieldTypeInteger, 0, kFieldSubTypeAutoInc);
  Bytes image = table.Blank(0x01020304);
  table.PutInteger(image, d, 730000);
  image[table.Field(b).Offset] = 1;
  file_integers::PutU16(image.data() + table.Field(b).Offset + 1, 1);
  image[table.Field(s).Offset] = 1;
  // The cast gives FFFE, the two's complement form of -2; flipping the sign bit makes it 7FFE in
  // the key. The word below has no sign, so 258 stays 0102.
  file_integers::PutU16(image.data() + table.Field(s).Offset + 1, static_cast<std::uint16_t>(-2));
  image[table.Field(w).Offset] = 1;
  file_integers::PutU16(image.data() + table.Field(w).Offset + 1, 258);
  // -1.0 is BFF0000000000000 as a double. The key holds it with all its bits inverted,
  // 400FFFFFFFFFFFFF, so that a negative number further from zero sorts lower.
  table.PutDouble(image, f, -1.0);
  image[table.Field(c).Offset] = 1;
  file_integers::PutI64(image.data() + table.Field(c).Offset + 1, 12302);
  image[table.Field(y).Offset] = 1;
  // The middle byte is left at zero on purpose: the key must carry all three bytes, in stored
  // order and without stopping at a zero.
  image[table.Field(y).Offset + 1] = 0xAB;
  image[table.Field(y).Offset + 3] = 0xCD;

  // The index is unique, so no row id is appended; the last five bytes of the key come from the
  // auto-increment field.
  TKeyLayout layout = table.Layout({d, b, s, w, f, c, y, auto_}, true);
  EXPECT_EQ(Key(layout, image),
            (Bytes{0x01, 0x80, 0x0B, 0x23, 0x90,                          // date 730000
                   0x01, 0x00, 0x01,                                      // boolean
                   0x01, 0x7F, 0xFE,                                      // smallint -2
                   0x01, 0x01, 0x02,                                      // word 258
                   0x01, 0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // float -1.0
                   0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x0E,  // BCD 12302
                   0x01, 0xAB, 0x00, 0xCD,                                // bytes as stored
                   0x01, 0x81, 0x02, 0x03, 0x04}));                       // auto-increment: the row id
}

TEST_F(IndexKeysTest, DescendingStringWithoutLanguageIsInvertedButForItsLastByte) {
  TKeyTable table;
  std::uint16_t s = table.Add(kFieldTypeString, 2);
  TKeyLayout layout = table.Layout({s}, true, 0, false, false, {1});
  Bytes ab = table.Blank(), b = table.Blank();
  table.PutString(ab, s, "ab");
  table.PutString(b, s, "b");
  // The flag 01 becomes FE, 'a' (61) becomes 9E and 'b' (62) becomes 9D, while the closing zero
  // stays 00. In the key of "b" the unused second character turns from 00 to FF.
  EXPECT_EQ(Key(layout, ab), (Bytes{0xFE, 0x9E, 0x9D, 0x00}));
  EXPECT_EQ(Key(layout, b), (Bytes{0xFE, 0x9D, 0xFF, 0x00}));
  EXPECT_GT(Compare(layout, Key(layout, ab), Key(layout, b)), 0);
  // The same field ascending: "ab" before "b".
  TKeyLayout ascending = table.Layout({s}, true);
  EXPECT_EQ(Key(ascending, ab), (Bytes{0x01, 'a', 'b', 0x00}));
  EXPECT_LT(Compare(ascending, Key(ascending, ab), Key(ascending, b)), 0);
}

TEST_F(IndexKeysTest, NullsSortFirstAscendingAndLastDescending) {
  TKeyTable table;
  std::uint16_t a = table.Add(kFieldTypeInteger);
  Bytes null = table.Blank(), value = table.Blank();
  // A null field's stale bytes do not reach the key.
  file_integers::PutI32(null.data() + table.Field(a).Offset + 1, 99);
  // A negative value makes the flag decide: without it, -5 (7F FF FF FB) would sort below the zero
  // that stands in the null key (80 00 00 00).
  table.PutInteger(value, a, -5);
  struct TCase {
    const char* Name;
    std::uint16_t Language;
    bool WholeDescending;
    std::uint8_t FieldDescending;
    int Expected;  // null against the value
  } cases[] = {{"ascending", 0, false, 0, -1},
               {"field descending", 0, false, 1, 1},
               {"index descending", 0, true, 0, 1},
               {"field descending with language", kCzech, false, 1, 1},
               {"index descending with language", kCzech, true, 0, 1}};
  for (const TCase& c : cases) {
    TKeyLayout layout = table.Layout({a}, true, c.Language, c.WholeDescending, false, {c.FieldDescending});
    // The exact values -1 and 1 are expected, so CompareIndexKeys must return a normalized sign
    // here and not a byte difference.
    EXPECT_EQ(Compare(layout, Key(layout, null), Key(layout, value)), c.Expected) << c.Name;
    EXPECT_EQ(Compare(layout, Key(layout, value), Key(layout, null)), -c.Expected) << c.Name;
  }
  TKeyLayout layout = table.Layout({a}, true);
  EXPECT_EQ(Key(layout, null), (Bytes{0x00, 0x80, 0x00, 0x00, 0x00}));
}

TEST_F(IndexKeysTest, CaseInsensitiveIndexStoresUpperCase) {
  TKeyTable table;
  std::uint16_t s = table.Add(kFieldTypeString, 6);
  Bytes image = table.Blank();
  // The literal is split because a hex escape takes every hex digit after it, and the 'a' would be
  // read as part of it.
  table.PutString(image, s, "\xE8" "aj");  // "čaj" in code page 1250
  EXPECT_EQ(Key(table.Layout({s}, true, kCzech, false, true), image),
            (Bytes{0x01, 0xC8, 'A', 'J', 0, 0, 0, 0}));
  // Upper-casing does not depend on the index having a language: E8 becomes C8 with language 0 as
  // well.
  EXPECT_EQ(Key(table.Layout({s}, true, 0, false, true), image), (Bytes{0x01, 0xC8, 'A', 'J', 0, 0, 0, 0}));
}

TEST_F(IndexKeysTest, StringsOrderByTheTablesLocale) {
  TKeyTable table;
  std::uint16_t s = table.Add(kFieldTypeString, 10);
  auto key = [&](const TKeyLayout& layout, const std::string& text) {
    Bytes image = table.Blank();
    table.PutString(image, s, text);
    return Key(layout, image);
  };
  // In Czech "ch" is a letter of its own that follows "h".
  TKeyLayout czech = table.Layout({s}, true, kCzech);
  TKeyLayout plain = table.Layout({s}, true);
  // The two layouts disagree on the same pair: by bytes 'c' comes before 'h', but in Czech the
  // "ch" of "chata" sorts after the "h" of "hrad".
  EXPECT_GT(Compare(czech, key(czech, "chata"), key(czech, "hrad")), 0);
  EXPECT_LT(Compare(plain, key(plain, "chata"), key(plain, "hrad")), 0);
  // Case counts; accents alone do not.
  EXPECT_NE(Compare(czech, key(czech, "a"), key(czech, "A")), 0);
  // The keys differ in their bytes yet compare equal, so under a language equality must be tested
  // with the comparison and not by matching bytes.
  EXPECT_EQ(Compare(czech, key(czech, "cas"), key(czech, "c\xE1s")), 0);  // "cás"
  // The accented letter ranks as a plain "a", leaving 'b' against 'c' to decide. By bytes E1 would
  // sort after 'a' and reverse the result.
  EXPECT_LT(Compare(czech, key(czech, "\xE1" "b"), key(czech, "ac")), 0);  // "áb" before "ac"
  // A descending index, and a descending field under a language, reverse the locale order.
  TKeyLayout descending = table.Layout({s}, true, kCzech, true);
  EXPECT_LT(Compare(descending, key(descending, "chata"), key(descending, "hrad")), 0);
  TKeyLayout fieldDescending = table.Layout({s}, true, kCzech, false, false, {1});
  // Under a language the stored text must stay readable for the locale comparison, so the reversal
  // happens in CompareIndexKeys and the key bytes match the ascending ones.
  EXPECT_EQ(key(fieldDescending, "ab"), key(czech, "ab"));  // not inverted under a language
  EXPECT_LT(Compare(fieldDescending, key(fieldDescending, "chata"), key(fieldDescending, "hrad")), 0);
}

TEST_F(IndexKeysTest, PartialComparisonsStopAfterNBytes) {
  TKeyTable table;
  std::uint16_t s = table.Add(kFieldTypeString, 10);
  std::uint16_t a = table.Add(kFieldTypeInteger);
  for (std::uint16_t language : {std::uint16_t(0), kCzech}) {
    // The 21-byte key has the string's flag and 11 bytes at 0 to 11, the integer's flag at 12, its
    // value at 13 to 16 and the row id at 17 to 20. The lengths below cut inside these parts.
    TKeyLayout layout = table.Layout({s, a}, false, language);
    Bytes x = table.Blank(1), y = table.Blank(2);
    table.PutString(x, s, "hello");
    table.PutString(y, s, "help");
    table.PutInteger(x, a, 1);
    table.PutInteger(y, a, 2);
    Bytes kx = Key(layout, x), ky = Key(layout, y);
    EXPECT_EQ(CompareIndexKeys(layout, kx.data(), ky.data(), 4), 0) << language;  // flag and "hel"
    // The fifth byte is the first that differs, 'l' in "hello" against 'p' in "help". A cut inside
    // a string must give this result under a language too.
    EXPECT_LT(CompareIndexKeys(layout, kx.data(), ky.data(), 5), 0) << language;
    table.PutString(y, s, "hello");
    ky = Key(layout, y);
    // Equal over the string and the integer's first three bytes; the fourth differs.
    EXPECT_EQ(CompareIndexKeys(layout, kx.data(), ky.data(), 16), 0) << language;
    // Byte 16 is the low byte of the integer, 1 against 2, so a length of 17 is the first to see
    // the difference.
    EXPECT_LT(CompareIndexKeys(layout, kx.data(), ky.data(), 17), 0) << language;
    EXPECT_LT(Compare(layout, kx, ky), 0) << language;
  }
}

TEST_F(IndexKeysTest, LongestKeyFillsTheKeyBuffer) {
  TKeyTable table;
  std::uint16_t s1 = table.Add(kFieldTypeString, 250);
  std::uint16_t s2 = table.Add(kFieldTypeString, 250);
  std::uint16_t s3 = table.Add(kFieldTypeString, 18);
  // The fields take 252 + 252 + 20 = 524 bytes, each with a flag and a closing byte around its
  // text, and the row id brings the key to 528. The parts start at 0, 252, 504 and 524.
  TKeyLayout layout = table.Layout({s1, s2, s3}, false);
  EXPECT_EQ(layout.KeyLength, kMaxKeySize);
  EXPECT_EQ(layout.FieldBytes(), kMaxKeyFieldBytes);
  Bytes image = table.Blank(9);
  table.PutString(image, s1, std::string(250, 'x'));
  table.PutString(image, s3, std::string(18, 'z'));
  Bytes key = Key(layout, image);
  EXPECT_EQ(key[0], 1);
  EXPECT_EQ(key[250], 'x');
  EXPECT_EQ(key[251], 0);  // the string's last byte
  EXPECT_EQ(key[252], 0);  // s2 is null
  EXPECT_EQ(key[504], 1);
  EXPECT_EQ(key[523], 0);
  EXPECT_EQ(Bytes(key.end() - 4, key.end()), (Bytes{0x80, 0x00, 0x00, 0x09}));
}

TEST_F(IndexKeysTest, DeletedKeyIsStatusAndRowId) {
  Bytes image(20, 0);
  record_image::SetStatus(image.data(), kRecordDeleted);
  record_image::SetRowId(image.data(), 258);
  // The buffer is longer than the five bytes of status and row id, and the filler shows that
  // BuildDeletedIndexKey zeroes the rest up to the length it is given.
  Bytes key(9, 0xCC);
  BuildDeletedIndexKey(image.data(), key.data(), 9);
  EXPECT_EQ(key, (Bytes{0x01, 0x80, 0x00, 0x01, 0x02, 0, 0, 0, 0}));
  TKeyLayout layout;
  // This index needs no field descriptions, so an empty descriptor and a null lookup are enough.
  // The Czech language is passed to show that its keys still compare by bytes.
  LoadKeyLayout(kSysDeletedIndex, TEngineIndexDesc(), kCzech, 0, nullptr, nullptr, layout);
  EXPECT_EQ(layout.KeyLength, 5);
  EXPECT_TRUE(layout.Bytewise());
  // The active record has the higher row id, 259 against 258, yet sorts first because the status
  // byte is compared before the row id.
  Bytes active = {0x00, 0x80, 0x00, 0x01, 0x03};
  EXPECT_GT(CompareIndexKeys(layout, key.data(), active.data(), 5), 0);
}

TEST_F(IndexKeysTest, SortedKeysFollowTheReferenceOrder) {
  // Keys of random records sort as their values do, for each order.
  TKeyTable table;
  std::uint16_t a = table.Add(kFieldTypeInteger);
  std::uint16_t f = table.Add(kFieldTypeFloat);
  std::vector<std::pair<std::int32_t, double>> values;
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps, so the fixed seed gives the same 300 records on each run and a
  // failure can be repeated.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  // The integers span just 21 values, -10 to 10, so 300 records must contain duplicates and the
  // float has to decide between them.
  for (int i = 0; i < 300; ++i)
    values.push_back({static_cast<std::int32_t>(next() % 21) - 10, static_cast<double>(next() % 2001) / 7.0 - 140.0});
  for (bool descending : {false, true}) {
    // The descending flag applies to the float alone; the integer and the appended row id stay
    // ascending in both rounds.
    TKeyLayout layout = table.Layout({a, f}, false, 0, false, false, {0, static_cast<std::uint8_t>(descending)});
    std::vector<std::pair<Bytes, std::size_t>> keys;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Row ids are unique, so no two keys are equal and the result does not depend on std::sort
      // keeping the order of equal items.
      Bytes image = table.Blank(static_cast<std::int32_t>(i + 1));
      table.PutInteger(image, a, values[i].first);
      table.PutDouble(image, f, values[i].second);
      keys.push_back({Key(layout, image), i});
    }
    std::sort(keys.begin(), keys.end(),
              [&](const auto& x, const auto& y) { return Compare(layout, x.first, y.first) < 0; });
    for (std::size_t i = 1; i < keys.size(); ++i) {
      const auto& p = values[keys[i - 1].second];
      const auto& q = values[keys[i].second];
      // Neighbours must ascend by integer, then follow the round's direction by float, then ascend
      // by record index, which matches the row id. Checking adjacent pairs is enough, as this
      // order is transitive.
      bool ordered = p.first < q.first ||
                     (p.first == q.first && (descending ? p.second > q.second : p.second < q.second)) ||
                     (p.first == q.first && p.second == q.second && keys[i - 1].second < keys[i].second);
      ASSERT_TRUE(ordered) << i;
    }
  }
}

}  // namespace
}  // namespace vellum::testing
