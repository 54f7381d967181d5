#pragma once
// Unit ExchangeReferenceChannel: the exchange of the detection unit's reference channel. The check holds the
// instrument's reference-channel data set and, until its form closes, does what the technician selects, in any
// order and as often as wanted: read the set from the instrument, make it editable on the form, save it to the
// instrument's data file, load it from there, and write it into the detection controller's EEPROM. The form
// copies its fields into the set before Save and Write, while the worker waits for the selection.

#include "service/checks/objects/CheckTimer.h"
#include "service/checks/objects/XmlFiltersDoc.h"

#include <string>

namespace CheckObjects {

class TExchangeReferenceChannel : public TObjectCheck {
    TN_CLASS(TExchangeReferenceChannel, TObjectCheck)
public:
    // The selections the form posts.
    static constexpr int kSave = CheckCore::LBT_SEL_1;
    static constexpr int kRead = CheckCore::LBT_SEL_2;
    static constexpr int kEdit = CheckCore::LBT_SEL_3;
    static constexpr int kWrite = CheckCore::LBT_SEL_4;
    static constexpr int kLoad = CheckCore::LBT_SEL_5;
    // The serial number's stand-in when the instrument tells none.
    static constexpr const char* kDefaultSerial = "default";

    // Loads the default data file.
    explicit TExchangeReferenceChannel(int checkNumber);
    ~TExchangeReferenceChannel() override;

    // The check starts by itself.
    void InitCheck() override;
    // The selection loop; it never reports the check done.
    void ExecuteCheck() override;
    // A response that carries a filter set makes it the check's.
    void SetResponseObject(CheckCore::TResponseObject* response) override;

    void Read();
    void Edit();
    void Save();
    void Load();
    // A command that fails (no reply in time, a result other than done) ends Write there, raising.
    void Write();
    std::string GetInstrumentSerialNumber();
    void SetEXFilterParameterCmd(const CheckCore::TVktExFilter& filter);
    void SetEMFilterParameterCmd(const CheckCore::TVktEmFilter& filter);

    TXmlFiltersDoc& Document() { return FXmlFiltersDoc; }
    CheckCore::TVktFilters& FilterSet() { return FFilterSet ? *FFilterSet : Filters(); }

private:
    void WriteCommand(const char* command, const std::vector<std::int32_t>& args);
    void SendFilter(const char* command, const CheckCore::TVktFilter& filter);

    TXmlFiltersDoc FXmlFiltersDoc;
    // The set handed back by the form: the one notified to it, so the base's set unless a caller gives another.
    CheckCore::TVktFilters* FFilterSet = nullptr;
};

} // namespace CheckObjects
