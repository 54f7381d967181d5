#pragma once
// The pane of the main window that shows one instrument: connect and disconnect it, make it this computer's
// default instrument, rename it. While it may write the instrument it holds a reservation of it ("Instrument
// Editor"), released when the pane is pointed at another object. The families' panes derive from it.

#include "app/basepanes/fBasePane.h"
#include "instrument/intZDInstrument.h"
#include "ui/shell/impZDGUIBroker.h"

#include <cstdint>
#include <string>

namespace DevicePanes {

using DeviceModel::intZDInstrument::IEMInstrument;

// The name of a named model object; empty for anything else.
std::string NameOf(Rtl::IInterface* object);

// The instrument source's calculated name column.
inline constexpr const char* InstrumentNameProperty = "$Name";
// The name under which an open pane reserves its instrument.
inline constexpr const char* InstrumentEditorReservation = "Instrument Editor";

// The name cell's source: it keeps the data point being validated, which the validation event needs and does
// not get (it gets the property's index, -1 for the calculated name).
class TInstrumentSource : public BaseViews::TEMRootObjectSource {
    TN_CLASS(TInstrumentSource, BaseViews::TEMRootObjectSource)
public:
    using BaseViews::TEMRootObjectSource::TEMRootObjectSource;
    bool ValidateUpdate(int row, const std::string& property, const Rtl::Variant& value) override {
        ValidatingProperty = property;
        const bool ok = BaseViews::TEMRootObjectSource::ValidateUpdate(row, property, value);
        ValidatingProperty.clear();
        return ok;
    }
    std::string ValidatingProperty;
};

class TInstrumentPane : public BasePanes::TBaseExpModelPane {
    TN_CLASS(TInstrumentPane, BasePanes::TBaseExpModelPane)
public:
    explicit TInstrumentPane(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    // Virtuals, in the order of their slots.
    virtual void DoAfterConnect() {}
    virtual void DoAfterDisconnect() {}
    // Connects a disconnected instrument (on the calling thread), disconnects one that is connected,
    // connecting or online; EInstrument 8069 for an active one.
    virtual void DoInstConnectExecute(Rtl::TObject* sender);
    // The name in the pane's editor; every concrete pane answers it (EInstrument 8070 / 8073 here).
    virtual std::string GetInstrumentName();
    virtual void SetInstrumentName(const std::string& value);

    // Refused while the instrument runs (with a message).
    void CloseQuery(Rtl::TObject* sender, bool& canClose) override;
    // Refused for an instrument that never connected (no id) and for one whose id another stored instrument
    // has.
    bool OkToSave(std::string& message) override;
    void Initialize() override;
    // Read-only unless the user holds "Instrument" (Execute) and may modify the instrument itself.
    void EvaluateAccessRights() override;
    // "/System/ActiveUser/" and the instrument's UID (given one first when it has none).
    std::string MakeAppPropertyPath() override;
    // The previous instrument is disconnected (unless the pane goes), unhooked and released.
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    // The new instrument is hooked, reserved and named in the title.
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    // Inherited, then the editor's name: a stored instrument is renamed with its folder entry.
    void DoTransferToObject() override;

    Rtl::Intf<IEMInstrument> GetInstrument();
    bool GetConnected();
    // EInstrument 8068 unless connected.
    void CheckConnected();
    // Without a heartbeat: disconnects and raises ENoHeartbeat (8072; 8071 with the disconnect's message when
    // the disconnect failed).
    void VerifyInstrumentConnected();
    // An instrument runs an experiment: the user is told, true.
    bool IsAnyInstrumentBusy();
    void ReserveInstrument();
    void doNameChanged();
    bool InstrumentReserved() const { return FInstrumentReserved; }
    std::uint32_t ReservationKey() const { return FReservationKey; }
    // Renames the instrument: a stored one through its folder entry (object and entry change name together).
    void RenameInstrument(const std::string& name);

    // The action list's update: the connect action shows the state and follows "Make Default".
    void aclMainUpdate(Rtl::TObject* sender);
    void actMakeDefaultExecute(Rtl::TObject* sender);
    // The pane is disabled (hourglass) while DoInstConnectExecute runs, and enabled again whatever it did.
    void actInstConnectExecute(Rtl::TObject* sender);

    // The source of the name cell; the events below are its handlers.
    TInstrumentSource* InstrumentSource = nullptr;
    bool InstrumentSourceGetCalcValue(const std::string& property, Rtl::Variant& value);
    bool InstrumentSourceUpdateCalcValue(const Rtl::Variant& value, const std::string& property);
    bool InstrumentSourceValidateUpdate(int row, int propertyIndex, const Rtl::Variant& value);
    void InstrumentSourceSourceChanged(int kind);

    UiKit::TActionList* aclInstrument = nullptr;
    UiKit::TAction* actInstConnect = nullptr;
    UiKit::TAction* actMakeDefault = nullptr;
    // Told (sender = the pane) when the name changed through the name cell; the manage list sets it.
    UiKit::TNotifyEvent OnNameChanged;

protected:
    void ArticleHandlerPersistenceEvents(BaseRuntime::IPubArticle* article);
    void HandleInstrumentModified(Rtl::TObject* sender, BaseStore::IEMRoot* root, const std::string& property,
                                  BaseStore::TModificationType type) {}
    Rtl::Intf<DeviceModel::intZDInstrument::IInstrumentManager> Manager();
    // Adds or removes the pane's modified handler on the object.
    void HookInstrument(BaseStore::IEMRoot* object, bool on);
    // Gives the pane's reservation of the instrument back (nothing when it holds none).
    void ReleaseReservation(IEMInstrument* instrument);
    // The user may do the object right on the instrument (everything without a user to ask).
    bool HasObjectRight(BaseStore::TAccessType access);

private:
    bool FInstrumentReserved = false;
    std::uint32_t FReservationKey = 0;
    bool FSubscribed = false;
};

} // namespace DevicePanes
