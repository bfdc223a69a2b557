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

void TDataCursor::CreateTable(const TTableDefinition& /*definition*/) { NotBuilt("CreateTable"); }
void TDataCursor::CheckTableDefinition(std::uint16_t /*languageId*/, std::uint16_t /*sortId*/, bool /*allowEmptyPrimary*/, TEngineIndexDesc* const* /*indexes*/, std::int32_t /*secondaryCount*/, TEngineFieldDesc* const* /*fields*/, std::int32_t /*fieldCount*/, std::int32_t /*lastAutoInc*/, std::int32_t /*blobBlockSize*/, std::string_view /*password*/, bool /*encrypted*/) { NotBuilt("CheckTableDefinition"); }
void TDataCursor::CheckFieldDefs(std::uint16_t /*languageId*/, std::uint16_t /*sortId*/, bool /*computeOffsets*/, TEngineFieldDesc* const* /*fields*/, std::int32_t /*fieldCount*/) { NotBuilt("CheckFieldDefs"); }
void TDataCursor::CheckIndexDefs(bool /*allowEmptyPrimary*/, TEngineIndexDesc* const* /*indexes*/, std::int32_t /*secondaryCount*/, TEngineFieldDesc* const* /*fields*/, std::int32_t /*fieldCount*/) { NotBuilt("CheckIndexDefs"); }
void TDataCursor::DeleteTable() { NotBuilt("DeleteTable"); }
void TDataCursor::RenameTable(std::string_view /*newName*/) { NotBuilt("RenameTable"); }
void TDataCursor::EmptyTable() { NotBuilt("EmptyTable"); }
void TDataCursor::DefineFields(std::uint16_t /*fieldCount*/, const TEngineFieldDesc* const* /*fields*/) { NotBuilt("DefineFields"); }
void TDataCursor::CheckExclusive() const { NotBuilt("CheckExclusive"); }
void TDataCursor::CheckWritable() const { NotBuilt("CheckWritable"); }
void TDataCursor::CheckClosed() const { NotBuilt("CheckClosed"); }
void TDataCursor::CheckHeaders() { NotBuilt("CheckHeaders"); }
void TDataCursor::ReadTableHeader(std::uint8_t* /*header*/) { NotBuilt("ReadTableHeader"); }
bool TDataCursor::FreeBlobChain(std::int32_t /*blobId*/, std::int32_t& /*firstBlock*/) { NotBuilt("FreeBlobChain"); }
bool TDataCursor::FreeChainFrom(std::int32_t /*blobId*/, std::int32_t /*count*/, TBlock* /*block*/) { NotBuilt("FreeChainFrom"); }

}  // namespace vellum
