#pragma once
// The lens' echo of each setting: the value text and the title a change of
// that field shows, the field named by its address in the controller's
// Settings or State. Numbers are formatted by the same helpers the host's
// value texts use, so the lens and the host's parameter view agree.
//
// Main thread only.

#include <string>

namespace lw {

class CUnitController;

// False (texts untouched) for a field with no echo, and for a field that
// does not sound in designer test mode while that mode is on.
bool FieldText(const CUnitController& controller, const void* field, std::string& value, std::string& title);

} // namespace lw
