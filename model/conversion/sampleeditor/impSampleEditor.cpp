/*
 * Models the samples of a plate for editing: TSampleEditor lists the samples, a sample holds
 * targets by channel, and a target owns a list of siblings that borrow its name and channel. New
 * samples get their targets from the selected-channel set, which InitDetectionFormat widens when a
 * format brings more active channels. A sibling points back at its target without counting it and
 * hears of the target's end through a handler list. When loading, the editor and the target pass
 * themselves down as owner, and a sibling needs that owner to find its target. BeforeApplyTemplate
 * and AfterApplyTemplate work as a pair through the remembered detection format. Static objects at
 * the end register the classes under the names that CreateObject calls and the schema use.
 */
#include "model/conversion/sampleeditor/impSampleEditor.h"

#include "foundation/base/streams/QblXMLFiler.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/intChannel.h"
#include "model/intPropertyTypes.h"
#include "model/uModelClassIds.h"
#include "persistence/uZDXML.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Format.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cctype>

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace SampleEditConversion {

namespace {

// Folds byte by byte, going through unsigned char because toupper is undefined for negative char
// values. TEMSampleModuleList builds and looks up its keys with it, which is what makes those
// lookups ignore case.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }

// An exception of the stream's class-not-found kind: a stored class name that no registry knows.
bool IsClassNotFound(std::exception_ptr e) {
    // Rethrowing is the standard way to learn the type behind an exception_ptr. The pointer must
    // not be null, since rethrowing a null one is undefined.
    try {
        std::rethrow_exception(e);
    } catch (const Rtl::EClassNotFound&) {
        return true;
    } catch (const EObjectClassNotFound&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Switches the reader's collect-errors option on for a scope and back off when it was off before.
class TCollectErrors {
public:
    explicit TCollectErrors(IQblStreamReader* reader) : FReader(reader) {
        // Remembers whether this scope turned the option on. In a nested scope it is already set,
        // so the inner destructor leaves it alone and the outer scope keeps collecting.
        FSwitched = !reader->OptionsAreSet(TSampleEditor::CollectErrorsOption);
        if (FSwitched) reader->IncludeOptions(TSampleEditor::CollectErrorsOption);
    }
    ~TCollectErrors() {
        if (FSwitched) FReader->ExcludeOptions(TSampleEditor::CollectErrorsOption);
    }
    // A copy would carry the same FSwitched and switch the option off a second time, possibly
    // while another scope still relies on it.
    TCollectErrors(const TCollectErrors&) = delete;
    TCollectErrors& operator=(const TCollectErrors&) = delete;

private:
    // Borrowed, not counted: the reader has to outlive this object.
    IQblStreamReader* FReader;
    bool FSwitched;
};

template <class T>
T* ObjectOf(Rtl::IInterface* intf) {
    Intf<IEMRoot> root = intf ? Rtl::Supports<IEMRoot>(Intf<Rtl::IInterface>(intf)) : nullptr;
    return root ? dynamic_cast<T*>(root->GetObject()) : nullptr;
}

} // namespace

namespace impSampleEditor {

// Always throws, so functions with a result can end in a call to it without a return statement.
void RaiseWarning(const std::string& text, std::int32_t errorNo) { throw EEMException(text, errorNo, NelkoES_Warning); }

void ReportSilentError(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& text) {
    // The text goes to the debug output both when Nelko is not installed and when it is installed
    // but has no error handler. In neither case does the caller get an exception for the missing
    // handler.
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, severity, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + text);
}

} // namespace impSampleEditor

// ---- TEMBaseSampleTarget

TEMBaseSampleTarget::~TEMBaseSampleTarget() { delete FDestructionHandlers; }

// The handlers run before the inherited step and before any destructor, while the object is still
// complete and AsEMRoot() can hand out a usable interface.
void TEMBaseSampleTarget::BeforeDestruction() {
    if (FDestructionHandlers) {
        // Every handler hears of it, also when an earlier one fails; the target is handed over uncounted.
        for (std::int32_t i = 0; i < FDestructionHandlers->GetCount(); ++i) {
            try {
                const TDestructionEvent handler = FDestructionHandlers->GetEventHandlers(i).As<void(IEMRoot*)>();
                handler(AsEMRoot());
            } catch (const Rtl::Exception&) {
                ReportSilentException(999, NelkoES_Unknown, std::current_exception());
            }
        }
        // The null pointer keeps the destructor from deleting the list again, and it turns a later
        // RemoveDestructionNotification on this target into a no-op.
        delete FDestructionHandlers;
        FDestructionHandlers = nullptr;
    }
    TEMNamedObject::BeforeDestruction();
}

void TEMBaseSampleTarget::AddDestructionNotification(const TDestructionEvent& handler) {
    // The list is created with the first subscriber, so a target nobody watches carries none and
    // DestructionHandlerCount answers 0 for it.
    if (!FDestructionHandlers) FDestructionHandlers = new TMulticastEvents();
    FDestructionHandlers->Add(TMethodRecord(handler));
}

void TEMBaseSampleTarget::RemoveDestructionNotification(const TDestructionEvent& handler) {
    // The entry is found through a record built from the handler, so the caller must bind the same
    // method to the same object as it did when adding.
    if (FDestructionHandlers) FDestructionHandlers->Remove(TMethodRecord(handler));
}

std::int32_t TEMBaseSampleTarget::DestructionHandlerCount() const {
    return FDestructionHandlers ? FDestructionHandlers->GetCount() : 0;
}

void TEMBaseSampleTarget::SetChannel(std::int32_t value) {
    // Setting the current channel again sends no notice, so the object is not marked as changed
    // for nothing.
    if (value == FChannel) return;
    FChannel = value;
    Modified(AsEMRoot(), "Channel", mtUpdate);
}

void TEMBaseSampleTarget::AssignSimplePropsTo(IEMBaseSampleTarget* other) {
    // Goes through the accessors instead of FChannel because a sibling overrides them to read and
    // write the channel of its shared target.
    if (other) other->SetChannel(GetChannel());
}

// Copies the name and then whatever AssignSimplePropsTo covers. A subclass that extends
// AssignSimplePropsTo therefore extends both MakeReplicate and Assign.
void TEMBaseSampleTarget::MakeReplicate(IEMBaseSampleTarget* other) {
    if (!other) return;
    if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(Intf<IEMBaseSampleTarget>(other)))
        named->SetName(GetName());
    AssignSimplePropsTo(other);
}

void TEMBaseSampleTarget::Assign(Rtl::TPersistent* source) {
    TEMNamedObject::Assign(source);
    if (auto* src = dynamic_cast<TEMBaseSampleTarget*>(source); src && src != this)
        src->AssignSimplePropsTo(static_cast<IEMBaseSampleTarget*>(this));
}

void TEMBaseSampleTarget::DoClear(bool notify, bool deep) {
    TEMNamedObject::DoClear(notify, deep);
    // Written straight to the field, so clearing sends no separate notice for the channel.
    FChannel = 0;
}

void TEMBaseSampleTarget::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The channel is not read at this level: TEMSampleTarget streams its own, while a sibling has
    // the channel of its shared target and would only store a duplicate.
    TEMNamedObject::LoadFromStream(reader, owner, version);
}

void TEMBaseSampleTarget::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
}

// ---- TEMSampleTarget

void TEMSampleTarget::Constructed() {
    // Created before the inherited Constructed, so the list is already there when the base code
    // runs. Supports gives null if the object is not a list, which is why the other methods test
    // FSiblings first.
    FSiblings = Rtl::Supports<IEMList>(Model()->CreateObject(&TEMTargetSiblingList::StaticClass(), AsEMRoot(), ""));
    if (FSiblings) FSiblings->SetDuplicates(Rtl::dupAccept);
    TEMBaseSampleTarget::Constructed();
}

Intf<IEMTargetSiblingList> TEMSampleTarget::GetSiblings() {
    return FSiblings ? Rtl::Supports<IEMTargetSiblingList>(FSiblings) : nullptr;
}

void TEMSampleTarget::ClearModified() {
    TEMBaseSampleTarget::ClearModified();
    if (FSiblings) FSiblings->ClearModified();
}

void TEMSampleTarget::DoClear(bool notify, bool deep) {
    TEMBaseSampleTarget::DoClear(notify, deep);
    // A shallow clear keeps the siblings and resets only the target's own values.
    if (deep && FSiblings) FSiblings->Clear(notify, deep);
}

void TEMSampleTarget::Assign(Rtl::TPersistent* source) {
    TEMBaseSampleTarget::Assign(source);
    // The siblings are copied after the name and channel, and only when both targets have a list.
    // The self check keeps a list from being assigned to itself.
    if (auto* src = dynamic_cast<TEMSampleTarget*>(source); src && src != this && FSiblings && src->FSiblings)
        FSiblings->AssignIntf(Rtl::As<IIntfPersistent>(src->FSiblings).get());
}

// The target keeps no concentration of its own; it passes the value to its siblings and skips list
// entries that are not sample targets.
void TEMSampleTarget::ApplyConcentration(double value) {
    for (std::int32_t i = 0; FSiblings && i < FSiblings->GetCount(); ++i)
        if (Intf<IEMBaseSampleTarget> s = Rtl::Supports<IEMBaseSampleTarget>(FSiblings->GetItems(i)))
            s->ApplyConcentration(value);
}

// Forwards the old type as it is and leaves the translation to each sibling class;
// TEMTmPeakTargetSibling, for one, reacts only to lsUnknown.
void TEMSampleTarget::ApplyOldSampleType(TTNSampleEnum value) {
    for (std::int32_t i = 0; FSiblings && i < FSiblings->GetCount(); ++i)
        if (Intf<IEMBaseSampleTarget> s = Rtl::Supports<IEMBaseSampleTarget>(FSiblings->GetItems(i)))
            s->ApplyOldSampleType(value);
}

void TEMSampleTarget::MakeReplicate(IEMBaseSampleTarget* other) {
    TEMBaseSampleTarget::MakeReplicate(other);
    Intf<IEMSampleTarget> target = other ? Rtl::Supports<IEMSampleTarget>(Intf<IEMBaseSampleTarget>(other)) : nullptr;
    // Siblings are paired by position. Their list raises a warning when the counts differ, and by
    // then the name and channel have already been written to the other target.
    if (target && GetSiblings()) GetSiblings()->MakeReplicate(target->GetSiblings().get());
}

void TEMSampleTarget::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMBaseSampleTarget::LoadFromStream(reader, owner, version);
    FChannel = reader->ReadInteger("Channel", FChannel);
    if (!FSiblings) return;
    Intf<IQblStreamErrorLog> log = reader->GetErrorLog();
    // The log may already hold errors from earlier reads. With 2 entries before and 3 after, the
    // loop below looks at index 2 alone and does not blame this target for the first two.
    const int before = log ? log->GetErrorCount() : 0;
    {
        // The inner block ends the collecting before the log is examined, so the option is back in
        // its former state if an error is rethrown below.
        TCollectErrors collect(reader);
        // This target is passed as owner because TEMTargetSibling::LoadFromStream links each
        // sibling to the owner it receives and fails without one.
        reader->ReadObject(Rtl::As<IQblStreamable>(FSiblings).get(), this, "Siblings");
    }
    // Siblings of classes no registry knows are dropped; any other failure fails the target's load.
    if (!log) return;
    // The first serious entry ends the load, and later ones stay in the log. Entries for unknown
    // classes are passed over and also stay there, so a caller can still see what was dropped.
    for (int i = before; i < log->GetErrorCount(); ++i)
        if (log->GetIsException(i) && !IsClassNotFound(log->GetExceptions(i)))
            std::rethrow_exception(log->ReleaseException(i));
}

void TEMSampleTarget::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMBaseSampleTarget::SaveToStream(writer, owner);
    writer->WriteInteger(FChannel, "Channel");
    if (FSiblings) writer->WriteObject(Rtl::As<IQblStreamable>(FSiblings).get(), this, "Siblings");
}

// ---- TEMTargetSibling

TEMTargetSibling::~TEMTargetSibling() = default;

void TEMTargetSibling::BeforeDestruction() {
    // Unsubscribes before the object goes away; otherwise the target would later call a handler on
    // a destroyed sibling.
    SetSharedSibling(nullptr);
    TEMBaseSampleTarget::BeforeDestruction();
}

// The name belongs to the shared target, not to the sibling. Without a target the name is empty,
// the channel is -1 and both setters do nothing.
std::string TEMTargetSibling::GetName() {
    if (!FSharedSibling) return {};
    auto* target = dynamic_cast<TEMNamedObject*>(Rtl::As<IEMRoot>(Intf<IEMBaseSampleTarget>(FSharedSibling))->GetObject());
    return target ? target->GetName() : std::string();
}

void TEMTargetSibling::SetName(const std::string& value) {
    if (!FSharedSibling) return;
    if (auto named = Rtl::Supports<IEMNamedObject>(Intf<IEMBaseSampleTarget>(FSharedSibling))) named->SetName(value);
}

// The -1 for a missing target differs from 0, which is the channel of a cleared target.
std::int32_t TEMTargetSibling::GetChannel() { return FSharedSibling ? FSharedSibling->GetChannel() : -1; }

void TEMTargetSibling::SetChannel(std::int32_t value) {
    if (FSharedSibling) FSharedSibling->SetChannel(value);
}

Intf<IEMBaseSampleTarget> TEMTargetSibling::GetSharedSibling() { return Intf<IEMBaseSampleTarget>(FSharedSibling); }

// The pointer is plain and uncounted: the target owns the list that holds its siblings, so a
// counted reference back would form a cycle and keep both alive. The destruction handler makes up
// for that by clearing the pointer in time. Setting the same target again removes and adds the
// handler, which leaves one subscription.
void TEMTargetSibling::SetSharedSibling(IEMBaseSampleTarget* target) {
    const TDestructionEvent handler = TDestructionEvent::Bind<&TEMTargetSibling::handleSiblingDestruction>(this);
    if (FSharedSibling) FSharedSibling->RemoveDestructionNotification(handler);
    FSharedSibling = target;
    if (FSharedSibling) FSharedSibling->AddDestructionNotification(handler);
}

// Only forgets the pointer and does not unsubscribe: the dying target is walking its handler list
// by index at this moment, so removing an entry could make it skip the next one. The target
// deletes the whole list afterwards.
void TEMTargetSibling::handleSiblingDestruction(IEMRoot* dying) {
    if (!FSharedSibling || !dying) return;
    // The same instance: compare the complete objects behind the two interfaces without counting either (the
    // cast to void* only reads the offset of the complete object, where a cast to TObject* searches the hierarchy).
    if (dynamic_cast<void*>(FSharedSibling) == dynamic_cast<void*>(dying)) FSharedSibling = nullptr;
}

void TEMTargetSibling::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMBaseSampleTarget::LoadFromStream(reader, owner, version);
    // The link to the target is not in the stream. It is rebuilt from the owner, which has to be
    // the sample target whose sibling list is being read.
    Intf<IEMSampleTarget> target = owner ? owner->GetInterface<IEMSampleTarget>() : nullptr;
    if (!target)
        impSampleEditor::RaiseWarning(
            "Error during TEMTargetSibling.LoadFromStream, the Data parameeter did not implement IEMSampleTarget!", 7122);
    InitSharedSibling(Rtl::As<IEMBaseSampleTarget>(target).get());
}

// The inherited save is not called, so the name is all that this level writes.
void TEMTargetSibling::SaveToStream(IQblStreamWriter* writer, Rtl::TObject*) {
    // The sibling's own name field, not the shared target's.
    writer->WriteString(FName, "name");
}

// ---- TEMTypedTargetSibling

const Rtl::TTypeInfo* TEMTypedTargetSibling::GetSampleTypeInfo() {
    // A usable subclass supplies the type info, the ordinal getter and the ordinal setter
    // together, since the name and description accessors below are built on those three. Reaching
    // one of these base versions raises a warning that names the actual class.
    impSampleEditor::RaiseWarning(Core::Format("The %s.GetSampleTypeInfo method has not been implemented!", {std::string(ClassName())}),
                                  7118);
}

std::uint8_t TEMTypedTargetSibling::GetSampleTypeOrd() {
    impSampleEditor::RaiseWarning(Core::Format("The %s.GetSampleTypeOrd method has not been implemented!", {std::string(ClassName())}),
                                  7119);
}

void TEMTypedTargetSibling::SetSampleTypeOrd(std::uint8_t) {
    impSampleEditor::RaiseWarning(Core::Format("The %s.SetSampleTypeOrd method has not been implemented!", {std::string(ClassName())}),
                                  7121);
}

std::string TEMTypedTargetSibling::GetSampleTypeName() { return Rtl::GetEnumName(GetSampleTypeInfo(), GetSampleTypeOrd()); }

// Looks the name up in the enum's type info and hands the narrowed ordinal to the setter, so the
// subclass decides which ordinals it accepts.
void TEMTypedTargetSibling::SetSampleTypeName(const std::string& value) {
    const Rtl::TTypeInfo* info = GetSampleTypeInfo();
    const std::int64_t v = Rtl::GetEnumValue(info, value);
    try {
        SetSampleTypeOrd(static_cast<std::uint8_t>(v));
    } catch (const Rtl::ERangeError& e) {
        // The setter sees only a number. Rethrowing here adds the rejected text and the enum's
        // name, and other kinds of exception pass through unchanged.
        throw Rtl::ERangeError(Core::Format("%s%sInvalid enumerated value (%s) for sample type %s",
                                           {e.Message(), std::string("\r\n"), value, info->Name}));
    }
}

std::string TEMTypedTargetSibling::GetSampleTypeDesc() {
    const Rtl::TTypeInfo* info = GetSampleTypeInfo();
    std::string text;
    // Falls back to the enum name both when no converter is registered for the type and when the
    // converter does not know the ordinal.
    if (Rtl::TIntToIdent toIdent = Rtl::FindIntToIdent(info); toIdent && toIdent(GetSampleTypeOrd(), text)) return text;
    return GetSampleTypeName();
}

void TEMTypedTargetSibling::SetSampleTypeDesc(const std::string& value) {
    std::int64_t v = 0;
    Rtl::TIdentToInt toInt = Rtl::FindIdentToInt(GetSampleTypeInfo());
    // There is no fallback as in the getter: an unknown description raises 7120 before the sample
    // type is touched.
    if (!toInt || !toInt(value, v))
        impSampleEditor::RaiseWarning(Core::Format("Invalid Sample Type description: \"%s\"!", {value}), 7120);
    SetSampleTypeOrd(static_cast<std::uint8_t>(v));
}

void TEMTypedTargetSibling::AssignSimplePropsTo(IEMBaseSampleTarget* other) {
    TEMTargetSibling::AssignSimplePropsTo(other);
    // A receiver that is not a typed sibling still gets the channel from the inherited call. The
    // type travels as a bare ordinal, which the receiver reads in its own enum.
    if (Intf<IEMTypedTargetSibling> typed =
            other ? Rtl::Supports<IEMTypedTargetSibling>(Intf<IEMBaseSampleTarget>(other)) : nullptr)
        typed->SetSampleTypeOrd(GetSampleTypeOrd());
}

void TEMTypedTargetSibling::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMTargetSibling::LoadFromStream(reader, owner, version);
    // The current type's name is the default, so a stream without the value leads back to the type
    // already set.
    const std::string text = reader->ReadString("SampleType", GetSampleTypeName());
    // Streams from version 2 on hold the enum name itself. Version 1 and below use older texts
    // that LoadOldSampleType has to translate.
    if (version >= 2)
        SetSampleTypeName(text);
    else
        LoadOldSampleType(text);
}

void TEMTypedTargetSibling::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMTargetSibling::SaveToStream(writer, owner);
    writer->WriteString(GetSampleTypeName(), "SampleType");
}

// ---- TEMTmPeakTargetSibling

void TEMTmPeakTargetSibling::SetSampleType(TTmPeakSampleType value) {
    if (value == FSampleType) return;
    FSampleType = value;
    Modified(AsEMRoot(), "SampleType", mtUpdate);
}

void TEMTmPeakTargetSibling::SetSampleTypeOrd(std::uint8_t value) {
    // Ordinals above mtCalibrator are ignored: the type stays as it was and no exception is
    // thrown.
    if (value <= mtCalibrator) SetSampleType(static_cast<TTmPeakSampleType>(value));
}

void TEMTmPeakTargetSibling::ApplyOldSampleType(TTNSampleEnum value) {
    // Only lsUnknown carries over to this kind of sibling; any other old type leaves the current
    // one in place.
    if (value == lsUnknown) SetSampleType(mtUnknown);
}

// ---- TEMSampleTargetList

void TEMSampleTargetList::Constructed() {
    TEMList::Constructed();
    SetDuplicates(Rtl::dupAccept);
}

Intf<IEMSampleTarget> TEMSampleTargetList::GetTargetItems(std::int32_t index) {
    return Rtl::Supports<IEMSampleTarget>(GetItems(index));
}

// Searches from the front, so the first target wins when several share a channel. The result is
// null when no target has the channel.
Intf<IEMSampleTarget> TEMSampleTargetList::GetTargetsByChannel(std::int32_t channel) {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMBaseSampleTarget> t = Rtl::Supports<IEMBaseSampleTarget>(GetItems(i)); t && t->GetChannel() == channel)
            return Rtl::Supports<IEMSampleTarget>(t);
    return nullptr;
}

void TEMSampleTargetList::SetTargetItems(std::int32_t index, IEMSampleTarget* target) {
    SetItems(index, target ? Rtl::Supports<IEMRoot>(Intf<IEMSampleTarget>(target)).get() : nullptr);
}

// Makes the other list match this one by position. Shared positions are updated in place, so the
// objects there survive; extra ones are deleted from the end and missing ones are cloned. With 3
// targets here and 5 there, 0 to 2 are updated and 4, then 3, are deleted.
void TEMSampleTargetList::MakeReplicate(IEMSampleTargetList* other) {
    Intf<IEMList> theirs = other ? Rtl::Supports<IEMList>(Intf<IEMSampleTargetList>(other)) : nullptr;
    if (!theirs) return;
    const std::int32_t common = std::min(GetCount(), theirs->GetCount());
    for (std::int32_t i = 0; i < common; ++i)
        if (Intf<IEMBaseSampleTarget> mine = Rtl::Supports<IEMBaseSampleTarget>(GetItems(i)))
            mine->MakeReplicate(Rtl::Supports<IEMBaseSampleTarget>(theirs->GetItems(i)).get());
    while (theirs->GetCount() > GetCount()) theirs->Delete(theirs->GetCount() - 1);
    while (theirs->GetCount() < GetCount()) {
        // The other list's count is also the index of the next missing target. With 5 here and 3
        // there, items 3 and 4 are cloned in turn, and the count grows with each Add until the
        // loop ends.
        Intf<IIntfPersistent> own = Rtl::As<IIntfPersistent>(GetItems(theirs->GetCount()));
        theirs->Add(Rtl::As<IEMRoot>(own->Clone(true)).get());
    }
}

// ---- TEMTargetSiblingList

Intf<IEMTargetSibling> TEMTargetSiblingList::GetSiblings(std::int32_t index) {
    return Rtl::Supports<IEMTargetSibling>(GetItems(index));
}

void TEMTargetSiblingList::SetSiblings(std::int32_t index, IEMTargetSibling* sibling) {
    SetItems(index, sibling ? Rtl::Supports<IEMRoot>(Intf<IEMTargetSibling>(sibling)).get() : nullptr);
}

// Compares the registered class name of each entry, not its display name, and the match is
// case-sensitive. Empty entries and entries without a class are passed over.
Intf<IEMTargetSibling> TEMTargetSiblingList::SiblingByType(const std::string& name) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IEMRoot> item = GetItems(i);
        if (!item) continue;
        Intf<IObjectClass> cls = item->GetObjectClass();
        if (cls && cls->GetName() == name) return Rtl::Supports<IEMTargetSibling>(item);
    }
    return nullptr;
}

void TEMTargetSiblingList::MakeReplicate(IEMTargetSiblingList* other) {
    Intf<IEMList> theirs = other ? Rtl::Supports<IEMList>(Intf<IEMTargetSiblingList>(other)) : nullptr;
    if (!theirs) return;
    // Unlike TEMSampleTargetList, this list does not add or remove entries to fit. The check comes
    // before the loop, so no sibling is changed when the counts differ.
    if (theirs->GetCount() != GetCount())
        impSampleEditor::RaiseWarning("The number of items in the replicate target list must be equal to the number of "
                                      "items in the replicate source list!",
                                      7117);
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMBaseSampleTarget> mine = Rtl::Supports<IEMBaseSampleTarget>(GetItems(i)))
            mine->MakeReplicate(Rtl::Supports<IEMBaseSampleTarget>(theirs->GetItems(i)).get());
}

// ---- TEMSampleModule

std::string TEMSampleModule::AnalysisClassName() {
    // The empty string stands for a module without an analysis type, both in the stream and in the
    // comparison made while loading.
    Intf<IObjectClass> cls = FAnalysisType ? FAnalysisType->GetAnalysisClass() : nullptr;
    return cls ? cls->GetName() : std::string();
}

void TEMSampleModule::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    // Both modules then refer to the same analysis type; it is not cloned.
    if (auto* src = dynamic_cast<TEMSampleModule*>(source); src && src != this) FAnalysisType = src->FAnalysisType;
}

void TEMSampleModule::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    const std::string current = AnalysisClassName();
    // The present class name is the default, so a stream without the value takes the early return
    // and keeps the type. A stored empty name is different: it removes the type.
    const std::string name = reader->ReadString("AnalysisClass", current);
    if (name == current) return;
    if (name.empty()) {
        FAnalysisType = nullptr;
        return;
    }
    // Also when no type of that class is registered: the module then has none.
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    Intf<IAnalysisTypeList> types = schema ? schema->GetAnalysisTypes() : nullptr;
    FAnalysisType = types ? types->FindAnalysisType(name) : nullptr;
}

void TEMSampleModule::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteString(AnalysisClassName(), "AnalysisClass");
}

// ---- TEMSampleModuleList

std::int32_t TEMSampleModuleList::Add(IEMRoot* item, bool notify) {
    // The check comes before the inherited Add, so an item of the wrong kind never enters the
    // list.
    Intf<IEMSampleModule> module = item ? Rtl::Supports<IEMSampleModule>(Intf<IEMRoot>(item)) : nullptr;
    if (!module)
        impSampleEditor::RaiseWarning("Cannot add an item to IEMSampleModuleList which is not an IEMSampleModule.", 7123);
    const std::int32_t position = TEMList::Add(item, notify);
    // Only modules with an analysis type enter the name index. Modules without one share the empty
    // class name and would collide there, yet the list may hold several of them.
    if (auto* m = dynamic_cast<TEMSampleModule*>(item->GetObject()); m && module->GetAnalysisType()) {
        const std::string key = Upper(m->AnalysisClassName());
        if (FNameIndex.count(key)) throw Rtl::EStringListError(Rtl::Messages::DuplicateString);
        FNameIndex[key] = position;
    }
    return position;
}

void TEMSampleModuleList::Delete(std::int32_t index, bool notify) {
    // The index entry is removed first because the class name can be read only while the module is
    // still in the list. An index out of range skips this step and is left to the inherited
    // Delete.
    if (index >= 0 && index < GetCount())
        if (auto* m = dynamic_cast<TEMSampleModule*>(GetItems(index)->GetObject()); m && m->GetAnalysisType()) {
            const auto it = FNameIndex.find(Upper(m->AnalysisClassName()));
            // The entry goes only if it points at this very position, so an entry that belongs to
            // another module of the same class name survives.
            if (it != FNameIndex.end() && it->second == index) FNameIndex.erase(it);
        }
    TEMList::Delete(index, notify);
    // The positions after the deleted module move down with their modules.
    for (auto& [name, position] : FNameIndex)
        if (position > index) --position;
}

void TEMSampleModuleList::DoClear(bool notify, bool deep) {
    TEMList::DoClear(notify, deep);
    if (deep) FNameIndex.clear();
}

void TEMSampleModuleList::ApplyDefault() {
    TEMList::ApplyDefault();
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMRoot> item = GetItems(i)) item->ApplyDefault();
}

// Answers from the name index without walking the list, so it is right only as long as Add and
// Delete keep that index in step. Case is ignored, and -1 means no such module.
std::int32_t TEMSampleModuleList::IndexOfAnalysisClassName(const std::string& name) {
    const auto it = FNameIndex.find(Upper(name));
    return it == FNameIndex.end() ? -1 : it->second;
}

Intf<IEMSampleModule> TEMSampleModuleList::GetModules(std::int32_t index) {
    return Rtl::Supports<IEMSampleModule>(GetItems(index));
}

// ---- TSampleEditor

void TSampleEditor::Constructed() {
    // Has to exist before the inherited Constructed and before any sample is made, since
    // InitNewObject and InitDetectionFormat use the set without testing for null.
    Intf<IEMRoot> set = Model()->CreateObject(&TEMIntegerSet::StaticClass(), AsEMRoot(), "");
    // Kept as the concrete class because Assign and the streaming code need more than the
    // IEMIntegerSet interface that GetSelectedChannels gives out.
    FSelectedChannels = Intf<TEMIntegerSet>(dynamic_cast<TEMIntegerSet*>(set->GetObject()));
    FSelectedChannels->SetName("SelectedChannels");
    TSampleList::Constructed();
    SetDuplicates(Rtl::dupAccept);
}

void TSampleEditor::BeforeDestruction() {
    FDetectionFormat = nullptr;
    FRememberedFormat = nullptr;
    TSampleList::BeforeDestruction();
}

Intf<IEMIntegerSet> TSampleEditor::GetSelectedChannels() {
    return FSelectedChannels ? Intf<IEMIntegerSet>(static_cast<IEMIntegerSet*>(FSelectedChannels.get())) : nullptr;
}

void TSampleEditor::SetChemistryTag(const std::string& value) {
    if (value == FChemistryTag) return;
    FChemistryTag = value;
    Modified(AsEMRoot(), "ChemistryTag", mtUpdate);
}

void TSampleEditor::SetColorCompId(const std::string& value) {
    if (value == FColorCompID) return;
    FColorCompID = value;
    Modified(AsEMRoot(), "ColorCompID", mtUpdate);
}

void TSampleEditor::SetContainerId(const std::string& value) {
    if (value == FContainerId) return;
    FContainerId = value;
    Modified(AsEMRoot(), "ContainerId", mtUpdate);
    // Runs after the field is set and the notice is sent. Loading writes FContainerId directly, so
    // this call does not happen for an ID that comes from a stream.
    ContainerIdChanged();
}

void TSampleEditor::SetLotNo(const std::string& value) {
    if (value == FLotNo) return;
    FLotNo = value;
    Modified(AsEMRoot(), "LotNo", mtUpdate);
}

bool TSampleEditor::SetDetectionFormat(IDetectionFormat* format) {
    // Compares identity, not content: another object with equal wavelengths counts as a change.
    // The result tells the caller whether the format was replaced.
    if (format == FDetectionFormat.get()) return false;
    FDetectionFormat = format;
    return true;
}

std::string TSampleEditor::SampleClassName() { return "EMSample"; }

// The sample comes back with its targets filled in by InitNewObject, but it is not in the list
// yet; the caller has to add it, as Assign does.
Intf<IEMRoot> TSampleEditor::CreateSample() {
    Intf<IEMRoot> sample = Model()->CreateObject(SampleClassName(), AsEMRoot(), "");
    InitNewObject(sample.get());
    return sample;
}

// Makes the target with the sample as its owner but does not put it in the sample's target list,
// because the callers choose the place. An empty name becomes the channel number, so channel 3 is
// called "3".
Intf<IEMSampleTarget> TSampleEditor::CreateSampleTarget(IEMRoot* sample, std::int32_t channel, const std::string& name,
                                                        IEMSampleModuleList* modules) {
    Intf<IEMRoot> created = Model()->CreateObject(&TEMSampleTarget::StaticClass(), sample, "");
    Intf<IEMBaseSampleTarget> target = Rtl::As<IEMBaseSampleTarget>(created);
    target->SetChannel(channel);
    // The worked-out name is the target's: the conversion reads it into "Target Name".
    Rtl::As<IEMNamedObject>(created)->SetName(name.empty() ? std::to_string(channel) : name);
    // The modules name no sibling class, so no siblings are made from them.
    (void)modules;
    return Rtl::As<IEMSampleTarget>(created);
}

namespace {
std::string ActiveChannelName(IDetectionFormat* format, std::int32_t index) {
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(Intf<IDetectionFormat>(format)) : nullptr;
    // The index counts active channels from 0, while targets number channels from 1, so channel 3
    // asks for index 2. A missing format or an index out of range gives an empty name, and
    // CreateSampleTarget then uses the number.
    if (!channels || index < 0 || index >= channels->GetActiveCount()) return {};
    Intf<IChannel> channel = channels->GetActiveItems(index);
    return channel ? channel->GetWaveLengthsDescription() : std::string();
}
} // namespace

void TSampleEditor::InitNewObject(IEMRoot* item) {
    TSampleList::InitNewObject(item);
    // Anything that is not a sample gets only the inherited initialisation.
    Intf<IEMSample> sample = item ? Rtl::Supports<IEMSample>(Intf<IEMRoot>(item)) : nullptr;
    if (!sample) return;
    Intf<IEMList> targets = sample->GetSampleTargets();
    if (!targets) return;
    // Gives the new sample one target per selected channel, in the order of the set.
    for (std::int32_t i = 0; i < FSelectedChannels->GetCount(); ++i) {
        const std::int32_t c = FSelectedChannels->GetItems(i);
        Intf<IEMSampleTarget> target =
            CreateSampleTarget(item, c, ActiveChannelName(FDetectionFormat.get(), c - 1), nullptr);
        targets->Add(Rtl::As<IEMRoot>(target).get());
    }
}

// Gives the samples already in the list a target for each newly active channel. With four active
// channels and {1, 2} selected, channels 3 and 4 are added. Channels that are selected but no
// longer active keep their targets.
void TSampleEditor::InitDetectionFormat(IDetectionFormat* format) {
    SetDetectionFormat(format);
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(Intf<IDetectionFormat>(format)) : nullptr;
    const std::int32_t active = channels ? channels->GetActiveCount() : 0;
    if (active == FSelectedChannels->GetCount()) return;
    for (std::int32_t c = 0; c < active; ++c) {
        if (FSelectedChannels->InSet(c + 1)) continue;
        const std::string name = ActiveChannelName(format, c);
        for (std::int32_t i = 0; i < GetCount(); ++i) {
            Intf<IEMRoot> item = GetItems(i);
            Intf<IEMSample> sample = item ? Rtl::Supports<IEMSample>(item) : nullptr;
            Intf<IEMList> targets = sample ? sample->GetSampleTargets() : nullptr;
            if (!targets) continue;
            // Finds the first target whose channel is not below the new one and inserts before it,
            // or at the end if there is none. For channels 1, 2, 4 and a new channel 3 the place
            // is index 2, which keeps the targets in ascending order.
            std::int32_t at = targets->GetCount();
            for (std::int32_t t = 0; t < targets->GetCount(); ++t)
                if (Intf<IEMBaseSampleTarget> existing = Rtl::Supports<IEMBaseSampleTarget>(targets->GetItems(t));
                    existing && existing->GetChannel() >= c + 1) {
                    at = t;
                    break;
                }
            Intf<IEMSampleTarget> target = CreateSampleTarget(item.get(), c + 1, name, nullptr);
            targets->Insert(at, Rtl::As<IEMRoot>(target).get());
        }
        // Once the channel is in the set, a later call skips it, and samples created from now on
        // get its target through InitNewObject.
        FSelectedChannels->Include(c + 1, true);
    }
}

void TSampleEditor::ApplyDefault() {
    // Goes through the setters, unlike DoClear, so each value that really changes sends its
    // notice, and a changed container ID also runs ContainerIdChanged.
    SetContainerId("");
    SetChemistryTag("");
    SetLotNo("");
    SetColorCompId("");
    if (FSampleModules) FSampleModules->ApplyDefault();
    TSampleList::ApplyDefault();
}

void TSampleEditor::ClearSummaryInfo() {
    for (std::int32_t i = 0; i < GetCount(); ++i)
        if (Intf<IEMSample> sample = GetSampleItems(i)) sample->ClearSummaryInfo();
}

void TSampleEditor::ClearModified() {
    TSampleList::ClearModified();
    if (FSampleModules) FSampleModules->ClearModified();
    if (FSelectedChannels) FSelectedChannels->ClearModified();
}

void TSampleEditor::DoClear(bool notify, bool deep) {
    TSampleList::DoClear(notify, deep);
    // The modules and the selected channels survive a shallow clear, so samples created afterwards
    // still get targets for the same channels.
    if (deep) {
        if (FSampleModules) FSampleModules->Clear(notify, deep);
        if (FSelectedChannels) FSelectedChannels->Clear(notify, deep);
    }
    FContainerId.clear();
    FChemistryTag.clear();
    FLotNo.clear();
}

void TSampleEditor::Assign(Rtl::TPersistent* source) {
    auto* src = dynamic_cast<TSampleEditor*>(source);
    if (!src) {
        TSampleList::Assign(source);
        return;
    }
    if (src == this) return;
    // A deep clear without notices: the old samples, modules and channels must be gone before the
    // source's are copied in.
    Clear(false, true);
    // The channels must be copied before the samples, because CreateSample makes one target for
    // each channel selected at that moment.
    FSelectedChannels->Assign(src->FSelectedChannels.get());
    if (FSampleModules && src->FSampleModules)
        FSampleModules->AssignIntf(Rtl::As<IIntfPersistent>(src->FSampleModules).get());
    for (std::int32_t i = 0; i < src->GetCount(); ++i) {
        // Each sample is created by this editor, so it has this editor's sample class and owner,
        // and then takes over the content. An empty entry in the source leaves a fresh sample,
        // which keeps the positions of the two lists aligned.
        Intf<IEMRoot> sample = CreateSample();
        Add(sample.get());
        if (Intf<IEMRoot> theirs = src->GetItems(i))
            Rtl::As<IIntfPersistent>(sample)->AssignIntf(Rtl::As<IIntfPersistent>(theirs).get());
    }
    FContainerId = src->FContainerId;
    FChemistryTag = src->FChemistryTag;
    FLotNo = src->FLotNo;
}

// A shallow clone is a new, empty object of the same registered class with no owner. A deep clone
// goes through XML, so it holds what the streaming code writes and reads back, and values left out
// of the stream do not carry over.
Intf<IIntfPersistent> TSampleEditor::Clone(bool deep) {
    Intf<IObjectClass> cls = GetObjectClass();
    if (!cls) impSampleEditor::RaiseWarning("SampleList has no object class, cannot clone it", 1059);
    Intf<IEMRoot> copy = Model()->CreateObject(cls.get(), nullptr, "");
    if (deep) {
        const std::string xml = BaseStore::uZDXML::ObjectToXMLString(AsEMRoot(), true, true, false, 0);
        BaseStore::uZDXML::XMLStringToObject(xml, copy.get(), nullptr, true, false, true);
    }
    return Rtl::As<IIntfPersistent>(copy);
}

bool TSampleEditor::FormatsMatch(IDetectionFormat* templateFormat, IDetectionFormat* own, std::string& details) {
    details.clear();
    auto compare = [&](const TWavelengthArray& theirs, const TWavelengthArray& mine, const char* prefix) {
        // Different lengths count as a mismatch without a detail line, since there is no single
        // pair of values to show.
        if (theirs.size() != mine.size()) return false;
        for (std::size_t i = 0; i < theirs.size(); ++i)
            if (theirs[i] != mine[i]) {
                // Reports the first differing pair only: the position counted from 1, then the
                // template's value, then this editor's. A difference at index 2 is shown as (3).
                details = std::string(prefix) + " (" + std::to_string(i + 1) + "):\t" + std::to_string(theirs[i]) + "\t" +
                          std::to_string(mine[i]) + "\r";
                return false;
            }
        return true;
    };
    // The excitation lists are compared only if the emission lists match, so the details never mix
    // the two. Both formats must be non-null.
    const bool match = compare(templateFormat->GetEmissionWLAvail(), own->GetEmissionWLAvail(), "Emission WL  ") &&
                       compare(templateFormat->GetExcitationWLAvail(), own->GetExcitationWLAvail(), "Excitation WL");
    if (!match) details = "\rDetails:\r" + details;
    return match;
}

// Applying continues only when both editors have a format and the wavelengths agree. A template
// object that is not a TSampleEditor returns before these checks.
void TSampleEditor::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    TSampleList::BeforeApplyTemplate(aTemplate);
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    auto* theirs = object ? dynamic_cast<TSampleEditor*>(object->GetObject()) : nullptr;
    if (!theirs) return;
    std::string details;
    if (FDetectionFormat && theirs->FDetectionFormat &&
        FormatsMatch(theirs->FDetectionFormat.get(), FDetectionFormat.get(), details)) {
        // Loading a template reads a detection format into FDetectionFormat, so the editor's own
        // is kept here for AfterApplyTemplate to put back.
        FRememberedFormat = FDetectionFormat;
        impZDSample::ValidateSampleCounts(theirs->GetCount(), GetCount());
        return;
    }
    // Reached on any failed match. A template without a format gets its own message; if only this
    // editor lacks one, the second message appears with empty details.
    if (!theirs->FDetectionFormat)
        throw EEMException("Template does not have a detection format - template cannot be applied.", 1057, NelkoES_Info);
    throw EEMException("Cannot apply a template with a different detection from what is currently assigned." + details,
                       1058, NelkoES_Info);
}

void TSampleEditor::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TSampleList::AfterApplyTemplate(aTemplate);
    // Puts back the format that BeforeApplyTemplate kept, so the editor goes on with its own
    // object and not the equal copy from the template.
    FDetectionFormat = FRememberedFormat;
}

void TSampleEditor::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    writer->WriteString(FContainerId, "ContainerId");
    writer->WriteString(FChemistryTag, "ChemistryTag");
    writer->WriteString(FLotNo, "LotNo");
    writer->WriteString(FColorCompID, "ColorCompID");
    TSampleList::SaveSummary(verbosity, writer);
}

void TSampleEditor::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // A template carries a detection format and no container ID, and any other stream the reverse;
    // SaveToStream makes the same choice.
    if (reader->OptionsAreSet(TemplateOption)) {
        Intf<IQblStreamable> format = reader->ReadObject(owner, "DetectionFormat", nullptr);
        FDetectionFormat = format ? Rtl::Supports<IDetectionFormat>(format) : nullptr;
    } else {
        FContainerId = reader->ReadString("ContainerId", FContainerId);
        // Streams that keep the ID under the name Carousel are still understood. This is tried
        // only when ContainerId gave nothing.
        if (FContainerId.empty()) FContainerId = reader->ReadString("Carousel", FContainerId);
    }
    // The editor passes itself on as owner in place of the owner it was given; only the detection
    // format is read with the outer owner.
    TSampleList::LoadFromStream(reader, this, version);
    if (GetCount() > 0) {
        Intf<IEMSample> first = GetSampleItems(0);
        // A position of -1 on the first sample marks a list whose positions need filling. Unset
        // ones then get their index and the rest keep theirs: -1, 5, -1 becomes 0, 5, 2.
        if (first && first->GetPosition() == -1)
            for (std::int32_t i = 0; i < GetCount(); ++i)
                if (Intf<IEMSample> sample = GetSampleItems(i); sample && sample->GetPosition() == -1)
                    sample->SetPosition(i);
    }
    FChemistryTag = reader->ReadString("ChemistryTag", FChemistryTag);
    if (reader->ReadStartList("SampleModules") != -1) {
        reader->ReadEndList();
    } else {
        TCollectErrors collect(reader);
        // Modules are read from streams below version 5 only. The list is made here on demand,
        // because Constructed does not create one.
        if (version < 5) {
            if (!FSampleModules) {
                FSampleModules = Rtl::Supports<IEMList>(Model()->CreateObject("SampleModuleList", AsEMRoot(), ""));
                // Add records the position it gets and does not shift the earlier entries, so a
                // sorted list that inserts in the middle would put the name index out of step.
                if (FSampleModules) FSampleModules->SetSorted(false);
            }
            if (FSampleModules) reader->ReadObject(Rtl::As<IQblStreamable>(FSampleModules).get(), this, "SampleModules");
        }
    }
    reader->ReadObject(static_cast<IQblStreamable*>(FSelectedChannels.get()), this, "SelectedChannels");
    FLotNo = reader->ReadString("LotNo", FLotNo);
    FColorCompID = reader->ReadString("ColorCompID", FColorCompID);
}

void TSampleEditor::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleList::SaveToStream(writer, this);
    writer->WriteString(FChemistryTag, "ChemistryTag");
    writer->WriteString(FLotNo, "LotNo");
    writer->WriteString(FColorCompID, "ColorCompID");
    if (writer->OptionsAreSet(TemplateOption)) {
        // Without a detection format a null object is written, and the load turns that back into
        // no format.
        Intf<IQblStreamable> format = FDetectionFormat ? Rtl::Supports<IQblStreamable>(FDetectionFormat) : nullptr;
        writer->WriteObject(format.get(), owner, "DetectionFormat");
    } else {
        writer->WriteString(FContainerId, "ContainerId");
    }
}

// ---- TTNSampleEditor

void TTNSampleEditor::SetKestrelBatchId(const std::string& value) {
    if (value == FKestrelBatchId) return;
    FKestrelBatchId = value;
    Modified(AsEMRoot(), "KestrelBatchID", mtUpdate);
}

void TTNSampleEditor::Assign(Rtl::TPersistent* source) {
    TATSampleEditor::Assign(source);
    if (auto* src = dynamic_cast<TTNSampleEditor*>(source); src && src != this) FKestrelBatchId = src->FKestrelBatchId;
}

void TTNSampleEditor::DoClear(bool notify, bool deep) {
    TATSampleEditor::DoClear(notify, deep);
    // Cleared in the field itself, so no notice is sent, and a shallow clear removes the ID too.
    FKestrelBatchId.clear();
}

void TTNSampleEditor::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TATSampleEditor::LoadFromStream(reader, owner, version);
    // The present ID is the default, so a stream without this value does not erase it.
    FKestrelBatchId = reader->ReadString("KestrelBatchID", FKestrelBatchId);
}

void TTNSampleEditor::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TATSampleEditor::SaveToStream(writer, owner);
    writer->WriteString(FKestrelBatchId, "KestrelBatchID");
}

// ---- Registration

namespace {

// One row holds the arguments of one RegisterObjectClass call. Name is the key for lookup and for
// unregistering, and it must be unique, while Class may repeat: TEMSampleModule is registered
// under two names.
struct TSchemaRow {
    const char* Name;
    const char* Description;
    Rtl::TClass Class;
    const char* Category;
    bool Templateable;
    const char* Owner;
};

// SampleModuleList must keep its name here, because TSampleEditor::LoadFromStream creates the list
// by that text.
const TSchemaRow EditorRows[] = {
    {"SampleTarget", "Sample Target", &TEMSampleTarget::StaticClass(), "Other", false, ""},
    {"SampleModuleList", "SampleModule List", &TEMSampleModuleList::StaticClass(), "Other", false, ""},
    {"DefSampleModule", "Default Sample Module", &TEMSampleModule::StaticClass(), "Other", false, ""},
    {"SampleEditor", "Sample Editor", &TSampleEditor::StaticClass(), "Sample List", false, ""},
    {"VKTSampleEditor", "VKT Sample List", &TVKTSampleEditor::StaticClass(), "Sample List", true, "VKT_Experiment_Model"},
    {"TNSampleEditor", "Thermion Sample List", &TTNSampleEditor::StaticClass(), "Sample List", true,
     "TNS4_Experiment_Model"},
    {"TmPeakTargetSibling", "Tm & Peak Sample Target", &TEMTmPeakTargetSibling::StaticClass(), "Other", false, ""},
    {"TmPeakSampleModule", "Melting Temperature and Peak Area SampleModule", &TEMSampleModule::StaticClass(), "Other",
     false, ""},
};
// Each pair is the alias followed by the registered name it leads to, so a request for
// EMSampleList ends at SampleEditor.
const char* const EditorAliases[][2] = {
    {"EMSampleList", "SampleEditor"}, {"VKTSampleList", "VKTSampleEditor"}, {"TNSampleList", "TNSampleEditor"}};

// May run more than once: when the registry shows its class and alias lists, entries already there
// are skipped. Without those lists everything is passed to the registry unchecked. The rows go in
// before the aliases that refer to them.
void RegisterEditorClasses() {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    Intf<ISchemaRegistryImpl> impl = Rtl::Supports<ISchemaRegistryImpl>(registry);
    for (const TSchemaRow& row : EditorRows) {
        if (impl && impl->GetClassList()->FindObjectClass(row.Name)) continue;
        Intf<IObjectClass> entry =
            registry->RegisterObjectClass(row.Name, row.Description, row.Class, row.Category, row.Templateable, row.Owner);
        // Classes are told apart by the address of their class object. The two editors get the
        // same short name, while their registered names stay distinct.
        if (entry && (row.Class == &TVKTSampleEditor::StaticClass() || row.Class == &TTNSampleEditor::StaticClass()))
            entry->SetShortName("Samples");
    }
    for (const auto& alias : EditorAliases)
        if (!impl || impl->GetAliasList()->IndexOfName(alias[0]) < 0) registry->RegisterObjectClassAlias(alias[0], alias[1]);
}

struct TEditorRegistration {
    TEditorRegistration() {
        // This runs during static initialisation, where an escaping exception would end the
        // process.
        try {
            RegisterEditorClasses();
        } catch (const std::exception&) {
            // No schema registry in this process yet: the conversion service registers them when it starts.
        }
    }
    ~TEditorRegistration() {
        try {
            Intf<ISchemaRegistry> registry = SchemaRegistry();
            // Goes through the rows from last to first, undoing the registration in reverse order.
            for (auto it = std::rbegin(EditorRows); it != std::rend(EditorRows); ++it)
                registry->UnregisterObjectClass(it->Name);
        } catch (...) {
            // The registry may already be gone at the end of the process.
        }
    }
};

const Rtl::TClassRegistrar RegisterTarget(TEMSampleTarget::StaticClass());
const Rtl::TClassRegistrar RegisterSiblingList(TEMTargetSiblingList::StaticClass());
const Rtl::TClassRegistrar RegisterTargetList(TEMSampleTargetList::StaticClass());
const Rtl::TClassRegistrar RegisterModule(TEMSampleModule::StaticClass());
const Rtl::TClassRegistrar RegisterModuleList(TEMSampleModuleList::StaticClass());
const Rtl::TClassRegistrar RegisterEditor(TSampleEditor::StaticClass());
const Rtl::TClassRegistrar RegisterVKTEditor(TVKTSampleEditor::StaticClass());
const Rtl::TClassRegistrar RegisterTNEditor(TTNSampleEditor::StaticClass());
const Rtl::TClassRegistrar RegisterTmPeak(TEMTmPeakTargetSibling::StaticClass());
// Lets the class also be found under the name MeltPeakTargetSibling, so data that uses that name
// still loads as this sibling.
const Rtl::TClassAliasRegistrar RegisterTmPeakAlias(TEMTmPeakTargetSibling::StaticClass(), "MeltPeakTargetSibling");
// Declared last on purpose: objects in one source file are initialised in order and destroyed in
// reverse, so the class registrars above are in place before the schema rows are entered and
// outlast their removal.
const TEditorRegistration EditorRegistration;

} // namespace

// Covers the case where the static registration found no registry. The model class IDs are set up
// before the classes here, and unlike the static attempt, a failure reaches the caller.
void impSampleEditor::EnsureSampleEditorClasses() {
    uModelClassIds::EnsureModelClassIds();
    RegisterEditorClasses();
    EnsureRelQuantClasses();
    EnsureGroupingClasses();
}

} // namespace SampleEditConversion
