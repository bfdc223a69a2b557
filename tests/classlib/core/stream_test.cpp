// Memory and file streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "classlib/core/errors.h"
#include "classlib/core/file_stream.h"
#include "classlib/core/memory_stream.h"
#include "temp_directory.h"

namespace classlib {
namespace {

// Asks for count bytes and cuts the string to the number that Read reports, so a short read shows
// up as a shorter string.
std::string ReadAll(TStream& stream, std::int64_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  bytes.resize(static_cast<std::size_t>(stream.Read(bytes.data(), count)));
  return bytes;
}

TEST(MemoryStreamTest, ReadsPastTheEndGiveFewerBytes) {
  TMemoryStream stream;
  stream.WriteBuffer("0123456789", 10);
  EXPECT_EQ(stream.Size(), 10);
  EXPECT_EQ(stream.Position(), 10);
  stream.SetPosition(7);
  // Three bytes are left from position 7, so a request for five returns those three.
  EXPECT_EQ(ReadAll(stream, 5), "789");
  EXPECT_EQ(ReadAll(stream, 5), "");
  stream.Seek(20, soBeginning);  // beyond the end is allowed
  EXPECT_EQ(ReadAll(stream, 1), "");
  char byte;
  // Read reports a short count, whereas ReadBuffer treats anything less than the full amount as an
  // error.
  EXPECT_THROW(stream.ReadBuffer(&byte, 1), EReadError);
  EXPECT_EQ(stream.Seek(-1, soEnd), 9);
  // 10 - 11 is -1, and a position before the start is refused, unlike one past the end.
  EXPECT_THROW(stream.Seek(-11, soEnd), EStreamError);
}

TEST(MemoryStreamTest, WritingBeyondTheEndZeroFillsTheGap) {
  TMemoryStream stream;
  stream.SetPosition(4);
  stream.WriteBuffer("x", 1);
  ASSERT_EQ(stream.Size(), 5);
  // Compared with an explicit length, since a text comparison would stop at the first zero byte.
  EXPECT_EQ(std::memcmp(stream.Memory(), "\0\0\0\0x", 5), 0);
  stream.SetSize(2);
  EXPECT_EQ(stream.Size(), 2);
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

TEST(MemoryStreamTest, CopyFromTakesAWholeStreamOrAPart) {
  TMemoryStream source, dest;
  source.WriteBuffer("abcdef", 6);
  // A count of 0 means the whole source from its beginning; the source stands at its end here and
  // all six bytes are still copied.
  EXPECT_EQ(dest.CopyFrom(source, 0), 6);
  source.SetPosition(2);
  // Any other positive count starts at the current position: three bytes from 2 are "cde", which
  // leaves the source at 5.
  EXPECT_EQ(dest.CopyFrom(source, 3), 3);
  EXPECT_EQ(std::string(dest.Memory(), 9), "abcdefcde");
  // Only "f" is left, so five bytes cannot be delivered.
  EXPECT_THROW(dest.CopyFrom(source, 5), EReadError);
  EXPECT_EQ(dest.CopyFrom(source, -1), 0);
}

TEST(FileStreamTest, CreatesOpensAndKeepsSixtyFourBitPositions) {
  // Declared before the streams and so destroyed after them, when the files in it are closed.
  vellum::testing::TTempDirectory folder;
  std::string name = folder / "big.bin";
  {
    TFileStream file(name, fmCreate);
    // The value is 5368709120, above the 4294967296 that 32 bits can count. The 64-bit operand is
    // needed, as shifting a plain int this far would overflow.
    const std::int64_t far = std::int64_t{5} << 30;  // beyond 32 bits, a sparse file
    EXPECT_EQ(file.Seek(far, soBeginning), far);
    file.WriteBuffer("z", 1);
    EXPECT_EQ(file.Size(), far + 1);
    EXPECT_EQ(file.Position(), far + 1);
  }
  TFileStream file(name, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(file.Seek(-1, soEnd), (std::int64_t{5} << 30));
  EXPECT_EQ(ReadAll(file, 10), "z");
  // A refused write reports zero bytes, while a refused change of size raises an error.
  EXPECT_EQ(file.Write("q", 1), 0);  // opened for reading
  EXPECT_THROW(file.SetSize(0), EWriteError);
}

TEST(FileStreamTest, FailuresNameTheFile) {
  vellum::testing::TTempDirectory folder;
  try {
    TFileStream file(folder / "none.txt", fmOpenRead);
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + (folder / "none.txt") + "\"");
  }
  try {
    // Creating a file does not create the folders on its path, and the failure has a different
    // class from a failed open.
    TFileStream file(folder / "no/such/dir.txt", fmCreate);
    ADD_FAILURE();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + (folder / "no/such/dir.txt") + "\"");
  }
  // An exclusive open refuses a second open of the file.
  TFileStream first(folder / "x.dat", fmCreate);
  // The second open asks to share, but the first stream still holds the file exclusively, and its
  // terms decide.
  EXPECT_THROW(TFileStream(folder / "x.dat", fmOpenRead | fmShareDenyNone), EFOpenError);
}

}  // namespace
}  // namespace classlib
