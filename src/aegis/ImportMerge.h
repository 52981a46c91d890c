#pragma once
// Putting imported entries into the open vault. An entry whose secret bytes
// the vault already holds is a duplicate, and the user decides whether it
// overwrites the one there or is skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "totp/TotpEntry.h"

namespace Program {

enum class DuplicateMode : std::int32_t {
  Ask = 0,           // ask about each duplicate
  OverwriteAll = 1,  // overwrite every remaining duplicate without asking
  SkipAll = 2,       // skip every remaining duplicate without asking
};

struct ImportCounts {
  std::int32_t added = 0;
  std::int32_t overwritten = 0;
  std::int32_t skipped = 0;  // duplicates only
  // New entries not added because the vault was full: a vault that holds
  // more than its reader's limit could never be opened again.
  std::int32_t leftOutForLimit = 0;
};

// Merges the entries, in order, into s_entries: new secrets are appended,
// duplicates (of the first entry with equal secret bytes, entries added by
// this same merge included) are asked about on a screen of their own with
// O / S or Esc / A / K. Every entry passed in either ends up in s_entries or
// has its secret zeroed, as has every existing entry that is overwritten.
// Neither saves nor shows a result.
ImportCounts MergeImportedEntries(std::vector<TotpEntry> imported);

// "Import complete. Added: ..." with the sentence on entries left out for
// the vault's limit and the save suffix the counts call for.
std::u16string BuildImportStatusText(const ImportCounts& counts, bool automaticSave);

}  // namespace Program
