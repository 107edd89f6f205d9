#pragma once
// The program's own version as the user sees it: major, minor and revision
// from the exe's version resource, each without leading zeros ("6.0.1").
#include <optional>
#include <string>

std::wstring ProgramVersionText();
// Tests run in an exe of their own; they set the version the windows show.
void SetProgramVersionForTest(std::optional<std::wstring> version);
