/*
 * Builds the plate instrument's programs, segments, logical channels and filter lists. The Create
 * methods act as factories returning counted interface references, while programs and filter lists
 * each hold an interface list through manual reference counting.
 */
#include "instrument/plate/impVKTProgram.h"

namespace VKTModel::impVKTProgram {

TVKTProgramsList::~TVKTProgramsList() { GetItems()->Clear(); }

Rtl::Intf<DeviceModel::intXRL::IProgram> TVKTProgramsList::CreateProgram() {
    return Rtl::Intf<DeviceModel::intXRL::IProgram>(static_cast<IVKTProgram*>(Rtl::New<TVKTProgram>()));
}

TVKTProgram::TVKTProgram() : FLogicalChannels(Rtl::New<Rtl::TInterfaceList>()) {
    // FLogicalChannels is a raw pointer, so this reference is taken by hand; the destructor or
    // SetLogicalChannels gives it back.
    FLogicalChannels->_AddRef();
    SetCycles(1);
}

TVKTProgram::~TVKTProgram() {
    if (FLogicalChannels) {
        // This empties the list object itself, so another holder of the same list would also see
        // it empty.
        FLogicalChannels->Clear();
        FLogicalChannels->_Release();
    }
}

Rtl::Intf<DeviceModel::intXRL::ISegment> TVKTProgram::CreateSegment() {
    return Rtl::Intf<DeviceModel::intXRL::ISegment>(static_cast<IVKTSegment*>(Rtl::New<TVKTSegment>()));
}

Rtl::Intf<ILogicalChannel> TVKTProgram::CreateLogicalChannel() {
    auto* channel = Rtl::New<TLogicalChannel>();
    Rtl::Intf<ILogicalChannel> result(channel);
    Rtl::Intf<IFilter> emission(Rtl::New<TFilter>());
    Rtl::Intf<IFilter> excitation(Rtl::New<TFilter>());
    channel->SetEmissionFilter(emission.get());
    channel->SetExcitationFilter(excitation.get());
    // The channel is already in the program's list when returned; adding it again would list it
    // twice. The list must not be null here.
    FLogicalChannels->Add(result.get());
    return result;
}

void TVKTProgram::SetLogicalChannels(Rtl::TInterfaceList* value) {
    if (value == FLogicalChannels) return;
    // The new list is referenced before the old one is released. Null is accepted and leaves the
    // program without a list.
    if (value) value->_AddRef();
    if (FLogicalChannels) FLogicalChannels->_Release();
    FLogicalChannels = value;
}

void TVKTSegment::Constructed() {
    // The inherited setup runs first so that the defaults below override its values.
    DeviceModel::impThermoCycler::TThermoCyclerSegment::Constructed();
    SetTarget(94);
    SetHold(0);
    SetRampRate(10);
    SetTarget2(0);
    SetStepSize(0);
    SetStepDelay(0);
    SetAcquisitionMode(DeviceModel::intXRL::amNone);
    FAcqPerDegree = 0;
}

TFilterList::TFilterList() : FList(Rtl::New<Rtl::TInterfaceList>()) { FList->_AddRef(); }

TFilterList::~TFilterList() {
    FList->Clear();
    FList->_Release();
}

std::int32_t TFilterList::IndexOf(std::int32_t aPosition, std::int32_t aWaveLength) {
    for (int i = 0; i < FList->Count(); ++i) {
        auto f = Rtl::Supports<IFilter>(FList->Get(i));
        // Both values must match. With filters (1, 520) and (2, 520), a search for (2, 520) gives
        // 1 and (2, 560) gives -1.
        if (f && f->GetPosition() == aPosition && f->GetWaveLength() == aWaveLength) return i;
    }
    return -1;
}

// Duplicates are not rejected; IndexOf then finds the first one.
void TFilterList::AddFilter(std::int32_t aPosition, std::int32_t aWaveLength) {
    Rtl::Intf<IFilter> f(Rtl::New<TFilter>());
    f->SetPosition(aPosition);
    f->SetWaveLength(aWaveLength);
    FList->Add(f.get());
}

} // namespace VKTModel::impVKTProgram
