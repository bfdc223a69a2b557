#pragma once
// Key maintenance of the cursor's current index: the descents from the root that look
// up, insert and remove one entry, and giving a whole tree back to its free-page chain.
// The cursor builds the keys; these work on any key order the cursor gives.
//
// The pages of a descent's path stay in use until the operation ends, so that the page
// operations that climb back up (separator fixes, splits, merges) find each parent in
// the cache with the position the descent left on it.
#include <cstdint>

#include "engine/lookup_path.h"

namespace vellum {

class TIndexCursor;
class TIndexFile;

// True when the current index holds exactly this key. A lookup that does not find it
// leaves its path for the insert of the same key (engine/lookup_path.h).
bool IndexKeyExists(TIndexFile& file, TIndexCursor& cursor, const std::uint8_t* key);
// Adds the entry; the caller has checked for duplicates of a unique index.
void IndexInsertKey(TIndexFile& file, TIndexCursor& cursor, const std::uint8_t* key, std::int32_t recordNumber);
// Removes the entry; 8965 when the index does not hold it.
void IndexDeleteKey(TIndexFile& file, TIndexCursor& cursor, const std::uint8_t* key);
// Puts every page of the current index's tree on its free-page chain, children before
// their parent. The root page in the descriptor is left for the caller.
void IndexFreePageTree(TIndexFile& file, TIndexCursor& cursor);

}  // namespace vellum
