#include "screens/EntryEditing.h"

// Placeholder until entry editing lands.
namespace Program {
void AddEntry() {}
void ModifyEntry() {}
void DeleteEntry() {}
}  // namespace Program
