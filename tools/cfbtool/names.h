// Between the container's 8-bit names and the names cfbtool shows and uses as file names.
//
// Each byte of a stored name is a Latin-1 character, written in UTF-8. A byte that is not
// printable (0x00-0x1F, 0x7F-0x9F), the slash and the percent sign are written as % and two
// upper-case hex digits; so is every dot of a name made only of dots ("." and ".." name no
// file). An empty name is written %00, which no stored name can mean (names hold no zero
// byte). The result is one safe file name component and can be typed in a path.
//
// Reading a name back undoes this: %XX gives the byte XX (either case of hex digits), a % not
// followed by two hex digits stands for itself, and every other character must be a UTF-8
// character up to U+00FF.
#pragma once

#include <string>

namespace cfbtool {

std::string shownName(const std::string &stored);

// The stored name of a shown name; false, with the reason in *why, for a name that no stored
// name gives (a character above U+00FF, bytes that are not UTF-8, %00 inside a name).
bool storedName(const std::string &shown, std::string *stored, std::string *why);

// The name as the storage layer compares it: ASCII letters upper-cased.
std::string foldedName(const std::string &stored);

}  // namespace cfbtool
