/*
 * Reads files embedded in the program through Qt's ":/" resource paths, whole and as raw bytes.
 */
#include "classlib/forms/resources.h"

#include <QFile>

#include "classlib/forms/qt_bridge.h"

namespace classlib {

namespace {
QString ResourcePath(const std::string& name) { return QStringLiteral(":/") + ToQString(name); }
}  // namespace

// An empty name would give ":/", the root of the resources, which is no file.
bool ResourceExists(const std::string& name) { return !name.empty() && QFile::exists(ResourcePath(name)); }

std::string FindResourceBytes(const std::string& name) {
  QFile file(ResourcePath(name));
  if (name.empty() || !file.open(QIODevice::ReadOnly)) throw EResNotFound("Resource " + name + " not found");
  QByteArray bytes = file.readAll();
  // The explicit length keeps zero bytes in the data from ending the string early.
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace classlib
