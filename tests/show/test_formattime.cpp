#include "show/formattime.h"

#include <gtest/gtest.h>

#include <climits>

namespace kadrin {
namespace {

struct TFormatCase {
  int32_t T;
  bool SecMode;
  bool MilliSec;
  const char* Text;
};

TEST(FormatTime, Table) {
  const TFormatCase cases[] = {
      {83456, false, false, " 1:23.45"},
      {83456, false, true, " 1:23.456"},
      {83456, true, false, "00083.45"},
      {83456, true, true, "00083.456"},
      {0, false, false, " 0:00.00"},
      {5999990, false, false, "99:59.99"},
      {5999999, false, true, "99:59.999"},
      // The hour field appears exactly at 100 minutes.
      {6000000, false, false, "1:40:00.00"},
      {6000000, false, true, "1:40:00.000"},
      {45296789, false, false, "12:34:56.78"},
      {45296789, false, true, "12:34:56.789"},
      // Hundredths truncate, never round up into the next second.
      {59999, false, false, " 0:59.99"},
      // The seconds form keeps counting past five digits instead of wrapping.
      {123456789, true, false, "123456.78"},
      // Negative times truncate toward zero in every field.
      {-1500, false, false, " 0:-01.-50"},
      {-1500, true, true, "-00001.-500"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatTime(c.T, c.SecMode, c.MilliSec).toStdString(), c.Text)
        << c.T << " sec=" << c.SecMode << " ms=" << c.MilliSec;
}

TEST(FormatTime, ExtremesDoNotOverflow) {
  EXPECT_EQ(FormatTime(INT_MAX, false, true).toStdString(), "596:31:23.647");
  EXPECT_EQ(FormatTime(INT_MIN, true, true).toStdString(), "-2147483.-648");
}

}  // namespace
}  // namespace kadrin
