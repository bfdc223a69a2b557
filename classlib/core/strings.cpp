/*
 * Builds the list operations on a few primitives that a descendant supplies: Count, Get, Insert,
 * Delete and Clear, with GetObject and PutObject doing nothing unless overridden. Compound changes
 * run inside Update, so nested ones only move a counter and SetUpdateState is called for the
 * outermost pair. Lookups by text and by name both go through CompareStrings, so overriding it
 * changes both. Streams and files pass through Text and SetText, whereas form files hold the lines
 * as a list of strings; neither route carries the objects.
 */
#include "classlib/core/strings.h"

#include "classlib/core/errors.h"
#include "classlib/core/file_stream.h"
#include "classlib/core/filer.h"
#include "classlib/core/string_utils.h"

namespace classlib {

const TClassInfo& TStrings::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TStrings, TPersistent>("TStrings");
  return info;
}

void TStrings::Put(int index, const std::string& text) {
  // Fetched before the Delete, which removes the entry that the object belongs to.
  TObject* object = GetObject(index);
  Update([&] {
    Delete(index);
    InsertObject(index, text, object);
  });
}

void TStrings::InsertObject(int index, const std::string& text, TObject* object) {
  Insert(index, text);
  PutObject(index, object);
}

int TStrings::Add(const std::string& text) {
  // The count before the insertion is the index of the appended text, so it must be taken first.
  int index = Count();
  Insert(index, text);
  return index;
}

int TStrings::AddObject(const std::string& text, TObject* object) {
  int index = Add(text);
  PutObject(index, object);
  return index;
}

void TStrings::AddStrings(const TStrings& strings) {
  Update([&] {
    for (int i = 0; i < strings.Count(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
  });
}

// Reads both entries before writing either. Put keeps the object already at its index, so each Put
// is followed by a PutObject: from (A, x) and (B, y), the first pair turns entry one into (B, x)
// and then (B, y).
void TStrings::Exchange(int index1, int index2) {
  Update([&] {
    std::string text1 = Get(index1), text2 = Get(index2);
    TObject* object1 = GetObject(index1);
    TObject* object2 = GetObject(index2);
    Put(index1, text2);
    PutObject(index1, object2);
    Put(index2, text1);
    PutObject(index2, object1);
  });
}

// The new index is the position in the finished list: moving 0 to 2 in A, B, C deletes A, leaving
// B, C, and inserts it at 2, giving B, C, A.
void TStrings::Move(int currentIndex, int newIndex) {
  if (currentIndex == newIndex) return;
  Update([&] {
    std::string text = Get(currentIndex);
    TObject* object = GetObject(currentIndex);
    // Checked before the Delete, so a bad target raises while the list is still whole. The current
    // index has been checked by Get above.
    if (newIndex < 0 || newIndex >= Count()) RaiseStringListIndexError(newIndex);
    Delete(currentIndex);
    InsertObject(newIndex, text, object);
  });
}

int TStrings::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), text) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::string TStrings::Names(int index) const {
  std::string line = Get(index);
  std::size_t at = line.find('=');
  return at == std::string::npos ? std::string() : line.substr(0, at);
}

std::string TStrings::ValueFromIndex(int index) const {
  std::string line = Get(index);
  std::size_t at = line.find('=');
  // Splits at the first '=' only, so "a=b=c" has the name "a" and the value "b=c".
  return at == std::string::npos ? std::string() : line.substr(at + 1);
}

int TStrings::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    std::string line = Get(i);
    std::size_t at = line.find('=');
    // A line without '=' has no name and is passed over, even when its whole text equals the name
    // sought.
    if (at != std::string::npos && CompareStrings(std::string_view(line).substr(0, at), name) == 0) return i;
  }
  return -1;
}

std::string TStrings::Values(std::string_view name) const {
  int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

// Replacing goes through Put, so the line keeps its object. An empty value for a name that is not
// in the list changes nothing.
void TStrings::SetValues(std::string_view name, std::string_view value) {
  int index = IndexOfName(name);
  std::string line = std::string(name) + "=" + std::string(value);
  if (!value.empty()) {
    if (index < 0)
      Add(line);
    else
      Put(index, line);
  } else if (index >= 0) {
    Delete(index);
  }
}

std::string TStrings::Text() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    text += Get(i);
    text += kLineBreak;
  }
  return text;
}

// Takes the text apart in one pass. For "a\r\nb" the first break is at 1, "a" is added, and start
// moves to 2 and then past the '\n' to 3; no further break is found, so "b" is added as the last
// line. Two breaks in a row give an empty line, but a break at the very end adds none, which lets
// the result of Text be read back without an extra line.
void TStrings::SetText(std::string_view text) {
  Update([&] {
    Clear();
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string_view::npos) {
        Add(std::string(text.substr(start)));
        break;
      }
      Add(std::string(text.substr(start, end - start)));
      start = end + 1;
      if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
  });
}

void TStrings::BeginUpdate() {
  // The counter moves after this call, so UpdateCount is still 0 inside SetUpdateState(true), and
  // an exception there leaves no update open.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored, which keeps the counter from going negative.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) SetUpdateState(false);
}

// Compares bytes with !=, not through CompareStrings, and leaves the objects out.
bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

void TStrings::LoadFromStream(TStream& stream) {
  // A position beyond the end would make the difference negative; it then counts as nothing to
  // read, and the list ends up empty.
  std::int64_t size = stream.Size() - stream.Position();
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TStrings::Assign(const TPersistent* source) {
  if (const auto* strings = dynamic_cast<const TStrings*>(source)) {
    // Assigning a list to itself must stop here, since Clear would empty the source before it was
    // copied.
    if (strings == this) return;
    Update([&] {
      Clear();
      AddStrings(*strings);
    });
    return;
  }
  TPersistent::Assign(source);
}

void TStrings::DefineProperties(TFiler& filer) {
  const auto* ancestor = dynamic_cast<const TStrings*>(filer.Ancestor());
  // With an ancestor list, the property counts as data only where the texts differ from it. A list
  // emptied in the descendant therefore still has data to store, although its count is 0.
  bool hasData = ancestor ? !Equals(*ancestor) : Count() > 0;
  filer.DefineProperty(
      "Strings",
      [this](TReader& reader) {
        reader.ReadListBegin();
        Update([&] {
          Clear();
          while (!reader.EndOfList()) Add(reader.ReadString());
        });
        reader.ReadListEnd();
      },
      [this](TWriter& writer) {
        writer.WriteListBegin();
        for (int i = 0; i < Count(); ++i) writer.WriteString(Get(i));
        writer.WriteListEnd();
      },
      hasData);
}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const { return AnsiCompareText(a, b); }

}  // namespace classlib
