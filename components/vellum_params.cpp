/*
 * Keeps a list of named, typed values, converts each to and from a binary form, and saves the list
 * to a stream and reads it back. The list owns its parameters: constructing one with an owner
 * appends it, deleting it takes it out again. GetDataSize, GetData and SetData share one layout
 * per type, and the stream code builds on them, treating texts and blobs separately when reading.
 * Each value is accompanied by null_ and bound_, which are kept apart from the value itself and
 * must be set with it.
 */
#include "components/vellum_params.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "classlib/core/filer.h"
#include "classlib/core/memory_stream.h"
#include "classlib/core/property_table.h"
#include "classlib/core/string_utils.h"
#include "classlib/data/database_error.h"
#include "classlib/data/field.h"
#include "support/bcd_storage.h"
#include "support/unaligned_value.h"

namespace vellum {

using namespace classlib;

namespace {

// The largest data-type byte a stream may hold (ftGuid) and the newest version read.
constexpr std::uint8_t kLastFieldType = 35;
// Version 1 is what gets written. Version 2, with 32-bit counts and lengths, is only read.
constexpr std::uint16_t kStreamVersion = 1;
constexpr std::uint16_t kNewestStreamVersion = 2;

bool IsBlobParamType(TFieldType type) { return type == ftBlob || (type >= ftGraphic && type <= ftTypedBinary); }

// The data form's fixed size of a type; 0 for the text kinds, -1 for the types
// without a data form.
std::int32_t FixedDataSize(TFieldType type) {
  switch (type) {
    case ftString:
    case ftMemo:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary: return 0;
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: return 4;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDateTime: return 8;
    default: return -1;
  }
}

// A bounded reader over the stream's bytes: every read checks what remains.
struct TStreamBytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position = 0;

  // position never passes size, so the subtraction cannot wrap, whereas adding a huge n to
  // position could.
  bool Has(std::size_t n) const { return n <= size - position; }
  template <class T>
  T Take() {
    if (!Has(sizeof(T))) DatabaseError(param_messages::kUnableToLoad);
    T value = LoadUnaligned<T>(data + position);
    position += sizeof(T);
    return value;
  }
  // A name length takes one byte in version 1 and a count or value size two; in version 2 they all
  // take four, whatever byte8 says.
  std::uint32_t TakeSized(bool wide32, bool byte8) {
    if (wide32) return Take<std::uint32_t>();
    return byte8 ? Take<std::uint8_t>() : Take<std::uint16_t>();
  }
  // The pointer leads into the caller's buffer, so the bytes must be copied before that buffer
  // goes.
  const std::uint8_t* Bytes(std::size_t n) {
    if (!Has(n)) DatabaseError(param_messages::kUnableToLoad);
    const std::uint8_t* p = data + position;
    position += n;
    return p;
  }
};

}  // namespace

// ---- TVellumParam ---------------------------------------------------------------

const TClassInfo& TVellumParam::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TVellumParam, TPersistent>("TVellumParam", {});
  return info;
}

TVellumParam::TVellumParam(TVellumParams* owner, std::uint8_t paramType) : owner_(owner), paramType_(paramType) {
  // A parameter without an owner belongs to whoever created it.
  if (owner_) owner_->items_.push_back(this);
}

TVellumParam::~TVellumParam() {
  if (!owner_) return;
  auto& items = owner_->items_;
  // The list's Clear relies on this removal to get shorter with each delete.
  items.erase(std::remove(items.begin(), items.end(), this), items.end());
}

// Giving a value makes the parameter bound and not null in one step, so code that needs other
// flags must set them afterwards.
void TVellumParam::SetTyped(TFieldType type, TVariant value) {
  bound_ = true;
  null_ = false;
  dataType_ = type;
  value_ = std::move(value);
}

void TVellumParam::SetDataType(TFieldType type) {
  // The old value may not suit the new type, so it falls back to integer 0. null_ and bound_ stay
  // as they were.
  value_ = TVariant(std::int32_t{0});
  dataType_ = type;
}

// The type and bound_ survive. The value becomes integer 0 rather than a null variant, so a
// cleared ftInteger still yields four zero bytes from GetData.
void TVellumParam::Clear() {
  null_ = true;
  value_ = TVariant(std::int32_t{0});
}

void TVellumParam::Assign(const TPersistent* source) {
  if (const auto* param = dynamic_cast<const TVellumParam*>(source)) {
    dataType_ = param->dataType_;
    if (param->null_) {
      Clear();
    } else {
      null_ = false;
      bound_ = true;
      value_ = param->value_;
    }
    // The source's flag is copied last because the branch above sets it to true; a value that was
    // never bound stays unbound.
    bound_ = param->bound_;
    name_ = param->name_;
    // A parameter type already set here wins. A copy made by the list starts with 0 and so takes
    // over the source's.
    if (paramType_ == 0) paramType_ = param->paramType_;
    return;
  }
  if (const auto* field = dynamic_cast<const TField*>(source)) {
    AssignField(field);
    return;
  }
  TPersistent::Assign(source);
}

void TVellumParam::AssignField(const TField* field) {
  if (!field) return;
  // A memo field of size 256 or more becomes ftString, while one of size 255 stays ftMemo.
  dataType_ = field->DataType() == ftMemo && field->Size() > 255 ? ftString : field->DataType();
  if (field->IsNull()) {
    Clear();
  } else {
    value_ = field->AsVariant();
    null_ = false;
  }
  // A null field binds the parameter too, which Clear alone would not do.
  bound_ = true;
  name_ = field->FieldName();
}

// null_ decides, because a cleared parameter holds integer 0 and the field would otherwise receive
// that number.
void TVellumParam::AssignToField(TField& field) const { field.SetAsVariant(null_ ? TVariant::Null() : value_); }

void TVellumParam::AssignTo(TPersistent* dest) const {
  if (auto* field = dynamic_cast<TField*>(dest)) {
    AssignToField(*field);
    return;
  }
  TPersistent::AssignTo(dest);
}

void TVellumParam::RaiseFieldType(std::string_view message) const { DatabaseErrorFmt(message, {name_}); }

std::int32_t TVellumParam::GetDataSize() const {
  if (dataType_ == ftUnknown) RaiseFieldType(param_messages::kUnknownFieldType);
  const std::int32_t fixed = FixedDataSize(dataType_);
  if (fixed < 0) RaiseFieldType(param_messages::kUnsupportedFieldType);
  if (fixed > 0) return fixed;
  const auto length = static_cast<std::int32_t>(value_.AsString().size());
  // Texts count their closing zero byte and blobs do not: "abc" takes 4 bytes as ftString and 3 as
  // ftBlob, an empty value 1 and 0.
  return dataType_ == ftString || dataType_ == ftMemo ? length + 1 : length;
}

// The buffer must hold at least GetDataSize() bytes; nothing here checks it.
void TVellumParam::GetData(std::uint8_t* buffer) const {
  switch (dataType_) {
    case ftString:
    case ftMemo: {
      const std::string text = value_.AsString();
      std::memcpy(buffer, text.data(), text.size());
      buffer[text.size()] = 0;
      break;
    }
    case ftSmallint: StoreUnaligned<std::int16_t>(buffer, static_cast<std::int16_t>(value_.AsInteger())); break;
    case ftInteger:
    case ftAutoInc: StoreUnaligned<std::int32_t>(buffer, value_.AsInteger()); break;
    case ftWord: StoreUnaligned<std::uint16_t>(buffer, static_cast<std::uint16_t>(value_.AsInteger())); break;
    case ftBoolean: StoreUnaligned<std::int16_t>(buffer, value_.AsBoolean() ? 1 : 0); break;
    case ftFloat:
    case ftCurrency: StoreUnaligned<double>(buffer, value_.AsFloat()); break;
    case ftBCD: StoreUnaligned(buffer, CurrToBCDStorage(4, value_.AsCurrency())); break;
    // A date is stored as its day number alone, a time as milliseconds since midnight (01:00 gives
    // 3600000), and a date with time as milliseconds in a double.
    case ftDate: StoreUnaligned<std::int32_t>(buffer, DateTimeToTimeStamp(AsDateTime()).Date); break;
    case ftTime: StoreUnaligned<std::int32_t>(buffer, DateTimeToTimeStamp(AsDateTime()).Time); break;
    case ftDateTime: StoreUnaligned<double>(buffer, TimeStampToMSecs(DateTimeToTimeStamp(AsDateTime()))); break;
    default:
      if (IsBlobParamType(dataType_)) {
        const std::string bytes = value_.AsString();
        std::memcpy(buffer, bytes.data(), bytes.size());
        break;
      }
      GetDataSize();  // raises for the types without a data form
  }
}

// The type must be set beforehand, since it selects how the buffer is read. A text has to end in a
// zero byte here. Blobs carry no length in this form and come in through SetBlobData.
void TVellumParam::SetData(const std::uint8_t* buffer) {
  switch (dataType_) {
    case ftString:
    case ftMemo: SetTyped(dataType_, TVariant(std::string(reinterpret_cast<const char*>(buffer)))); break;
    case ftSmallint: SetAsSmallInt(LoadUnaligned<std::int16_t>(buffer)); break;
    case ftInteger:
    case ftAutoInc: SetAsInteger(LoadUnaligned<std::int32_t>(buffer)); break;
    case ftWord: SetAsWord(LoadUnaligned<std::uint16_t>(buffer)); break;
    case ftBoolean: SetAsBoolean(LoadUnaligned<std::int16_t>(buffer) != 0); break;
    case ftFloat: SetAsFloat(LoadUnaligned<double>(buffer)); break;
    // Currency counts ten-thousandths, so 12.34 becomes 123400. Rounding is needed because the
    // product of a double may fall just below the whole number.
    case ftCurrency: SetAsCurrency(static_cast<Currency>(std::llround(LoadUnaligned<double>(buffer) * 10000))); break;
    case ftBCD: SetAsBCD(BCDStorageToCurr(LoadUnaligned<TBCDStorage>(buffer))); break;
    case ftDate: SetAsDate(TimeStampToDateTime({0, LoadUnaligned<std::int32_t>(buffer)})); break;
    // kDateDelta is the day on which TDateTime is zero, so the result is the time of day with no
    // date part.
    case ftTime: SetAsTime(TimeStampToDateTime({LoadUnaligned<std::int32_t>(buffer), kDateDelta})); break;
    case ftDateTime: SetAsDateTime(TimeStampToDateTime(MSecsToTimeStamp(LoadUnaligned<double>(buffer)))); break;
    default: GetDataSize();  // raises for ftUnknown and the types without a data form
  }
}

void TVellumParam::SetBlobData(const std::uint8_t* buffer, std::int32_t size) {
  // A negative size is taken as 0 and gives an empty blob.
  SetAsBlob(std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(std::max(size, 0))));
}

bool TVellumParam::IsEqual(const TVellumParam& other) const {
  // The variant types are compared as well, so an integer 1 and a floating 1.0 make two parameters
  // different even if the values compare equal.
  return value_.VarType() == other.value_.VarType() && value_ == other.value_ && name_ == other.name_ &&
         dataType_ == other.dataType_ && null_ == other.null_ && bound_ == other.bound_ &&
         paramType_ == other.paramType_;
}

// ---- TVellumParams --------------------------------------------------------------

const TClassInfo& TVellumParams::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TVellumParams, TPersistent>("TVellumParams", {});
  return info;
}

TVellumParams::~TVellumParams() { Clear(); }

TVellumParam* TVellumParams::FindParam(std::string_view name) const {
  // Case is ignored, and with duplicate names the earliest parameter is returned.
  for (TVellumParam* param : items_)
    if (AnsiSameText(param->Name(), name)) return param;
  return nullptr;
}

TVellumParam* TVellumParams::ParamByName(std::string_view name) const {
  TVellumParam* param = FindParam(name);
  if (!param) DatabaseErrorFmt(param_messages::kParameterNotFound, {name});
  return param;
}

// The index only supplies a name, which is then looked up: if positions 0 and 1 are both called
// "ID", Items(1) returns the parameter at 0. At gives the one at the position.
TVellumParam* TVellumParams::Items(int index) const { return ParamByName(At(index)->Name()); }

TVellumParam* TVellumParams::CreateParam(TFieldType type, const std::string& name, std::uint8_t paramType) {
  // The constructor has already put the parameter in the list, which will delete it, so the caller
  // must neither add nor own it.
  auto* param = new TVellumParam(this, paramType);
  param->SetName(name);
  param->dataType_ = type;
  return param;
}

void TVellumParams::Clear() {
  while (!items_.empty()) delete items_.back();
}

void TVellumParams::AssignValues(const TVellumParams& other) {
  // Names must match exactly here, unlike in FindParam: "ID" takes nothing from "id". Parameters
  // without a counterpart keep their values, and the first of several matches is used.
  for (TVellumParam* param : items_)
    for (TVellumParam* source : other.items_)
      if (source->Name() == param->Name()) {
        param->Assign(source);
        break;
      }
}

void TVellumParams::Assign(const TPersistent* source) {
  if (const auto* params = dynamic_cast<const TVellumParams*>(source)) {
    // Without this test Clear would delete the very parameters about to be copied.
    if (params == this) return;
    Clear();
    for (TVellumParam* item : params->items_) (new TVellumParam(this, 0))->Assign(item);
    return;
  }
  TPersistent::Assign(source);
}

void TVellumParams::AssignTo(TPersistent* dest) const {
  if (auto* params = dynamic_cast<TVellumParams*>(dest)) {
    params->Assign(this);
    return;
  }
  TPersistent::AssignTo(dest);
}

bool TVellumParams::IsEqual(const TVellumParams& other) const {
  if (Count() != other.Count()) return false;
  // Parameters are compared by position, so the same ones in another order are not equal.
  for (int i = 0; i < Count(); ++i)
    if (!items_[static_cast<std::size_t>(i)]->IsEqual(*other.items_[static_cast<std::size_t>(i)])) return false;
  return true;
}

void TVellumParams::DefineProperties(TFiler& filer) {
  bool hasData = Count() > 0;
  // With an ancestor to compare to, the data is written only when it differs, even if that means
  // writing an empty list.
  if (const auto* ancestor = dynamic_cast<const TVellumParams*>(filer.Ancestor())) hasData = !IsEqual(*ancestor);
  filer.DefineBinaryProperty(
      "Data", [this](TStream& stream) { ReadBinaryData(stream); },
      [this](TStream& stream) { WriteBinaryData(stream); }, hasData);
}

void TVellumParams::ReadBinaryData(TStream& stream) {
  const std::int64_t length = stream.Size() - stream.Position();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  TStreamBytes in{bytes.data(), bytes.size()};
  // The parameters are read into a list of their own and take the place of the old
  // ones only when the whole stream was sound.
  TVellumParams read;
  const auto version = in.Take<std::uint16_t>();
  if (version > kNewestStreamVersion) DatabaseError(param_messages::kUnableToLoad);
  const bool wide = version == 2;
  // With 20 bytes left, a count of 5 or more is refused before a single parameter is created.
  const std::uint32_t count = in.TakeSized(wide, false);
  // Each parameter takes at least its name length, two type bytes and two flags.
  if (count > (in.size - in.position) / 5) DatabaseError(param_messages::kUnableToLoad);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t nameLength = in.TakeSized(wide, true);
    if (!in.Has(nameLength)) DatabaseError(param_messages::kUnableToLoad);
    const auto* name = reinterpret_cast<const char*>(in.Bytes(nameLength));
    const auto paramType = in.Take<std::uint8_t>();
    const auto dataType = in.Take<std::uint8_t>();
    if (dataType > kLastFieldType) DatabaseError(param_messages::kUnableToLoad);
    // The parameter belongs to the local list at once, so any later error frees it along with that
    // list.
    TVellumParam* param = read.CreateParam(ftUnknown, std::string(name, nameLength), paramType);
    if (dataType != ftUnknown) {
      const std::uint32_t size = in.TakeSized(wide, false);
      // The limit applies to both versions, although a 32-bit size could announce far more.
      if (size > static_cast<std::uint32_t>(kMaxStoredParamSize)) DatabaseError(param_messages::kUnableToLoad);
      const std::uint8_t* value = in.Bytes(size);
      param->dataType_ = static_cast<TFieldType>(dataType);
      const std::int32_t fixed = FixedDataSize(param->dataType_);
      if (IsBlobParamType(param->dataType_)) {
        param->SetBlobData(value, static_cast<std::int32_t>(size));
        // SetBlobData goes through the general blob setter, so the exact type from the stream is
        // put back afterwards.
        param->dataType_ = static_cast<TFieldType>(dataType);
      } else if (fixed == 0) {
        // A text: up to its first zero byte, never beyond the stored size.
        const auto* text = reinterpret_cast<const char*>(value);
        param->SetTyped(param->dataType_, TVariant(std::string(text, strnlen(text, size))));
      } else {
        // A negative fixed size means the type has no data form. Surplus bytes are tolerated: an
        // ftInteger stored with 6 bytes uses the first 4, and the reader has already moved past
        // all 6.
        if (fixed < 0 || size < static_cast<std::uint32_t>(fixed)) DatabaseError(param_messages::kUnableToLoad);
        param->SetData(value);
      }
    }
    // The flags come after the value because storing a value marks the parameter bound and not
    // null.
    param->null_ = in.Take<std::uint8_t>() != 0;
    param->bound_ = in.Take<std::uint8_t>() != 0;
  }
  Clear();
  // The owner must change before the local list is destroyed, or deleting a parameter later would
  // reach into a dead list. After the swap the local list is empty and deletes nothing.
  for (TVellumParam* param : read.items_) param->owner_ = this;
  items_.swap(read.items_);
}

void TVellumParams::WriteBinaryData(TStream& stream) const {
  TMemoryStream out;
  auto put = [&out](const void* p, std::size_t n) { out.WriteBuffer(p, static_cast<std::int64_t>(n)); };
  const std::uint16_t version = kStreamVersion;
  put(&version, 2);
  const auto count = static_cast<std::uint16_t>(Count());
  put(&count, 2);
  std::vector<std::uint8_t> value;
  // A version 1 record for an ftInteger named "ID" takes 13 bytes: 1 for the name length, 2 for
  // the name, 2 for the types, 2 for the size, 4 for the value and 2 for the flags.
  for (const TVellumParam* param : items_) {
    // The length is stored in one byte, so a name of 300 bytes is cut to its first 255.
    const std::string name = param->Name().substr(0, 255);
    const auto nameLength = static_cast<std::uint8_t>(name.size());
    put(&nameLength, 1);
    put(name.data(), name.size());
    put(&param->paramType_, 1);
    const auto dataType = static_cast<std::uint8_t>(param->dataType_);
    put(&dataType, 1);
    // An ftUnknown parameter has no size and no value in the stream; its flags follow the type
    // byte directly, as the reader expects.
    if (param->dataType_ != ftUnknown) {
      const std::int32_t size = param->GetDataSize();
      if (size > kMaxStoredParamSize)
        DatabaseErrorFmt(param_messages::kSaveTooLarge, {param->Name(), std::to_string(kMaxStoredParamSize)});
      // The buffer gets exactly the size GetDataSize reported, which is what GetData fills.
      value.assign(static_cast<std::size_t>(size), 0);
      param->GetData(value.data());
      const auto stored = static_cast<std::uint16_t>(size);
      put(&stored, 2);
      put(value.data(), value.size());
    }
    const std::uint8_t flags[2] = {static_cast<std::uint8_t>(param->null_ ? 1 : 0),
                                   static_cast<std::uint8_t>(param->bound_ ? 1 : 0)};
    put(flags, 2);
  }
  // Nothing reaches the form when a value is refused.
  stream.WriteBuffer(out.Memory(), out.Size());
}

}  // namespace vellum
