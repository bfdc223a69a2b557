#pragma once
// The class library's abstract list of texts (code-page bytes), each with an optional
// object: names and values ("name=value" lines), the whole text with line breaks,
// loading and saving, and grouped changes (BeginUpdate / EndUpdate). Stored in form
// files as the defined property Strings, a list of texts.
#include <string>
#include <string_view>

#include "classlib/core/persistent.h"

namespace classlib {

class TStream;

// The line break that Text puts after every line.
inline constexpr std::string_view kLineBreak = "\r\n";

class TStrings : public TPersistent {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  virtual int Count() const = 0;
  // EStringListError "List index out of bounds (<index>)" for a bad index.
  virtual std::string Get(int index) const = 0;
  // Replaces a text, keeping its object.
  virtual void Put(int index, const std::string& text);
  virtual TObject* GetObject(int index) const { return nullptr; }
  virtual void PutObject(int index, TObject* object) {}
  virtual void Insert(int index, const std::string& text) = 0;
  virtual void InsertObject(int index, const std::string& text, TObject* object);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  // The new text's index.
  virtual int Add(const std::string& text);
  virtual int AddObject(const std::string& text, TObject* object);
  virtual void AddStrings(const TStrings& strings);
  virtual void Exchange(int index1, int index2);
  virtual void Move(int currentIndex, int newIndex);

  std::string Strings(int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }

  // The first text equal to text (without regard to case unless the list says
  // otherwise), or -1.
  virtual int IndexOf(std::string_view text) const;
  int IndexOfObject(const TObject* object) const;

  // Names and values: a line "name=value". Names gives the part before the first '='
  // (empty when there is none); Values the part after it of the first line of that
  // name ("" when none); setting an empty value deletes the line.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  int IndexOfName(std::string_view name) const;
  std::string Values(std::string_view name) const;
  void SetValues(std::string_view name, std::string_view value);

  // Every line followed by a line break.
  virtual std::string Text() const;
  // Lines end at CR LF, LF or CR; a last line without a break counts.
  virtual void SetText(std::string_view text);

  // Changes between BeginUpdate and the matching EndUpdate notify once, at the end.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  // Runs change between BeginUpdate and EndUpdate (also when it raises).
  template <class F>
  void Update(F&& change) {
    BeginUpdate();
    try {
      change();
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  }

  // The same texts in the same order (with regard to case).
  bool Equals(const TStrings& other) const;

  void LoadFromStream(TStream& stream);  // from the stream's position to its end
  void SaveToStream(TStream& stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // From another string list: its texts and objects.
  void Assign(const TPersistent* source) override;
  void DefineProperties(TFiler& filer) override;

 protected:
  // Called with true when the first BeginUpdate begins and false when the last
  // EndUpdate ends.
  virtual void SetUpdateState(bool updating) {}
  // Negative, 0 or positive; without regard to case unless a list says otherwise.
  virtual int CompareStrings(std::string_view a, std::string_view b) const;

 private:
  int updateCount_ = 0;
};

}  // namespace classlib
