#pragma once
// Packages: shared libraries that the program loads by name while it runs (dlopen). A package registers its
// classes from static registrar objects when it loads and unregisters them when it unloads. Configuration
// files name packages as "X.bpl"; the file of such a package is "libX.so".

#include "platform/rtl/Exceptions.h"

#include <string>
#include <string_view>
#include <vector>

namespace Rtl {

// A loaded module: the program itself (MainInstance) or a package.
using HMODULE = void*;

TN_DECLARE_EXCEPTION(EPackageError, Exception);

// The program's own module; the classes linked into the program belong to it.
HMODULE MainInstance();
// The file a module was loaded from: the program's file for MainInstance; empty for a null handle.
std::string GetModuleFileName(HMODULE module);
// The folder of the program's file, without a trailing delimiter.
std::string ProgramFolder();

// The library file of a package name as configuration files write it: "X.bpl" (any letter case) becomes
// "libX.so" in the same folder; other names stay as they are. "\" separates folders as "/" does.
std::string PackageFileName(std::string_view name);
// The file of a package: a name with a folder is taken as it is (relative to the current folder) and must
// exist; a bare name is looked for in the program folder and then in the folders of LD_LIBRARY_PATH. Empty
// when there is no such file.
std::string FindPackageFile(std::string_view fileName);

// Loads the package file, running the static registrars of the library and of every library it needs. A
// package already loaded is counted once more, not loaded again. Failures raise EPackageError
// "Can't load package <file>.\n<reason of the system's loader>".
HMODULE LoadPackage(const std::string& fileName);
// Counts a use of the package down. When its last use goes and the package was not part of the program before
// it was first loaded, its classes leave the class registry and the library is unloaded. Handles that
// LoadPackage did not hand out are ignored.
void UnloadPackage(HMODULE module);
// How many uses of a package LoadPackage counts (0 for handles it did not hand out).
int PackageUseCount(HMODULE module);
// Removes from the class registry every class whose class reference lies in the module; returns how many
// entries (names and aliases) went.
int UnRegisterModuleClasses(HMODULE module);
// The names under which classes of the module stand in the class registry (names and aliases), sorted.
std::vector<std::string> ModuleClassNames(HMODULE module);
// Whether an address (code or data) lies in the module.
bool ModuleContains(HMODULE module, const void* address);

} // namespace Rtl
