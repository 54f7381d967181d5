#pragma once
// A script's window, read from its text form (".dfm"): only the palette's classes are made and only the
// properties listed for each class are set; anything else is a load error with its line and column. The
// controls, the timers and the window itself are the script's objects by their names; their events call the
// script routines the text names. No Qt header is needed to use it.

#include "platform/ui/uikit/FormDesigner.h"
#include "service/workbench/scripting/ScriptEngine.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Rtl {
class TObject;
}
namespace UiKit {
class TTimer;
} // namespace UiKit

namespace CommandWorkbench {

class TScriptWindow {
public:
    // Reads the text (unit: the name errors carry) and gives the engine the window's objects; events are bound
    // by BindEvents once the code is loaded. Throws Scripting::TScriptError.
    TScriptWindow(const std::string& unit, const std::string& text, Scripting::TScriptEngine& engine);
    ~TScriptWindow();
    TScriptWindow(const TScriptWindow&) = delete;
    TScriptWindow& operator=(const TScriptWindow&) = delete;

    // Every handler the text names must be a routine of the loaded code (else a load error at its place).
    // Errors of a handler at run time go to onError.
    void BindEvents(std::function<void(const Scripting::TScriptError&)> onError);
    // OnCreate, then the window opens.
    void Open();
    void Close();
    bool Closed() const;
    UiKit::TForm* Form() const { return FForm; }
    const std::string& Name() const { return FName; }
    // The timers still alive; FreeTimers stops them and cuts them off the script at once.
    std::vector<UiKit::TTimer*> Timers() const;
    void FreeTimers();
    // The window closes (by the user, the script or Close).
    std::function<void()> OnClose;

    struct TEvent {
        Rtl::TObject* Object;
        std::string Property; // "OnClick"
        std::string Handler;
        Scripting::TScriptPos Pos;
    };
    // The window of a text as the designer holds it: made from the palette with its properties set, its
    // events kept as handler names. Throws Scripting::TScriptError.
    struct TDesigned {
        UiKit::TForm* Form = nullptr; // the caller's
        std::string Name, ClassName;
        std::vector<TEvent> Events;
    };
    static TDesigned Design(const std::string& unit, const std::string& text);

private:
    void Fire(const std::string& handler, Rtl::TObject* sender);
    void Closing();
    std::string FUnit;
    Scripting::TScriptEngine& FEngine;
    UiKit::TForm* FForm = nullptr;
    std::string FName, FClassName;
    std::vector<TEvent> FEvents;
    std::shared_ptr<std::set<Rtl::TObject*>> FLive;
    std::vector<std::pair<Rtl::TObject*, std::shared_ptr<Scripting::IScriptObject>>> FObjects;
    std::function<void(const Scripting::TScriptError&)> FOnError;
    bool FClosed = false;
};

// The text of a designed window that the reader takes back: the window and every component it owns (controls
// inside their containers), each with its bounds, the listed properties that differ from a new object's, and
// its events by handler name.
std::string WriteWindowText(const TScriptWindow::TDesigned& window);
// The palette's classes for the designer, and the properties the inspector offers for an object of one of
// them (the window's own list for the window; empty for anything else).
std::vector<UiKit::TPaletteEntry> ScriptPalette();
std::vector<std::string> OfferedProperties(Rtl::TObject* object, const UiKit::TForm* window);
// The palette's name of an object's class ("TTntProgressBar"); empty outside the palette.
std::string PaletteClassName(const Rtl::TObject* object);

} // namespace CommandWorkbench
