#pragma once
// The iterator interfaces that collections hand out, and the iterator base classes with neutral defaults that
// concrete iterators override.

#include "platform/rtl/Classes.h"

namespace BaseRuntime {

struct IIterator : Rtl::IInterface {
    TN_INTERFACE(IIterator, "{73B00700-E939-11D3-96F4-00104B2EE61C}");
    virtual bool Eof() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual Rtl::Intf<Rtl::IInterface> GetAsInterface() = 0;
    virtual Rtl::TObject* GetAsObject() = 0;
    virtual void* GetAsPointer() = 0;
};

// An iterator that also walks backwards.
struct IBiDiIterator : IIterator {
    TN_INTERFACE(IBiDiIterator, "{73B00701-E939-11D3-96F4-00104B2EE61C}");
    virtual bool Bof() = 0;
    virtual void Last() = 0;
    virtual void Prior() = 0;
};

// An iterator over nothing: at its end from the start, with nothing to hand out.
class TIterator : public Rtl::TInterfacedObject, public IIterator {
    TN_CLASS(TIterator, Rtl::TInterfacedObject, IIterator)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    bool Eof() override { return true; }
    void First() override {}
    void Next() override {}
    Rtl::Intf<Rtl::IInterface> GetAsInterface() override { return {}; }
    Rtl::TObject* GetAsObject() override { return nullptr; }
    void* GetAsPointer() override { return nullptr; }
};

class TBiDiIterator : public TIterator, public IBiDiIterator {
    TN_CLASS(TBiDiIterator, TIterator, IBiDiIterator)
    TN_FORWARD_IINTERFACE(TIterator)
public:
    // IBiDiIterator repeats the operations of IIterator; both reach the same ones.
    bool Eof() override { return TIterator::Eof(); }
    void First() override { TIterator::First(); }
    void Next() override { TIterator::Next(); }
    Rtl::Intf<Rtl::IInterface> GetAsInterface() override { return TIterator::GetAsInterface(); }
    Rtl::TObject* GetAsObject() override { return TIterator::GetAsObject(); }
    void* GetAsPointer() override { return TIterator::GetAsPointer(); }
    virtual bool Bof() override { return true; }
    virtual void Last() override {}
    virtual void Prior() override {}
};

} // namespace BaseRuntime
