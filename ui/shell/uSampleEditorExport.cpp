// Sample editor export.

#include "ui/shell/uSampleEditorExport.h"

#include "foundation/base/strings/QblStrings.h"
#include "model/samples/impSampleEditorImpExp.h"
#include "platform/rtl/Owned.h"
#include "ui/shell/uZDDialogs.h"

namespace BaseViews {

// Gathers a target file from the save dialog, then hands the two given interfaces, the file name,
// the overwrite permission and the tab delimiter to an exporter, which must have them before
// Export runs. A cancelled dialog returns before an exporter is created.
void TSampleEditorExport::Execute(BaseModel::IAnlsAndSampleInfo* info, BaseModel::ISampleSubset* subset) {
    Rtl::TOwned<TZDSaveDialog> dialog = Rtl::NewOwned<TZDSaveDialog>(nullptr);
    dialog->Title = "Save sample editor information";
    dialog->Filter = "All files (*.*)|*.*|Text files (*.txt)|*.txt";
    dialog->FilterIndex = 2;
    dialog->Options = UiKit::TOpenOptions{UiKit::ofOverwritePrompt};
    if (!dialog->Execute()) return;
    Rtl::Intf<BaseModel::ISampleEditorExporter> exporter(
        static_cast<BaseModel::ISampleEditorExporter*>(Rtl::New<BaseModel::TSampleEditorExporter>()));
    exporter->SetInfo(info);
    exporter->SetSubset(subset);
    std::string fileName = dialog->FileName;
    // Filters count from 1, so 2 is the text filter; under the all-files filter the name is passed
    // on as typed.
    if (dialog->FilterIndex == 2) fileName = BaseRuntime::QblStrings::DefaultFileExt(fileName, ".txt");
    exporter->SetFilename(fileName);
    exporter->SetAllowOverwrite(true); // the dialog has asked already
    exporter->SetDelimiter(BaseModel::cidTab);
    exporter->Export();
}

} // namespace BaseViews
