#pragma once
// The full-screen dialogues that change the open vault's entry list from the
// TOTP screen. Each runs to its end (change, cancel or refusal) and returns;
// the caller draws its own screen again.

namespace Program {

// Asks for every field of a new entry and appends it.
void AddEntry();
// Lets the user pick an entry and replaces it with an edited copy; Enter
// keeps a field's current value.
void ModifyEntry();
// Lets the user pick an entry and, after Y, zeroes its secret and removes it.
void DeleteEntry();

}  // namespace Program
