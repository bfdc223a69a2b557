/*
 * Maps a field type to a new field object through a single switch. TFieldDef::CreateField calls it
 * and then gives the field its size, name and data set, so a field leaves here bound to no data
 * set.
 */
#include "classlib/data/field_classes.h"

#include "classlib/data/binary_fields.h"
#include "classlib/data/blob_fields.h"
#include "classlib/data/boolean_field.h"
#include "classlib/data/date_time_fields.h"
#include "classlib/data/numeric_fields.h"
#include "classlib/data/string_field.h"

namespace classlib {

TField* CreateFieldOfType(TFieldType type, TComponent* owner) {
  switch (type) {
    case ftString: case ftFixedChar: return Create<TStringField>(owner);
    case ftSmallint: return Create<TSmallintField>(owner);
    case ftInteger: return Create<TIntegerField>(owner);
    case ftWord: return Create<TWordField>(owner);
    case ftAutoInc: return Create<TAutoIncField>(owner);
    case ftBoolean: return Create<TBooleanField>(owner);
    case ftFloat: return Create<TFloatField>(owner);
    case ftCurrency: return Create<TCurrencyField>(owner);
    case ftBCD: return Create<TBCDField>(owner);
    case ftDate: return Create<TDateField>(owner);
    case ftTime: return Create<TTimeField>(owner);
    case ftDateTime: return Create<TDateTimeField>(owner);
    case ftBytes: return Create<TBytesField>(owner);
    case ftVarBytes: return Create<TVarBytesField>(owner);
    case ftMemo: case ftFmtMemo: {
      // TMemoField serves both memo types, so the type asked for is set after construction;
      // otherwise formatted and plain memos could not be told apart.
      TMemoField* field = Create<TMemoField>(owner);
      field->SetBlobType(type);
      return field;
    }
    case ftGraphic: return Create<TGraphicField>(owner);
    case ftBlob: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftOraBlob: case ftOraClob: {
      // Six BLOB types share this class and differ only in the type set here.
      TBlobField* field = Create<TBlobField>(owner);
      field->SetBlobType(type);
      return field;
    }
    // Types such as ftLargeint, ftWideString and ftGuid end here, so the caller must test for
    // null.
    default: return nullptr;
  }
}

}  // namespace classlib
