#pragma once
// Unit TestParameters: the typed values a check describes its limits and settings with (parameters) and its
// outcomes with (results), and the lists that keep them, render them as text and store them in a results file.
//
// A results file is a sequence of component-stream records (platform/rtl/Filer.h), each "TPF0", then the
// object as the component stream writes it: one record for the list, then one per parameter in slot order.
// The properties' table order below is the order of the values in a record.

#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace CheckCore {

enum TTPKind : std::uint8_t { tpkUndefined, tpkParameter, tpkResult };
enum TTPType : std::uint8_t { tptUndefined, tptNumber, tptText, tptBoolean, tptFloat };
enum TTPState : std::uint8_t { tpsUndefined, tpsNotAssigned, tpsAssigned };
TN_ENUM_TYPEINFO(TTPKind, "TTPKind", {"tpkUndefined", "tpkParameter", "tpkResult"})
TN_ENUM_TYPEINFO(TTPType, "TTPType", {"tptUndefined", "tptNumber", "tptText", "tptBoolean", "tptFloat"})
TN_ENUM_TYPEINFO(TTPState, "TTPState", {"tpsUndefined", "tpsNotAssigned", "tpsAssigned"})

inline constexpr int MaxNumberOfParameter = 2000;
// The number of valid texts a text parameter is meant to have; more are kept.
inline constexpr int MaxNumberOfValidTexts = 10;

// Out-of-range values of parameters are reported through the framework service's RaiseError.
inline constexpr int TextNotInRangeError = 640000005;
inline constexpr int IntegerNotInRangeError = 640000006;
inline constexpr int FloatNotInRangeError = 640000007;
inline constexpr int DoubleNotInRangeError = 640000008;

class TParameter : public Rtl::TComponent {
    TN_CLASS(TParameter, Rtl::TComponent)
public:
    // Type, kind and state undefined, name and unit "undefined", no valid texts, limits and values 0.
    explicit TParameter(Rtl::TComponent* owner = nullptr);
    static const Rtl::TPropertyTable& PublishedProperties();

    // Each makes a parameter owned by the application object, state tpsNotAssigned.
    static TParameter* CreateParameter(const std::string& name, std::int32_t minValue, std::int32_t maxValue,
                                       const std::string& units);
    static TParameter* CreateResult(const std::string& name, std::int32_t minValue, std::int32_t maxValue,
                                    const std::string& units);
    // The first numberOfValidValues texts are the valid ones; more than the array holds raises ERangeError.
    static TParameter* CreateParameter(const std::string& name, const std::vector<std::string>& validValues,
                                       int numberOfValidValues, const std::string& units);
    static TParameter* CreateResult(const std::string& name, const std::vector<std::string>& validValues,
                                    int numberOfValidValues, const std::string& units);
    static TParameter* CreateFloatParameter(const std::string& name, double minValue, double maxValue,
                                            const std::string& units);
    static TParameter* CreateFloatResult(const std::string& name, double minValue, double maxValue,
                                         const std::string& units);
    static TParameter* CreateBooleanParameter(const std::string& name, const std::string& trueString,
                                              const std::string& falseString);
    static TParameter* CreateBooleanResult(const std::string& name, const std::string& trueString,
                                           const std::string& falseString);

    // The parameter's name (property Name). It hides the component's own name, which stays empty, as the
    // results file keeps it.
    const std::string& Name() const { return FName; }
    void SetParameterName(const std::string& name) { FName = name; }
    const std::string& ParameterUnit() const { return FUnit; }
    void SetParameterUnit(const std::string& unit) { FUnit = unit; }
    TTPType ParameterType() const { return FType; }
    void SetParameterType(TTPType type) { FType = type; }
    TTPKind Kind() const { return FKind; }
    void SetKind(TTPKind kind) { FKind = kind; }
    TTPState State() const { return FState; }
    void SetState(TTPState state) { FState = state; }
    std::int32_t MinValue() const { return FMinValue; }
    std::int32_t MaxValue() const { return FMaxValue; }
    std::int32_t Value() const { return FValue; }
    const std::string& TextValue() const { return FTextValue; }
    bool BooleanValue() const { return FBooleanValue; }
    const std::string& TrueText() const { return FTrueText; }
    const std::string& FalseText() const { return FFalseText; }
    double FloatValue() const { return FFloatValue; }
    double MinFloatValue() const { return FMinFloatValue; }
    double MaxFloatValue() const { return FMaxFloatValue; }
    const std::vector<std::string>& ValidTexts() const { return FValidTextValues; }

    // Value when assigned, else MinValue - 1.
    std::int32_t GetValue() const;
    // FloatValue when assigned, else the integer MinValue - 1.
    double GetFloatValue() const;
    // TextValue when assigned, else "undefined".
    std::string GetText() const;
    // The Boolean value, whatever the state.
    bool GetState() const { return FBooleanValue; }
    // The valid texts joined by CR LF (no break after the last).
    std::string GetValidValues() const;
    // Replaces the valid texts by the lines of the text (CR LF, LF or CR; a break after the last line adds no
    // empty text).
    void SetValidValues(const std::string& text);
    void SetRange(std::int32_t minValue, std::int32_t maxValue);
    void SetRange(double minValue, double maxValue);

    // Each stores the value and marks it assigned, and answers whether it is valid. An invalid value of a
    // parameter (not of a result) is reported as error 640000005 to 640000008; the value stays stored.
    bool SetValue(const std::string& value);
    bool SetValue(const char* value) { return SetValue(std::string(value)); }
    bool SetValue(std::int32_t value);
    bool SetValue(bool value);
    bool SetValue(double value);
    // By ParameterType: converted to an integer, text, Boolean or float by the platform's variant rules (a value
    // that does not convert raises the conversion error); an undefined type stores nothing and answers False.
    bool SetValue(const Rtl::Variant& value);

    // "<Name>:<tab><value><range>", the range part ending with CR LF.
    std::string Dump() const;

private:
    friend class TParameterList; // a loaded list copies values into the parameters it holds
    static TParameter* Make(const std::string& name, TTPType type, TTPKind kind);
    void Report(int number, const std::string& text) const;
    bool SetFloat(double value, int errorNumber);

    std::string FName = "undefined";
    std::string FUnit = "undefined";
    TTPType FType = tptUndefined;
    TTPKind FKind = tpkUndefined;
    TTPState FState = tpsUndefined;
    std::int32_t FMinValue = 0;
    std::int32_t FMaxValue = 0;
    std::int32_t FValue = 0;
    std::vector<std::string> FValidTextValues;
    std::string FTextValue;
    bool FBooleanValue = false;
    std::string FTrueText;
    std::string FFalseText;
    double FFloatValue = 0;
    double FMinFloatValue = 0;
    double FMaxFloatValue = 0;
};

// Up to 2000 parameters in slots 1 to NumberOfEntries. The list does not own them.
class TParameterList : public Rtl::TComponent {
    TN_CLASS(TParameterList, Rtl::TComponent)
public:
    explicit TParameterList(Rtl::TComponent* owner = nullptr);
    static const Rtl::TPropertyTable& PublishedProperties();

    const std::string& TestName() const { return FTestName; }
    void SetTestName(const std::string& name) { FTestName = name; }
    const std::string& SerialNumber() const { return FSerialNumber; }
    void SetSerialNumber(const std::string& serial) { FSerialNumber = serial; }
    int NumberOfEntries() const { return FNumberOfParameters; }
    // 0 to 2000, else ERangeError; slots above a smaller count keep their parameters.
    void SetNumberOfEntries(int count);
    // Slot 1 to 2000 (null when empty); another index raises ERangeError.
    TParameter* Parameter(int slot) const;

    // Stores the parameter in the next slot and answers its number; a full list raises EListError and stays
    // as it was.
    int Add(TParameter* parameter);
    // The parameters' Dump texts in slot order.
    std::string Dump() const;
    // The list's record, then one per parameter; False when the file cannot be created or written.
    bool SaveToFile(const std::string& fileName) const;
    // False when the file does not exist. Otherwise the file's test name, serial number and count replace the
    // list's; a slot that holds a parameter takes only the read one's state and values, an empty slot takes the
    // read parameter. A file that ends early, names an unknown class or holds a value of the wrong kind raises
    // the stream's read error and leaves the list as it was.
    bool LoadFromFile(const std::string& fileName);

private:
    std::string FTestName;
    int FNumberOfParameters = 0;
    std::string FSerialNumber;
    std::array<TParameter*, MaxNumberOfParameter> FParameterList{};
};

class TTestParameters : public TParameterList {
    TN_CLASS(TTestParameters, TParameterList)
public:
    using TParameterList::TParameterList;
    static const Rtl::TPropertyTable& PublishedProperties();
    // Read only for the stream (never written); the check sets it once its parameters are loaded.
    bool AreParametersLoaded() const { return FAreParametersLoaded; }
    void SetParametersLoaded(bool loaded) { FAreParametersLoaded = loaded; }

private:
    bool FAreParametersLoaded = false;
};

class TTestResults : public TParameterList {
    TN_CLASS(TTestResults, TParameterList)
public:
    using TParameterList::TParameterList;
};

} // namespace CheckCore
