// How tests talk to the "setup.exe" stand-in (the runtime's own installer): environment
// variables inherited through the launcher, and the record file of support/stand_in_protocol.h.
#pragma once

namespace testing_support::stand_in {

// The record file setup.exe appends its record to; beside the program when unset.
inline constexpr wchar_t setupRecordVariable[] = L"TAMRIX_SETUP_RECORD";
// The exit code it ends with (decimal or 0x hex, default 0).
inline constexpr wchar_t setupExitVariable[] = L"TAMRIX_SETUP_EXIT";
// When set: the runtime version whose HKLM "SOFTWARE\TAMRIX\TAMRIXRuntime" + version key gets
// the string value "TAMRIXROOT", as an installer would write it.
inline constexpr wchar_t setupRegisterVersionVariable[] = L"TAMRIX_SETUP_REGISTER_VERSION";
// The root written there; the value after "-flroot" when unset.
inline constexpr wchar_t setupRegisterRootVariable[] = L"TAMRIX_SETUP_REGISTER_ROOT";
// When set: a file that receives, one line each, "<size> <path>" of every file below the
// working folder (paths relative to it, "\" separated), taken when setup.exe starts.
inline constexpr wchar_t setupListingVariable[] = L"TAMRIX_SETUP_LISTING";

}  // namespace testing_support::stand_in
