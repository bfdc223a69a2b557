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

void TDataCursor::BlankRecord(std::uint8_t* /*image*/) const { NotBuilt("BlankRecord"); }
void TDataCursor::InitRecord(std::uint8_t* /*image*/) { NotBuilt("InitRecord"); }
void TDataCursor::CheckRecord(const std::uint8_t* /*image*/) { NotBuilt("CheckRecord"); }
bool TDataCursor::CheckFieldLimit(std::string_view /*text*/, bool /*isMaximum*/, const TEngineFieldDesc& /*desc*/, const std::uint8_t* /*value*/) { NotBuilt("CheckFieldLimit"); }
std::uint16_t TDataCursor::GetBlobFieldCount() const { NotBuilt("GetBlobFieldCount"); }
TEngineErrorCode TDataCursor::GetCurrentRecord(std::uint8_t* /*image*/, bool /*lock*/) { NotBuilt("GetCurrentRecord"); }
TEngineErrorCode TDataCursor::GetNextRecord(std::uint8_t* /*image*/) { NotBuilt("GetNextRecord"); }
TEngineErrorCode TDataCursor::GetPriorRecord(std::uint8_t* /*image*/) { NotBuilt("GetPriorRecord"); }
TEngineErrorCode TDataCursor::CopyCurrentRecord(std::uint8_t* /*image*/) { NotBuilt("CopyCurrentRecord"); }
void TDataCursor::InsertRecord(std::uint8_t* /*image*/, bool /*reposition*/) { NotBuilt("InsertRecord"); }
void TDataCursor::ModifyRecord(std::uint8_t* /*image*/, bool /*unlock*/, bool /*reposition*/) { NotBuilt("ModifyRecord"); }
void TDataCursor::DeleteRecord(const std::uint8_t* /*image*/, bool /*reposition*/) { NotBuilt("DeleteRecord"); }
void TDataCursor::GetField(std::uint16_t /*field*/, const std::uint8_t* /*image*/, bool& /*isNull*/, std::uint8_t* /*value*/) { NotBuilt("GetField"); }
void TDataCursor::PutField(std::uint16_t /*field*/, std::uint8_t* /*image*/, bool /*force*/, const std::uint8_t* /*value*/) { NotBuilt("PutField"); }
void TDataCursor::GetTableField(std::uint16_t /*field*/, const std::uint8_t* /*image*/, bool& /*isNull*/, std::uint8_t* /*value*/) { NotBuilt("GetTableField"); }
void TDataCursor::PutTableField(std::uint16_t /*field*/, std::uint8_t* /*image*/, const std::uint8_t* /*value*/) { NotBuilt("PutTableField"); }
void TDataCursor::ReadFieldValue(const TEngineFieldDesc& /*desc*/, const std::uint8_t* /*image*/, bool& /*isNull*/, std::uint8_t* /*value*/) { NotBuilt("ReadFieldValue"); }
void TDataCursor::WriteFieldValue(const TEngineFieldDesc& /*desc*/, std::uint8_t* /*image*/, bool /*force*/, const std::uint8_t* /*value*/) { NotBuilt("WriteFieldValue"); }
void TDataCursor::GetBookmark(std::uint8_t* /*bookmark*/) { NotBuilt("GetBookmark"); }
bool TDataCursor::GotoBookmark(const std::uint8_t* /*bookmark*/, bool /*nearAccepted*/, bool /*withoutCheck*/) { NotBuilt("GotoBookmark"); }
std::int32_t TDataCursor::CompareBookmarks(const std::uint8_t* /*a*/, const std::uint8_t* /*b*/) { NotBuilt("CompareBookmarks"); }
void TDataCursor::GetFieldDesc(std::uint16_t /*field*/, TEngineFieldDesc& /*out*/) const { NotBuilt("GetFieldDesc"); }
void TDataCursor::GetFieldDescByPosition(std::uint16_t /*position*/, TEngineFieldDesc& /*out*/) const { NotBuilt("GetFieldDescByPosition"); }
bool TDataCursor::GetTableFieldDesc(std::uint16_t /*field*/, TEngineFieldDesc& /*out*/) const { NotBuilt("GetTableFieldDesc"); }
void TDataCursor::FieldNumberByName(std::string_view /*name*/, TEngineFieldDesc& /*buffer*/) const { NotBuilt("FieldNumberByName"); }
void TDataCursor::SetTableFieldTexts(std::uint16_t /*position*/, const TEngineFieldDesc& /*desc*/) { NotBuilt("SetTableFieldTexts"); }
void TDataCursor::GetIndexFields(std::uint8_t /*index*/, std::uint8_t* /*fields*/) const { NotBuilt("GetIndexFields"); }
void TDataCursor::SetSecondaryIndexCount(std::int32_t /*count*/) { NotBuilt("SetSecondaryIndexCount"); }
void TDataCursor::SetNoPrimaryIndex(bool /*flag*/) { NotBuilt("SetNoPrimaryIndex"); }
void TDataCursor::LockRecord(std::int32_t /*recordNumber*/) { NotBuilt("LockRecord"); }
void TDataCursor::UnlockRecord(std::int32_t /*recordNumber*/) { NotBuilt("UnlockRecord"); }
bool TDataCursor::LockTableForWrite() { NotBuilt("LockTableForWrite"); }
void TDataCursor::UnlockTableForWrite() { NotBuilt("UnlockTableForWrite"); }
void TDataCursor::BeginModify() { NotBuilt("BeginModify"); }
void TDataCursor::EndModify() { NotBuilt("EndModify"); }
void TDataCursor::WriteTableCache(bool /*trim*/, bool /*forceDataHeaders*/, bool /*forceIndexHeader*/) { NotBuilt("WriteTableCache"); }
void TDataCursor::DropTableCache(bool /*trim*/, bool /*reread*/) { NotBuilt("DropTableCache"); }

}  // namespace vellum
