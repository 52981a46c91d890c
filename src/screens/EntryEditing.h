#pragma once
#include <optional>
#include <string_view>

namespace Program {

void AddEntry();
void ModifyEntry();
void DeleteEntry();

}  // namespace Program
