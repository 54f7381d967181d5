/*
 * Creates typed parameters and results, stores and range-checks their values, renders them as text
 * and keeps whole lists in binary files. The Create functions fix name, type, limits and kind; the
 * SetValue overloads then store a value, mark it assigned and report one that is out of range. A
 * list holds pointers to such objects by slot. Its file is a record of the list itself followed by
 * the records of its entries, and since loading reads them in the same order, SaveToFile and
 * LoadFromFile have to change together.
 */
#include "service/checks/core/TestParameters.h"

#include "platform/core/Format.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

namespace CheckCore {

namespace {

// Registered before any file is read, because the reader has to create the entries of a list from
// the class names in the stream.
const Rtl::TClassRegistrar gParameterClass{TParameter::StaticClass()};
const Rtl::TClassRegistrar gListClass{TParameterList::StaticClass()};
const Rtl::TClassRegistrar gTestParametersClass{TTestParameters::StaticClass()};
const Rtl::TClassRegistrar gTestResultsClass{TTestResults::StaticClass()};

constexpr char kBreak[] = "\r\n";
// Four characters without a closing zero, so that sizeof gives exactly the bytes put in front of
// each record.
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};

// Splits at CR LF, a lone CR or a lone LF. "a", CR LF, CR LF, "b" gives "a", an empty line and
// "b", since each pair is stepped over as one break. A break at the very end adds no empty line,
// and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return out;
}

// The signature goes straight to the stream before the writer exists; ReadSignature takes it off
// the same way before a reader is made.
void WriteRecord(Rtl::TStream& stream, Rtl::TComponent* object) {
    stream.WriteBuffer(kSignature, sizeof kSignature);
    Rtl::TWriter writer(&stream);
    writer.WriteRootComponent(object);
}

// Checked ahead of each record, so a file of another format, or one that has lost its record
// boundaries, is stopped here before a reader interprets its bytes.
void ReadSignature(Rtl::TStream& stream) {
    char signature[4] = {};
    stream.ReadBuffer(signature, sizeof signature);
    if (!std::equal(signature, signature + 4, kSignature)) throw Rtl::EReadError("Invalid stream format");
}

} // namespace

// ---- TParameter

TParameter::TParameter(Rtl::TComponent* owner) : Rtl::TComponent(owner) {}

// Limits, type, kind and texts are published along with the values, so a record read from a file
// makes a complete parameter. The valid texts travel as one string, which the setter splits again.
const Rtl::TPropertyTable& TParameter::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TParameter>()
            .Property("Name", &TParameter::FName)
            .Property("ParameterUnit", &TParameter::FUnit)
            .Property("ParameterType", &TParameter::FType)
            .Property("Kind", &TParameter::FKind)
            .Property("State", &TParameter::FState)
            .Property("MinValue", &TParameter::FMinValue)
            .Property("MaxValue", &TParameter::FMaxValue)
            .Property("Value", &TParameter::FValue)
            .Property("ValidText", &TParameter::GetValidValues, &TParameter::SetValidValues)
            .Property("TextValue", &TParameter::FTextValue)
            .Property("BooleanValue", &TParameter::FBooleanValue)
            .Property("TrueText", &TParameter::FTrueText)
            .Property("FalseText", &TParameter::FFalseText)
            .Property("FloatValue", &TParameter::FFloatValue)
            .Property("MinFloatValue", &TParameter::FMinFloatValue)
            .Property("MaxFloatValue", &TParameter::FMaxFloatValue)
            .Build();
    return table;
}

// Every Create function comes through here. The application object is the owner, not the list the
// parameter may be added to. The state starts as not assigned, so the getters return their
// substitutes until a SetValue call.
TParameter* TParameter::Make(const std::string& name, TTPType type, TTPKind kind) {
    auto* p = new TParameter(Rtl::Application());
    p->FName = name;
    p->FType = type;
    p->FKind = kind;
    p->FState = tpsNotAssigned;
    return p;
}

TParameter* TParameter::CreateParameter(const std::string& name, std::int32_t minValue, std::int32_t maxValue,
                                        const std::string& units) {
    TParameter* p = Make(name, tptNumber, tpkParameter);
    p->SetRange(minValue, maxValue);
    p->FUnit = units;
    return p;
}

// Differs from a parameter in kind only, and the kind decides in Report whether a value out of
// range raises an alarm.
TParameter* TParameter::CreateResult(const std::string& name, std::int32_t minValue, std::int32_t maxValue,
                                     const std::string& units) {
    TParameter* p = CreateParameter(name, minValue, maxValue, units);
    p->FKind = tpkResult;
    return p;
}

TParameter* TParameter::CreateParameter(const std::string& name, const std::vector<std::string>& validValues,
                                        int numberOfValidValues, const std::string& units) {
    // Tested before Make, so nothing has been created when this raises.
    if (numberOfValidValues > static_cast<int>(validValues.size()))
        throw Rtl::ERangeError("Range check error: " + std::to_string(numberOfValidValues) + " valid texts of " +
                               std::to_string(validValues.size()));
    TParameter* p = Make(name, tptText, tpkParameter);
    // Keeps the first numberOfValidValues texts, such as 3 of 5; a negative number gives an empty
    // list instead of an invalid iterator range.
    p->FValidTextValues.assign(validValues.begin(), validValues.begin() + std::max(0, numberOfValidValues));
    p->FUnit = units;
    return p;
}

TParameter* TParameter::CreateResult(const std::string& name, const std::vector<std::string>& validValues,
                                     int numberOfValidValues, const std::string& units) {
    TParameter* p = CreateParameter(name, validValues, numberOfValidValues, units);
    p->FKind = tpkResult;
    return p;
}

TParameter* TParameter::CreateFloatParameter(const std::string& name, double minValue, double maxValue,
                                             const std::string& units) {
    TParameter* p = Make(name, tptFloat, tpkParameter);
    p->SetRange(minValue, maxValue);
    p->FUnit = units;
    return p;
}

TParameter* TParameter::CreateFloatResult(const std::string& name, double minValue, double maxValue,
                                          const std::string& units) {
    TParameter* p = CreateFloatParameter(name, minValue, maxValue, units);
    p->FKind = tpkResult;
    return p;
}

// The two texts are what Dump prints for the value; a boolean has no unit.
TParameter* TParameter::CreateBooleanParameter(const std::string& name, const std::string& trueString,
                                               const std::string& falseString) {
    TParameter* p = Make(name, tptBoolean, tpkParameter);
    p->FTrueText = trueString;
    p->FFalseText = falseString;
    p->FUnit.clear();
    return p;
}

TParameter* TParameter::CreateBooleanResult(const std::string& name, const std::string& trueString,
                                            const std::string& falseString) {
    TParameter* p = CreateBooleanParameter(name, trueString, falseString);
    p->FKind = tpkResult;
    return p;
}

// An unassigned value reads as one below the lower limit: with limits 1 to 10 it is 0, which no
// accepted value can be.
std::int32_t TParameter::GetValue() const { return FState == tpsAssigned ? FValue : FMinValue - 1; }

double TParameter::GetFloatValue() const {
    return FState == tpsAssigned ? FFloatValue : static_cast<double>(FMinValue) - 1.0;
}

std::string TParameter::GetText() const { return FState == tpsAssigned ? FTextValue : "undefined"; }

// Puts a break between the texts and none after the last, so that Lines can take the result apart
// again.
std::string TParameter::GetValidValues() const {
    std::string out;
    for (std::size_t i = 0; i < FValidTextValues.size(); ++i) {
        if (i) out += kBreak;
        out += FValidTextValues[i];
    }
    return out;
}

void TParameter::SetValidValues(const std::string& text) { FValidTextValues = Lines(text); }

// The argument types choose the pair of limits: integers set this one, doubles the float pair. A
// call with one integer and one double is ambiguous and does not compile.
void TParameter::SetRange(std::int32_t minValue, std::int32_t maxValue) {
    FMinValue = minValue;
    FMaxValue = maxValue;
}

void TParameter::SetRange(double minValue, double maxValue) {
    FMinFloatValue = minValue;
    FMaxFloatValue = maxValue;
}

// Raises an alarm for parameters only. For a result out of range, the False returned by SetValue
// is the only sign, and the same holds for a parameter while there is no framework service.
void TParameter::Report(int number, const std::string& text) const {
    if (FKind != tpkParameter) return;
    if (auto* framework = ServiceDefinitions::TApplicationFrameworkServiceInterface::GetInstance())
        framework->RaiseError(number, ServiceDefinitions::TAlarmAction{ServiceDefinitions::actShowAdditionalText},
                              std::string(ClassName()), {}, std::to_string(number) + " " + text);
}

// The text is stored and marked assigned before it is compared, so GetText returns a refused text
// too; callers have to go by the return value. The comparison is exact, case included, and an
// empty list of valid texts accepts everything.
bool TParameter::SetValue(const std::string& value) {
    FTextValue = value;
    FState = tpsAssigned;
    bool valid = GetValidValues().size() < 2;
    for (std::size_t i = 0; !valid && i < FValidTextValues.size(); ++i) valid = FValidTextValues[i] == value;
    if (!valid) Report(TextNotInRangeError, "The test parameter with the value = " + value + "is not in range.");
    return valid;
}

// Both limits belong to the range: with 0.5 to 2.0, a value of 2.0 is accepted, while 2.1 is
// stored as well but reported and answered with False. The error number also selects the wording
// of the message.
bool TParameter::SetFloat(double value, int errorNumber) {
    FFloatValue = value;
    FState = tpsAssigned;
    // NaN is neither above the upper limit nor at or above the lower one: out of range.
    if (value > FMaxFloatValue || !(value >= FMinFloatValue)) {
        Report(errorNumber, std::string(errorNumber == FloatNotInRangeError ? "The float" : "The double") +
                                " parameter with the value = " + Rtl::FloatToStr(value) + "is not in range.");
        return false;
    }
    return true;
}

bool TParameter::SetValue(std::int32_t value) {
    // An integer given to a parameter of another type takes the float path: 3 for a float
    // parameter is stored as 3.0 and checked against the float limits. A double holds every 32-bit
    // integer exactly.
    if (FType != tptNumber) return SetFloat(value, FloatNotInRangeError);
    FValue = value;
    FState = tpsAssigned;
    if (value > FMaxValue || value < FMinValue) {
        Report(IntegerNotInRangeError,
               "The integer parameter with the value = " + std::to_string(value) + "is not in range.");
        return false;
    }
    return true;
}

// Does not look at the declared type and has no range, so it cannot refuse.
bool TParameter::SetValue(bool value) {
    FBooleanValue = value;
    FState = tpsAssigned;
    return true;
}

bool TParameter::SetValue(double value) {
    if (FType != tptNumber) return SetFloat(value, DoubleNotInRangeError);
    // A value no integer holds (NaN, infinite, beyond 32 bits) is out of every integer range; Value keeps what
    // it held.
    if (!(std::fabs(value) < 2147483648.0)) {
        FState = tpsAssigned;
        Report(IntegerNotInRangeError,
               "The integer parameter with the value = " + Rtl::FloatToStr(value) + "is not in range.");
        return false;
    }
    // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    const std::int64_t rounded = Rtl::RoundHalfEven(value);
    // Rounding can still leave the 32-bit range after the test above: 2147483647.5 passes it and
    // rounds to 2147483648, one more than the cast below could hold.
    if (rounded > std::numeric_limits<std::int32_t>::max() || rounded < std::numeric_limits<std::int32_t>::min()) {
        FState = tpsAssigned;
        Report(IntegerNotInRangeError,
               "The integer parameter with the value = " + std::to_string(rounded) + "is not in range.");
        return false;
    }
    // The cast selects the integer overload, which applies the limits to the rounded value and
    // stores it.
    return SetValue(static_cast<std::int32_t>(rounded));
}

// The parameter's declared type, not the type the variant holds, chooses the conversion and the
// overload. An unknown type changes nothing and returns False.
bool TParameter::SetValue(const Rtl::Variant& value) {
    switch (FType) {
    case tptNumber:
        return SetValue(value.AsInteger());
    case tptText:
        return SetValue(value.AsString());
    case tptBoolean:
        return SetValue(value.AsBoolean());
    case tptFloat:
        return SetValue(value.AsDouble());
    default:
        return false;
    }
}

// A number "Gain" with value 5, limits 0 to 10 and unit V gives "Gain:", a tab, "5 V", a tab,
// "Range: 0...10 V" and a line break.
std::string TParameter::Dump() const {
    std::string out = FName + ":\t";
    if (FState == tpsNotAssigned) {
        out += "Value not assigned";
    } else {
        switch (FType) {
        case tptNumber:
            out += std::to_string(FValue) + " " + FUnit;
            break;
        case tptText:
            out += FTextValue + " " + FUnit;
            break;
        case tptBoolean:
            out += FBooleanValue ? FTrueText : FFalseText;
            break;
        case tptFloat:
            // Four decimals and at least six characters, so 1.5 appears as 1.5000; the limits
            // further down are printed by FloatToStr without this format.
            out += Core::Format("%6.4f", {FFloatValue}) + " " + FUnit;
            break;
        default:
            break;
        }
    }
    // Runs for unassigned parameters too, so their permitted values are still shown. Each known
    // type ends its line here, which lets the list join the dumps without a separator.
    switch (FType) {
    case tptNumber:
        out += "\tRange: " + std::to_string(FMinValue) + "..." + std::to_string(FMaxValue) + " " + FUnit + kBreak;
        break;
    case tptText:
        if (GetValidValues().size() >= 2) {
            out += "\tPossible Values: ";
            for (std::size_t i = 0; i < FValidTextValues.size(); ++i) {
                out += " " + FValidTextValues[i];
                if (i + 1 < FValidTextValues.size()) out += ", ";
            }
        }
        out += kBreak;
        break;
    case tptBoolean:
        out += "\tValue: " + FTrueText + " or " + FFalseText + kBreak;
        break;
    case tptFloat:
        out += "\tRange: " + Rtl::FloatToStr(FMinFloatValue) + "..." + Rtl::FloatToStr(FMaxFloatValue) + " " + FUnit +
               kBreak;
        break;
    default:
        break;
    }
    return out;
}

// ---- TParameterList

TParameterList::TParameterList(Rtl::TComponent* owner) : Rtl::TComponent(owner) {}

// The entries themselves are not published, only their number; SaveToFile writes them as records
// of their own.
const Rtl::TPropertyTable& TParameterList::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TParameterList>()
                                                 .Property("NumberOfEntries", &TParameterList::NumberOfEntries,
                                                           &TParameterList::SetNumberOfEntries)
                                                 .Property("TestName", &TParameterList::FTestName)
                                                 .Property("SerialNumber", &TParameterList::FSerialNumber)
                                                 .Build();
    return table;
}

const Rtl::TPropertyTable& TTestParameters::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TTestParameters>()
                                                 .ReadOnly("AreParametersLoaded", &TTestParameters::AreParametersLoaded)
                                                 .Build();
    return table;
}

// Changes the count alone and leaves the slots' pointers as they are. LoadFromFile uses the count
// read from a file as its loop limit, so the bounds here also keep that loop inside the array.
void TParameterList::SetNumberOfEntries(int count) {
    if (count < 0 || count > MaxNumberOfParameter)
        throw Rtl::ERangeError("NumberOfEntries must be between 0 and 2000 (" + std::to_string(count) + ")");
    FNumberOfParameters = count;
}

// Slots count from 1 and are checked against the capacity, not the number of entries, so the
// result may be null.
TParameter* TParameterList::Parameter(int slot) const {
    if (slot < 1 || slot > MaxNumberOfParameter) throw Rtl::ERangeError("Parameter slot out of range (" + std::to_string(slot) + ")");
    return FParameterList[slot - 1];
}

// Returns the slot number that Parameter takes: the first entry goes to index 0 and yields 1. Only
// the pointer is kept.
int TParameterList::Add(TParameter* parameter) {
    if (FNumberOfParameters >= MaxNumberOfParameter)
        throw Rtl::EListError("The parameter list is full (2000 entries)");
    FParameterList[FNumberOfParameters] = parameter;
    return ++FNumberOfParameters;
}

std::string TParameterList::Dump() const {
    std::string out;
    for (int i = 0; i < FNumberOfParameters; ++i)
        if (FParameterList[i]) out += FParameterList[i]->Dump();
    return out;
}

// Any failure comes back as False instead of an exception. The file is created before the first
// record is written, so after a False its former content may be gone.
bool TParameterList::SaveToFile(const std::string& fileName) const {
    try {
        Rtl::TFileStream file(fileName, Rtl::fmCreate);
        WriteRecord(file, const_cast<TParameterList*>(this));
        for (int i = 0; i < FNumberOfParameters; ++i)
            if (FParameterList[i]) WriteRecord(file, FParameterList[i]);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// False means only that there is no such regular file; a file that cannot be opened or read
// raises, unlike in SaveToFile.
bool TParameterList::LoadFromFile(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    Rtl::TFileStream file(fileName, Rtl::fmOpenRead);
    // Everything is read before the list changes, so that a damaged file leaves the list whole.
    TParameterList header;
    ReadSignature(file);
    {
        // The inner block ends this reader before the next signature is taken directly from the
        // file, so two readers never share the stream.
        Rtl::TReader reader(&file);
        reader.ReadComponent(&header, nullptr);
    }
    // Components are released through Free. If a later record raises, the vector frees those read
    // so far.
    struct TFree {
        void operator()(Rtl::TComponent* c) const { c->Free(); }
    };
    std::vector<std::unique_ptr<Rtl::TComponent, TFree>> read;
    for (int i = 0; i < header.NumberOfEntries(); ++i) {
        ReadSignature(file);
        Rtl::TReader reader(&file);
        // No instance is passed, so the reader creates the object itself, with the application as
        // its owner.
        read.emplace_back(reader.ReadComponent(nullptr, Rtl::Application()));
        read.back()->Loaded();
        // The static_cast below depends on this test.
        if (!read.back()->Is<TParameter>())
            throw Rtl::EReadError("Class " + std::string(read.back()->ClassName()) + " is not a parameter");
    }
    FTestName = header.FTestName;
    FSerialNumber = header.FSerialNumber;
    // The same number drove the reading loop, so read holds an element for each slot visited
    // below. Slots beyond a smaller count keep their pointers, but Dump and SaveToFile pass over
    // them.
    FNumberOfParameters = header.FNumberOfParameters;
    for (int i = 0; i < FNumberOfParameters; ++i) {
        auto* loaded = static_cast<TParameter*>(read[i].get());
        // Entries are matched by slot, not by name. An object already there stays, so pointers to
        // it remain valid; it takes over state and values but keeps its own name, limits and unit.
        // With slots 1 and 2 filled and three records read, two are copied from and then freed,
        // and the third is moved into slot 3.
        if (TParameter* existing = FParameterList[i]) {
            existing->FState = loaded->FState;
            existing->FValue = loaded->FValue;
            existing->FTextValue = loaded->FTextValue;
            existing->FFloatValue = loaded->FFloatValue;
            existing->FBooleanValue = loaded->FBooleanValue;
        } else {
            // release gives the object up to the slot; without it the vector would free it on
            // return.
            FParameterList[i] = static_cast<TParameter*>(read[i].release());
        }
    }
    return true;
}

} // namespace CheckCore
