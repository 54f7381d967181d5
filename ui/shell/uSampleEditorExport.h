#pragma once
// The command that saves the sample editor's information: a save dialog that refuses a logout while it is
// open, then the model's sample-editor exporter writes the samples of one subset as tab-separated text.

#include "model/samples/impZDSample.h"

namespace BaseViews {

class TSampleEditorExport {
public:
    // Asks for a file and writes it; nothing happens when the user cancels. Errors of the exporter reach the
    // caller unchanged.
    static void Execute(BaseModel::IAnlsAndSampleInfo* info, BaseModel::ISampleSubset* subset);
};

} // namespace BaseViews
