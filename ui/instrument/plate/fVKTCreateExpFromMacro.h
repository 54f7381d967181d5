#pragma once
// The choice of the macro a new experiment is made from, with the ID of the plate the experiment is to run on.

#include "app/basepanes/fObjectDialogs.h"
#include "persistence/intZDDatabase.h"

#include <string>

namespace UiKit {
class TEdit;
class TLabel;
class TPanel;
} // namespace UiKit

namespace VKTPanes {

class TVKTCreateExpFromMacro : public BasePanes::TCreateExpFromMacro {
    TN_CLASS(TVKTCreateExpFromMacro, BasePanes::TCreateExpFromMacro)
public:
    explicit TVKTCreateExpFromMacro(Rtl::TComponent* owner = nullptr);

    // Both texts are emptied, the dialog offers the macros (their names, in order) and is shown modally; after
    // OK they hold the chosen macro and the plate ID typed. The modal result.
    static int Execute(BaseStore::IQueryResults* macros, std::string& macroName, std::string& plateID);

    std::string GetPlateID();

    UiKit::TPanel* pnlPlateID = nullptr;
    UiKit::TLabel* lblPlateID = nullptr;
    UiKit::TEdit* edPlateID = nullptr;
};

} // namespace VKTPanes
