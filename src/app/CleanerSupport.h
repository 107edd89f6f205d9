#pragma once
// Small helpers the category cleaners share.
#include <string>

// The path with one trailing "\" (added only when missing).
std::wstring WithSlash(std::wstring path);
