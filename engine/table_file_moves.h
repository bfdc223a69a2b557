#pragma once
// A set of file renames that is done whole or not at all: when one rename fails, the
// ones done before it are renamed back and the failure passes on. Restructuring swaps a
// table's files with it, so that a failure never leaves no table under its name.
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

class TTableFileMoves {
 public:
  explicit TTableFileMoves(bool inMemory) : inMemory_(inMemory) {}

  // Adds the rename when the file exists.
  void Add(std::string from, std::string to);
  bool Empty() const { return moves_.empty(); }
  // Renames every file; on a failure the ones renamed are put back and it passes on.
  void Run();
  // Puts back every rename Run did; failures are passed over (an earlier failure is the
  // one reported).
  void Undo() noexcept;
  // Deletes the files under their new names; failures are passed over (the files are
  // left behind, nothing of the table is lost).
  void DeleteTargets() noexcept;

 private:
  struct TMove {
    std::string From;
    std::string To;
  };
  static void Rename(const std::string& from, const std::string& to, bool inMemory);

  bool inMemory_;
  std::vector<TMove> moves_;
  std::size_t done_ = 0;
};

}  // namespace vellum
