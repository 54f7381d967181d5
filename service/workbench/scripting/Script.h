#pragma once
// Unit Script: one service script in memory (its code lines and, for a script with a window, the lines of its
// window's form file) and how it is started.

#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"

#include <functional>
#include <memory>
#include <string>

namespace CommandWorkbench {

struct ICompositeMethods;

// What Perform hands back: the script's runner, already started. The caller owns it; destroying it stops the
// script.
class IScriptRunner {
public:
    virtual ~IScriptRunner() = default;
    virtual void Start() = 0;
};

// The runner's unit makes its runners through this (file name of the code, the object-tree root the script's
// identifiers resolve through, whether the script has a window).
using TScriptRunnerFactory =
    std::function<std::unique_ptr<IScriptRunner>(const std::string& codeFilename, ICompositeMethods* root, bool hasForm)>;
// Answers the factory it replaces.
TScriptRunnerFactory SetScriptRunnerFactory(TScriptRunnerFactory factory);

class TScript {
public:
    TScript();
    std::string Name;   // without extension
    std::string Folder; // with a trailing delimiter
    Rtl::TStringList& Code() { return *FCode; }
    Rtl::TStringList& Form() { return *FForm; }
    const Rtl::TStringList& Code() const { return *FCode; }
    const Rtl::TStringList& Form() const { return *FForm; }
    // A script has a window when its form lines are not empty.
    bool HasForm() const { return FForm->Count() > 0; }
    std::string CodeFilename() const { return Folder + Name + ".pas"; }
    // Makes the runner for the code file, starts it and hands it over; raises when no runner is registered.
    std::unique_ptr<IScriptRunner> Perform(ICompositeMethods* composite) const;

private:
    Rtl::TOwned<Rtl::TStringList> FCode, FForm;
};

} // namespace CommandWorkbench
