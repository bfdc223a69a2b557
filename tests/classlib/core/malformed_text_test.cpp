// Arbitrary texts through every parser: each either reads the whole text or refuses
// it, and the raising form agrees with the trying form.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "classlib/core/convert_error.h"
#include "classlib/core/date_time_text.h"
#include "classlib/core/number_text.h"
#include "settings_fixture.h"

namespace classlib {
namespace {

// Texts built from the characters that number and date texts are made of, so that many
// come close to valid ones, plus arbitrary bytes.
std::string RandomText(std::mt19937& random) {
  // The byte 0xA0 groups digits under the Czech settings, so group characters turn up inside
  // numbers as well.
  static const char pieces[] = "0123456789.,:/- +eEAPMapm\xA0\t";
  std::string text;
  // Lengths run from 0 to 13, so the empty text is among those tried.
  int length = static_cast<int>(random() % 14);
  for (int i = 0; i < length; ++i) {
    // About one character in ten is any byte at all, zero included. The string carries its own
    // length, so a zero byte does not end the text early.
    if (random() % 10 == 0) {
      text += static_cast<char>(random() % 256);
    } else {
      // The literal's terminating zero counts in sizeof, and taking one off keeps it out of the
      // choice.
      text += pieces[random() % (sizeof(pieces) - 1)];
    }
  }
  return text;
}

// T is given by the caller, and the two callables are deduced. An ASSERT leaves only this helper,
// so the caller's loop carries on with the next parser after a failure.
template <class T, class Try, class Raise>
void ExpectAgreement(const std::string& text, Try tryParse, Raise parse) {
  T tried{};
  bool valid = tryParse(text, tried);
  if (valid) {
    T raised{};
    ASSERT_NO_THROW(raised = parse(text)) << text;
    // The comparison is exact even for doubles, as both forms must yield the same value and not
    // merely a close one. A NaN result would fail here, because it does not equal itself.
    ASSERT_EQ(raised, tried) << text;
  } else {
    // An exception of another type fails the test too, so a parser may not let a different error
    // through.
    ASSERT_THROW(parse(text), EConvertError) << text;
  }
}

// The seed is fixed, so each run tries the same texts and a failure can be repeated. The generator
// is not restarted for the second locale, which therefore continues with further texts. The
// settings object is made inside the loop, so one locale is put back before the next is installed.
TEST(MalformedTextTest, EveryParserReadsAllOrRefuses) {
  std::mt19937 random(2001);
  for (std::uint32_t lcid : {testing::kEnglishUS, testing::kCzech}) {
    testing::TLocaleSettings settings(lcid);
    for (int i = 0; i < 20000; ++i) {
      std::string text = RandomText(random);
      ExpectAgreement<std::int32_t>(text, [](auto& t, auto& v) { return TryStrToInt(t, v); },
                                    [](auto& t) { return StrToInt(t); });
      ExpectAgreement<std::int64_t>(text, [](auto& t, auto& v) { return TryStrToInt64(t, v); },
                                    [](auto& t) { return StrToInt64(t); });
      ExpectAgreement<double>(text, [](auto& t, auto& v) { return TryStrToFloat(t, v); },
                              [](auto& t) { return StrToFloat(t); });
      ExpectAgreement<Currency>(text, [](auto& t, auto& v) { return TryStrToCurr(t, v); },
                                [](auto& t) { return StrToCurr(t); });
      ExpectAgreement<TDateTime>(text, [](auto& t, auto& v) { return TryStrToDate(t, v); },
                                 [](auto& t) { return StrToDate(t); });
      ExpectAgreement<TDateTime>(text, [](auto& t, auto& v) { return TryStrToTime(t, v); },
                                 [](auto& t) { return StrToTime(t); });
      ExpectAgreement<TDateTime>(text, [](auto& t, auto& v) { return TryStrToDateTime(t, v); },
                                 [](auto& t) { return StrToDateTime(t); });
    }
  }
}

TEST(MalformedTextTest, ValidNumbersSurviveTheirOwnText) {
  std::mt19937_64 random(5);
  for (std::uint32_t lcid : {testing::kEnglishUS, testing::kCzech}) {
    testing::TLocaleSettings settings(lcid);
    for (int i = 0; i < 5000; ++i) {
      std::int64_t bits = static_cast<std::int64_t>(random());
      // The shift of 0 to 63 bits spreads the magnitudes: 0 keeps the full 64-bit range, while 63
      // leaves just 0 or -1, which is -0.0001 as an amount.
      Currency c = bits >> (random() % 64);
      // Amounts are whole counts of ten-thousandths and their text has up to four decimals, so the
      // round trip must be exact.
      ASSERT_EQ(StrToCurr(CurrToStr(c)), c);
      // The divisor lies between 1 and 100000, so it is never zero and most quotients have a
      // fraction.
      double d = static_cast<double>(bits) / static_cast<double>(1 + random() % 100000);
      // FloatToStr keeps 15 significant digits, so the text reads back within them.
      double back = StrToFloat(FloatToStr(d));
      // Rounding to 15 digits is off by at most half a unit in the last one, a relative error of
      // 5e-15 at worst, which the tolerance of 1e-14 covers.
      ASSERT_NEAR(back, d, std::abs(d) * 1e-14) << FloatToStr(d);
      // The double may change in its last bits, but a second trip must give the same text.
      ASSERT_EQ(FloatToStr(back), FloatToStr(d));
    }
  }
}

}  // namespace
}  // namespace classlib
