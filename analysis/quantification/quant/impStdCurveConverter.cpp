/*
 * Turns a standard curve of the older generation into a model object of class StdCurve. Convert
 * looks for the older curve in the source itself or inside a data object, copies its points into a
 * temporary list of sample sources, lets the new curve assign itself from that list, and then adds
 * the method and the source facts. Static objects at the end register the class and its two
 * conversions.
 */
#include "analysis/quantification/quant/impStdCurveConverter.h"

#include "analysis/quantification/quant/impStdCurveSampleSource.h"
#include "analysis/quantification/quant/intZDStdCurve.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/impDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

void TStdCurveConverter::Convert(Rtl::IInterface* source, const std::string& targetClassId,
                                 Intf<Rtl::IInterface>& target) {
    const std::string name(ClassName());
    if (targetClassId != "StdCurve")
        throw EEMException(NelkoFmt, "%s cannot convert to %s.", {name, targetClassId}, 7129, NelkoES_Warning);
    Intf<IZDStdCurveDataObj> dataObj = source ? Rtl::Supports<IZDStdCurveDataObj>(source) : nullptr;
    Intf<IEMQuantStdCurve> stored = source ? Rtl::Supports<IEMQuantStdCurve>(source) : nullptr;
    // A curve passed directly wins; otherwise the one held by the data object is taken. A null
    // source leaves both references null and so ends in error 7128.
    if (!stored && dataObj)
        if (Intf<IZDStdCurve> held = dataObj->GetStdCurve()) stored = Rtl::Supports<IEMQuantStdCurve>(held);
    if (!stored)
        throw EEMException(NelkoFmt,
                           "Object passed to %s.Convert does not contain a Quantification standard curve.", {name},
                           7128, NelkoES_Warning);
    Intf<IEMExpModelService> model = intDUDuvModelSvc::ExpModel();
    Intf<IEMList> list = Rtl::As<IEMList>(model->CreateObject(&TEMList::StaticClass(), nullptr, ""));
    for (std::int32_t i = 0; i < stored->GetCount(); ++i) {
        // The empty string is the target name, i becomes the position, and the two trues mark the
        // sample as included and as a standard. The third stored point thus gets position 2.
        auto* item = Rtl::New<TStdCurveSampleSource>(pdcPositive, stored->GetConcentration(i),
                                                     stored->GetCrossingPoint(i), std::string(),
                                                     stored->GetSampleName(i), stored->GetSamplePosition(i), i, true,
                                                     true);
        Intf<IEMRoot> root(item->AsEMRoot());
        if (item->GetName().empty()) item->SetName(stored->GetSampleName(i));
        list->Add(root.get(), false);
    }
    // The data object's name takes precedence over that of the curve inside it; if neither can be
    // named, the new curve gets an empty name.
    Intf<IEMNamedObject> named =
        dataObj ? Rtl::Supports<IEMNamedObject>(dataObj) : Rtl::Supports<IEMNamedObject>(stored);
    Intf<IEMRoot> made = model->CreateObject("StdCurve", nullptr, named ? named->GetName() : std::string());
    Intf<IStdCurve> curve = Rtl::As<IStdCurve>(made);
    dynamic_cast<Rtl::TPersistent*>(made->GetObject())
        ->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(list)->GetObject()));
    // The list carries only the points, so the method has to be set separately.
    curve->SetMethod(stored->GetMethod());
    if (Intf<IExternalStandard> ext = Rtl::Supports<IExternalStandard>(made)) {
        ext->SetAnalysisNotes(stored->GetAnalysisNotes());
        ext->SetCCID(stored->GetColorCompID());
        ext->SetCCName(stored->GetColorCompName());
        ext->SetCCUsed(stored->GetUsedColorComp());
        ext->SetChemistryTag(stored->GetChemistryTag());
        ext->SetDenominator(stored->GetDenominator().get());
        ext->SetInstrumentID(stored->GetInstrumentID());
        ext->SetLotNo(stored->GetLotNo());
        ext->SetNumerator(stored->GetNumerator().get());
        ext->SetSourceExpName(stored->GetOriginatingExperimentName());
        ext->SetSourceExpRunTime(stored->GetOriginatingExperimentRunTime());
    }
    // The target is written only here, so an exception on the way leaves the caller's reference as
    // it was.
    target = Intf<Rtl::IInterface>(made.get());
}

namespace {
const Rtl::TClassRegistrar RegisterConverter(TStdCurveConverter::StaticClass());

// The two conversions come and go with the package.
struct TConverterRegistrar {
    // Statics of one source file are built in order and destroyed in reverse: the class is
    // registered before its conversions, and the conversions are withdrawn first.
    TConverterRegistrar() {
        for (const char* from : {"StandardCurveDataObject", "QuantStdCurve"})
            ConversionManager()->RegisterConverter(from, "StdCurve", &TStdCurveConverter::StaticClass());
    }
    ~TConverterRegistrar() {
        for (const char* from : {"StandardCurveDataObject", "QuantStdCurve"})
            ConversionManager()->UnregisterConverter(from, "StdCurve");
    }
} ConverterRegistrar;
} // namespace

} // namespace QuantModel
