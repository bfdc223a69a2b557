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

std::int32_t TDataCursor::CompareKeys(const std::uint8_t* /*a*/, const std::uint8_t* /*b*/, std::int32_t /*n*/) { NotBuilt("CompareKeys"); }
void TDataCursor::BuildKey(const std::uint8_t* /*image*/, std::uint8_t* /*key*/) { NotBuilt("BuildKey"); }
void TDataCursor::BuildDeletedKey(const std::uint8_t* /*image*/, std::uint8_t* /*key*/) { NotBuilt("BuildDeletedKey"); }
bool TDataCursor::KeyExists(const std::uint8_t* /*key*/) { NotBuilt("KeyExists"); }
bool TDataCursor::HasDuplicateKey(const std::uint8_t* /*key*/) { NotBuilt("HasDuplicateKey"); }
void TDataCursor::RaiseDuplicateKey() { NotBuilt("RaiseDuplicateKey"); }
void TDataCursor::InsertKey(const std::uint8_t* /*key*/, std::int32_t /*recordNumber*/) { NotBuilt("InsertKey"); }
void TDataCursor::DeleteKey(const std::uint8_t* /*key*/) { NotBuilt("DeleteKey"); }
void TDataCursor::ReplaceKey(const std::uint8_t* /*oldKey*/, const std::uint8_t* /*newKey*/, std::int32_t /*recordNumber*/) { NotBuilt("ReplaceKey"); }
const std::uint8_t* TDataCursor::CurrentKey() const { NotBuilt("CurrentKey"); }
std::int32_t TDataCursor::GetCurrentRecordNo() const { NotBuilt("GetCurrentRecordNo"); }
void TDataCursor::AddIndex(TEngineIndexDesc& /*desc*/) { NotBuilt("AddIndex"); }
void TDataCursor::DeleteIndex(std::string_view /*name*/, bool /*remove*/) { NotBuilt("DeleteIndex"); }
void TDataCursor::DeleteIndexByNumber(std::uint8_t /*index*/, bool /*remove*/) { NotBuilt("DeleteIndexByNumber"); }
void TDataCursor::RebuildIndexes() { NotBuilt("RebuildIndexes"); }
void TDataCursor::SetIndex(std::uint8_t /*index*/) { NotBuilt("SetIndex"); }
void TDataCursor::SwitchIndex(std::uint8_t /*index*/) { NotBuilt("SwitchIndex"); }
void TDataCursor::SwitchIndexByName(std::string_view /*name*/) { NotBuilt("SwitchIndexByName"); }
void TDataCursor::LoadIndexInfo() { NotBuilt("LoadIndexInfo"); }
void TDataCursor::FreePageTree() { NotBuilt("FreePageTree"); }
std::int32_t TDataCursor::GetBookmarkSize() const { NotBuilt("GetBookmarkSize"); }
void TDataCursor::GetIndexDesc(std::uint8_t /*index*/, TEngineIndexDesc& /*desc*/) const { NotBuilt("GetIndexDesc"); }
void TDataCursor::IncActiveCount() { NotBuilt("IncActiveCount"); }
void TDataCursor::DecActiveCount() { NotBuilt("DecActiveCount"); }

}  // namespace vellum
