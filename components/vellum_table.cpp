/*
 * Opens and configures the engine cursors behind a table component and keeps its index choice,
 * master link, lookup cursor and definitions in step with them. Opening turns the index choice
 * into an index name, reading the definitions if need be, and then opens a cursor and switches it
 * to that index. Definitions come from the open cursor, or from a temporary one that is freed
 * afterwards. Work that needs the database while the table may be closed runs under a usage flag.
 * A master's field values become a key range on the current index. In-memory tables are built from
 * the definitions and, in the designer, live only while the table is open.
 */
#include "components/vellum_table.h"

#include <algorithm>
#include <vector>

#include "classlib/core/exception.h"
#include "classlib/core/property_table.h"
#include "classlib/data/data_source.h"
#include "classlib/data/database_error.h"
#include "classlib/data/field.h"
#include "classlib/data/field_defs.h"
#include "components/field_type_map.h"
#include "components/session_messages.h"
#include "components/vellum_database.h"
#include "components/vellum_session.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/engine_field_desc.h"
#include "engine/index_layout.h"
#include "engine/table_definition.h"
#include "support/engine_errors.h"

namespace vellum {

using namespace classlib;

namespace {

// SetDatabaseName puts this name in place of any other while the table is in memory.
constexpr std::string_view kMemoryName = "Memory";
// The descriptor lists of an in-memory create have room for this many entries.
constexpr int kMaxCreateFields = 1024;
constexpr int kMaxCreateIndexes = 32;

// Clears a usage flag also when the work under it fails.
template <class F>
auto UnderUsage(TVellumDBDataSet& dataSet, std::uint8_t flag, F&& work) {
  // Set outside the try block, so the clean-up applies only to a flag that was really set.
  dataSet.SetUsageFlag(flag, true);
  try {
    // A void result cannot be kept in a variable, so the two kinds of work need separate branches.
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      dataSet.SetUsageFlag(flag, false);
    } else {
      // The result is taken before the flag is cleared, so the work is complete while the flag
      // still holds.
      auto result = work();
      dataSet.SetUsageFlag(flag, false);
      return result;
    }
  } catch (...) {
    dataSet.SetUsageFlag(flag, false);
    throw;
  }
}

}  // namespace

const TClassInfo& TVellumTable::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TVellumTable, TVellumDBDataSet>(
      "TVellumTable",
      {Property("EngineVersion", &TVellumTable::EngineVersion, &TVellumTable::SetEngineVersion),
       Property("Exclusive", &TVellumTable::Exclusive, &TVellumTable::SetExclusive).Default(false),
       Property("FieldDefs", &TVellumTable::FieldDefsObject).Stored(&TVellumTable::DefsStored),
       Property("IndexDefs", &TVellumTable::IndexDefsObject).Stored(&TVellumTable::DefsStored),
       // Only the one that chooses the index is written: reading the other one's empty
       // text would undo the choice.
       Property("IndexFieldNames", &TVellumTable::IndexFieldNames, &TVellumTable::SetIndexFieldNames).Default(""),
       Property("IndexName", &TVellumTable::IndexName, &TVellumTable::SetIndexName).Default(""),
       Property("InMemory", &TVellumTable::InMemory, &TVellumTable::SetInMemory).Default(false),
       Property("MasterFields", &TVellumTable::MasterFields, &TVellumTable::SetMasterFields),
       Property("MasterSource", &TVellumTable::MasterSource, &TVellumTable::SetMasterSource),
       Property("OnCopyProgress", &TVellumTable::OnCopyProgress),
       Property("OnDataLost", &TVellumTable::OnDataLost),
       Property("OnIndexProgress", &TVellumTable::OnIndexProgress),
       Property("OnOptimizeProgress", &TVellumTable::OnOptimizeProgress),
       Property("OnRepairLog", &TVellumTable::OnRepairLog),
       Property("OnRepairProgress", &TVellumTable::OnRepairProgress),
       Property("OnRestructureProgress", &TVellumTable::OnRestructureProgress),
       Property("OnUpgradeLog", &TVellumTable::OnUpgradeLog),
       Property("OnUpgradeProgress", &TVellumTable::OnUpgradeProgress),
       Property("ReadOnly", &TVellumTable::ReadOnly, &TVellumTable::SetReadOnly).Default(false),
       Property("StoreDefs", &TVellumTable::StoreDefs, &TVellumTable::SetStoreDefs).Default(false),
       Property("TableName", &TVellumTable::TableName, &TVellumTable::SetTableName)});
  return info;
}

TVellumTable::TVellumTable(TComponent* owner)
    : TVellumDBDataSet(owner),
      indexDefs_(this),
      masterLink_(this),
      restructureFieldDefs_(this),
      restructureIndexDefs_(this) {
  // The handlers capture this object; that holds because the link is a member and does not outlive
  // the table.
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
  masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

TVellumTable::~TVellumTable() {
  // The link goes before the data set's own destruction, so that the master no longer
  // notifies a table that is being taken apart.
  masterLink_.SetDataSource(nullptr);
}

TFieldDefs* TVellumTable::FieldDefsObject() const { return &const_cast<TVellumTable*>(this)->FieldDefs(); }

bool TVellumTable::DefsStored() const {
  auto* self = const_cast<TVellumTable*>(this);
  // With StoreDefs on, definitions are still written only when there is a field or an index to
  // write.
  return storeDefs_ && (self->FieldDefs().Count() > 0 || indexDefs_.Count() > 0);
}

// ---- Properties ---------------------------------------------------------------------

void TVellumTable::SetExclusive(bool value) {
  // An unchanged value returns before the check, so assigning the current value to an open table
  // raises no error. SetReadOnly and SetInMemory follow the same order.
  if (value == exclusive_) return;
  CheckInactive();
  exclusive_ = value;
}

void TVellumTable::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  CheckInactive();
  readOnly_ = value;
}

void TVellumTable::SetInMemory(bool value) {
  if (value == inMemory_) return;
  CheckInactive();
  inMemory_ = value;
  // The flag is already set, so SetDatabaseName settles on the memory name. Switching the flag off
  // leaves that name in place until another is assigned.
  if (value) SetDatabaseName(std::string(kMemoryName));
}

void TVellumTable::SetDatabaseName(const std::string& name) {
  TVellumDBDataSet::SetDatabaseName(inMemory_ ? std::string(kMemoryName) : name);
}

void TVellumTable::SetTableName(const std::string& name) {
  if (name == tableName_) return;
  CheckInactive();
  // A path in the name is split at its last separator: "C:\Data\Orders" gives the database
  // "C:\Data\" and the table "Orders", and "C:Orders" gives "C:" and "Orders".
  const std::size_t split = name.find_last_of(":\\/");
  if (split != std::string::npos) {
    // An in-memory table keeps its database, and the path part is dropped.
    if (!inMemory_) SetDatabaseName(name.substr(0, split + 1));
    tableName_ = name.substr(split + 1);
  } else {
    tableName_ = name;
  }
  // Tells DataEvent that the definitions now belong to another table, so the next use reads them
  // again.
  DataEvent(dePropertyChange, 0);
}

void TVellumTable::SetMasterSource(TDataSource* source) {
  // The source's data set, its master and so on must not lead back to this table.
  // A loop elsewhere in the chain stops the walk after this many links.
  int guard = 0;
  // If A is a detail of B, giving B a source on A walks from A to A's own source, meets B there
  // and is refused before the link is changed.
  for (const TDataSource* link = source; link && link->DataSet() && guard < 1000;
       link = link->DataSet()->GetDataSource(), ++guard)
    if (link->DataSet() == this) DatabaseError(db_messages::kCircularDataLink, this);
  masterLink_.SetDataSource(source);
}

void TVellumTable::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == dePropertyChange) {
    // The lists keep their contents but count as outdated, so their next update reads the table
    // again.
    indexDefs_.SetUpdated(false);
    restructureFieldDefs_.SetUpdated(false);
    restructureIndexDefs_.SetUpdated(false);
  }
  // The marks are cleared first, so whatever the inherited handling triggers does not work with
  // outdated definitions.
  TVellumDBDataSet::DataEvent(event, info);
}

// ---- Cursors ------------------------------------------------------------------------

TDataCursor* TVellumTable::NewCursor(bool exclusive) {
  // The caller owns the cursor, which is set up but not opened. Exclusive use is a parameter
  // because DropInMemoryTable needs it whatever the property says.
  auto* cursor = new TDataCursor(Database()->EngineDirectory());
  try {
    cursor->SetTableName(std::string_view(tableName_).substr(0, 255));
    cursor->SetExclusive(exclusive);
    cursor->SetReadOnly(readOnly_);
    cursor->SetInMemory(inMemory_);
    // The session travels as user data, so a password request ends up at its OnPassword event or
    // the dialog runner.
    if (TVellumSession* session = Database()->Session()) cursor->SetPasswordCallback(SessionPasswordCallback, session);
  } catch (...) {
    delete cursor;
    throw;
  }
  return cursor;
}

TDataCursor* TVellumTable::OpenEngineTable(std::string_view indexName) {
  TDataCursor* cursor = NewCursor(exclusive_);
  try {
    cursor->Open();
    // The property takes over what the cursor reports, so it may read true after opening although
    // it was set to false.
    readOnly_ = cursor->IsReadOnly();
    cursor->SwitchIndexByName(indexName.substr(0, 255));
  } catch (...) {
    // An open cursor whose index switch fails is deleted too, so a failed open leaves nothing
    // behind.
    delete cursor;
    throw;
  }
  return cursor;
}

TDataCursor* TVellumTable::CreateTempCursor(bool open, bool exclusive) {
  TDataCursor* cursor = NewCursor(exclusive);
  // A cursor left unopened serves calls such as DeleteTable, which work on the table as a whole.
  if (open) {
    try {
      cursor->Open();
    } catch (...) {
      delete cursor;
      throw;
    }
  }
  return cursor;
}

void TVellumTable::FreeTempCursor(TDataCursor* cursor) {
  // Callers pass either the table's own cursor or a temporary one; the table's own stays open, so
  // they need not tell them apart.
  if (!cursor || cursor == EngineCursor()) return;
  cursor->Close(true);
  delete cursor;
}

TDataCursor* TVellumTable::CreateEngineCursor() {
  if (tableName_.empty()) DatabaseError(session_messages::kMissingTableName, this);
  if (Designing() && inMemory_) {
    // A table in memory has no stored structure to read, so without field definitions there is
    // nothing to create it from.
    if (FieldDefs().Count() == 0) throw Exception(std::string(session_messages::kNoInMemoryFields));
    // In the designer the table is made on demand. A failed create is ignored here, and the open
    // below is still tried.
    if (!TableExists()) {
      try {
        CreateInMemoryTable();
      } catch (...) {
      }
    }
  }
  // The definitions may date from an earlier opening, so a choice by field names is resolved
  // against a fresh reading.
  indexDefs_.SetUpdated(false);
  // The name is resolved before the open begins. A temporary cursor needed for it is freed by
  // then, so it cannot stand in the way of an exclusive open.
  return OpenEngineTable(ResolveIndexName(indexText_, indexByFields_));
}

void TVellumTable::FreeEngineCursor() {
  // The lookup cursor is a clone of the engine cursor, so it goes before the cursor it came from.
  DropLookupCursor();
  TVellumDBDataSet::FreeEngineCursor();
  // The designer's table is removed after its cursor is gone. An error in removing it is ignored,
  // so closing still succeeds.
  if (Designing() && inMemory_ && TableExists()) {
    try {
      DropInMemoryTable();
    } catch (...) {
    }
  }
}

bool TVellumTable::TableExists() {
  // An open table exists without asking the engine, and a table without a name is answered with
  // false before the database is touched.
  if (Active()) return true;
  if (tableName_.empty()) return false;
  return UnderUsage(*this, kUsageTableDefinition,
                    [&] { return Database()->EngineDirectory()->TableExists(tableName_, inMemory_); });
}

// ---- Definitions --------------------------------------------------------------------

void TVellumTable::InitFieldDefs() {
  UnderUsage(*this, kUsageFieldDefs, [&] {
    if (tableName_.empty()) DatabaseError(session_messages::kMissingTableName, this);
    // The open cursor is reused where there is one; otherwise a temporary cursor is opened with
    // the table's own exclusive setting.
    TDataCursor* cursor = EngineCursor() ? EngineCursor() : CreateTempCursor(true, exclusive_);
    try {
      RebuildFieldDefs(cursor);
    } catch (...) {
      FreeTempCursor(cursor);
      throw;
    }
    FreeTempCursor(cursor);
  });
}

void TVellumTable::UpdateIndexDefs() {
  if (indexDefs_.Updated()) return;
  UnderUsage(*this, kUsageIndexDefs, [&] {
    // Index descriptors name their fields by number, so ReadIndexDef needs current field
    // definitions to turn the numbers into names.
    FieldDefs().Update();
    TDataCursor* cursor = EngineCursor() ? EngineCursor() : CreateTempCursor(true, exclusive_);
    try {
      // Begin and end are paired on the failure path as well; a missing end would leave the list
      // in its internal update.
      indexDefs_.BeginInternalUpdate();
      try {
        indexDefs_.Clear();
        TEngineIndexDesc desc;
        // Index number 0 is the primary index. A table without one contributes only its
        // secondaries, which are numbered from 1.
        if (!cursor->HasNoPrimaryIndex()) {
          cursor->GetIndexDesc(0, desc);
          ReadIndexDef(desc, 0);
        }
        const std::int32_t secondaries = cursor->GetSecondaryIndexCount();
        for (std::int32_t i = 1; i <= secondaries; ++i) {
          cursor->GetIndexDesc(static_cast<std::uint8_t>(i), desc);
          ReadIndexDef(desc, i);
        }
      } catch (...) {
        indexDefs_.EndInternalUpdate();
        throw;
      }
      indexDefs_.EndInternalUpdate();
      // Marked as current only after a complete reading, so a failed one is repeated at the next
      // call.
      indexDefs_.SetUpdated(true);
    } catch (...) {
      FreeTempCursor(cursor);
      throw;
    }
    FreeTempCursor(cursor);
  });
}

void TVellumTable::ReadIndexDef(const TEngineIndexDesc& desc, int indexNumber) {
  TIndexOptions options;
  // The primary option follows from the index number, the other options from flags in the
  // descriptor.
  if (indexNumber == 0) options.Include(ixPrimary);
  if (desc.Descending) options.Include(ixDescending);
  if (desc.CaseInsensitive) options.Include(ixCaseInsensitive);
  if (desc.Unique) options.Include(ixUnique);
  std::string fields;
  const int defCount = FieldDefs().Count();
  for (int key = 0; key < desc.FieldCount && key < kMaxIndexFields; ++key) {
    const int number = desc.FieldNumbers[key];
    // Field numbers start at 1. One outside the known definitions is passed over, because Items
    // would be asked for an entry that is not there.
    if (number < 1 || number > defCount) continue;
    if (key > 0) fields += ';';
    // With the fields Id, Name, City, the numbers 3 and 1 give "City;Id"; the order is that of the
    // key, not of the table.
    fields += FieldDefs().Items(number - 1)->Name();
  }
  indexDefs_.Add(desc.GetName(), fields, options);
}

// ---- Indexes ------------------------------------------------------------------------

std::string TVellumTable::ResolveIndexName(const std::string& text, bool byFields) {
  // Empty text needs no definitions, so this way out saves reading the table.
  if (text.empty()) return {};
  indexDefs_.Update();
  // An index chosen by name is passed on unchanged and not looked up here; only a choice by fields
  // is translated into a name.
  return byFields ? indexDefs_.FindIndexForFields(text)->Name() : text;
}

void TVellumTable::SetIndex(const std::string& text, bool byFields) {
  if (Active()) CheckBrowseMode();
  if (text == indexText_ && byFields == indexByFields_) return;
  if (Active()) {
    // The cursor switches before the new choice is stored, so a failure leaves IndexName or
    // IndexFieldNames as it was.
    SwitchIndex(ResolveIndexName(text, byFields));
    // A key range belongs to the index it was set on, so the master's range is set again on the
    // new one.
    ApplyMasterRange();
  }
  indexText_ = text;
  indexByFields_ = byFields;
  // The rows are reloaded last, when cursor, range and stored choice agree.
  if (Active()) Resync({});
}

// ---- Master and detail --------------------------------------------------------------

void TVellumTable::ApplyMasterRange() {
  // Without an active master or without linked fields the table stays unrestricted.
  if (!masterLink_.Active() || masterLink_.Fields().Count() == 0) return;
  SetKeyFields(masterLink_.Fields());
  ApplyKeyRange();
}

void TVellumTable::MasterChanged() {
  CheckBrowseMode();
  // The master's current field values become the key, so the detail shows only rows that match it
  // on the leading index fields.
  SetKeyFields(masterLink_.Fields());
  ApplyRange();
}

void TVellumTable::ApplyRange() {
  CheckBrowseMode();
  // The move to the first row happens only when ApplyKeyRange reports true, so an unchanged range
  // keeps the current row.
  if (ApplyKeyRange()) First();
}

void TVellumTable::CancelRange() {
  CheckBrowseMode();
  // The engine cursor is first brought to the current record, so Resync reloads around that record
  // instead of starting at the top as ApplyRange does.
  UpdateCursorPos();
  if (CancelKeyRange()) Resync({});
}

void TVellumTable::DoOnNewRecord() {
  if (masterLink_.Active() && masterLink_.Fields().Count() > 0) {
    const auto& masters = masterLink_.Fields();
    // The linked values go into the index fields in order, so a detail added under master 1221
    // gets 1221 in its first index field and falls within the range. This comes before the
    // inherited step, which then finds them filled in.
    for (int i = 0; i < masters.Count(); ++i) SetIndexField(i, masters.Items(i)->AsVariant());
  }
  TVellumDBDataSet::DoOnNewRecord();
}

// ---- Lookup cursor ------------------------------------------------------------------

TDataCursor* TVellumTable::GetLookupCursor(std::string_view keyFields, bool caseInsensitive) {
  // The answer "no suitable index" is remembered as well, as nullptr; lookupRemembered_ tells it
  // from a question not yet asked. The table keeps ownership of the cursor, so callers must not
  // delete it.
  if (lookupRemembered_ && keyFields == lookupFields_ && caseInsensitive == lookupCaseInsensitive_)
    return lookupCursor_;
  DropLookupCursor();
  // While a range is applied no lookup cursor is made, and the caller gets nullptr.
  if (!RangeApplied()) {
    indexDefs_.Update();
    TIndexDef* def = indexDefs_.GetIndexForFields(keyFields, caseInsensitive);
    // Case handling must agree exactly: an index that ignores case would also find "SMITH" in an
    // exact search for "Smith".
    if (def && def->Options().Contains(ixCaseInsensitive) == caseInsensitive) {
      // Searching on a clone leaves the position and the index of the table's own cursor alone.
      TDataCursor* clone = EngineCursor()->Clone();
      try {
        clone->SwitchIndexByName(std::string_view(def->Name()).substr(0, 255));
      } catch (...) {
        delete clone;
        // Nothing has been remembered yet at this point, so the next call tries again.
        throw;
      }
      lookupCursor_ = clone;
    }
  }
  lookupFields_ = std::string(keyFields);
  lookupCaseInsensitive_ = caseInsensitive;
  lookupRemembered_ = true;
  return lookupCursor_;
}

void TVellumTable::DropLookupCursor() {
  // Deleting a null pointer does nothing, so this can be called whether or not a lookup cursor was
  // made.
  delete lookupCursor_;
  lookupCursor_ = nullptr;
  lookupFields_.clear();
  lookupRemembered_ = false;
}

// ---- In-memory tables ---------------------------------------------------------------

void TVellumTable::BuildFieldDesc(const TFieldDef& def, int index, TEngineFieldDesc& desc) const {
  // Starts from an empty descriptor, so values that do not apply to the type stay zero.
  desc = TEngineFieldDesc{};
  // The engine numbers fields from 1 and the definitions from 0; BuildIndexDesc adds the same 1
  // when it refers to a field.
  desc.Number = static_cast<std::uint16_t>(index + 1);
  desc.SetName(def.Name());
  const TEngineTypePair type = FieldTypeToEngineType(def.DataType());
  desc.DataType = type.Type;
  desc.SubType = type.SubType;
  const TFieldType fieldType = def.DataType();
  // Size means different things by type: for strings and bytes it is the length, for ftBCD the
  // scale, so a BCD definition with size 4 gets Scale 4 and leaves Size at zero.
  if (fieldType == ftString || fieldType == ftBytes || fieldType == ftVarBytes)
    desc.Size = static_cast<std::uint8_t>(def.Size());
  else if (fieldType == ftBCD)
    desc.Scale = static_cast<std::uint8_t>(def.Size());
  desc.Required = def.Required() ? 1 : 0;
}

void TVellumTable::BuildIndexDesc(const TIndexDef& def, TEngineIndexDesc& desc) {
  desc = TEngineIndexDesc{};
  desc.SetName(def.Name());
  const bool descending = def.Options().Contains(ixDescending);
  desc.Descending = descending ? 1 : 0;
  // A definition has a single direction, which is given to every key field.
  std::fill(std::begin(desc.FieldDescending), std::end(desc.FieldDescending), desc.Descending);
  desc.CaseInsensitive = def.Options().Contains(ixCaseInsensitive) ? 1 : 0;
  desc.Unique = def.Options().Contains(ixUnique) ? 1 : 0;
  desc.Compression = 0;
  const std::string& names = def.Fields();
  std::size_t start = 0;
  std::uint8_t count = 0;
  // For "City;Id" the passes start at 0 and 5, and the third start, 8, lies beyond the length of 7
  // and ends the loop. Empty text makes one pass without a name, so the count stays 0.
  while (start <= names.size() && count < kMaxIndexFields) {
    std::size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(start, end - start);
    // Empty parts are skipped without using a key position, so "City;;Id" still gives two key
    // fields.
    if (!name.empty()) {
      TFieldDef* field = FieldDefs().Find(name);
      desc.FieldNumbers[count++] = static_cast<std::uint16_t>(field->Index() + 1);
    }
    start = end + 1;
  }
  desc.FieldCount = count;
}

void TVellumTable::CreateInMemoryTable() {
  CheckInactive();
  // Without definitions they are derived from the field components. Only fkData fields are taken,
  // since the other kinds are not stored in the table.
  if (FieldDefs().Count() == 0) {
    for (TField* field : Fields())
      if (field->FieldKind() == fkData)
        FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
  }
  // The engine counts fields in 16 and secondary indexes in 8 bits, and the lists have
  // room for no more than this; the limits are checked before anything is narrowed.
  const int fieldCount = FieldDefs().Count();
  const int indexCount = indexDefs_.Count();
  if (fieldCount > kMaxCreateFields) RaiseEngineError(kErrFieldLimits);
  if (indexCount > kMaxCreateIndexes) RaiseEngineError(kErrIndexLimits);
  // The primary index goes first, the others after it in their order.
  int primary = -1;
  for (int i = 0; i < indexCount && primary < 0; ++i)
    if (indexDefs_.Items(i)->Options().Contains(ixPrimary)) primary = i;
  // At position 0 the primary index is already in place, and -1 means there is none. With A, B, C
  // and B as primary, the list is rebuilt as B, A, C.
  if (primary > 0) {
    struct TCopy {
      std::string Name, Fields;
      TIndexOptions Options;
    };
    // The definitions are copied by value because Clear removes the originals before they are
    // added again.
    std::vector<TCopy> copies;
    const auto copyOf = [&](int i) {
      const TIndexDef* def = indexDefs_.Items(i);
      return TCopy{def->Name(), def->Fields(), def->Options()};
    };
    copies.push_back(copyOf(primary));
    for (int i = 0; i < indexCount; ++i)
      if (i != primary) copies.push_back(copyOf(i));
    indexDefs_.Clear();
    for (const TCopy& copy : copies) indexDefs_.Add(copy.Name, copy.Fields, copy.Options);
  }
  UnderUsage(*this, kUsageTableDefinition, [&] {
    // The vector gets its full size at once, so the pointers collected in fieldList stay valid.
    std::vector<TEngineFieldDesc> fieldDescs(static_cast<std::size_t>(fieldCount));
    std::vector<const TEngineFieldDesc*> fieldList;
    for (int i = 0; i < fieldCount; ++i) {
      BuildFieldDesc(*FieldDefs().Items(i), i, fieldDescs[static_cast<std::size_t>(i)]);
      fieldList.push_back(&fieldDescs[static_cast<std::size_t>(i)]);
    }
    const bool firstPrimary = indexCount > 0 && indexDefs_.Items(0)->Options().Contains(ixPrimary);
    // Without a primary definition an all-zero primary descriptor comes first.
    std::vector<TEngineIndexDesc> indexDescs(static_cast<std::size_t>(firstPrimary ? indexCount : indexCount + 1));
    // Without a primary definition, entry 0 stays empty and the others start at 1: two secondary
    // definitions make three descriptors.
    const std::size_t offset = firstPrimary ? 0 : 1;
    for (int i = 0; i < indexCount; ++i) BuildIndexDesc(*indexDefs_.Items(i), indexDescs[offset + static_cast<std::size_t>(i)]);
    std::vector<const TEngineIndexDesc*> indexList;
    for (const TEngineIndexDesc& desc : indexDescs) indexList.push_back(&desc);

    TTableDefinition definition;
    definition.LanguageID = 0;
    definition.SortID = 0;
    definition.UserMajorVersion = 1;
    definition.UserMinorVersion = 0;
    definition.Encrypted = false;
    definition.BlobBlockSize = 512;
    definition.FieldCount = static_cast<std::uint16_t>(fieldCount);
    // The definition only points into the local lists, so these have to stay alive and unchanged
    // until CreateTable returns.
    definition.Fields = fieldList.data();
    // The list has at least its primary entry, so the subtraction cannot go below zero; three
    // descriptors give two secondaries.
    definition.SecondaryCount = static_cast<std::uint8_t>(indexList.size() - 1);
    definition.Indexes = indexList.data();
    definition.AllowEmptyPrimary = true;
    definition.AllowOverwrite = false;
    // Set up directly and not through NewCursor, because creating needs a writable, exclusive
    // cursor whatever ReadOnly and Exclusive say.
    std::unique_ptr<TDataCursor> cursor(new TDataCursor(Database()->EngineDirectory()));
    cursor->SetTableName(std::string_view(tableName_).substr(0, 255));
    cursor->SetInMemory(inMemory_);
    cursor->SetReadOnly(false);
    cursor->SetExclusive(true);
    cursor->CreateTable(definition);
  });
}

void TVellumTable::DropInMemoryTable() {
  CheckInactive();
  UnderUsage(*this, kUsageTableDefinition, [&] {
    // The cursor stays unopened, since the table is to be deleted and not read, and the smart
    // pointer frees it even when DeleteTable fails.
    std::unique_ptr<TDataCursor> cursor(CreateTempCursor(false, true));
    cursor->DeleteTable();
  });
}

}  // namespace vellum
