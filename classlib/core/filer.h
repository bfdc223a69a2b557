#pragma once
// Filers: the reader and writer of form files as the objects being read or written see
// them. Published properties are read and written from the class tables; a class adds
// properties of its own making in DefineProperties, giving the filer a reader and a
// writer for the value and whether there is anything to store.
#include <cstdint>
#include <functional>
#include <string>

namespace classlib {

class TComponent;
class TPersistent;
class TReader;
class TStream;
class TWriter;

// The kinds of value a form file holds.
enum class TValueType { Null, List, Integer, Float, String, Ident, False, True, Binary, Set, Collection };

class TFiler {
 public:
  virtual ~TFiler() = default;

  // When writing a form against an ancestor, the ancestor's object that corresponds
  // to the one being written (a defined property stores only what differs from it);
  // null otherwise, and always null when reading.
  TPersistent* Ancestor() const { return ancestor_; }
  // The component the form file describes (the form itself).
  virtual TComponent* Root() const = 0;

  // A value written with TWriter's operations and read with TReader's.
  virtual void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                              const std::function<void(TWriter&)>& writeData, bool hasData) = 0;
  // A block of bytes ("{ hex }" in the file): readData gets a stream holding the bytes
  // read, positioned at 0; writeData writes the bytes to store into the stream given.
  virtual void DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>& readData,
                                    const std::function<void(TStream&)>& writeData, bool hasData) = 0;

 protected:
  TPersistent* ancestor_ = nullptr;
};

// Reads the value of a defined property, element by element.
class TReader : public TFiler {
 public:
  // The kind of the next value, without reading it (Null at the end of a list).
  virtual TValueType NextValue() = 0;
  virtual std::int64_t ReadInteger() = 0;
  virtual double ReadFloat() = 0;  // an integer is read as a float too
  virtual std::string ReadString() = 0;
  virtual bool ReadBoolean() = 0;
  virtual std::string ReadIdent() = 0;
  virtual void ReadListBegin() = 0;
  virtual bool EndOfList() = 0;
  virtual void ReadListEnd() = 0;
  // Raises EFilerError with the message, naming the form file and line being read.
  [[noreturn]] virtual void Error(const std::string& message) = 0;
};

// Writes the value of a defined property, element by element.
class TWriter : public TFiler {
 public:
  virtual void WriteInteger(std::int64_t value) = 0;
  virtual void WriteFloat(double value) = 0;
  virtual void WriteString(const std::string& value) = 0;
  virtual void WriteBoolean(bool value) = 0;
  virtual void WriteIdent(const std::string& value) = 0;
  virtual void WriteListBegin() = 0;
  virtual void WriteListEnd() = 0;
};

}  // namespace classlib
