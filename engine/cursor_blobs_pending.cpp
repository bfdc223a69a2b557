// Placeholders for cursor operations that are not built yet; each raises. The file
// goes away once the operations below have their own files.
#include <string>

#include "classlib/core/exception.h"
#include "engine/data_cursor.h"

namespace vellum {

namespace {
[[noreturn]] void NotBuilt(const char* name) {
  throw classlib::Exception(std::string("TDataCursor::") + name + " is not built yet");
}
}  // namespace

TEngineErrorCode TDataCursor::OpenBlob(std::uint16_t /*field*/, std::uint8_t* /*image*/, std::uint8_t /*mode*/, bool /*byTable*/, std::uint8_t /*tag*/) { NotBuilt("OpenBlob"); }
TEngineErrorCode TDataCursor::FreeBlob(std::uint16_t /*field*/, std::uint8_t* /*image*/, std::uint8_t /*tag*/, bool /*byTable*/) { NotBuilt("FreeBlob"); }
TEngineErrorCode TDataCursor::ReadBlob(std::uint16_t /*field*/, const std::uint8_t* /*image*/, bool /*byTable*/, std::int32_t /*offset*/, void* /*destination*/, std::int32_t /*count*/, std::int32_t& /*bytesRead*/) { NotBuilt("ReadBlob"); }
TEngineErrorCode TDataCursor::WriteBlob(std::uint16_t /*field*/, const std::uint8_t* /*image*/, bool /*byTable*/, std::int32_t /*offset*/, const void* /*source*/, std::int32_t /*count*/) { NotBuilt("WriteBlob"); }
TEngineErrorCode TDataCursor::TruncateBlob(std::uint16_t /*field*/, const std::uint8_t* /*image*/, bool /*byTable*/, std::int32_t /*length*/) { NotBuilt("TruncateBlob"); }
TEngineErrorCode TDataCursor::GetBlobSize(std::uint16_t /*field*/, const std::uint8_t* /*image*/, bool /*byTable*/, std::int32_t& /*length*/) { NotBuilt("GetBlobSize"); }
bool TDataCursor::IsOpenBlob(const TBlobBuffer* /*buffer*/) const { NotBuilt("IsOpenBlob"); }
std::int32_t TDataCursor::GetBlobId(std::uint16_t /*field*/, const std::uint8_t* /*image*/, bool /*byTable*/) { NotBuilt("GetBlobId"); }
void TDataCursor::SetBlobId(std::uint16_t /*field*/, std::uint8_t* /*image*/, bool /*byTable*/, std::int32_t /*id*/) { NotBuilt("SetBlobId"); }
void TDataCursor::OpenBlobsForDelete(std::uint8_t* /*image*/) { NotBuilt("OpenBlobsForDelete"); }
void TDataCursor::AssignNewBlobIds(std::uint8_t* /*image*/, bool /*byTable*/) { NotBuilt("AssignNewBlobIds"); }
void TDataCursor::StoreModifiedBlobs() { NotBuilt("StoreModifiedBlobs"); }
void TDataCursor::RestoreBlobOffsets(std::uint8_t* /*image*/, bool /*byTable*/) { NotBuilt("RestoreBlobOffsets"); }
void TDataCursor::FreeBlobBuffers(bool /*all*/) { NotBuilt("FreeBlobBuffers"); }

}  // namespace vellum
