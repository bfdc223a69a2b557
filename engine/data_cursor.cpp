// Placeholders for cursor operations that are not built yet; each raises.
#include <string>

#include "classlib/core/exception.h"
#include "engine/data_cursor.h"

namespace vellum {

namespace {
[[noreturn]] void NotBuilt(const char* name) {
  throw classlib::Exception(std::string("TDataCursor::") + name + " is not built yet");
}
}  // namespace

TDataCursor::TDataCursor(TDataDirectory* directory) : directory_(directory) {}
TDataCursor::~TDataCursor() {}
void TDataCursor::Open() { NotBuilt("Open"); }
void TDataCursor::Close(bool /*discard*/) { NotBuilt("Close"); }
void TDataCursor::Refresh() { NotBuilt("Refresh"); }
void TDataCursor::SetExclusive(bool /*value*/) { NotBuilt("SetExclusive"); }
void TDataCursor::SetJoinExclusive(bool /*value*/) { NotBuilt("SetJoinExclusive"); }
void TDataCursor::SetReadOnly(bool /*value*/) { NotBuilt("SetReadOnly"); }
void TDataCursor::SetInMemory(bool /*value*/) { NotBuilt("SetInMemory"); }
void TDataCursor::SetTableName(std::string_view /*name*/) { NotBuilt("SetTableName"); }
void TDataCursor::SetQuerySource(bool /*value*/) { NotBuilt("SetQuerySource"); }
void TDataCursor::SetTemporary(bool /*value*/) { NotBuilt("SetTemporary"); }
void TDataCursor::SetQueryResult(bool /*value*/) { NotBuilt("SetQueryResult"); }
void TDataCursor::SetNoAutoInc(bool /*value*/) { NotBuilt("SetNoAutoInc"); }
void TDataCursor::SetPasswordCallback(TPasswordCallback /*callback*/, void* /*userData*/) { NotBuilt("SetPasswordCallback"); }
void TDataCursor::SetIndexProgressCallback(TEngineProgressCallback /*callback*/, void* /*userData*/) { NotBuilt("SetIndexProgressCallback"); }
void TDataCursor::SetRestructureProgressCallback(TEngineProgressCallback /*callback*/, void* /*userData*/) { NotBuilt("SetRestructureProgressCallback"); }
void TDataCursor::SetDataLossCallback(TDataLossCallback /*callback*/, void* /*userData*/) { NotBuilt("SetDataLossCallback"); }
void TDataCursor::SetRepairLogCallback(TRepairLogCallback /*callback*/, void* /*userData*/) { NotBuilt("SetRepairLogCallback"); }
std::uint16_t TDataCursor::GetBlobBlockSize() { NotBuilt("GetBlobBlockSize"); }
std::int32_t TDataCursor::GetBlockDataSize() { NotBuilt("GetBlockDataSize"); }
std::uint16_t TDataCursor::GetLanguageId() { NotBuilt("GetLanguageId"); }
std::uint16_t TDataCursor::GetSortId() { NotBuilt("GetSortId"); }
std::uint16_t TDataCursor::GetUserMajorVersion() { NotBuilt("GetUserMajorVersion"); }
std::uint16_t TDataCursor::GetUserMinorVersion() { NotBuilt("GetUserMinorVersion"); }
std::string TDataCursor::GetDescription() { NotBuilt("GetDescription"); }
bool TDataCursor::IsEncrypted() { NotBuilt("IsEncrypted"); }
std::string TDataCursor::GetPassword() { NotBuilt("GetPassword"); }
std::int32_t TDataCursor::GetLastAutoInc() { NotBuilt("GetLastAutoInc"); }
void TDataCursor::SetLastAutoInc(std::int32_t /*value*/) { NotBuilt("SetLastAutoInc"); }
std::int32_t TDataCursor::GetPhysicalRecordCount() const { NotBuilt("GetPhysicalRecordCount"); }
std::int32_t TDataCursor::GetTableRecordCount() const { NotBuilt("GetTableRecordCount"); }
std::int32_t TDataCursor::GetSecondaryIndexCount() const { NotBuilt("GetSecondaryIndexCount"); }
bool TDataCursor::HasNoPrimaryIndex() const { NotBuilt("HasNoPrimaryIndex"); }
bool TDataCursor::IsPhysicalOrder() const { NotBuilt("IsPhysicalOrder"); }
void TDataCursor::CheckForChanges() { NotBuilt("CheckForChanges"); }
bool TDataCursor::CheckChanged() { NotBuilt("CheckChanged"); }
void TDataCursor::EndRead() { NotBuilt("EndRead"); }
void TDataCursor::CheckCounters() { NotBuilt("CheckCounters"); }
bool TDataCursor::CountersChanged() { NotBuilt("CountersChanged"); }
void TDataCursor::SnapshotChangeCounters() { NotBuilt("SnapshotChangeCounters"); }
bool TDataCursor::AskPassword() { NotBuilt("AskPassword"); }
TEngineErrorCode TDataCursor::SyncToCursor(TDataCursor* /*other*/) { NotBuilt("SyncToCursor"); }
TDataCursor* TDataCursor::Clone() { NotBuilt("Clone"); }
void TDataCursor::ComputeCalculatedFields(std::uint8_t* /*image*/) { NotBuilt("ComputeCalculatedFields"); }
void TDataCursor::CalcColumnValue(void* /*owner*/, void* /*record*/, TExpToken* /*node*/) { NotBuilt("CalcColumnValue"); }
std::int32_t TDataCursor::RootPage() const { NotBuilt("RootPage"); }
TPage* TDataCursor::GetRootPage() { NotBuilt("GetRootPage"); }
TPage* TDataCursor::GetPage(std::int32_t /*offset*/) { NotBuilt("GetPage"); }
void TDataCursor::ReleasePage(TPage* /*page*/) { NotBuilt("ReleasePage"); }
TPage* TDataCursor::AllocatePage() { NotBuilt("AllocatePage"); }
void TDataCursor::FreePage(TPage* /*page*/) { NotBuilt("FreePage"); }
void TDataCursor::SetRootPage(std::int32_t /*offset*/) { NotBuilt("SetRootPage"); }
TPage* TDataCursor::TakePageBuffer() { NotBuilt("TakePageBuffer"); }
void TDataCursor::ReturnPageBuffer(TPage*& /*page*/) { NotBuilt("ReturnPageBuffer"); }
TRecord* TDataCursor::GetRecord(std::int32_t /*recordNumber*/, bool /*readAhead*/, std::int32_t /*direction*/) { NotBuilt("GetRecord"); }
void TDataCursor::ReleaseRecord(TRecord* /*record*/) { NotBuilt("ReleaseRecord"); }
TRecord* TDataCursor::TakeFreeRecord() { NotBuilt("TakeFreeRecord"); }
void TDataCursor::DeleteSlot(TRecord* /*record*/) { NotBuilt("DeleteSlot"); }
std::int32_t TDataCursor::NextFreeRecord() const { NotBuilt("NextFreeRecord"); }
TRecord* TDataCursor::TakeRecordBuffer() { NotBuilt("TakeRecordBuffer"); }
void TDataCursor::ReturnRecordBuffer(TRecord*& /*record*/) { NotBuilt("ReturnRecordBuffer"); }
TBlock* TDataCursor::GetBlock(std::int32_t /*offset*/, bool /*readAhead*/, std::int32_t /*count*/) { NotBuilt("GetBlock"); }
void TDataCursor::ReleaseBlock(TBlock* /*block*/) { NotBuilt("ReleaseBlock"); }
TBlock* TDataCursor::TakeFreeBlock() { NotBuilt("TakeFreeBlock"); }
std::int32_t TDataCursor::BlobEndOfFile() const { NotBuilt("BlobEndOfFile"); }
std::int32_t TDataCursor::GetRowId(const std::uint8_t* /*image*/) { NotBuilt("GetRowId"); }
void TDataCursor::SetRowId(std::uint8_t* /*image*/, std::int32_t /*rowId*/) { NotBuilt("SetRowId"); }
void TDataCursor::First() { NotBuilt("First"); }
void TDataCursor::Last() { NotBuilt("Last"); }
void TDataCursor::SetRecordNumber(std::int32_t /*n*/) { NotBuilt("SetRecordNumber"); }
bool TDataCursor::FindKey(const std::uint8_t* /*data*/, bool /*isKey*/, std::int32_t /*fieldCount*/, std::int32_t /*partialLength*/, bool /*nearest*/, std::uint8_t* /*recordOut*/) { NotBuilt("FindKey"); }
void TDataCursor::SetRange(const std::uint8_t* /*low*/, std::int32_t /*lowCount*/, const std::uint8_t* /*high*/, std::int32_t /*highCount*/, bool /*areKeys*/) { NotBuilt("SetRange"); }
void TDataCursor::CancelRange() { NotBuilt("CancelRange"); }
std::int32_t TDataCursor::GetRecordNumber() const { NotBuilt("GetRecordNumber"); }
std::int32_t TDataCursor::GetRecordCount() const { NotBuilt("GetRecordCount"); }
bool TDataCursor::SearchKey(const std::uint8_t* /*key*/, bool /*nearest*/, bool /*keepFlags*/) { NotBuilt("SearchKey"); }
void TDataCursor::Skip(std::int32_t /*n*/) { NotBuilt("Skip"); }
void TDataCursor::GoFirst() { NotBuilt("GoFirst"); }
void TDataCursor::GoLast() { NotBuilt("GoLast"); }
void TDataCursor::GotoPosition(std::int32_t /*n*/) { NotBuilt("GotoPosition"); }
void TDataCursor::GotoRecordNumber(std::int32_t /*recordNumber*/) { NotBuilt("GotoRecordNumber"); }
void TDataCursor::NearestVisible() { NotBuilt("NearestVisible"); }
void TDataCursor::SetEmpty() { NotBuilt("SetEmpty"); }
void TDataCursor::Resync() { NotBuilt("Resync"); }
void TDataCursor::RecountView() { NotBuilt("RecountView"); }
void TDataCursor::ComputeRangeBounds() { NotBuilt("ComputeRangeBounds"); }
void TDataCursor::ResetRange() { NotBuilt("ResetRange"); }
void TDataCursor::ReadCurrentRecord(std::int32_t /*direction*/) { NotBuilt("ReadCurrentRecord"); }
std::int32_t TDataCursor::ReadAheadCount(std::int32_t /*count*/, std::int32_t /*direction*/) { NotBuilt("ReadAheadCount"); }
bool TDataCursor::NextLeaf(TPage*& /*page*/) { NotBuilt("NextLeaf"); }
bool TDataCursor::PriorLeaf(TPage*& /*page*/) { NotBuilt("PriorLeaf"); }
void TDataCursor::FillKeyLow(std::uint8_t* /*key*/, std::int32_t /*from*/) { NotBuilt("FillKeyLow"); }
void TDataCursor::FillKeyHigh(std::uint8_t* /*key*/, std::int32_t /*from*/) { NotBuilt("FillKeyHigh"); }
void TDataCursor::MinKey(std::uint8_t* /*key*/) { NotBuilt("MinKey"); }
void TDataCursor::MaxKey(std::uint8_t* /*key*/) { NotBuilt("MaxKey"); }
std::int32_t TDataCursor::GetBlockCount(std::int64_t /*length*/) { NotBuilt("GetBlockCount"); }
void TDataCursor::BuildFilterBitmaps() { NotBuilt("BuildFilterBitmaps"); }
void TDataCursor::CombineView() { NotBuilt("CombineView"); }
void TDataCursor::UpdateViewForRecord(std::int32_t /*recordNumber*/, const std::uint8_t* /*image*/) { NotBuilt("UpdateViewForRecord"); }
void TDataCursor::RemoveFromView(std::int32_t /*recordNumber*/) { NotBuilt("RemoveFromView"); }
void TDataCursor::AfterRecordChange(std::int32_t /*recordNumber*/, const std::uint8_t* /*image*/) { NotBuilt("AfterRecordChange"); }
void TDataCursor::AfterRecordDelete(std::int32_t /*recordNumber*/) { NotBuilt("AfterRecordDelete"); }
std::uint8_t* TDataCursor::CurrentImage() const { NotBuilt("CurrentImage"); }
void TDataCursor::Fail(TEngineErrorCode /*code*/) const { NotBuilt("Fail"); }
void TDataCursor::CheckDirectoryResult(std::int32_t /*result*/) const { NotBuilt("CheckDirectoryResult"); }
void TDataCursor::RequireClosed() const { NotBuilt("RequireClosed"); }
void TDataCursor::FreeFieldDescs() { NotBuilt("FreeFieldDescs"); }
void TDataCursor::ClearDerivedFlags() { NotBuilt("ClearDerivedFlags"); }
void TDataCursor::RecomputeViewAndReturn(const std::uint8_t* /*bookmark*/) { NotBuilt("RecomputeViewAndReturn"); }
void TDataCursor::TakeEntry(TPage* /*page*/, std::int32_t /*ordinal*/) { NotBuilt("TakeEntry"); }
bool TDataCursor::EntryVisible(const TPage* /*page*/) const { NotBuilt("EntryVisible"); }
void TDataCursor::BuildBoundKey(const std::uint8_t* /*data*/, std::int32_t /*count*/, bool /*areKeys*/, bool /*high*/, std::uint8_t* /*out*/) { NotBuilt("BuildBoundKey"); }
bool TDataCursor::FirstFieldReversed() const { NotBuilt("FirstFieldReversed"); }
std::int32_t TDataCursor::KeyPrefixLength(std::int32_t /*fieldCount*/) const { NotBuilt("KeyPrefixLength"); }
std::int32_t TDataCursor::CountKeysBelow(const std::uint8_t* /*key*/) { NotBuilt("CountKeysBelow"); }
std::int32_t TDataCursor::CountKeysNotAbove(const std::uint8_t* /*key*/) { NotBuilt("CountKeysNotAbove"); }

}  // namespace vellum
