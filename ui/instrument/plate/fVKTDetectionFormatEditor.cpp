/*
 * Extends the inherited channel grid with two factor columns and a maximum integration time. The
 * grid's object source reads and writes the channel properties by name, and the constructor hooks
 * its translation event so that the time is shown in seconds while the property holds a thousand
 * times that value. The class is also registered as the pane for its kind of object.
 */
#include "ui/instrument/plate/fVKTDetectionFormatEditor.h"

#include "ui/shell/impZDGUIBroker.h"
#include "ui/viewkit/ViewKitControls.h"

#include <tuple>

namespace VKTPanes {

TVKTDetectionFormatEditor::TVKTDetectionFormatEditor(Rtl::TComponent* owner)
    : DevicePanes::TEMDetectionFormatEditor(owner) {
    // The property names given to the columns below are those of this class, so the source is
    // pointed at it first.
    objsrcChannels->SetMetaClassName("VKTChannel");
    objsrcChannels->OnTranslateValue = [this](ViewKit::TQblObjectSource* sender, int row, int propertyIndex,
                                              Rtl::Variant& value,
                                              ViewKit::TQblTranslateDirection direction) {
        objsrcChannelsTranslateValue(sender, row, propertyIndex, value, direction);
    };
    for (const auto& [name, caption, property] :
         {std::tuple{"tlcMeltFactor", "Melt Factor", "MeltFactor"},
          std::tuple{"tlcQuantFactor", "Quant Factor", "QuantFactor"}}) {
        AddChannelColumn(name, caption, property, 90, false);
        // The column is looked up by the name just added, to give it its editor: both factors run
        // from 1 to 999 in steps of 0.1.
        UiKit::TTreeListColumn& column =
            tlFilterCombinations->Column(tlFilterCombinations->ColumnByName(name));
        DevicePanes::SetDecimalSpinEditor(column, 1, 999, 0.1, 2);
    }
    AddChannelColumn("tlcMaxIntegrationTime", "Max Integration Time (Sec)", "MaxIntegrationTime", 160, false);
}

void TVKTDetectionFormatEditor::objsrcChannelsTranslateValue(ViewKit::TQblObjectSource* sender, int,
                                                             int propertyIndex, Rtl::Variant& value,
                                                             ViewKit::TQblTranslateDirection direction) {
    const std::vector<std::string>& names = sender->PropertyNames();
    // Other properties pass unchanged, and so do null and empty values, which would otherwise turn
    // into a number.
    if (propertyIndex < 0 || propertyIndex >= static_cast<int>(names.size()) ||
        names[static_cast<std::size_t>(propertyIndex)] != "MaxIntegrationTime" || value.IsNull() ||
        value.IsEmpty())
        return;
    // Towards the source 2.5 becomes 2500, and back again 2500 becomes 2.5. The two branches must
    // stay exact inverses, or a value would drift with each edit.
    value = direction == ViewKit::tdToSource ? Rtl::Variant(value.AsDouble() * 1000.0)
                                             : Rtl::Variant(value.AsDouble() / 1000.0);
}

const Rtl::TClassRegistrar RegisterVKTDetectionFormatEditor(TVKTDetectionFormatEditor::StaticClass());
// Enters the editor under the name "VKTDetectionFormat" at static initialisation.
const BaseViews::TPaneClassRegistrar
    VKTDetectionFormatEditorFactoryEntry(UiKit::ComponentClass<TVKTDetectionFormatEditor>(),
                                         "VKTDetectionFormat", "VKT Detection Format");

} // namespace VKTPanes
